/*
 * Checks how values are read from a Wine prefix's registry files. Each test writes registry text
 * into a fresh temporary prefix and calls platform::ReadRegistryValue through read. It then
 * compares a one-line text form of the result. The parameterised suite covers how each value
 * syntax becomes a string, a 32-bit integer or a refusal. The plain tests cover key lookup, the
 * 32-bit view of a 64-bit prefix, current-user reads, and error codes with their messages.
 * localMachineView32 and registryValueText are also tested directly.
 */
#include "platform/core/Registry.h"
#include "platform/core/Errors.h"
#include "tests/support/PrintCase.h"
#include "tests/support/TempDir.h"
#include "tests/support/WinePrefix.h"

#include <gtest/gtest.h>

#include <optional>
#include <variant>

using platform::RegistryRoot;
using platform::RegistryValue;

namespace {

// The reader needs this header before any section; without one the file counts as corrupt (1009 in
// ErrorsCarryTheSystemTexts). "#arch=win32" makes the prefix 32-bit, so the test key is read
// without redirection.
const std::string header = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n";
// The path as passed to the reader uses single backslashes and a leading separator. The file's
// section names double each backslash instead.
const char* const key = "\\Software\\Quenby\\Values";

// What a read gave, as text: "text:<string>", "int:<n>" or "error:<code>".
std::string text(const std::string& s)
{
    return "text:" + s;
}
std::string integer(std::int32_t n)
{
    // Signed decimal, so dword:ffffffff shows as "int:-1".
    return "int:" + std::to_string(n);
}
std::string error(int code)
{
    return "error:" + std::to_string(code);
}

struct ValueCase
{
    const char* name;
    std::string line; // the value's line(s) under [Software\\Quenby\\Values]
    std::string expected;
    // The name to read; an empty name reads the default value, which the file writes as @.
    const char* valueName = "V";
};
QUENBY_PRINT_CASE_BY_NAME(ValueCase)

struct Outcome
{
    std::string value;
    std::string message;
};

// Turns the variant result into a tagged string so one EXPECT_EQ covers every outcome. An EOSError
// becomes its code, with its message kept apart for the tests that check it; any other exception
// escapes the test.
Outcome read(RegistryRoot root, const std::string& keyPath, const std::string& valueName)
{
    try {
        const RegistryValue v = platform::ReadRegistryValue(root, keyPath, valueName);
        if (const auto* s = std::get_if<std::string>(&v))
            return {text(*s), {}};
        // Anything that is not a string is taken as the int32_t alternative.
        return {integer(std::get<std::int32_t>(v)), {}};
    } catch (const platform::EOSError& e) {
        return {error(e.code()), e.what()};
    }
}

class RegistryValueTypes : public ::testing::TestWithParam<ValueCase>
{
protected:
    testsupport::TempDir m_dir;
    // Declared after m_dir, so the directory exists before the prefix is built on its path;
    // declaration order decides this.
    testsupport::WinePrefix m_prefix{m_dir.path()};
};

TEST_P(RegistryValueTypes, ReadsAsTheProgramSeesIt)
{
    const ValueCase& c = GetParam();
    // The section name is followed by a number, which the parser must accept. The case's line is
    // the only value under the key.
    m_prefix.writeSystemReg(header + "[Software\\\\Quenby\\\\Values] 1700000000\n" + c.line + "\n");
    const Outcome got = read(RegistryRoot::LocalMachine, key, c.valueName);
    EXPECT_EQ(got.value, c.expected);
}

using namespace std::string_literals;

// Worked cases: ffffffff is the two's-complement int32 -1, and 80000000 is INT32_MIN. hex(4) bytes
// 02,01,00,00 are little-endian, 2 + 1*256 = 258, and any other length is refused. hex(1) and
// hex(2) are UTF-16LE turned into UTF-8, with the zero terminator dropped. Plain hex keeps
// embedded NULs, and a trailing backslash continues it on the next line. Multi-string, qword,
// big-endian, none and out-of-range type numbers all give errorCantRead, as does a missing value.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryValueTypes,
    ::testing::Values(ValueCase{"PlainString", R"("V"="C:\\Program Files")", text("C:\\Program Files"s)},
                      ValueCase{"EmptyString", R"("V"="")", text(""s)},
                      ValueCase{"ExpandableNotExpanded", R"("V"=str(2):"%ProgramFiles%\\WinRAR")",
                                text("%ProgramFiles%\\WinRAR"s)},
                      ValueCase{"Escapes", R"("V"="a\"b\\c\td\x00e9")", text("a\"b\\c\td\xC3\xA9"s)},
                      ValueCase{"NameWithEscapes", R"("V \"x\""="named")", text("named"s), "V \"x\""},
                      ValueCase{"NameIgnoresCase", R"("ProgramFilesDir"="C:\\P")", text("C:\\P"s), "PROGRAMFILESDIR"},
                      ValueCase{"DefaultValue", R"(@="default")", text("default"s), ""},
                      ValueCase{"DwordPositive", "\"V\"=dword:00000010", integer(16)},
                      ValueCase{"DwordNegative", "\"V\"=dword:ffffffff", integer(-1)},
                      ValueCase{"DwordHighBit", "\"V\"=dword:80000000", integer(INT32_MIN)},
                      ValueCase{"Binary", "\"V\"=hex:41,00,42", text("A\0B"s)},
                      ValueCase{"BinaryEmpty", "\"V\"=hex:", text(""s)},
                      ValueCase{"BinaryOverLines", "\"V\"=hex:41,42,\\\n  43,44", text("ABCD"s)},
                      ValueCase{"HexStringUtf16", "\"V\"=hex(1):43,00,3a,00,5c,00,e9,00,00,00", text("C:\\\xC3\xA9"s)},
                      ValueCase{"HexExpandableUtf16", "\"V\"=hex(2):25,00,41,00,25,00,00,00", text("%A%"s)},
                      ValueCase{"HexDword", "\"V\"=hex(4):02,01,00,00", integer(258)},
                      ValueCase{"HexDwordWrongSize", "\"V\"=hex(4):02,01", error(platform::errorCantRead)},
                      ValueCase{"MultiString", "\"V\"=str(7):\"a\\0b\\0\"", error(platform::errorCantRead)},
                      ValueCase{"MultiStringHex", "\"V\"=hex(7):61,00,00,00,00,00", error(platform::errorCantRead)},
                      ValueCase{"Qword", "\"V\"=hex(b):01,00,00,00,00,00,00,00", error(platform::errorCantRead)},
                      ValueCase{"BigEndianDword", "\"V\"=hex(5):00,00,00,01", error(platform::errorCantRead)},
                      ValueCase{"NoneType", "\"V\"=hex(0):", error(platform::errorCantRead)},
                      ValueCase{"TypeAboveInt", "\"V\"=hex(80000000):01", error(platform::errorCantRead)},
                      ValueCase{"StringTypeAboveInt", "\"V\"=str(ffffffff):\"x\"", error(platform::errorCantRead)},
                      ValueCase{"MissingValue", R"("Other"="x")", error(platform::errorCantRead)}));

