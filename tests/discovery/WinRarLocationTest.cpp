/*
 * Checks how the WinRAR base folder is picked from a Wine prefix built on disk for each case.
 * LocateWinRar reads the registry value from the prefix's system.reg. When that value names an
 * "(x86)" folder holding no WinRAR, it tries the same folder without the suffix.
 * chooseWinRarBaseDir and winRarProgram are also checked on their own, and a failed registry read
 * must reach the caller unchanged.
 */
#include "discovery/WinRarLocation.h"
#include "platform/core/Errors.h"
#include "tests/support/TempDir.h"
#include "tests/support/WinePrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

// One prefix layout: the registry value written to system.reg, the folders under C: that get
// WinRAR, and the folder LocateWinRar must answer, with name labelling a failure.
struct Case
{
    const char* name;
    bool win64;
    const char* registryValue;
    std::vector<const char*> winRarUnder; // folders under C: that hold winrar\WinRAR.exe
    const char* expected;
};

TEST(LocateWinRar, PrefixesLaidOutOnDisk)
{
    // The answer keeps the letter case of the registry value and not the spelling on disk:
    // "C:\program files (X86)" loses its suffix and becomes "C:\program files".
    const Case cases[] = {
        {"x86 value, WinRAR only in the native folder",
         true,
         "C:\\Program Files (x86)",
         {"Program Files"},
         "C:\\Program Files"},
        {"x86 value, WinRAR in both: the first candidate wins",
         true,
         "C:\\Program Files (x86)",
         {"Program Files", "Program Files (x86)"},
         "C:\\Program Files (x86)"},
        {"the x86 test ignores letter case", true, "C:\\program files (X86)", {"Program Files"}, "C:\\program files"},
        {"blanks before (x86) are trimmed", true, "C:\\Program Files   (x86)", {"Program Files"}, "C:\\Program Files"},
        {"WinRAR in neither place: the value unchanged",
         true,
         "C:\\Program Files (x86)",
         {},
         "C:\\Program Files (x86)"},
        {"no (x86): no second try", false, "C:\\Programas", {"Program Files"}, "C:\\Programas"},
        {"32-bit prefix with WinRAR", false, "C:\\Program Files", {"Program Files"}, "C:\\Program Files"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh TempDir and prefix, so no WinRAR folder from an earlier case can
        // be seen.
        testsupport::TempDir dir;
        testsupport::WinePrefix prefix(dir.path());
        prefix.writeSystemReg(testsupport::WinePrefix::systemReg(c.win64, c.registryValue));
        // Both folders exist in every case, so only the place where WinRAR is installed decides
        // the answer.
        std::filesystem::create_directories(prefix.driveC() / "Program Files");
        std::filesystem::create_directories(prefix.driveC() / "Program Files (x86)");
        for (const char* folder : c.winRarUnder)
            prefix.installWinRar(folder);
        EXPECT_EQ(LocateWinRar(), c.expected) << c.name;
    }
}

TEST(LocateWinRar, ProgramFoundWithoutRegardToCaseButNotAsADirectory)
{
    testsupport::TempDir dir;
    testsupport::WinePrefix prefix(dir.path());
    prefix.installWinRar("Program Files", "WINRAR", "winrar.EXE");
    // A directory named winrar.exe under the x86 folder must not count as the program, so the x86
    // value falls back to the native folder.
    std::filesystem::create_directories(prefix.driveC() / "Program Files (x86)" / "winrar" / "winrar.exe");
    EXPECT_EQ(chooseWinRarBaseDir("C:\\Program Files"), "C:\\Program Files");
    EXPECT_EQ(chooseWinRarBaseDir("C:\\Program Files (x86)"), "C:\\Program Files");
    // The path is built with a fixed spelling, whatever the letter case on disk.
    EXPECT_EQ(winRarProgram("C:\\Program Files"), "C:\\Program Files\\winrar\\winrar.exe");
}

TEST(LocateWinRar, RegistryErrorsPassThrough)
{
    testsupport::TempDir dir;
    testsupport::WinePrefix prefix(dir.path());
    // No system.reg was written, so the registry read fails, and LocateWinRar must pass on the
    // EOSError with code 2 and its text.
    try {
        LocateWinRar();
        FAIL() << "no system.reg, yet a value";
    } catch (const platform::EOSError& e) {
        EXPECT_EQ(e.code(), 2);
        EXPECT_STREQ(e.what(), "The system cannot find the file specified.");
    }
}

} // namespace
