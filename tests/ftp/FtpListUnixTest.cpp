#include "ftp/FtpList.h"

#include "tests/ftp/DateTimeTestUtil.h"
#include "tests/ftp/FtpListTestUtil.h"

#include <gtest/gtest.h>

using namespace ftp;
using testsupport::dateTime;
using testsupport::showDateTime;

namespace {

TFtpListItem parseUnix(const std::string& line)
{
    return testsupport::parseListLine(parseUnixListLine, line);
}

struct UnixCase
{
    const char* line;
    TFtpItemType type;
    const char* fileName;
    std::int64_t size;
    const char* modified;
    const char* owner;
    const char* group;
    const char* linkTarget;
};

// Today is 10 January 2026, 09:00, for every case of this table.
const UnixCase unixCases[] = {
    {"-rw-r--r--   1 owner    group     1234 Jan 15 12:34 file name.rar", TFtpItemType::File, "file name.rar", 1234,
     "2026-01-15 12:34:00.999", "owner", "group", ""},
    {"drwxr-xr-x 2 ftp ftp 4096 Mar 03 2023 textil", TFtpItemType::Directory, "textil", 4096, "2023-03-03 00:00:00.999",
     "ftp", "ftp", ""},
    {"lrwxrwxrwx 1 root root 7 Jan 15 12:34 latest -> release", TFtpItemType::SymbolicLink, "latest", 7,
     "2026-01-15 12:34:00.999", "root", "root", "release"},
    // No group column: the listed owner lands in the group.
    {"-rw-r--r-- 1 owner 1234 Jan 15 12:34 a.rar", TFtpItemType::File, "a.rar", 1234, "2026-01-15 12:34:00.999", "",
     "owner", ""},
    // The name is the rest of the line as sent: runs of blanks inside it and at its end stay;
    // blanks before the line go.
    {"   -rw-r--r-- 1 o g 5 Jan 2 2020 my   big  file.rar   ", TFtpItemType::File, "my   big  file.rar   ", 5,
     "2020-01-02 00:00:00.999", "o", "g", ""},
    // Only the first arrow splits a link; a file keeps an arrow in its name.
    {"lrwxrwxrwx 1 r r 1 Jan 2 2020 a -> b -> c", TFtpItemType::SymbolicLink, "a", 1, "2020-01-02 00:00:00.999", "r",
     "r", "b -> c"},
    {"-rw-r--r-- 1 r r 1 Jan 2 2020 a -> b", TFtpItemType::File, "a -> b", 1, "2020-01-02 00:00:00.999", "r", "r", ""},
    // Month names in any case; type letters in any case.
    {"Drwxr-xr-x 2 u g 0 dec 31 1999 old", TFtpItemType::Directory, "old", 0, "1999-12-31 00:00:00.999", "u", "g", ""},
    // Eight columns: an entry without a name.
    {"-rw-r--r-- 1 o g 10 Jan 1 2020", TFtpItemType::File, "", 10, "2020-01-01 00:00:00.999", "o", "g", ""},
    // Numbers that are not numbers: link count and size 0, day from today, year from today.
    {"-rw-r--r-- x o g big Jan 1 2020 f", TFtpItemType::File, "f", 0, "2020-01-01 00:00:00.999", "o", "g", ""},
    {"-rw-r--r-- 1 o g 1 Jan xx 2020 f", TFtpItemType::File, "f", 1, "2020-01-10 00:00:00.999", "o", "g", ""},
    {"-rw-r--r-- 1 o g 1 Jan 5 abc f", TFtpItemType::File, "f", 1, "2026-01-05 00:00:00.999", "o", "g", ""},
    {"-rw-r--r-- 1 o g 1 Jan 5 99999999999 f", TFtpItemType::File, "f", 1, "2026-01-05 00:00:00.999", "o", "g", ""},
    // Only hours and minutes are read from a time: minutes with seconds attached are no number.
    {"-rw-r--r-- 1 o g 1 Jan 5 12:34:56 f", TFtpItemType::File, "f", 1, "2026-01-05 12:00:00.999", "o", "g", ""},
    {"-rw-r--r-- 1 o g 9999999999 Feb 29 2024 huge", TFtpItemType::File, "huge", 9999999999LL,
     "2024-02-29 00:00:00.999", "o", "g", ""},
    // Set-id and sticky bits parse like any other permission letters.
    {"-rwsr-sr-t 1 root root 10 Jan 1 2020 x", TFtpItemType::File, "x", 10, "2020-01-01 00:00:00.999", "root", "root",
     ""},
};

} // namespace

