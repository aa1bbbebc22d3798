/*
 * Tests for splitting Windows command lines by the C runtime's quoting rules, resolving such a
 * line to a program file under the Wine prefix, and starting and collecting child processes.
 * WindowsCommandTest builds a C: drive inside a temporary prefix and writes shell scripts that
 * record each argument on its own line in a file beside themselves, so a test can check exactly
 * what a started program received. The remaining tests check that a child is reaped whether it is
 * waited for or dropped, and how a death by signal is reported.
 */
#include "platform/core/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

struct SplitCase
{
    const char* text;
    std::vector<std::string> args;
};

class SplitArgumentsTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitArgumentsTest, FollowsTheCRuntimeRules)
{
    EXPECT_EQ(platform::splitWindowsArguments(GetParam().text), GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitArgumentsTest,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"   \t ", {}}, SplitCase{"a b\tc", {"a", "b", "c"}},
                      SplitCase{" e -o+ Grupex.rar .\\", {"e", "-o+", "Grupex.rar", ".\\"}},
                      // The archive replacement's quoted target: the backslash escapes the closing quote.
                      SplitCase{"x -o+ Balcao.rar *.exe \"C:\\Erp\\\"",
                                {"x", "-o+", "Balcao.rar", "*.exe", "C:\\Erp\""}},
                      SplitCase{"\"C:\\Meus Programas\\\\\" next", {"C:\\Meus Programas\\", "next"}},
                      SplitCase{"\"a b\" c", {"a b", "c"}}, SplitCase{"a\\\\\\\"b", {"a\\\"b"}},
                      SplitCase{"a\\\\b c\\", {"a\\\\b", "c\\"}}, SplitCase{"\"\"", {""}},
                      SplitCase{"\"a\"\"b\"", {"a\"b"}}, SplitCase{"ab\"c d\"e", {"abc de"}},
                      SplitCase{"\"unterminated arg", {"unterminated arg"}}));

class WindowsCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only the directory tree is created; each test writes the program files it needs, so
        // FailuresToStartRaise starts with none.
        fs::create_directories(dir / "prefix/dosdevices/c:/Program Files/winrar");
        ::setenv("WINEPREFIX", (dir / "prefix").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("WINEPREFIX"); }

    fs::path drive() const { return dir / "prefix/dosdevices/c:"; }

    // A program that records its arguments, one per line, and ends with the given code.
    fs::path recorder(const std::string& relative, int code = 0)
    {
        const fs::path p = drive() / relative;
        fs::create_directories(p.parent_path());
        // The script writes each argument on its own line to its own path plus ".args", then exits
        // with the given code.
        std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\nexit " << code
                         << "\n";
        fs::permissions(p, fs::perms::owner_all);
        return p;
    }

    static std::string readFile(const fs::path& p)
    {
        std::ifstream in(p);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    testsupport::TempDir dir;
};

TEST_F(WindowsCommandTest, ProgramPathWithBlanksResolvesToTheFirstExistingCandidate)
{
    recorder("Program Files/winrar/WinRAR.exe");
    // An unquoted program path with blanks is tried at each blank in turn; here only the full path
    // exists, so everything after it becomes the arguments, the last one ending with a literal
    // quote.
    const auto r = platform::resolveWindowsCommandLine("C:\\Program Files\\winrar\\WinRAR.exe x -o+ A.rar \"C:\\E\\\"");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->programText, "C:\\Program Files\\winrar\\WinRAR.exe");
    EXPECT_EQ(r->program, drive() / "Program Files/winrar/WinRAR.exe");
    EXPECT_EQ(r->arguments, (std::vector<std::string>{"x", "-o+", "A.rar", "C:\\E\""}));

    // A C:\Program.exe, as on Windows, is taken first.
    recorder("Program.exe");
    // With C:\Program.exe present the first candidate, "C:\Program" with ".exe" added, wins, and
    // the rest of the path is split off as arguments.
    const auto first = platform::resolveWindowsCommandLine("C:\\Program Files\\winrar\\WinRAR.exe x");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->program, drive() / "Program.exe");
    EXPECT_EQ(first->arguments, (std::vector<std::string>{"Files\\winrar\\WinRAR.exe", "x"}));
}

