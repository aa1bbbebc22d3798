/*
 * Tests the update's pure rules one at a time. These are: reading the four-line atualiza.cfg,
 * taking the file name from a listing line, accepting only plain download names, recognising
 * summary lines, pairing raw listing lines with parsed entries, deciding from minute-level
 * timestamps whether a remote file is fetched, and building the extractor command and backup name
 * for each product line. Tests that touch files run in a temporary directory made current, so
 * relative names like atualiza.cfg and Balcao.rar resolve there. Table rows stream their input on
 * failure, so the failing row is named.
 */
#include "update/UpdateRules.h"
#include "platform/core/DateTime.h"
#include "tests/support/TempDir.h"
#include "update/UpdateConfig.h"
#include "update/UpdateErrors.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using platform::TDateTime;

// One config file and what reading it must give, or the exact message reading it must fail with.
struct ConfigCase
{
    const char* label;
    const char* contents; // nullptr: no file
    const char* host;
    int port;
    bool passive;
    const char* column;
    const char* error; // expected message, or nullptr
};

void PrintTo(const ConfigCase& c, std::ostream* os)
{
    *os << c.label;
}

class UpdateConfigTest : public ::testing::TestWithParam<ConfigCase>
{
};

// A case with an error must throw EUpdateError with that text; otherwise every parsed field is
// compared.
TEST_P(UpdateConfigTest, ReadsTheFourLines)
{
    const ConfigCase& c = GetParam();
    testsupport::TempDir dir;
    testsupport::CurrentDir cwd(dir.path());
    if (c.contents)
        dir.write("atualiza.cfg", c.contents);
    if (c.error) {
        try {
            // default.host is what a missing file reports as host.
            update::readUpdateConfig("atualiza.cfg", "default.host");
            ADD_FAILURE() << "no error";
        } catch (const update::EUpdateError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        return;
    }
    const update::UpdateConfig cfg = update::readUpdateConfig("atualiza.cfg", "default.host");
    // fileRead is false only when no file was written.
    EXPECT_EQ(cfg.fileRead, c.contents != nullptr);
    EXPECT_EQ(cfg.host, c.host);
    EXPECT_EQ(cfg.port, c.port);
    EXPECT_EQ(cfg.passive(), c.passive);
    EXPECT_STREQ(cfg.passwordColumn(), c.column);
}

// The table pins these rules. A missing file gives the default host, port 21, passive and
// senha_ftp. Only a third line equal to false in any case turns passive off, so "FALSE " stays
// passive. Any fourth line, even a single blank, selects senha_ftp2, and later lines are ignored.
// The host keeps trailing blanks and a lone CR. The port accepts leading blanks but not trailing
// ones. Ctrl-Z ends the text. An empty, textual or out-of-range port gives the integer-conversion
// message.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateConfigTest,
    ::testing::Values(
        ConfigCase{"missing", nullptr, "default.host", 21, true, "senha_ftp", nullptr},
        ConfigCase{"two_lines", "ftp.x\n2121\n", "ftp.x", 2121, true, "senha_ftp", nullptr},
        ConfigCase{"crlf_false_lower", "ftp.x\r\n21\r\nfalse\r\n", "ftp.x", 21, false, "senha_ftp", nullptr},
        ConfigCase{"mixed_case_false", "h\n21\nFalse", "h", 21, false, "senha_ftp", nullptr},
        ConfigCase{"false_trailing_blank", "h\n21\nFALSE \n", "h", 21, true, "senha_ftp", nullptr},
        ConfigCase{"true_passive", "h\n21\nTRUE\n", "h", 21, true, "senha_ftp", nullptr},
        ConfigCase{"selector_one_blank", "h\n21\nFALSE\n \n", "h", 21, false, "senha_ftp2", nullptr},
        ConfigCase{"selector_text_later_lines_ignored", "h\n21\n\nS\nx\ny\n", "h", 21, true, "senha_ftp2", nullptr},
        ConfigCase{"host_trailing_blank_kept", "h \n21\n", "h ", 21, true, "senha_ftp", nullptr},
        ConfigCase{"leading_blanks_in_port", "h\n  21\n", "h", 21, true, "senha_ftp", nullptr},
        ConfigCase{"ctrl_z_ends_text",
                   "h\n21\n\x1A"
                   "FALSE\nx\n",
                   "h", 21, true, "senha_ftp", nullptr},
        ConfigCase{"lone_cr_kept_in_value", "h\r\r\n21\n", "h\r", 21, true, "senha_ftp", nullptr},
        ConfigCase{"empty_port", "h\n\n", nullptr, 0, false, nullptr, "'' is not a valid integer value"},
        ConfigCase{"one_line", "h", nullptr, 0, false, nullptr, "'' is not a valid integer value"},
        ConfigCase{"port_trailing_blank", "h\n21 \n", nullptr, 0, false, nullptr, "'21 ' is not a valid integer value"},
        ConfigCase{"port_text", "h\nvinte\n", nullptr, 0, false, nullptr, "'vinte' is not a valid integer value"},
        ConfigCase{"port_too_big", "h\n99999999999\n", nullptr, 0, false, nullptr,
                   "'99999999999' is not a valid integer value"}),
    [](const auto& info) { return std::string(info.param.label); });

