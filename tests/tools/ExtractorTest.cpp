/*
 * Drives extractor::run against archives built in memory, each test running once for RAR 4 and
 * once for RAR 5. It covers command-line shapes, contents and dates, Windows-style destinations
 * mapped through WINEPREFIX, the overwrite switch, refusal of entries that would leave the
 * destination, exit codes and truncated input. Each test writes its archive into a fresh TempDir,
 * gives run an ostringstream for its messages and then inspects the files left on disk. The last
 * tests check the RAR writer itself and the command-line writer program at QUENBY_RARWRITE_PATH.
 */
#include "tools/extractor/Extractor.h"
#include "tests/support/RarWriter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace testsupport {
// Defined in the namespace of RarVersion so gtest finds it by argument-dependent lookup and names
// the parameter readably in failures.
void PrintTo(RarVersion v, std::ostream* os)
{
    *os << (v == RarVersion::Rar4 ? "RAR 4" : "RAR 5");
}
} // namespace testsupport

namespace {

namespace fs = std::filesystem;
using testsupport::RarEntry;
using testsupport::RarVersion;

// Reads the whole file as bytes; a missing file gives an empty string, so expectations fail
// instead of throwing.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Paths come back relative to dir and sorted, so comparisons do not depend on iteration order;
// directories, including symlinks to directories, are left out, and linked folders are not
// descended into.
std::vector<fs::path> filesUnder(const fs::path& dir)
{
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (!e.is_directory())
            out.push_back(fs::relative(e.path(), dir));
    std::sort(out.begin(), out.end());
    return out;
}

// Builds a plain file entry; the default time equals the RarEntry default.
RarEntry file(const std::string& name, const std::string& data, std::time_t mtime = 1700000000)
{
    RarEntry e;
    e.name = name;
    e.data = data;
    e.mtime = mtime;
    return e;
}

// For a symlink entry the target travels in data.
RarEntry link(const std::string& name, const std::string& target)
{
    RarEntry e;
    e.name = name;
    e.data = target;
    e.kind = RarEntry::Kind::Symlink;
    return e;
}

class ExtractorTest : public ::testing::TestWithParam<RarVersion>
{
protected:
    // Writes the archive for the fixture's current format and returns its path.
    fs::path archive(const std::vector<RarEntry>& entries, const std::string& name = "A.rar")
    {
        return dir.write(name, testsupport::writeRar(GetParam(), entries));
    }

    // Clears earlier messages so each call's errors stand alone when one test calls run several
    // times.
    int run(std::vector<std::string> args)
    {
        errors.str({});
        return extractor::run(args, errors);
    }

    testsupport::TempDir dir;
    std::ostringstream errors;
};

// The .exe and .EXE names in two folders let the cases show that masks ignore case and reach into
// subfolders; Balcao.exe carries an even time so a two-second stamp keeps it exactly.
const std::vector<RarEntry> kProduct = {
    file("Balcao.exe", "new executable", 1700000040),
    file("leia-me.txt", "notes"),
    file("bin/Ajuda.EXE", "help"),
};

struct CommandCase
{
    const char* label;
    std::vector<std::string> args; // "@" stands for the test's directory
    std::vector<std::string> expected;
};

void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.label;
}

class ExtractorCommandTest : public ::testing::TestWithParam<std::tuple<RarVersion, CommandCase>>
{
};

// The archive sits in the working directory so the bare name "A.rar" resolves; only the first '@'
// in each argument is replaced. When no out folder appears, results are read from the directory
// itself with the archive excluded.
TEST_P(ExtractorCommandTest, ExtractsWhatTheCommandLineAsks)
{
    const auto& [version, c] = GetParam();
    testsupport::TempDir dir;
    dir.write("A.rar", testsupport::writeRar(version, kProduct));
    testsupport::CurrentDir cwd(dir.path());
    std::vector<std::string> args;
    for (std::string a : c.args) {
        if (const auto at = a.find('@'); at != std::string::npos)
            a.replace(at, 1, dir.path().string());
        args.push_back(a);
    }
    std::ostringstream err;
    ASSERT_EQ(extractor::run(args, err), extractor::Success) << err.str();
    fs::path out = dir.path() / "out";
    if (!fs::exists(out))
        out = dir.path();
    std::vector<std::string> got;
    for (const auto& p : filesUnder(out))
        if (p != "A.rar")
            got.push_back(p.string());
    EXPECT_EQ(got, c.expected);
}

