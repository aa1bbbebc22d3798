/*
 * Tests update::ArchiveReplacer, which replaces a product line's executable from its downloaded
 * RAR archive by running WinRAR found through the Wine prefix. The fixture builds a prefix under a
 * temporary directory, points WINEPREFIX at it, records sleeps and user messages through hooks,
 * and puts a RAR5 Balcao.rar in the current directory. Each test then installs either the real
 * extractor (a copy of QUENBY_EXTRACT_PATH) or a shell script posing as WinRAR.exe. replace starts
 * the work and reports whether it started; finishAll or poll later yields the Finished results.
 * The delete hook makes chosen files undeletable so that the backup and retry paths run.
 */
#include "update/ArchiveReplacement.h"
#include "platform/core/Files.h"
#include "tests/support/RarWriter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// An installation in a Wine-style prefix: C:\Program Files\winrar\WinRAR.exe, the branches
// line's executable C:\Erp\Balcao.exe, and the downloaded Balcao.rar in the current directory.
class ArchiveReplacementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(drive() / "Program Files/winrar");
        fs::create_directories(drive() / "Erp");
        ::setenv("WINEPREFIX", (dir / "prefix").c_str(), 1);
        // Sleeps are only summed, so retry waits cost no real time and can be counted.
        platform::setSleepHook([this](int ms) { slept += ms; });
        std::ofstream(drive() / "Erp/Balcao.exe") << "old executable";
        // The archive holds a text file next to Balcao.exe, to show that only the executable is
        // taken out.
        dir.write("inst/Balcao.rar", testsupport::writeRar(testsupport::RarVersion::Rar5,
                                                           {testsupport::RarEntry{"Balcao.exe", "new executable"},
                                                            testsupport::RarEntry{"leia-me.txt", "notes"}}));
        replacer.ShowMessage = [this](const std::string& m) { messages.push_back(m); };
    }
    void TearDown() override
    {
        // The hooks are process-wide; clearing them keeps one test's undeletable files out of the
        // next test.
        platform::setSleepHook({});
        platform::setDeleteHook({});
        ::unsetenv("WINEPREFIX");
    }

    fs::path drive() const { return dir / "prefix/dosdevices/c:"; }
    fs::path winrar() const { return drive() / "Program Files/winrar/WinRAR.exe"; }

    void installRealExtractor() { fs::copy_file(QUENBY_EXTRACT_PATH, winrar()); }
    void installScript(const std::string& body)
    {
        std::ofstream(winrar()) << "#!/bin/sh\n" << body << "\n";
        // Owner read, write and execute are enough for the script to be run as the extractor.
        fs::permissions(winrar(), fs::perms::owner_all);
    }

    bool replaceBranches()
    {
        // Index 2 is used as the branches line here; index 0, used below, is the multi-company
        // line.
        const auto& line = update::productLines()[2];
        return replacer.replace(line, update::replacementFor(line, "C:\\Program Files", "C:\\Erp\\Balcao.exe"));
    }

    // Waits up to 20 seconds for every started extraction.
    std::vector<update::ArchiveReplacer::Finished> finish() { return replacer.finishAll(std::chrono::seconds(20)); }

    testsupport::TempDir dir;
    static fs::path made(const fs::path& p)
    {
        fs::create_directories(p);
        return p;
    }

    // made() creates inst before CurrentDir enters it. This relies on dir being declared, and so
    // built, before cwd.
    testsupport::CurrentDir cwd{made(dir / "inst")};
    update::ArchiveReplacer replacer;
    std::vector<std::string> messages;
    int slept = 0;
};

TEST_F(ArchiveReplacementTest, RealExtractorReplacesAndKeepsTheBackup)
{
    installRealExtractor();
    ASSERT_TRUE(replaceBranches());
    EXPECT_TRUE(replacer.pending());
    const auto done = finish();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(done[0].failed) << done[0].message;
    EXPECT_EQ(readFile(drive() / "Erp/Balcao.exe"), "new executable");
    EXPECT_EQ(readFile(drive() / "Erp/Balcao.old"), "old executable");
    EXPECT_FALSE(fs::exists(drive() / "Erp/leia-me.txt")); // *.exe only
    EXPECT_TRUE(fs::exists(dir / "inst/Balcao.rar"));      // kept for the next run's comparison
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(slept, 0);
}

