/*
 * Tests how a failed script's record is named, headed and written. failureRecordName builds the
 * file name from a date, a time and an entry, or from a moment formatted in the user's locale.
 * prependFailureHeader puts the error message in a comment block above the script lines.
 * saveFailureRecord writes the lines, or raises EFailureRecordError with the system's reason. The
 * locale cases set LC_ALL through UserLocale only after prepareLocale has generated that locale.
 */
#include "scripts/FailureRecord.h"

#include "tests/scripts/LocaleSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using scripts::failureRecordName;

// Binary mode keeps CR LF and single-byte characters exactly as they were written, so the
// comparison is exact.
std::string fileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Both encode results are dereferenced without a check, so only valid dates and times may be
// passed.
platform::TDateTime moment(int year, int month, int day, int hour, int minute, int second)
{
    return platform::composeDateTime(*platform::encodeDate(year, month, day),
                                     *platform::encodeTime(hour, minute, second, 0));
}

// Only slashes and colons become hyphens; dots, spaces and an AM/PM suffix stay, so "02:05:09 PM"
// becomes "02-05-09 PM". Slashes in the entry are replaced too, so "P-../../FOLHA" becomes
// "P-..-..-FOLHA".
TEST(FailureRecordName, ReplacesOnlyDateSlashesAndTimeColons)
{
    struct Case
    {
        const char* date;
        const char* time;
        const char* entry;
        const char* expected;
    } const cases[] = {
        {"07/03/2024", "14:05:09", "B-FABRICA", "SCRIPT_ERRO_DT_07-03-2024_HR_14-05-09 B-FABRICA.TXT"},
        {"07.03.2024", "14.05.09", "M-MATRIZ", "SCRIPT_ERRO_DT_07.03.2024_HR_14.05.09 M-MATRIZ.TXT"},
        {"2024-03-07", "02:05:09 PM", "F-LOJA 2", "SCRIPT_ERRO_DT_2024-03-07_HR_02-05-09 PM F-LOJA 2.TXT"},
        // A slash in the alias would leave the current directory.
        {"07/03/2024", "14:05:09", "P-../../FOLHA", "SCRIPT_ERRO_DT_07-03-2024_HR_14-05-09 P-..-..-FOLHA.TXT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureRecordName(c.date, c.time, c.entry), c.expected) << c.entry;
}

struct LocaleCase
{
    const char* locale;
    int hour;
    const char* expected;
};

class FailureRecordLocale : public ::testing::TestWithParam<LocaleCase>
{
};

// If prepareLocale fails it has already recorded a test failure, so the case just returns. The
// missing locale is exempt from that step so that its fallback to the POSIX format can be seen.
TEST_P(FailureRecordLocale, NameUsesTheUsersShortDateAndLongTime)
{
    const LocaleCase& c = GetParam();
    if (std::string(c.locale) != "xx_NOWHERE.UTF-8" && !scriptstest::prepareLocale(c.locale))
        return;
    scriptstest::UserLocale locale(c.locale);
    EXPECT_EQ(failureRecordName(moment(2024, 3, 7, c.hour, 5, 9), "B-FABRICA"), c.expected);
}

// The cases are named by index because locale names hold dots and hyphens, which gtest does not
// accept in parameter names.
INSTANTIATE_TEST_SUITE_P(
    Locales, FailureRecordLocale,
    ::testing::Values(LocaleCase{"pt_BR.UTF-8", 14, "SCRIPT_ERRO_DT_07-03-2024_HR_14-05-09 B-FABRICA.TXT"},
                      LocaleCase{"en_US.UTF-8", 14, "SCRIPT_ERRO_DT_03-07-2024_HR_02-05-09 PM B-FABRICA.TXT"},
                      LocaleCase{"en_US.UTF-8", 9, "SCRIPT_ERRO_DT_03-07-2024_HR_09-05-09 AM B-FABRICA.TXT"},
                      LocaleCase{"de_DE.UTF-8", 14, "SCRIPT_ERRO_DT_07.03.2024_HR_14-05-09 B-FABRICA.TXT"},
                      LocaleCase{"POSIX", 14, "SCRIPT_ERRO_DT_03-07-24_HR_14-05-09 B-FABRICA.TXT"},
                      // A locale the system lacks behaves as POSIX.
                      LocaleCase{"xx_NOWHERE.UTF-8", 14, "SCRIPT_ERRO_DT_03-07-24_HR_14-05-09 B-FABRICA.TXT"}),
    [](const ::testing::TestParamInfo<LocaleCase>& info) { return "case" + std::to_string(info.index); });

TEST(FailureRecordHeader, SixCommentLinesBeforeTheScript)
{
    struct Case
    {
        const char* name;
        std::string message;
        std::vector<std::string> expected;
    } const cases[] = {
        {"one-line message",
         "Token unknown",
         {"/* ERRO: ", " ", "Token unknown", " ", ".....  */", " ", "INSERT INTO A VALUES (1);", " "}},
        {"message with LF and CR LF breaks",
         "Dynamic SQL Error\nSQL error code = -104\r\nToken unknown\n",
         {"/* ERRO: ", " ", "Dynamic SQL Error", "SQL error code = -104", "Token unknown", " ", ".....  */", " ",
          "INSERT INTO A VALUES (1);", " "}},
        {"empty message", "", {"/* ERRO: ", " ", "", " ", ".....  */", " ", "INSERT INTO A VALUES (1);", " "}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> script = {"INSERT INTO A VALUES (1);", " "};
        scripts::prependFailureHeader(script, c.message);
        EXPECT_EQ(script, c.expected) << c.name;
    }
}

// Writing to the same path a second time replaces the longer first record with nothing left over.
// Every line, the last one too, ends in CR LF, and each accented character and the euro sign comes
// out as a single byte.
TEST(FailureRecordFile, Windows1252LinesEndedByCrLfReplacingAnOlderFile)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "SCRIPT_ERRO_DT_07-03-2024_HR_14-05-09 B-FABRICA.TXT";
    scripts::saveFailureRecord(file, {"an older, longer record", "with more lines", "than the new one"});
    scripts::saveFailureRecord(file, {"/* ERRO: ", "Descrição inválida €", "", "UPDATE T SET N = 'Ç';"});
    EXPECT_EQ(fileBytes(file), "/* ERRO: \r\nDescri\xE7\xE3o inv\xE1lida \x80\r\n\r\nUPDATE T SET N = '\xC7';\r\n");
}

// reason() holds only the system's error text, and what() also names the file. /dev/full opens but
// fails on write, so write errors are caught as well as errors on opening.
TEST(FailureRecordFile, UnwritableRecordRaisesWithTheReason)
{
    testsupport::TempDir dir;
    fs::create_directory(dir / "in the way.TXT");
    struct Case
    {
        const char* name;
        fs::path file;
        const char* reason;
    } const cases[] = {
        {"a directory of that name", dir / "in the way.TXT", "Is a directory"},
        {"missing directory", dir / "missing" / "x.TXT", "No such file or directory"},
        {"full disk", "/dev/full", "No space left on device"},
    };
    for (const Case& c : cases) {
        try {
            scripts::saveFailureRecord(c.file, {"/* ERRO: ", "x"});
            ADD_FAILURE() << c.name << ": no error";
        } catch (const scripts::EFailureRecordError& e) {
            EXPECT_EQ(e.reason(), c.reason) << c.name;
            EXPECT_NE(std::string(e.what()).find(c.file.string()), std::string::npos) << c.name;
        }
    }
}

} // namespace