// A directory in place of the file makes reading fail with EInOutError. The inner catch checks the
// message carries ErrorCode, then rethrows so EXPECT_THROW sees the type.
TEST(UpdateConfigTest, FileThatCannotBeReadGivesAnIoError)
{
    testsupport::TempDir dir;
    testsupport::CurrentDir cwd(dir.path());
    fs::create_directory(dir / "atualiza.cfg");
    EXPECT_THROW(
        try { update::readUpdateConfig("atualiza.cfg", "h"); } catch (const update::EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), "I/O error " + std::to_string(e.ErrorCode));
            throw;
        },
        update::EInOutError);
}

TEST(LastListingTokenTest, Table)
{
    // The token is the last run of non-blank characters. Tabs, CR, LF and control characters count
    // as blanks, so a name with spaces keeps only its last word.
    const std::pair<const char*, const char*> cases[] = {
        {"-rw-r--r--   1 0 0  1024 Jan 02  2026 Balcao.rar", "Balcao.rar"},
        {"  -rw-r--r-- 1 0 0 1 Jan 02 10:00 Grupex.rar \r\n", "Grupex.rar"},
        {"single", "single"},
        {"", ""},
        {"\t \x01", ""},
        {"01-02-26  10:00AM       1024 Holerite.rar", "Holerite.rar"},
        {"-rw-r--r-- 1 0 0 1 Jan 02 10:00 dois  espacos.txt", "espacos.txt"},
        {"name\twith tab", "tab"},
    };
    for (const auto& [line, token] : cases)
        EXPECT_EQ(update::lastListingToken(line), token) << line;
}

TEST(SafeDownloadNameTest, Table)
{
    // Accepted names may hold spaces, inner dots, a leading dot and non-ASCII letters.
    for (const char* ok : {"Balcao.rar", "Grupex.exe", "leia me.txt", "a..b", ".hidden", "ção.txt"})
        EXPECT_TRUE(update::isSafeDownloadName(ok)) << ok;
    // Rejected: empty, . and .., any slash or backslash, a drive colon, wildcard and redirection
    // characters, quotes and control characters.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "/etc/passwd", "a\\b", "C:x", "C:\\x", "a*b", "a?b", "a\"b",
                            "a<b", "a>b", "a|b", "tab\tname", "nl\nname"})
        EXPECT_FALSE(update::isSafeDownloadName(bad)) << bad;
}