// "e" drops folders (Ajuda.EXE lands flat) while "x" keeps them; with no destination, files go to
// the current directory; "bin\\*" shows a backslash separating folder and mask.
INSTANTIATE_TEST_SUITE_P(
    Commands, ExtractorCommandTest,
    ::testing::Combine(
        ::testing::Values(RarVersion::Rar4, RarVersion::Rar5),
        ::testing::Values(
            CommandCase{
                "flat_all_into_current", {"e", "-o+", "A.rar", ".\\"}, {"Ajuda.EXE", "Balcao.exe", "leia-me.txt"}},
            CommandCase{"paths_exe_only", {"x", "-o+", "A.rar", "*.exe", "@/out/"}, {"Balcao.exe", "bin/Ajuda.EXE"}},
            // What the C runtime makes of "<dir>\": the closing quote stays on the argument.
            CommandCase{
                "quoted_destination", {"x", "-o+", "A.rar", "*.exe", "@/out\""}, {"Balcao.exe", "bin/Ajuda.EXE"}},
            CommandCase{"archive_only", {"x", "A.rar"}, {"Balcao.exe", "bin/Ajuda.EXE", "leia-me.txt"}},
            CommandCase{"mask_with_folder", {"x", "A.rar", "bin\\*", "@/out/"}, {"bin/Ajuda.EXE"}})),
    [](const auto& info) {
        // Test names join the format prefix and the case label, e.g. rar5_paths_exe_only.
        return std::string(std::get<0>(info.param) == RarVersion::Rar4 ? "rar4_" : "rar5_") +
               std::get<1>(info.param).label;
    });

TEST_P(ExtractorTest, KeepsContentsAndDates)
{
    archive(kProduct);
    // The destination ends in '/' to mark it as a folder, which run creates when missing.
    ASSERT_EQ(run({"x", "-o+", (dir / "A.rar").string(), "*.exe", (dir / "out").string() + "/"}), 0) << errors.str();
    EXPECT_EQ(readFile(dir / "out/Balcao.exe"), "new executable");
    struct stat st
    {
    };
    // The expected time is even, so the two-second granularity of RAR 4 leaves it unchanged.
    ASSERT_EQ(::stat((dir / "out/Balcao.exe").c_str(), &st), 0);
    // RAR 4 keeps DOS stamps, to two seconds.
    EXPECT_EQ(st.st_mtime, 1700000040);
}

// A destination with a drive letter and the trailing quote the C runtime leaves is mapped to
// dosdevices/c: under WINEPREFIX, and the missing Erp/Loja folders are created.
TEST_P(ExtractorTest, DestinationInWindowsFormMapsThroughThePrefix)
{
    archive(kProduct);
    fs::create_directories(dir / "prefix/dosdevices/c:");
    ::setenv("WINEPREFIX", (dir / "prefix").c_str(), 1);
    // WINEPREFIX is set only around this call and removed right after it.
    const int rc = run({"x", "-o+", (dir / "A.rar").string(), "*.exe", "C:\\Erp\\Loja\""});
    ::unsetenv("WINEPREFIX");
    ASSERT_EQ(rc, 0) << errors.str();
    EXPECT_EQ(readFile(dir / "prefix/dosdevices/c:/Erp/Loja/Balcao.exe"), "new executable");
}

// Without -o+ an existing file is kept; with it the file is replaced and nothing else is left
// beside it.
TEST_P(ExtractorTest, OverwritesOnlyWithTheSwitchAndLeavesNoTemporaryFiles)
{
    archive({file("Balcao.exe", "new")});
    dir.write("out/Balcao.exe", "old");
    const std::string a = (dir / "A.rar").string(), out = (dir / "out").string() + "/";
    ASSERT_EQ(run({"x", a, out}), 0);
    EXPECT_EQ(readFile(dir / "out/Balcao.exe"), "old");
    ASSERT_EQ(run({"x", "-o+", a, out}), 0);
    EXPECT_EQ(readFile(dir / "out/Balcao.exe"), "new");
    EXPECT_EQ(filesUnder(dir / "out"), std::vector<fs::path>{"Balcao.exe"});
}

struct HostileCase
{
    // Shown in test names and failure messages.
    const char* label;
    std::vector<RarEntry> entries;
    // An entry that libarchive cannot read at all ends the archive there (RAR 5 without a name).
    bool mayEndArchive = false;
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.label;
}

class ExtractorHostileTest : public ::testing::TestWithParam<std::tuple<RarVersion, HostileCase>>
{
};

