#include "ftp/FtpList.h"

#include "ftp/FtpListText.h"

#include <algorithm>

namespace ftp {

using namespace listtext;

namespace {

bool startsWithTotal(std::string_view line)
{
    return upper(line.substr(0, 5)) == "TOTAL";
}

bool isEmptyLine(std::string_view line)
{
    for (char c : line) {
        if (!isBlank(c)) {
            return false;
        }
    }
    return true;
}

// position is 1-based in the permission block: set-id letters may stand where the owner's and
// group's execute letters go, the sticky letter where the others' does.
bool isPermissionLetter(char c, std::size_t position)
{
    if (c == '-' || c == 'R' || c == 'W' || c == 'X')
        return true;
    return (c == 'S' && (position == 4 || position == 7)) || (c == 'T' && position == 10);
}

std::string printable(std::string_view line)
{
    std::string out;
    for (char c : line) {
        if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return out;
}

bool isDateSeparator(std::string_view line, std::size_t position)
{
    const std::string_view c = copy(line, position, 1);
    return c == "-" || c == "/";
}

} // namespace

const TFtpListItem& TFtpListItems::Items(int index) const
{
    if (index < 0 || index >= Count()) {
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    }
    return m_items[static_cast<std::size_t>(index)];
}

TFtpListFormat TFtpListItems::CheckListFormat(std::string_view line, bool details)
{
    if (!details) {
        return TFtpListFormat::flfNoDetails;
    }
    const std::string up = upper(line);
    if (startsWithTotal(up)) {
        return TFtpListFormat::flfUnix;
    }
    // A line shorter than the permission block is no Unix line.
    if (up.size() >= 10 && (up[0] == '-' || up[0] == 'D' || up[0] == 'L')) {
        bool permissions = true;
        for (std::size_t i = 1; i < 10; ++i) {
            permissions = permissions && isPermissionLetter(up[i], i + 1);
        }
        if (permissions) {
            return TFtpListFormat::flfUnix;
        }
    }
    if (up.find("DSK:") != std::string::npos) {
        return TFtpListFormat::flfVax;
    }
    const std::string_view dirMark = trim(copy(up, 25, 6));
    const std::string size = removeChar(trim(copy(up, 31, 8)), ',');
    if (isDateSeparator(up, 3) && isDateSeparator(up, 6) &&
        (dirMark == "<DIR>" || (dirMark.empty() && toInt64(size).has_value()))) {
        return TFtpListFormat::flfDos;
    }
    return TFtpListFormat::flfUnknown;
}

void TFtpListItems::parseLine(TFtpListItem& item) const
{
    // No file can have a NUL in its name: such a line fails whole rather than yield a
    // shortened name that would fetch the wrong file.
    if (m_format != TFtpListFormat::flfNone && item.RawLine.find('\0') != std::string::npos) {
        throw EInvalidFtpListingFormat("Invalid FTP listing line (NUL byte): " + printable(item.RawLine));
    }
    switch (m_format) {
    case TFtpListFormat::flfNone:
        return;
    case TFtpListFormat::flfDos:
        parseDosListLine(item);
        return;
    case TFtpListFormat::flfUnix:
    case TFtpListFormat::flfVax:
        parseUnixListLine(item);
        return;
    case TFtpListFormat::flfNoDetails:
        item.FileName = trim(item.RawLine);
        return;
    case TFtpListFormat::flfCustom:
        if (OnParseCustomListFormat) {
            OnParseCustomListFormat(item);
            return;
        }
        break;
    case TFtpListFormat::flfUnknown:
        break;
    }
    throw EInvalidFtpListingFormat("Unknown FTP listing format");
}

void TFtpListItems::LoadList(const std::vector<std::string>& lines)
{
    m_items.clear();
    m_failedLines = 0;
    m_lastFailure.clear();
    std::size_t first = 0;
    if (m_format == TFtpListFormat::flfUnix && !lines.empty() && startsWithTotal(lines.front())) {
        first = 1;
    }
    // Sized once, so a long listing never holds a grown and a growing copy of its items.
    m_items.reserve(
        static_cast<std::size_t>(std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end(),
                                               [](const std::string& line) { return !isEmptyLine(line); })));
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (isEmptyLine(lines[i])) {
            continue;
        }
        TFtpListItem item;
        item.RawLine = lines[i];
        // A line that cannot be parsed drops everything gathered so far; the lines after it
        // still count.
        try {
            parseLine(item);
            m_items.push_back(std::move(item));
        } catch (const std::exception& e) {
            m_items.clear();
            ++m_failedLines;
            m_lastFailure = e.what();
        } catch (...) {
            m_items.clear();
            ++m_failedLines;
            m_lastFailure = "Invalid FTP listing line";
        }
    }
}

std::unique_ptr<TFtpListItems> buildDirectoryListing(const std::vector<std::string>& listLines,
                                                     const TFtpListHooks& hooks)
{
    std::unique_ptr<TFtpListItems> list;
    if (hooks.OnCreateFTPList) {
        hooks.OnCreateFTPList(list);
    }
    if (!list) {
        list = std::make_unique<TFtpListItems>();
    }
    if (hooks.OnParseCustomListFormat) {
        list->OnParseCustomListFormat = hooks.OnParseCustomListFormat;
    }
    if (listLines.empty()) {
        return list;
    }
    // The first line decides the layout of the whole listing.
    TFtpListFormat format = TFtpListItems::CheckListFormat(listLines.front(), true);
    if (hooks.OnCheckListFormat) {
        hooks.OnCheckListFormat(listLines.front(), format);
    }
    list->setListFormat(format);
    list->LoadList(listLines);
    return list;
}

const TFtpListItems& DirectoryListingCache::get(const std::vector<std::string>& listLines, const TFtpListHooks& hooks)
{
    if (!m_listing) {
        m_listing = buildDirectoryListing(listLines, hooks);
    }
    return *m_listing;
}

} // namespace ftp
