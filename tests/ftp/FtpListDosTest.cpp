/*
 * Checks the DOS-style line parser one line at a time. Each line goes through a fresh item, and
 * the test reads back type, name, size and modification date. A fixed clock pins today, so
 * two-digit years resolve the same way on every run. An unreadable size, time or date must give
 * zero while the entry keeps its name.
 */
#include "ftp/FtpList.h"

#include "tests/ftp/DateTimeTestUtil.h"
#include "tests/ftp/FtpListTestUtil.h"

#include <gtest/gtest.h>

using namespace ftp;
using testsupport::dateTime;
using testsupport::showDateTime;

namespace {

// Starting from a default item means fields the DOS parser never sets keep their defaults.
TFtpListItem parseDos(const std::string& line)
{
    return testsupport::parseListLine(parseDosListLine, line);
}

// A file line laid out as IIS does: size right-aligned to column 38, name from column 40.
std::string iisFile(const std::string& dateAndTime, const std::string& size, const std::string& name)
{
    // A 17-character date and time plus 21 - size.size() blanks ends the size at column 38. For
    // size "7" that is 20 blanks, then one blank, so the name starts at column 40.
    return dateAndTime + std::string(21 - size.size(), ' ') + size + " " + name;
}

std::string iisDir(const std::string& dateAndTime, const std::string& name)
{
    // The 22-character gap puts <DIR> at columns 25 to 29 and the name at column 40, the same
    // column iisFile uses.
    return dateAndTime + "       <DIR>          " + name;
}

} // namespace

TEST(FtpListDos, ParsesFilesAndDirectories)
{
    // With today at 1 June 2026, the years 24, 25 and 99 resolve to 2024, 2025 and 1999.
    platform::FixedClock clock(dateTime(2026, 6, 1));
    const struct
    {
        std::string line;
        TFtpItemType type;
        const char* fileName;
        std::int64_t size;
        const char* modified;
    } cases[] = {
        {"01-15-24  03:45PM       <DIR>          textil", TFtpItemType::Directory, "textil", 0,
         "2024-01-15 15:45:00.000"},
        {"01-15-24  03:45PM              123456 Balcao.rar", TFtpItemType::File, "Balcao.rar", 123456,
         "2024-01-15 15:45:00.000"},
        {"12-31-99  11:59PM  1,234,567 big file.rar", TFtpItemType::File, "big file.rar", 1234567,
         "1999-12-31 23:59:00.000"},
        // Blanks inside a name stay as they are; blanks around it go.
        {iisFile("02-01-25  10:00AM", "7", "two  blanks .rar  "), TFtpItemType::File, "two  blanks .rar", 7,
         "2025-02-01 10:00:00.000"},
        {iisDir("02-01-25  10:00AM", "dir  with blanks"), TFtpItemType::Directory, "dir  with blanks", 0,
         "2025-02-01 10:00:00.000"},
        {"02-01-25  10:00AM  <dir>  lower", TFtpItemType::Directory, "lower", 0, "2025-02-01 10:00:00.000"},
        {"02/01/25  10:00AM  12 slashes", TFtpItemType::File, "slashes", 12, "2025-02-01 10:00:00.000"},
        {"02-01-25  10:00AM  n/a odd size", TFtpItemType::File, "odd size", 0, "2025-02-01 10:00:00.000"},
        {"02-01-25  10:00AM  9223372036854775807 max", TFtpItemType::File, "max", INT64_MAX, "2025-02-01 10:00:00.000"},
        {"02-01-25  10:00AM  9223372036854775808 over", TFtpItemType::File, "over", 0, "2025-02-01 10:00:00.000"},
        // Nothing after the date: an empty file entry, still dated by nothing readable.
        {"02-01-25", TFtpItemType::File, "", 0, "1899-12-30 00:00:00.000"},
        {"02-01-25  10:00AM  1", TFtpItemType::File, "", 1, "2025-02-01 10:00:00.000"},
    };
    // Rows check that commas drop out of 1,234,567. A junk size, or one past INT64_MAX, gives 0
    // and the name is still read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const TFtpListItem item = parseDos(c.line);
        EXPECT_EQ(item.ItemType, c.type);
        EXPECT_EQ(item.FileName, c.fileName);
        EXPECT_EQ(item.Size, c.size);
        EXPECT_EQ(showDateTime(item.ModifiedDate), c.modified);
        // Unix-only fields keep their defaults.
        EXPECT_EQ(item.OwnerName, "????????");
        EXPECT_EQ(item.OwnerPermissions, "???");
    }
}

