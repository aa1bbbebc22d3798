/*
 * Tests for Windows-style wildcard matching and for mapping Windows paths onto the native file
 * system. Drive-letter paths resolve under the WINEPREFIX directory's dosdevices folder, each
 * component matched without regard to case, while native and relative paths keep their form and
 * only have their components matched. findFiles combines both, a Windows path with a mask in its
 * last part, and reports matching files and directories by their real names. The PathsTest fixture
 * points WINEPREFIX at a fresh temporary directory for each test through a ScopedEnv member.
 */
#include "platform/core/Paths.h"
#include "platform/core/Wildcard.h"
#include "tests/support/EnvVar.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace fs = std::filesystem;

TEST(Wildcard, WindowsSearchRules)
{
    struct Case
    {
        const char* mask;
        const char* name;
        bool match;
    };
    // Masks match without regard to case, "*.*" also matches a name with no dot at all, and '?'
    // takes exactly one character, so "a?c" does not match "ac".
    const Case cases[] = {
        {"SCRIPT_ERRO*.*", "SCRIPT_ERRO_DT_01-02-2026_HR_10-00-00 M-X.TXT", true},
        {"SCRIPT_ERRO*.*", "script_erro_x.txt", true},
        {"SCRIPT_ERRO*.*", "SCRIPT_ERRO", true}, // no dot at all
        {"SCRIPT_ERRO*.*", "SCRIPT_ERR.TXT", false},
        {"SCRIPT_ERRO*.*", "XSCRIPT_ERRO.TXT", false},
        {"*.*", "anything", true},
        {"*.exe", "Grupex.EXE", true},
        {"*.exe", "Grupex.exe.old", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"", "", true},
        {"*", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::wildcardMatch(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
}

TEST(Wildcard, HostileMaskStaysFast)
{
    const std::string name(20000, 'a');
    // Nine stars over 20000 characters with no 'b' anywhere: a matcher that retried every way of
    // splitting the name among the stars would never finish.
    EXPECT_FALSE(platform::wildcardMatch("*a*a*a*a*a*a*a*a*a*b", name));
}

class PathsTest : public ::testing::Test
{
protected:
    testsupport::TempDir m_dir;
    // Declared after m_dir, so the directory exists before its path is used here, and since
    // members are destroyed in reverse order, the variable is restored before the directory goes.
    testsupport::ScopedEnv m_prefix{"WINEPREFIX", m_dir.path().string()};
};

TEST_F(PathsTest, DriveLettersMapThroughThePrefixWithoutRegardToCase)
{
    const fs::path exe = m_dir.write("dosdevices/c:/Program Files/WinRAR/WinRAR.exe", "x");
    EXPECT_EQ(platform::toNativePath("C:\\Program Files\\winrar\\WinRAR.exe"), exe);
    EXPECT_EQ(platform::toNativePath("c:/PROGRAM FILES/WINRAR/winrar.EXE"), exe);
    EXPECT_TRUE(platform::pathExists("C:\\program files\\winrar\\winrar.exe"));
    // The mask's case differs from the real name, and the result carries the name as it is on
    // disk.
    const auto found = platform::findFiles("C:\\program files\\WINRAR\\*.EXE");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().name, "WinRAR.exe");
    // A name that does not exist yet keeps its spelling under the matched directories.
    EXPECT_EQ(platform::toNativePath("C:\\Program Files\\winrar\\new.txt"),
              m_dir.path() / "dosdevices/c:/Program Files/WinRAR/new.txt");
}

TEST_F(PathsTest, NativeAndRelativePathsAreKept)
{
    const fs::path file = m_dir.write("Sub/File.TXT", "x");
    EXPECT_EQ(platform::toNativePath(file.string()), file);
    // A native path with backslashes and wrong case still resolves to the existing file.
    EXPECT_EQ(platform::toNativePath((m_dir.path() / "sub\\file.txt").string()), file);
    testsupport::CurrentDir cd(m_dir.path());
    // A relative Windows path is matched from the current directory and returned still relative.
    EXPECT_EQ(platform::toNativePath("sub\\FILE.txt"), fs::path("Sub/File.TXT"));
}

TEST_F(PathsTest, FindFilesMatchesFilesAndDirectories)
{
    m_dir.write("SCRIPT_ERRO_b.TXT", "");
    m_dir.write("script_erro_a.txt", "");
    fs::create_directory(m_dir.path() / "SCRIPT_ERRO_DIR");
    m_dir.write("other.txt", "");
    testsupport::CurrentDir cd(m_dir.path());
    auto found = platform::findFiles("SCRIPT_ERRO*.*");
    std::vector<std::string> names;
    for (const auto& e : found)
        names.push_back(e.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"SCRIPT_ERRO_DIR", "SCRIPT_ERRO_b.TXT", "script_erro_a.txt"}));
    // Neither a mask with no matches nor a directory that does not exist raises an error; both
    // give an empty list.
    EXPECT_TRUE(platform::findFiles("nomatch*.*").empty());
    EXPECT_TRUE(platform::findFiles("missing_dir\\*.*").empty());
}