TEST(SummaryLineTest, Table)
{
    // Blank lines, and "total" followed by one number in any case with blanks around, are
    // summaries. "total" alone, with a letter, glued to a number or inside an entry is not.
    for (const char* s : {"", "   ", "\r", "total 12", "TOTAL 0", "total   4096  "})
        EXPECT_TRUE(update::isSummaryLine(s)) << s;
    for (const char* s : {"total", "totals 3", "total x", "-rw-r--r-- 1 0 0 1 Jan 02 10:00 total 1", "total1"})
        EXPECT_FALSE(update::isSummaryLine(s)) << s;
}

TEST(PairListingTest, PairsByRawLineAndNamesTheFirstUnreadableLine)
{
    // A summary line and a blank line sit among two entries. Pairing keeps raw line positions
    // 0..3, and the non-entry lines get null items.
    const std::vector<std::string> lines = {"total 8", "-rw-r--r--   1 0 0  10 Jan 02  2026 a.rar", "",
                                            "-rw-r--r--   1 0 0  20 Jan 02  2026 b.exe"};
    const auto items = ftp::buildDirectoryListing(lines);
    ASSERT_EQ(items->Count(), 2);
    const auto paired = update::pairListing(lines, *items);
    ASSERT_EQ(paired.entries.size(), 4u);
    EXPECT_EQ(paired.entries[0].item, nullptr);
    EXPECT_EQ(paired.entries[1].item->FileName, "a.rar");
    EXPECT_EQ(paired.entries[2].item, nullptr);
    EXPECT_EQ(paired.entries[3].item->FileName, "b.exe");
    // Summary and blank lines do not count as unreadable.
    EXPECT_FALSE(paired.firstUnreadableLine);

    // A line the parser cannot read empties what came before it: the first line left without
    // an item is named.
    const std::vector<std::string> bad = {"-rw-r--r--   1 0 0  10 Jan 02  2026 a.rar", "garbage that is no entry",
                                          "-rw-r--r--   1 0 0  20 Jan 02  2026 b.exe"};
    // Here the line named is a.rar, not the garbage line, while b.exe after it keeps its item.
    const auto badItems = ftp::buildDirectoryListing(bad);
    const auto pairedBad = update::pairListing(bad, *badItems);
    ASSERT_TRUE(pairedBad.firstUnreadableLine);
    EXPECT_EQ(*pairedBad.firstUnreadableLine, bad[0]);
    EXPECT_NE(pairedBad.entries[2].item, nullptr);

    // Nothing parsed at all from a non-blank listing.
    const std::vector<std::string> unknown = {"this server speaks in riddles"};
    const auto none = ftp::buildDirectoryListing(unknown);
    // When nothing parses, the only line is the one named.
    EXPECT_EQ(update::pairListing(unknown, *none).firstUnreadableLine.value_or(""), unknown[0]);
}

class RemoteFileDiffersTest : public ::testing::Test
{
protected:
    // Local file stamped at 10:00:30 on 5 March 2026 (local time).
    void SetUp() override
    {
        // The content does not matter; only the time stamp does.
        dir.write("Balcao.rar", "x");
        const TDateTime local = *platform::encodeDate(2026, 3, 5) + *platform::encodeTime(10, 0, 30, 0);
        // toFileTime converts the local TDateTime to the filesystem clock.
        fs::last_write_time(dir / "Balcao.rar", *platform::toFileTime(local));
    }
    static TDateTime at(int h, int m, int s)
    {
        return *platform::encodeDate(2026, 3, 5) + *platform::encodeTime(h, m, s, 0);
    }

    testsupport::TempDir dir;
    testsupport::CurrentDir cwd{dir.path()};
};

TEST_F(RemoteFileDiffersTest, ComparesToTheMinute)
{
    // The local file is 10:00:30, so any remote time within 10:00 compares equal, while 10:01,
    // 9:59 or another day differ.
    const std::pair<TDateTime, bool> cases[] = {
        {at(10, 0, 0), false},  {at(10, 0, 59), false},
        {at(10, 0, 30), false}, {at(10, 1, 0), true},
        {at(9, 59, 59), true},  {at(9, 59, 0), true},
        {at(11, 0, 30), true},  {*platform::encodeDate(2026, 3, 6) + *platform::encodeTime(10, 0, 30, 0), true}};
    for (const auto& [remote, differs] : cases)
        EXPECT_EQ(update::remoteFileDiffers("Balcao.rar", remote), differs) << update::minuteText(remote);
}

