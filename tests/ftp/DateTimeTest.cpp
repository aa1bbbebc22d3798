/*
 * Tests the date and time arithmetic of platform/core/DateTime. Dates are day counts from 30
 * December 1899, with the time as a fraction of a day. The tests cover the bounds of valid input,
 * conversion to and from system clock times and file times in a zone set through TZ, and the
 * FixedClock that now() and today() read. Values are compared as yyyy-mm-dd hh:nn:ss.zzz text, so
 * a failure shows which part differs.
 */
#include "platform/core/DateTime.h"

#include "tests/ftp/DateTimeTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace platform;
using testsupport::dateTime;
using testsupport::ScopedTimeZone;
using testsupport::showDateTime;

TEST(DateTime, EncodesDatesAsDaysSince30December1899)
{
    // Each date must encode to its serial and decode back to the same parts. 1900-03-01 is 61
    // because 1900-01-01 is 2, January adds 31, and February adds 28, since 1900 is not a leap
    // year.
    const struct
    {
        int year, month, day;
        double serial;
    } cases[] = {
        {1899, 12, 30, 0},    {1899, 12, 31, 1},    {1900, 1, 1, 2},     {1899, 12, 29, -1},
        {1900, 3, 1, 61},     {1970, 1, 1, 25569},  {2000, 1, 1, 36526}, {2000, 2, 29, 36585},
        {2024, 2, 29, 45351}, {2026, 1, 10, 46032}, {1, 1, 1, -693593},  {9999, 12, 31, 2958465},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        // ASSERT ends the whole test on a wrong serial, so a bad encode is not also reported as a
        // bad decode.
        ASSERT_EQ(encodeDate(c.year, c.month, c.day), c.serial);
        EXPECT_EQ(decodeDate(c.serial), (DateParts{c.year, c.month, c.day}));
    }
}

TEST(DateTime, RefusesDatesAndTimesTheCalendarDoesNotHave)
{
    // Invalid parts give an empty result rather than a rolled-over date. 1900 has no 29 February,
    // months run from 1 to 12, and years outside 1 to 9999 are refused.
    const int badDates[][3] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 2, 30}, {2024, 4, 31}, {2024, 13, 1}, {2024, 0, 1},
                               {2024, 1, 0},  {2024, 1, 32}, {0, 1, 1},     {10000, 1, 1}, {-5, 1, 1}};
    for (const auto& d : badDates) {
        EXPECT_FALSE(encodeDate(d[0], d[1], d[2])) << d[0] << "-" << d[1] << "-" << d[2];
    }
    const int badTimes[][4] = {{24, 0, 0, 0}, {-1, 0, 0, 0},   {0, 60, 0, 0},
                               {0, 0, 60, 0}, {0, 0, 0, 1000}, {0, -1, 0, 0}};
    for (const auto& t : badTimes) {
        EXPECT_FALSE(encodeTime(t[0], t[1], t[2], t[3])) << t[0] << ":" << t[1] << ":" << t[2] << "." << t[3];
    }
    // The last millisecond of a day stays below 1: 86399999 over 86400000.
    EXPECT_EQ(encodeTime(23, 59, 59, 999), (MSecsPerDay - 1) / static_cast<double>(MSecsPerDay));
}

TEST(DateTime, DecodesTimesToTheMillisecond)
{
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {dateTime(2024, 1, 15, 12, 34, 0, 999), "2024-01-15 12:34:00.999"},
        {dateTime(2024, 12, 31, 23, 59, 59, 999), "2024-12-31 23:59:59.999"},
        {dateTime(2024, 3, 1), "2024-03-01 00:00:00.000"},
        {0.5, "1899-12-30 12:00:00.000"},
        // Before the epoch the time still counts forward from the start of its own day.
        {-1.25, "1899-12-29 06:00:00.000"},
        {dateTime(1899, 12, 29, 6, 0), "1899-12-29 06:00:00.000"},
        {dateTime(1, 1, 1, 23, 59, 59, 999), "0001-01-01 23:59:59.999"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(showDateTime(c.value), c.text);
    }
}

