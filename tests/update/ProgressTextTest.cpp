/*
 * Checks the download progress texts that update::progressTexts builds: a kilobyte counter, a
 * status with rate and elapsed time, and a gauge percentage, under two number formats. Each table
 * case feeds size, bytes so far and elapsed time into a fresh ProgressState; a separate test shows
 * the state carrying the rate across calls. Further tests cover the closing counter, thousands
 * grouping, and reading the separators from a locale built into a temporary directory.
 */
#include "update/ProgressText.h"
#include "platform/core/DateTime.h"
#include "tests/support/TempDir.h"
#include "tests/update/LocaleSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using update::NumberFormat;

// Thousands separator first, decimal second, as numberFormatFromEnvironment's pt_BR result shows.
const NumberFormat kPtBr{".", ","};
const NumberFormat kEnUs{",", "."};

double seconds(double s)
{
    // Elapsed time is passed as a fraction of a day: 65.5 s becomes 65.5/86400.
    return s / 86400.0;
}

struct ProgressCase
{
    const char* label;
    NumberFormat fmt;
    std::int32_t size;
    std::int64_t count;
    double elapsedSeconds;
    const char* counter;
    const char* status;
    int gauge;
};

void PrintTo(const ProgressCase& c, std::ostream* os)
{
    *os << c.label;
}

class ProgressTextTest : public ::testing::TestWithParam<ProgressCase>
{
};

TEST_P(ProgressTextTest, Texts)
{
    const ProgressCase& c = GetParam();
    update::ProgressState state;
    const auto t = update::progressTexts(c.size, c.count, seconds(c.elapsedSeconds), state, c.fmt);
    EXPECT_EQ(t.counter, c.counter);
    EXPECT_EQ(t.status, c.status);
    EXPECT_EQ(t.gauge, c.gauge);
}

// pt_BR trace: 1234567/1024 = 1205.6 shows as 1.205 and 2000000/1024 as 1.953, both truncated. The
// rate is 1205.6/65.5 = 18.41, the gauge 61.7% shows as 61, and 65.5 s reads 0: 1: 5. The wrap
// case gives 65545 − 65536 = 9 s, and its rate of 1 Kb/9 s = 0.11 uses the wrapped time too. With
// size zero or unknown, the total and the gauge drop out. An oversized count still gives 5000/1024
// = 4.88 KB/s with gauge 100.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgressTextTest,
    ::testing::Values(ProgressCase{"pt_BR", kPtBr, 2000000, 1234567, 65.5, "Transferidos: 1.205 Kb de 1.953 Kb",
                                   "Taxa de Transferencia: 18,41 KB/s; Tempo de download  0: 1: 5", 61},
                      ProgressCase{"en_US", kEnUs, 2000000, 1234567, 65.5, "Transferidos: 1,205 Kb de 1,953 Kb",
                                   "Taxa de Transferencia: 18.41 KB/s; Tempo de download  0: 1: 5", 61},
                      ProgressCase{"same_millisecond", kPtBr, 2000000, 32768, 0, "Transferidos: 32 Kb de 1.953 Kb",
                                   "Taxa de Transferencia: 0,00 KB/s; ", 1},
                      ProgressCase{"large_grouping", kPtBr, 2147483647, 1073741824, 3723.25,
                                   "Transferidos: 1.048.576 Kb de 2.097.151 Kb",
                                   "Taxa de Transferencia: 281,63 KB/s; Tempo de download  1: 2: 3", 50},
                      // Past 65,535 seconds the count wraps in 16 bits: 65,545 s reads as 9 s.
                      ProgressCase{"sixteen_bit_wrap", kEnUs, 1024, 1024, 65545, "Transferidos: 1 Kb de 1 Kb",
                                   "Taxa de Transferencia: 0.11 KB/s; Tempo de download  0: 0: 9", 100},
                      ProgressCase{"size_zero", kPtBr, 0, 2048, 1, "Transferidos: 2 Kb",
                                   "Taxa de Transferencia: 2,00 KB/s; Tempo de download  0: 0: 1", 0},
                      ProgressCase{"size_unknown", kPtBr, -1, 4096, 2, "Transferidos: 4 Kb",
                                   "Taxa de Transferencia: 2,00 KB/s; Tempo de download  0: 0: 2", 0},
                      ProgressCase{"more_than_announced", kEnUs, 1000, 5000, 1, "Transferidos: 4 Kb de 0 Kb",
                                   "Taxa de Transferencia: 4.88 KB/s; Tempo de download  0: 0: 1", 100}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ProgressTextTest, RateKeptWhenNoTimeHasPassed)
{
    update::ProgressState state;
    update::progressTexts(2000000, 1234567, seconds(65.5), state, kEnUs);
    // Zero elapsed time keeps the rate from the earlier call in state and leaves out the time
    // part.
    const auto t = update::progressTexts(2000000, 1234567, 0, state, kEnUs);
    EXPECT_EQ(t.status, "Taxa de Transferencia: 18.41 KB/s; ");
}

TEST(ProgressTextTest, EndCounter)
{
    EXPECT_EQ(update::endCounterText(2000000, 2000000, kPtBr), "Transferidos: 1.953 Kb");
    // An unknown size (-1) still prints the count: 5 MiB is 5.120 Kb.
    EXPECT_EQ(update::endCounterText(-1, 5 * 1024 * 1024, kPtBr), "Transferidos: 5.120 Kb");
    EXPECT_EQ(update::endCounterText(0, 0, kPtBr), "Transferidos: 0 Kb");
}

TEST(ProgressTextTest, Grouping)
{
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1.000"}, {123456, "123.456"}, {1234567, "1.234.567"}, {-1234, "-1.234"}};
    for (const auto& [v, text] : cases)
        EXPECT_EQ(update::formatGrouped(v, kPtBr), text);
    // An empty thousands separator turns grouping off.
    EXPECT_EQ(update::formatGrouped(1234567, NumberFormat{"", "."}), "1234567");
}

// The separators come from the locale the environment names; the C locale has no grouping.
TEST(ProgressTextTest, NumberFormatFromEnvironment)
{
    const char* old = std::getenv("LC_ALL");
    const std::string saved = old ? old : "";
    ::setenv("LC_ALL", "C", 1);
    const NumberFormat c = update::numberFormatFromEnvironment();
    EXPECT_EQ(c.decimal, ".");
    EXPECT_EQ(c.thousands, "");
    testsupport::TempDir locales;
    // If localedef cannot build the locale, the test stops here.
    ASSERT_TRUE(updatetest::buildLocale(locales.path(), "pt_BR", "UTF-8"));
    ASSERT_TRUE(updatetest::buildLocale(locales.path(), "en_US", "UTF-8"));
    ::setenv("LOCPATH", locales.path().c_str(), 1);
    for (const char* name : {"pt_BR.UTF-8", "en_US.UTF-8"}) {
        ::setenv("LC_ALL", name, 1);
        const NumberFormat f = update::numberFormatFromEnvironment();
        EXPECT_EQ(f.decimal, std::string(name).starts_with("pt") ? "," : ".") << name;
        EXPECT_EQ(f.thousands, std::string(name).starts_with("pt") ? "." : ",") << name;
    }
    ::unsetenv("LOCPATH");
    // Puts LC_ALL back as it was, unset included, so that later tests see the original locale.
    if (old)
        ::setenv("LC_ALL", saved.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

} // namespace