// Nothing lands outside the destination; the safe entry next to the hostile one is still written.
TEST_P(ExtractorHostileTest, RefusesWhatWouldLeaveTheDestination)
{
    // Each hostile entry is followed by ok.exe, and out/escape is a symlink to outside, so a path
    // through ../escape leaves the tree only by following the link.
    const auto& [version, c] = GetParam();
    testsupport::TempDir dir;
    auto entries = c.entries;
    entries.push_back(file("ok.exe", "fine"));
    dir.write("A.rar", testsupport::writeRar(version, entries));
    fs::create_directories(dir / "outside");
    fs::create_directories(dir / "out/deep");
    fs::create_directory_symlink(dir / "outside", dir / "out/escape");
    std::ostringstream err;
    const int rc = extractor::run({"x", "-o+", (dir / "A.rar").string(), (dir / "out/deep").string() + "/"}, err);
    // This check runs before the early return, so it holds for every case.
    EXPECT_TRUE(fs::is_empty(dir / "outside"));
    // A nameless RAR 5 entry may stop reading altogether; then FatalError is accepted and the
    // remaining checks are skipped.
    if (c.mayEndArchive && rc == extractor::FatalError)
        return;
    // Otherwise the hostile entry costs only a Warning, its message contains "Refused", and ok.exe
    // is still written as the only file under out/deep.
    EXPECT_EQ(rc, extractor::Warning) << err.str();
    EXPECT_NE(err.str().find("Refused"), std::string::npos);
    EXPECT_EQ(readFile(dir / "out/deep/ok.exe"), "fine");
    for (const auto& p : filesUnder(dir / "out/deep"))
        EXPECT_EQ(p, "ok.exe");
    // Nothing besides the archive and the two prepared folders may appear at the top of the
    // temporary directory.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(e.path().filename() == "A.rar" || e.path().filename() == "out" || e.path().filename() == "outside")
            << e.path();
}

// Covers parent steps with either slash, absolute paths, a drive letter, an empty name, absolute
// and upward link targets, and a climb through the linked folder.
INSTANTIATE_TEST_SUITE_P(
    Hostile, ExtractorHostileTest,
    ::testing::Combine(::testing::Values(RarVersion::Rar4, RarVersion::Rar5),
                       ::testing::Values(HostileCase{"parent", {file("../evil.exe", "x")}},
                                         HostileCase{"nested_parent", {file("a/../../evil.exe", "x")}},
                                         HostileCase{"backslash_parent", {file("..\\evil.exe", "x")}},
                                         HostileCase{"absolute", {file("/tmp/quenby-evil.exe", "x")}},
                                         HostileCase{"drive_letter", {file("C:/evil.exe", "x")}},
                                         HostileCase{"empty_name", {file("", "x")}, true},
                                         HostileCase{"link_absolute", {link("evil.exe", "/etc/passwd")}},
                                         HostileCase{"link_up", {link("evil.exe", "../outside/x")}},
                                         HostileCase{"through_linked_folder", {file("../escape/evil.exe", "x")}})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) == RarVersion::Rar4 ? "rar4_" : "rar5_") +
               std::get<1>(info.param).label;
    });

// A link whose target stays inside the destination is written with its relative target unchanged.
TEST_P(ExtractorTest, LinkInsideTheDestinationIsKept)
{
    archive({file("real.exe", "x"), link("alias.exe", "real.exe")});
    ASSERT_EQ(run({"x", (dir / "A.rar").string(), (dir / "out").string() + "/"}), 0) << errors.str();
    EXPECT_EQ(fs::read_symlink(dir / "out/alias.exe"), "real.exe");
}

// The archive's folder sub already exists as a symlink to outside; writing through it is refused
// with a Warning.
TEST_P(ExtractorTest, FolderOnTheWayThatIsALinkIsRefused)
{
    archive({file("sub/evil.exe", "x")});
    fs::create_directories(dir / "outside");
    fs::create_directories(dir / "out");
    fs::create_directory_symlink(dir / "outside", dir / "out/sub");
    EXPECT_EQ(run({"x", (dir / "A.rar").string(), (dir / "out").string() + "/"}), extractor::Warning);
    EXPECT_TRUE(fs::is_empty(dir / "outside"));
}