TEST_F(WindowsCommandTest, ExtensionAddedAndQuotedProgramAndLetterCase)
{
    recorder("Program Files/winrar/WinRAR.exe");
    // The same program is found with ".exe" left off, with the path in quotes, and with every
    // letter's case changed.
    for (const char* line : {"C:\\Program Files\\winrar\\WinRAR e a", "\"C:\\Program Files\\winrar\\WinRAR.exe\" e a",
                             "c:\\PROGRAM FILES\\WINRAR\\winrar.exe e a"}) {
        const auto r = platform::resolveWindowsCommandLine(line);
        ASSERT_TRUE(r) << line;
        EXPECT_EQ(r->program, drive() / "Program Files/winrar/WinRAR.exe") << line;
        EXPECT_EQ(r->arguments, (std::vector<std::string>{"e", "a"})) << line;
    }
    // An empty optional for a program that does not exist, an empty line and a path that names a
    // directory.
    EXPECT_FALSE(platform::resolveWindowsCommandLine("C:\\Program Files\\rar\\Rar.exe x"));
    EXPECT_FALSE(platform::resolveWindowsCommandLine(""));
    // A directory is no program.
    EXPECT_FALSE(platform::resolveWindowsCommandLine("C:\\Program Files\\winrar"));
}

TEST_F(WindowsCommandTest, StartsWithoutWaitingPassesArgumentsAndReportsTheExit)
{
    const fs::path prog = recorder("Program Files/winrar/WinRAR.exe", 3);
    auto child = platform::startWindowsCommandLine(
        "C:\\Program Files\\winrar\\WinRAR.exe x -o+ BalcaoLoja.rar *.exe \"C:\\Erp dir\\\"");
    // wait returns once the script has exited with code 3.
    const platform::ExitStatus st = child->wait();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 3);
    EXPECT_EQ(readFile(prog.string() + ".args"), "x\n-o+\nBalcaoLoja.rar\n*.exe\nC:\\Erp dir\"\n");
    // Collected: the process is gone, not a zombie.
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(child->pid())));
}

TEST_F(WindowsCommandTest, FailuresToStartRaise)
{
    // No program file exists yet, so the start fails.
    EXPECT_THROW(platform::startWindowsCommandLine("C:\\Program Files\\winrar\\WinRAR.exe x"), platform::EProcessError);
    // A file that exists but may not be run.
    const fs::path p = drive() / "Program Files/winrar/WinRAR.exe";
    std::ofstream(p) << "#!/bin/sh\n";
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_THROW(platform::startWindowsCommandLine("C:\\Program Files\\winrar\\WinRAR.exe x"), platform::EProcessError);
}

TEST_F(WindowsCommandTest, WindowsExecutableNeedsWine)
{
    const fs::path p = drive() / "Program Files/winrar/WinRAR.exe";
    // The file begins with the MZ signature of a Windows executable, so it is not run directly
    // even though it is executable.
    std::ofstream(p, std::ios::binary) << "MZ\x90\x00 not really a program";
    fs::permissions(p, fs::perms::owner_all);
    // With a PATH that has no wine, the program is refused with a reason rather than run natively.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", dir.path().c_str(), 1);
    try {
        platform::startWindowsCommandLine("C:\\Program Files\\winrar\\WinRAR.exe x");
        ADD_FAILURE() << "started without wine";
    } catch (const platform::EProcessError& e) {
        EXPECT_NE(std::string(e.what()).find("wine"), std::string::npos);
    }
    // A wine on PATH gets the native program path and the arguments.
    std::ofstream(dir / "wine") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n";
    fs::permissions(dir / "wine", fs::perms::owner_all);
    auto child = platform::startWindowsCommandLine("C:\\Program Files\\winrar\\WinRAR.exe e -o+ G.rar .\\");
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_TRUE(child->wait().success());
    // wine gets the native program path first, then the Windows arguments unchanged.
    EXPECT_EQ(readFile(dir / "wine.args"), p.string() + "\ne\n-o+\nG.rar\n.\\\n");
}

TEST(ChildProcessTest, DroppedChildIsStillCollected)
{
    pid_t pid = 0;
    {
        // The argument list includes argv[0] itself.
        auto child = platform::startProgram("/bin/sleep", {"sleep", "0.2"});
        pid = child->pid();
        // poll reports false while the child is still running.
        EXPECT_FALSE(child->poll());
    }
    // The reaper left behind collects it; a zombie would keep its /proc entry.
    for (int i = 0; i < 100 && fs::exists("/proc/" + std::to_string(pid)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid)));
}

TEST(ChildProcessTest, SignalledEndIsNoSuccess)
{
    auto child = platform::startProgram("/bin/sleep", {"sleep", "30"});
    ::kill(child->pid(), SIGKILL);
    const auto st = child->wait();
    EXPECT_FALSE(st.exited);
    // When the child did not exit normally, code holds the signal number.
    EXPECT_EQ(st.code, SIGKILL);
    EXPECT_FALSE(st.success());
}

} // namespace