// The same key path must give the value that WinePrefix::systemReg wrote, for both architectures,
// read through the program's 32-bit view. Each case uses its own directory, so nothing is left
// over from the previous one.
TEST(Registry, ProgramFilesDirInTheProgramsOwn32BitView)
{
    struct Case
    {
        bool win64;
        const char* value;
    };
    for (const Case c : {Case{false, "C:\\Program Files"}, Case{true, "C:\\Program Files (x86)"}}) {
        testsupport::TempDir dir;
        testsupport::WinePrefix prefix(dir.path());
        prefix.writeSystemReg(testsupport::WinePrefix::systemReg(c.win64, c.value));
        const Outcome got =
            read(RegistryRoot::LocalMachine, "\\Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir");
        EXPECT_EQ(got.value, text(c.value)) << c.win64;
    }
}

TEST(Registry, SixtyFourBitPrefixWithoutTheRedirectedKeyCannotOpenIt)
{
    testsupport::TempDir dir;
    testsupport::WinePrefix prefix(dir.path());
    // A win64 file holds the value only under the unredirected key. The 32-bit view finds no such
    // key, so the error is code 2 (key not found), not 1012 (value missing).
    prefix.writeSystemReg("WINE REGISTRY Version 2\n#arch=win64\n"
                          "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion]\n\"ProgramFilesDir\"=\"C:\\\\P\"\n");
    const Outcome got =
        read(RegistryRoot::LocalMachine, "\\Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir");
    EXPECT_EQ(got.value, error(platform::errorFileNotFound));
    EXPECT_EQ(got.message, "The system cannot find the file specified.");
}

TEST(Registry, KeysOpenWithoutRegardToCaseAndSeparators)
{
    testsupport::TempDir dir;
    testsupport::WinePrefix prefix(dir.path());
    prefix.writeSystemReg(header + "[Software\\\\Quenby\\\\Values]\n\"V\"=\"x\"\n");
    // The paths differ in case, in a trailing separator and in doubled separators. The third stops
    // at the parent key Software\Quenby.
    for (const char* path : {"\\SOFTWARE\\quenby\\values", "Software\\Quenby\\Values\\", "\\\\Software\\\\Quenby"}) {
        const Outcome got = read(RegistryRoot::LocalMachine, path, "V");
        // The parent key exists although only its subkey has a section: its value is missing.
        const bool parent = std::string(path).find("alues") == std::string::npos;
        EXPECT_EQ(got.value, parent ? error(platform::errorCantRead) : text("x")) << path;
    }
}