TEST_F(ArchiveReplacementTest, MultiCompanyLineExtractsEverythingIntoTheCurrentDirectory)
{
    installRealExtractor();
    dir.write("inst/Grupex.exe", "old grupex");
    dir.write("inst/Grupex.rar",
              testsupport::writeRar(testsupport::RarVersion::Rar4, {testsupport::RarEntry{"Grupex.exe", "new grupex"},
                                                                    testsupport::RarEntry{"dlls/extra.dll", "dll"}}));
    const auto& line = update::productLines()[0];
    ASSERT_TRUE(replacer.replace(line, update::replacementFor(line, "C:\\Program Files", "")));
    const auto done = finish();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(done[0].failed) << done[0].message;
    EXPECT_EQ(readFile(dir / "inst/Grupex.exe"), "new grupex");
    EXPECT_EQ(readFile(dir / "inst/Grupex.old"), "old grupex");
    // The archive stores dlls/extra.dll, yet the file lands as inst/extra.dll.
    EXPECT_EQ(readFile(dir / "inst/extra.dll"), "dll"); // 'e' drops stored folders
}

struct ExtractorFault
{
    const char* label;
    const char* script; // nullptr: no extractor installed
    bool failsAtStart;
    const char* messageStart;
};

void PrintTo(const ExtractorFault& f, std::ostream* os)
{
    *os << f.label;
}

class ExtractorFaultTest : public ArchiveReplacementTest, public ::testing::WithParamInterface<ExtractorFault>
{
};

// Whatever the extractor does, the executable is there afterwards: the backup comes back, the
// user is told, and the archive goes so that the next run tries again.
TEST_P(ExtractorFaultTest, BackupIsRestored)
{
    const ExtractorFault& f = GetParam();
    if (f.script)
        installScript(f.script);
    // Only the missing case fails at start; the others start and fail when the extractor ends.
    const bool started = replaceBranches();
    EXPECT_EQ(started, !f.failsAtStart);
    if (started) {
        EXPECT_TRUE(messages.empty());
        const auto done = finish();
        ASSERT_EQ(done.size(), 1u);
        EXPECT_TRUE(done[0].failed);
    }
    // Exactly one message either way: at start for the missing extractor, on finish for the rest.
    ASSERT_EQ(messages.size(), 1u);
    // rfind at position 0 is a starts-with check, since the messages go on with details after the
    // listed start.
    EXPECT_EQ(messages[0].rfind(f.messageStart, 0), 0u) << messages[0];
    EXPECT_EQ(readFile(drive() / "Erp/Balcao.exe"), "old executable");
    EXPECT_EQ(readFile(drive() / "Erp/Balcao.old"), "old executable");
    EXPECT_FALSE(fs::exists(dir / "inst/Balcao.rar"));
}