TEST(FtpListUnix, ParsesEachLayoutOfLine)
{
    platform::FixedClock clock(dateTime(2026, 1, 10, 9, 0));
    for (const UnixCase& c : unixCases) {
        SCOPED_TRACE(c.line);
        const TFtpListItem item = parseUnix(c.line);
        EXPECT_EQ(item.ItemType, c.type);
        EXPECT_EQ(item.FileName, c.fileName);
        EXPECT_EQ(item.Size, c.size);
        EXPECT_EQ(showDateTime(item.ModifiedDate), c.modified);
        EXPECT_EQ(item.OwnerName, c.owner);
        EXPECT_EQ(item.GroupName, c.group);
        EXPECT_EQ(item.LinkTarget, c.linkTarget);
    }
}

TEST(FtpListUnix, SplitsPermissionsAndLinkCount)
{
    platform::FixedClock clock(dateTime(2026, 1, 10));
    const struct
    {
        const char* line;
        const char* owner;
        const char* group;
        const char* other;
        int links;
    } cases[] = {
        {"-rwxr-x--- 3 o g 1 Jan 1 2020 f", "rwx", "r-x", "---", 3},
        {"-rwsr-sr-t 1 o g 1 Jan 1 2020 f", "rws", "r-s", "r-t", 1},
        // A short mode column gives what is there.
        {"d-w 12 o g 1 Jan 1 2020 f", "-w", "", "", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const TFtpListItem item = parseUnix(c.line);
        EXPECT_EQ(item.OwnerPermissions, c.owner);
        EXPECT_EQ(item.GroupPermissions, c.group);
        EXPECT_EQ(item.OtherPermissions, c.other);
        EXPECT_EQ(item.LinkCount, c.links);
    }
}

TEST(FtpListUnix, InfersTheYearOfRecentEntriesFromToday)
{
    const struct
    {
        platform::TDateTime today;
        const char* monthDayTime;
        const char* modified;
    } cases[] = {
        {dateTime(2026, 1, 10), "Dec 20 10:00", "2025-12-20 10:00:00.999"},
        {dateTime(2026, 12, 21), "Dec 20 10:00", "2026-12-20 10:00:00.999"},
        // Same month: this year, even for a day still ahead.
        {dateTime(2026, 1, 10), "Jan 20 10:00", "2026-01-20 10:00:00.999"},
        {dateTime(2026, 1, 31, 23, 59), "Feb 01 00:00", "2025-02-01 00:00:00.999"},
        {dateTime(2026, 3, 1), "Feb 28 23:59", "2026-02-28 23:59:00.999"},
        // A leap day belongs to whichever year the month rule picks; that year may have none.
        {dateTime(2025, 1, 5), "Feb 29 10:00", "2024-02-29 10:00:00.999"},
        {dateTime(2025, 3, 5), "Feb 29 10:00", ""},
        {dateTime(2024, 3, 5), "Feb 29 10:00", "2024-02-29 10:00:00.999"},
        // A year in the listing is taken as it is.
        {dateTime(2026, 1, 10), "Dec 20 2026", "2026-12-20 00:00:00.999"},
    };
    for (const auto& c : cases) {
        const std::string line = std::string("-rw-r--r-- 1 o g 1 ") + c.monthDayTime + " f";
        SCOPED_TRACE(showDateTime(c.today) + " / " + line);
        platform::FixedClock clock(c.today);
        if (*c.modified == '\0') {
            EXPECT_THROW(parseUnix(line), EInvalidFtpListingFormat);
        } else {
            EXPECT_EQ(showDateTime(parseUnix(line).ModifiedDate), c.modified);
        }
    }
}

TEST(FtpListUnix, RejectsLinesWithoutAValidDate)
{
    platform::FixedClock clock(dateTime(2026, 1, 10));
    const char* cases[] = {
        "-rw-r--r-- 1 o g 1 Foo 15 12:34 f", "-rw-r--r-- 1 o g 1 January 15 12:34 f",
        "-rw-r--r-- 1 o g 1 Feb 30 2023 f",  "-rw-r--r-- 1 o g 1 Feb 29 2023 f",
        "-rw-r--r-- 1 o g 1 Jan 0 2023 f",   "-rw-r--r-- 1 o g 1 Jan -1 2023 f",
        "-rw-r--r-- 1 o g 1 Jan 15 24:00 f", "-rw-r--r-- 1 o g 1 Jan 15 12:60 f",
        "-rw-r--r-- 1 o g 1 Jan 15 -1:30 f", "-rw-r--r-- 1 o g 1 Jan 15 0 f",
        "-rw-r--r-- 1 o g 1 Jan 15 10000 f", "total 12",
        "-rw-r--r-- 1 o g 10 Jan 1",         "",
    };
    for (const char* line : cases) {
        SCOPED_TRACE(line);
        EXPECT_THROW(parseUnix(line), EInvalidFtpListingFormat);
    }
}
