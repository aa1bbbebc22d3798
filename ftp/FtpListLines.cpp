// Parsing of single listing lines in the Unix and DOS layouts.
#include "ftp/FtpList.h"

#include "ftp/FtpListText.h"

#include <array>

namespace ftp {

using namespace listtext;

namespace {

[[noreturn]] void failLine(const std::string& why, const TFtpListItem& item)
{
    throw EInvalidFtpListingFormat("Invalid FTP listing line (" + why + "): " + item.RawLine);
}

int monthNumber(std::string_view column)
{
    static constexpr std::array<std::string_view, 12> names = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const std::string up = upper(column);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (up == names[i]) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

// One or two digits, blanks around them allowed.
std::optional<int> smallNumber(std::string_view s)
{
    s = trim(s);
    if (s.empty() || s.size() > 2 || !isDigit(s[0]) || (s.size() == 2 && !isDigit(s[1]))) {
        return std::nullopt;
    }
    return toIntDef(s, 0);
}

// Two-digit years fall in the hundred years that start fifty years before the current one.
int expandYear(int twoDigits, int currentYear)
{
    const int windowStart = currentYear - 50;
    int year = windowStart - windowStart % 100 + twoDigits;
    if (year < windowStart) {
        year += 100;
    }
    return year;
}

// "hh:mm" with an optional AM/PM mark, as the fraction of a day.
std::optional<TDateTime> dosTime(std::string_view word)
{
    const std::size_t colon = word.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view minutes = word.substr(colon + 1);
    int mark = 0; // 0 none, 1 AM, 2 PM
    if (minutes.size() >= 2) {
        const std::string suffix = upper(minutes.substr(minutes.size() - 2));
        if (suffix == "AM" || suffix == "PM") {
            mark = suffix == "AM" ? 1 : 2;
            minutes.remove_suffix(2);
        }
    }
    const auto h = smallNumber(word.substr(0, colon));
    const auto m = smallNumber(minutes);
    if (!h || !m) {
        return std::nullopt;
    }
    int hour = *h;
    if (mark != 0) {
        if (hour == 0 || hour > 12) {
            return std::nullopt;
        }
        hour = hour % 12 + (mark == 2 ? 12 : 0);
    }
    return platform::encodeTime(hour, *m, 0, 0);
}

// Month, day and two-digit year from their fixed places, then the time word; 0 when unreadable.
TDateTime dosDateTime(std::string_view line, std::string_view timeWord)
{
    const auto month = smallNumber(copy(line, 1, 2));
    const auto day = smallNumber(copy(line, 4, 2));
    const auto year = smallNumber(copy(line, 7, 2));
    if (!month || !day || !year) {
        return 0;
    }
    const int currentYear = platform::decodeDate(platform::now()).year;
    const auto date = platform::encodeDate(expandYear(*year, currentYear), *month, *day);
    const auto time = dosTime(timeWord);
    if (!date || !time) {
        return 0;
    }
    return platform::composeDateTime(*date, *time);
}

} // namespace

void parseUnixListLine(TFtpListItem& item)
{
    const platform::DateParts today = platform::decodeDate(platform::now());
    const std::string_view line = trim(item.RawLine);
    std::vector<std::size_t> ends;
    std::vector<std::string> columns = splitColumns(line, &ends);
    // Without a group column the size sits where the month would be.
    std::size_t timeColumn = 7;
    if (columns.size() == 8 && !columns[4].empty() && isLetter(columns[4][0])) {
        columns.insert(columns.begin() + 2, std::string());
        timeColumn = 6;
    }
    if (columns.size() < 8) {
        failLine("too few columns", item);
    }

    const std::string& mode = columns[0];
    const char kind = mode.empty() ? ' ' : upperChar(mode[0]);
    item.ItemType = kind == 'D'   ? TFtpItemType::Directory
                    : kind == 'L' ? TFtpItemType::SymbolicLink
                                  : TFtpItemType::File;
    item.OwnerPermissions = copy(mode, 2, 3);
    item.GroupPermissions = copy(mode, 5, 3);
    item.OtherPermissions = copy(mode, 8, 3);
    item.LinkCount = toIntDef(columns[1], 0);
    item.OwnerName = columns[2];
    item.GroupName = columns[3];
    item.Size = toInt64Def(columns[4], 0);

    const int month = monthNumber(columns[5]);
    const int day = toIntDef(columns[6], today.day);
    int year = today.year;
    int hour = 0;
    int minute = 0;
    const std::string& yearOrTime = columns[7];
    if (const std::size_t colon = yearOrTime.find(':'); colon != std::string::npos) {
        hour = toIntDef(std::string_view(yearOrTime).substr(0, colon), 0);
        minute = toIntDef(std::string_view(yearOrTime).substr(colon + 1), 0);
        // Recent entries carry no year: a month still ahead of us belongs to last year.
        if (month > today.month) {
            --year;
        }
    } else {
        year = toIntDef(yearOrTime, today.year);
    }
    if (month == 0) {
        failLine("unknown month", item);
    }
    const auto date = platform::encodeDate(year, month, day);
    const auto time = platform::encodeTime(hour, minute, 0, 999);
    if (!date || !time) {
        failLine("invalid date or time", item);
    }
    item.ModifiedDate = platform::composeDateTime(*date, *time);

    // The name is the rest of the line after the one blank that ends the time or year column,
    // as sent: runs of blanks inside it and blanks at its end are part of it. Only the line
    // end's control characters are not.
    std::string_view rest = item.RawLine;
    rest.remove_prefix(static_cast<std::size_t>(line.data() - item.RawLine.data()));
    while (!rest.empty() && static_cast<unsigned char>(rest.back()) < ' ') {
        rest.remove_suffix(1);
    }
    const std::size_t nameStart = ends[timeColumn] + 1;
    std::string name(nameStart < rest.size() ? rest.substr(nameStart) : std::string_view());
    if (item.ItemType == TFtpItemType::SymbolicLink) {
        if (const std::size_t arrow = name.find(" -> "); arrow != std::string::npos) {
            item.LinkTarget = name.substr(arrow + 4);
            name.resize(arrow);
        }
    }
    item.FileName = std::move(name);
}

void parseDosListLine(TFtpListItem& item)
{
    const std::string_view line = item.RawLine;
    std::string_view rest = trim(line.size() > 8 ? line.substr(8) : std::string_view());
    const std::string_view timeWord = fetchWord(rest);
    const std::string sizeWord = removeChar(fetchWord(rest), ',');
    if (upper(sizeWord) == "<DIR>") {
        item.ItemType = TFtpItemType::Directory;
        item.Size = 0;
    } else {
        item.ItemType = TFtpItemType::File;
        item.Size = toInt64Def(sizeWord, 0);
    }
    item.FileName = trim(rest);
    item.ModifiedDate = dosDateTime(line, timeWord);
}

} // namespace ftp