// The crash script kills its own shell with SEGV, hence signal 11. partial_then_failure leaves a
// half-written Balcao.exe that must be replaced by the restored backup.
INSTANTIATE_TEST_SUITE_P(
    Table, ExtractorFaultTest,
    ::testing::Values(
        ExtractorFault{"missing", nullptr, true, "Não foi possível executar o WinRAR ("},
        ExtractorFault{
            "exit_code", "exit 2", false,
            "O WinRAR terminou com erro (código 2) ao descompactar Balcao.rar; o arquivo anterior foi restaurado."},
        ExtractorFault{"crash", "kill -SEGV $$", false, "O WinRAR terminou com erro (sinal 11)"},
        ExtractorFault{"success_without_executable", "exit 0", false,
                       "O WinRAR terminou sem criar o arquivo C:\\Erp\\Balcao.exe; o arquivo anterior foi restaurado."},
        // Writes half a file under the real name, then fails.
        ExtractorFault{"partial_then_failure", "printf half > \"$WINEPREFIX/dosdevices/c:/Erp/Balcao.exe\"; exit 3",
                       false, "O WinRAR terminou com erro (código 3)"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ArchiveReplacementTest, ExecutableThatCannotBeDeleted)
{
    installRealExtractor();
    const fs::path exe = drive() / "Erp/Balcao.exe";
    // Every delete of the executable fails, while other files delete normally.
    platform::setDeleteHook([exe](const fs::path& p) { return p != exe; });
    EXPECT_FALSE(replaceBranches());
    EXPECT_EQ(messages, std::vector<std::string>{"Não foi possível apagar arquivo C:\\Erp\\Balcao.exe."});
    EXPECT_EQ(slept, 5000); // five waits of a second
    // Nothing was started, so nothing is pending and no Finished entry will come.
    EXPECT_FALSE(replacer.pending());
    EXPECT_EQ(readFile(exe), "old executable");
    EXPECT_FALSE(fs::exists(dir / "inst/Balcao.rar"));
}

TEST_F(ArchiveReplacementTest, MultiCompanyExecutableThatCannotBeDeletedHasItsFixedMessage)
{
    dir.write("inst/Grupex.exe", "old");
    dir.write("inst/Grupex.rar", "x");
    platform::setDeleteHook([](const fs::path& p) { return p.filename() != "Grupex.exe"; });
    const auto& line = update::productLines()[0];
    EXPECT_FALSE(replacer.replace(line, update::replacementFor(line, "C:\\Program Files", "")));
    EXPECT_EQ(messages, std::vector<std::string>{"Não foi possível apagar arquivo Grupex.exe."});
}

TEST_F(ArchiveReplacementTest, ExecutableReleasedDuringTheWait)
{
    installRealExtractor();
    const fs::path exe = drive() / "Erp/Balcao.exe";
    platform::setDeleteHook([exe](const fs::path& p) { return p != exe; });
    // The program holding it ends during the second wait.
    platform::setSleepHook([&](int ms) {
        slept += ms;
        // The second one-second wait brings slept to 2000. Removing the file then lets the next
        // delete attempt succeed, and no third wait follows.
        if (slept == 2000)
            fs::remove(exe);
    });
    EXPECT_TRUE(replaceBranches());
    EXPECT_EQ(slept, 2000);
    finish();
    EXPECT_EQ(readFile(exe), "new executable");
}

TEST_F(ArchiveReplacementTest, BackupThatCannotBeMadeKeepsTheExecutable)
{
    installRealExtractor();
    // An old backup that cannot be removed blocks the fresh copy.
    std::ofstream(drive() / "Erp/Balcao.old") << "stale";
    // Every .old delete fails, so the stale backup stays and blocks the fresh copy.
    platform::setDeleteHook([](const fs::path& p) { return p.extension() != ".old"; });
    EXPECT_FALSE(replaceBranches());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Não foi possível criar a cópia de segurança C:\\Erp\\Balcao.old; o arquivo "
                           "C:\\Erp\\Balcao.exe não foi substituído.");
    EXPECT_EQ(readFile(drive() / "Erp/Balcao.exe"), "old executable");
    EXPECT_FALSE(replacer.pending());
}

TEST_F(ArchiveReplacementTest, NoExecutableYetStillExtracts)
{
    installRealExtractor();
    fs::remove(drive() / "Erp/Balcao.exe");
    ASSERT_TRUE(replaceBranches());
    const auto done = finish();
    EXPECT_FALSE(done.at(0).failed);
    EXPECT_EQ(readFile(drive() / "Erp/Balcao.exe"), "new executable");
    // With no executable there is nothing to back up, so no .old appears.
    EXPECT_FALSE(fs::exists(drive() / "Erp/Balcao.old"));
}

TEST_F(ArchiveReplacementTest, PollDoesNotBlockAndReportsOnce)
{
    installScript("sleep 0.3; exit 4");
    ASSERT_TRUE(replaceBranches());
    // Straight after the start the script is still in its 0.3 s sleep, so poll returns at once
    // with nothing.
    EXPECT_TRUE(replacer.poll().empty());
    std::vector<update::ArchiveReplacer::Finished> done;
    // Up to 200 tries of 20 ms, four seconds in all, for the result to arrive.
    for (int i = 0; i < 200 && done.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        done = replacer.poll();
    }
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].failed);
    // A result is delivered once: the next poll is empty and nothing is left pending.
    EXPECT_TRUE(replacer.poll().empty());
    EXPECT_FALSE(replacer.pending());
    EXPECT_EQ(readFile(drive() / "Erp/Balcao.exe"), "old executable");
}

} // namespace