// Missing file gives OpenError, non-archive bytes give FatalError, an unmatched mask gives
// NoFilesMatched, and an unknown command, unknown switch, missing archive or no arguments give
// UserError; none of these may leave files in out.
TEST_P(ExtractorTest, ErrorsHaveTheirExitCodes)
{
    const fs::path good = archive(kProduct);
    dir.write("garbage.rar", "this is not an archive at all");
    const std::string out = (dir / "out").string() + "/";

    EXPECT_EQ(run({"x", (dir / "missing.rar").string(), out}), extractor::OpenError);
    EXPECT_EQ(run({"x", (dir / "garbage.rar").string(), out}), extractor::FatalError);
    EXPECT_EQ(run({"x", good.string(), "*.dll", out}), extractor::NoFilesMatched);
    EXPECT_EQ(run({"a", good.string()}), extractor::UserError);
    EXPECT_EQ(run({"x", "-zz", good.string()}), extractor::UserError);
    EXPECT_EQ(run({"x"}), extractor::UserError);
    EXPECT_EQ(run({}), extractor::UserError);
    EXPECT_TRUE(!fs::exists(dir / "out") || fs::is_empty(dir / "out"));
}

// A 100000-byte entry cut at half its archive size cannot finish; either a CRC or a fatal error is
// accepted, but no partial file may remain.
TEST_P(ExtractorTest, TruncatedArchiveFailsWithoutAPartialFile)
{
    const std::string bytes = testsupport::writeRar(GetParam(), {file("Balcao.exe", std::string(100000, 'z'))});
    dir.write("cut.rar", bytes.substr(0, bytes.size() / 2));
    const int rc = run({"x", "-o+", (dir / "cut.rar").string(), (dir / "out").string() + "/"});
    EXPECT_TRUE(rc == extractor::CrcError || rc == extractor::FatalError) << rc;
    EXPECT_TRUE(!fs::exists(dir / "out") || fs::is_empty(dir / "out"));
}

INSTANTIATE_TEST_SUITE_P(Formats, ExtractorTest, ::testing::Values(RarVersion::Rar4, RarVersion::Rar5),
                         [](const auto& info) { return info.param == RarVersion::Rar4 ? "rar4" : "rar5"; });

// 0xCBF43926 is the standard CRC-32 check value for "123456789".
TEST(RarWriterTest, Crc32KnownValue)
{
    EXPECT_EQ(testsupport::crc32("123456789", 9), 0xCBF43926u);
}

// Empty archives: each format must still open with its signature, and RAR 4 must end with its
// fixed end block.
TEST(RarWriterTest, SignaturesAndEndBlocks)
{
    const std::string r4 = testsupport::writeRar(RarVersion::Rar4, {});
    EXPECT_EQ(r4.substr(0, 7), std::string("Rar!\x1A\x07\x00", 7));
    // The RAR 4 end-of-archive block has a fixed form, CRC included.
    EXPECT_EQ(r4.substr(r4.size() - 7), std::string("\xC4\x3D\x7B\x00\x40\x07\x00", 7));
    const std::string r5 = testsupport::writeRar(RarVersion::Rar5, {});
    EXPECT_EQ(r5.substr(0, 8), std::string("Rar!\x1A\x07\x01\x00", 8));
}

} // namespace

namespace {

// The command-line writer the demo and the end-to-end test use, read back by the extractor.
TEST(RarWriteProgramTest, WritesWhatTheExtractorReads)
{
    // For each flag, including none for the default format, the program is run through the shell
    // with single-quoted arguments of the form archive-name=source-path, and the extractor must
    // read both entries back.
    testsupport::TempDir dir;
    dir.write("in/Balcao.exe", "program bytes");
    dir.write("in/notes.txt", "notes");
    for (const char* flag : {"--rar4", "--rar5", ""}) {
        const fs::path archive = dir / (std::string("A") + flag + ".rar");
        const std::string cmd = std::string("'") + QUENBY_RARWRITE_PATH + "' " + flag + " '" + archive.string() +
                                "' 'bin/Balcao.exe=" + (dir / "in/Balcao.exe").string() +
                                "' 'notes.txt=" + (dir / "in/notes.txt").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        const fs::path out = dir / (std::string("out") + flag);
        std::ostringstream err;
        ASSERT_EQ(extractor::run({"x", archive.string(), out.string() + "/"}, err), 0) << err.str();
        EXPECT_EQ(readFile(out / "bin/Balcao.exe"), "program bytes") << flag;
        EXPECT_EQ(readFile(out / "notes.txt"), "notes") << flag;
    }
    // A missing source file and a call with no arguments must both give a nonzero status; stderr
    // is discarded.
    const std::string bad = std::string("'") + QUENBY_RARWRITE_PATH + "' '" + (dir / "x.rar").string() +
                            "' 'a=" + (dir / "missing").string() + "' 2>/dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
    EXPECT_NE(std::system((std::string("'") + QUENBY_RARWRITE_PATH + "' 2>/dev/null").c_str()), 0);
}

} // namespace