TEST_F(RemoteFileDiffersTest, MissingFileAndTheFolderNeverDownloaded)
{
    // The clock is fixed on the same day, so at(0, 0, 0) is the current day's midnight.
    platform::FixedClock clock(at(15, 42, 7));
    // A missing local file is fetched unless the remote time is midnight of the current day.
    EXPECT_TRUE(update::remoteFileDiffers("Falta.rar", at(10, 0, 0)));
    EXPECT_FALSE(update::remoteFileDiffers("Falta.rar", at(0, 0, 0))); // today at 00:00
    // The name match is exact and case-sensitive: only Arquivos_dlls is skipped.
    EXPECT_FALSE(update::remoteFileDiffers("Arquivos_dlls", at(10, 0, 0)));
    EXPECT_TRUE(update::remoteFileDiffers("arquivos_dlls", at(10, 0, 0)));
}

// A product line and its marked executable, with the expected executable, backup and extractor
// command.
struct ReplacementCase
{
    int line;
    const char* exePath;
    const char* executable;
    const char* backup;
    const char* commandLine;
};

TEST(ReplacementTest, CommandLinesAndBackups)
{
    const ReplacementCase cases[] = {
        {0, "", "Grupex.exe", "Grupex.old", "C:\\Program Files\\winrar\\WinRAR.exe e -o+ Grupex.rar .\\"},
        {1, "C:\\Loja\\BalcaoLoja.exe", "C:\\Loja\\BalcaoLoja.exe", "C:\\Loja\\BalcaoLoja.old",
         "C:\\Program Files\\winrar\\WinRAR.exe x -o+ BalcaoLoja.rar *.exe \"C:\\Loja\\\""},
        {2, "C:\\Erp\\Balcao.exe", "C:\\Erp\\Balcao.exe", "C:\\Erp\\Balcao.old",
         "C:\\Program Files\\winrar\\WinRAR.exe x -o+ Balcao.rar *.exe \"C:\\Erp\\\""},
        {2, "Balcao.exe", "Balcao.exe", "Balcao.old",
         "C:\\Program Files\\winrar\\WinRAR.exe x -o+ Balcao.rar *.exe \".\\\""},
        {3, "D:\\Fab\\Balcao.exe", "D:\\Fab\\Balcao.exe", "D:\\Fab\\Balcao.old",
         "C:\\Program Files\\winrar\\WinRAR.exe x -o+ BalcaoF.rar *.exe \"D:\\Fab\\\""},
        {4, "C:\\Folha\\Holerite.exe", "C:\\Folha\\Holerite.exe", "C:\\Folha\\Holerite.old",
         "C:\\Program Files\\winrar\\WinRAR.exe x -o+ Holerite.rar *.exe \"C:\\Folha\\\""},
    };
    for (const auto& c : cases) {
        const auto r = update::replacementFor(update::productLines()[c.line], "C:\\Program Files", c.exePath);
        EXPECT_EQ(r.executable, c.executable);
        EXPECT_EQ(r.backup, c.backup);
        EXPECT_EQ(r.commandLine, c.commandLine);
        EXPECT_EQ(r.archive, update::productLines()[c.line].archive);
    }
    // The caption that mark() writes loses its suffix; text without the suffix comes back
    // unchanged.
    EXPECT_EQ(update::executablePathFromMarker("C:\\Erp\\Balcao.exe - Será atualizado"), "C:\\Erp\\Balcao.exe");
    EXPECT_EQ(update::executablePathFromMarker("Balcao.exe"), "Balcao.exe");
}

} // namespace