// 12AM is hour 0, 12PM is 12 and other PM hours add 12, so 01:05PM is 13:05. Without a suffix the
// time is read as 24-hour. Hour 0 or 13 with a suffix, hour 24, minute 60, seconds or a missing
// part make the time unreadable.
TEST(FtpListDos, ReadsTimesWithAndWithoutAmPm)
{
    platform::FixedClock clock(dateTime(2026, 6, 1));
    const struct
    {
        const char* time;
        const char* modified; // "" when the time cannot be read
    } cases[] = {
        {"12:00AM", "2024-01-15 00:00:00.000"},
        {"12:30PM", "2024-01-15 12:30:00.000"},
        {"01:05AM", "2024-01-15 01:05:00.000"},
        {"01:05PM", "2024-01-15 13:05:00.000"},
        {"11:59pm", "2024-01-15 23:59:00.000"},
        {"9:07am", "2024-01-15 09:07:00.000"},
        {"14:05", "2024-01-15 14:05:00.000"},
        {"00:00", "2024-01-15 00:00:00.000"},
        {"23:59", "2024-01-15 23:59:00.000"},
        {"00:30AM", ""},
        {"13:00PM", ""},
        {"24:00", ""},
        {"10:60", ""},
        {"1045", ""},
        {"10:45XM", ""},
        {"10:", ""},
        {":45", ""},
        {"10:45:30", ""},
        {"-1:30", ""},
        {"100:30", ""},
    };
    for (const auto& c : cases) {
        const std::string line = iisFile(std::string("01-15-24  ") + c.time, "1", "f");
        SCOPED_TRACE(line);
        const TFtpListItem item = parseDos(line);
        // An empty expectation stands for the zero date, shown as 1899-12-30 midnight, the same
        // value the lone-date row expects.
        EXPECT_EQ(showDateTime(item.ModifiedDate), *c.modified ? c.modified : "1899-12-30 00:00:00.000");
        // An unreadable date never costs the entry.
        EXPECT_EQ(item.FileName, "f");
        EXPECT_EQ(item.Size, 1);
    }
}

// The window runs from fifty years before to forty-nine years after the current year. In 2026, 76
// gives 1976 and 75 gives 2075; in 2051, 00 gives 2100. A blank after one digit is accepted, so "5
// " in 2026 gives 2005.
TEST(FtpListDos, PlacesTwoDigitYearsInAWindowAroundToday)
{
    const struct
    {
        int currentYear;
        const char* yy;
        int year;
    } cases[] = {
        {2026, "76", 1976}, {2026, "99", 1999}, {2026, "00", 2000}, {2026, "75", 2075},
        {2026, "26", 2026}, {2030, "80", 1980}, {2030, "79", 2079}, {2000, "50", 1950},
        {2000, "49", 2049}, {2051, "01", 2001}, {2051, "00", 2100}, {2026, "5 ", 2005},
    };
    for (const auto& c : cases) {
        platform::FixedClock clock(dateTime(c.currentYear, 7, 1, 12, 0));
        const std::string line = iisFile(std::string("03-04-") + c.yy + "  10:00AM", "1", "f");
        SCOPED_TRACE(std::to_string(c.currentYear) + " / " + line);
        EXPECT_EQ(platform::decodeDate(parseDos(line).ModifiedDate), (platform::DateParts{c.year, 3, 4}));
    }
}

// Month 13 or 0, 30 February, 29 February 2023, day 0, letters and a leading minus each make the
// date unreadable.
TEST(FtpListDos, UnreadableDatesGiveZero)
{
    platform::FixedClock clock(dateTime(2026, 6, 1));
    const char* dates[] = {"13-01-24", "00-01-24", "02-30-24", "02-29-23",
                           "01-00-24", "ab-cd-ef", "1/-5/-24", "-1-15-24"};
    for (const char* date : dates) {
        const std::string line = iisFile(std::string(date) + "  10:00AM", "5", "kept.rar");
        SCOPED_TRACE(line);
        const TFtpListItem item = parseDos(line);
        EXPECT_EQ(item.ModifiedDate, 0.0);
        EXPECT_EQ(item.FileName, "kept.rar");
        EXPECT_EQ(item.Size, 5);
    }
    // A leap day in a leap year is a date like any other.
    EXPECT_EQ(showDateTime(parseDos(iisFile("02-29-24  10:00AM", "5", "f")).ModifiedDate), "2024-02-29 10:00:00.000");
}