// The zones are POSIX TZ strings. "<-03>3" is three hours behind UTC, so second 1705322040 is
// 09:34 there; that second is 12:34 UTC, as the CET case's 13:34 shows.
TEST(DateTime, ConvertsSystemTimesInTheLocalZone)
{
    using namespace std::chrono;
    const struct
    {
        const char* zone;
        std::time_t seconds;
        const char* local;
    } cases[] = {
        {"UTC0", 0, "1970-01-01 00:00:00.000"},
        {"<-03>3", 0, "1969-12-31 21:00:00.000"},
        {"<-03>3", 1705322040, "2024-01-15 09:34:00.000"},
        // Central Europe: winter +1, summer +2.
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1705322040, "2024-01-15 13:34:00.000"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1720000000, "2024-07-03 11:46:40.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.seconds));
        ScopedTimeZone zone(c.zone);
        // A quarter second is added to check that milliseconds survive both ways. This is also why
        // the texts are compared only up to the seconds.
        const auto tp = system_clock::from_time_t(c.seconds) + milliseconds(250);
        const TDateTime local = fromSystemTime(tp);
        EXPECT_EQ(showDateTime(local).substr(0, 19), std::string(c.local).substr(0, 19));
        EXPECT_EQ(decodeTime(local).msec, 250);
        // Whole seconds through time_t and through the system clock must give the same value.
        EXPECT_EQ(fromTimeT(c.seconds), fromSystemTime(system_clock::from_time_t(c.seconds)));
        const auto back = toSystemTime(local);
        ASSERT_TRUE(back);
        // The way back must land on the very same millisecond.
        EXPECT_EQ(duration_cast<milliseconds>(*back - tp).count(), 0);
    }
    // Values beyond the system clock's range, and NaN, give no time at all.
    EXPECT_FALSE(toSystemTime(1e300));
    EXPECT_FALSE(toSystemTime(std::numeric_limits<double>::quiet_NaN()));
}

TEST(DateTime, StampsAndReadsFileTimes)
{
    ScopedTimeZone zone("<-03>3");
    // The process id in the name keeps runs at the same time from sharing the file.
    const auto path = std::filesystem::temp_directory_path() / ("quenby-datetime-" + std::to_string(::getpid()));
    std::ofstream(path) << "x";
    const TDateTime stamps[] = {dateTime(2024, 1, 15, 12, 34, 0, 999), dateTime(1999, 12, 31, 23, 59),
                                dateTime(2038, 1, 19, 3, 14, 8)};
    for (TDateTime stamp : stamps) {
        SCOPED_TRACE(showDateTime(stamp));
        const auto fileTime = toFileTime(stamp);
        ASSERT_TRUE(fileTime);
        std::filesystem::last_write_time(path, *fileTime);
        // The comparison is made as text so that a lost millisecond or a zone shift shows in the
        // part that fails.
        EXPECT_EQ(showDateTime(fromFileTime(std::filesystem::last_write_time(path))), showDateTime(stamp));
    }
    std::filesystem::remove(path);
}

TEST(DateTime, NowAndTodayFollowAFixedClock)
{
    {
        FixedClock clock(dateTime(2026, 1, 10, 9, 30));
        EXPECT_EQ(showDateTime(now()), "2026-01-10 09:30:00.000");
        EXPECT_EQ(showDateTime(today()), "2026-01-10 00:00:00.000");
    }
    {
        FixedClock clock(dateTime(1899, 12, 29, 18, 0));
        // Before the epoch, today() keeps the clock's own date, 29 December, and drops only the
        // hours.
        EXPECT_EQ(showDateTime(today()), "1899-12-29 00:00:00.000");
        {
            FixedClock inner(dateTime(2000, 1, 1));
            EXPECT_EQ(showDateTime(today()), "2000-01-01 00:00:00.000");
        }
        // The outer clock is back once the inner one is gone.
        EXPECT_EQ(showDateTime(now()), "1899-12-29 18:00:00.000");
    }
    // Released: back on the system clock, which is well past these dates.
    EXPECT_GT(now(), dateTime(2020, 1, 1));
}