TEST(Registry, ErrorsCarryTheSystemTexts)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> file; // none: no system.reg at all
        const char* keyPath;
        int code;
        const char* message;
    };
    // A missing key or a missing file gives 2, and a key without the value gives 1012. Every parse
    // failure gives 1009, even one inside an unrelated section such as [A]. A dword of nine hex
    // digits also counts as a parse failure.
    const Case cases[] = {
        {"missing key", header + "[Software\\\\Other]\n", key, 2, "The system cannot find the file specified."},
        {"missing file", std::nullopt, key, 2, "The system cannot find the file specified."},
        {"missing value", header + "[Software\\\\Quenby\\\\Values]\n", key, 1012,
         "The configuration registry key could not be read."},
        {"no header", std::string("[Software\\\\Quenby\\\\Values]\n\"V\"=\"x\"\n"), key, 1009,
         "The configuration registry database is corrupt."},
        {"empty file", std::string(), key, 1009, "The configuration registry database is corrupt."},
        {"value outside a key", header + "\"V\"=\"x\"\n", key, 1009, "The configuration registry database is corrupt."},
        {"unterminated string", header + "[A]\n\"V\"=\"x\n", key, 1009,
         "The configuration registry database is corrupt."},
        {"unterminated key", header + "[Software\\\\Quenby\n", key, 1009,
         "The configuration registry database is corrupt."},
        {"bad hex", header + "[A]\n\"V\"=hex:4g\n", key, 1009, "The configuration registry database is corrupt."},
        {"hex continued past the end", header + "[A]\n\"V\"=hex:41,\\", key, 1009,
         "The configuration registry database is corrupt."},
        {"too long dword", header + "[A]\n\"V\"=dword:123456789\n", key, 1009,
         "The configuration registry database is corrupt."},
        {"unknown data", header + "[A]\n\"V\"=qword:1\n", key, 1009, "The configuration registry database is corrupt."},
        {"stray line", header + "[A]\nhello\n", key, 1009, "The configuration registry database is corrupt."},
        {"text after a string", header + "[A]\n\"V\"=\"x\" y\n", key, 1009,
         "The configuration registry database is corrupt."},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        testsupport::WinePrefix prefix(dir.path());
        // With no file written the prefix has no system.reg, which reads as a missing key, not a
        // corrupt file.
        if (c.file)
            prefix.writeSystemReg(*c.file);
        const Outcome got = read(RegistryRoot::LocalMachine, c.keyPath, "V");
        EXPECT_EQ(got.value, error(c.code)) << c.name;
        EXPECT_EQ(got.message, c.message) << c.name;
    }
}

TEST(Registry, CurrentUserIsNotRedirected)
{
    testsupport::TempDir dir;
    testsupport::WinePrefix prefix(dir.path());
    // The user file declares win64, yet a CurrentUser read uses the path as given.
    testsupport::WinePrefix::write(dir / "user.reg",
                                   "WINE REGISTRY Version 2\n#arch=win64\n[Software\\\\Q]\n\"V\"=\"u\"\n");
    EXPECT_EQ(read(RegistryRoot::CurrentUser, "Software\\Q", "V").value, text("u"));
}

TEST(Registry, View32Mapping)
{
    struct Case
    {
        const char* path;
        bool win64;
        const char* expected;
    };
    // Under win64, a path whose first component is Software, in any case, gets Wow6432Node after
    // it. For example, \Software\Microsoft\X becomes Software\Wow6432Node\Microsoft\X, with the
    // leading separator dropped. Paths already through WOW6432NODE, other roots, and a component
    // that only begins with Software are left unchanged.
    const Case cases[] = {
        {"\\Software\\Microsoft\\X", false, "Software\\Microsoft\\X"},
        {"\\Software\\Microsoft\\X", true, "Software\\Wow6432Node\\Microsoft\\X"},
        {"software", true, "software\\Wow6432Node"},
        {"Software\\WOW6432NODE\\X", true, "Software\\WOW6432NODE\\X"},
        {"System\\CurrentControlSet", true, "System\\CurrentControlSet"},
        {"SoftwareX\\Y", true, "SoftwareX\\Y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::localMachineView32(c.path, c.win64), c.expected) << c.path;
}

TEST(Registry, ValueText)
{
    // Strings pass through unchanged, and integers print in signed decimal.
    EXPECT_EQ(platform::registryValueText(RegistryValue(std::string("C:\\P"))), "C:\\P");
    EXPECT_EQ(platform::registryValueText(RegistryValue(std::int32_t{-5})), "-5");
}

} // namespace
