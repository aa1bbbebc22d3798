// Listing lines straight from a server: nothing in them may crash the parser, and only
// the parser's own error may leave a line parser.
#include "ftp/FtpList.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void checkItem(const ftp::TFtpListItem& item)
{
    check(std::isfinite(item.ModifiedDate));
    check(item.ModifiedDate > -700000.0 && item.ModifiedDate < 3000000.0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    // The first two bytes pick "today", so the year inference and the two-digit window move too.
    const int year = 1990 + data[0] % 80;
    const int month = 1 + data[1] % 12;
    platform::FixedClock clock(platform::encodeDate(year, month, 1 + data[1] % 28).value() + 0.5);

    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 2; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    lines.push_back(current);

    const auto listing = ftp::buildDirectoryListing(lines);
    check(listing->Count() <= static_cast<int>(lines.size()));
    for (int i = 0; i < listing->Count(); ++i) {
        checkItem(listing->Items(i));
    }

    for (const std::string& line : lines) {
        ftp::TFtpListItem unixItem;
        unixItem.RawLine = line;
        try {
            ftp::parseUnixListLine(unixItem);
            checkItem(unixItem);
        } catch (const ftp::EInvalidFtpListingFormat&) {
        }
        ftp::TFtpListItem dosItem;
        dosItem.RawLine = line;
        ftp::parseDosListLine(dosItem);
        checkItem(dosItem);
        (void)ftp::TFtpListItems::CheckListFormat(line, true);
    }
    return 0;
}
