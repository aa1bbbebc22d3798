/*
 * Tests the alias file that maps alias names to driver settings. AliasRegistry::parse and
 * AliasRegistry::load turn text into entries, each with a driver, its raw KEY=value params and the
 * line number of its header. EAliasFileError reports bad input together with the file name and the
 * line. AliasParam, Session().GetAliasParams and TDatabase::Open read whichever file the
 * environment names, so each test sets an AliasFileScope first and keeps it alive while it calls
 * them. Several tests also check that refused or failing input leaves the file unchanged and
 * creates no other file in the temporary directory.
 */
#include "db/AliasDatabase.h"
#include "db/Aliases.h"
#include "tests/db/AliasTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace db;
using aliastest::AliasFileScope;

namespace {

std::string readFile(const std::filesystem::path& path)
{
    // Binary mode returns CR, NUL and every other byte exactly as stored, which the byte-for-byte
    // comparisons below depend on.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AliasFile, ParsesSectionsAndNormalisesLines)
{
    // One text covers every normalisation. Lines starting with '#' or ';' and blank lines are
    // skipped, and a CR before the LF is dropped. Spaces around the section name, the key and the
    // value are trimmed, and a value may itself contain '='.
    const AliasRegistry registry = AliasRegistry::parse("# launcher\n"
                                                        "[MULTLANOVIRA]\r\n"
                                                        "DRIVER = sqlite\n"
                                                        "  DATABASE NAME = /srv/mult.db  \n"
                                                        "\n"
                                                        "; catalogue\n"
                                                        "[ Check ]\n"
                                                        "DRIVER=MYSQL\n"
                                                        "SERVER NAME=127.0.0.1\n"
                                                        "EXTRA=a=b\n",
                                                        "aliases.conf");
    // Two headers give two entries; comment and blank lines never start an entry.
    ASSERT_EQ(registry.entries().size(), 2u);
    // Lookup ignores case, so the lower-case name finds the MULTLANOVIRA header, and CHECK below
    // finds '[ Check ]'.
    const AliasEntry* mult = registry.find("multlanovira");
    ASSERT_NE(mult, nullptr);
    EXPECT_EQ(mult->driver, AliasDriver::Sqlite);
    // Params keep the DRIVER line and hold each setting as KEY=value with the padding removed, in
    // file order. The driver value keeps its own case, 'sqlite', even though it parses as Sqlite.
    EXPECT_EQ(mult->params, (std::vector<std::string>{"DRIVER=sqlite", "DATABASE NAME=/srv/mult.db"}));
    EXPECT_EQ(mult->line, 2);
    const AliasEntry* check = registry.find("CHECK");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->driver, AliasDriver::MySql);
    // Only the first '=' splits key from value, so EXTRA keeps 'a=b'.
    EXPECT_EQ(check->params.back(), "EXTRA=a=b");
    // A name with no section gives nullptr, not an error.
    EXPECT_EQ(registry.find("MULTFOLHA"), nullptr);
}

TEST(AliasFile, ByteOrderMarkIsNotPartOfTheFirstLine)
{
    // A UTF-8 byte-order mark comes before the first header, and every line ends in CRLF.
    const AliasRegistry registry =
        AliasRegistry::parse("\xEF\xBB\xBF[MULTFOLHA]\r\nDRIVER=SQLITE\r\nDATABASE NAME=/srv/folha.db\r\n", "bom.conf");
    ASSERT_NE(registry.find("MULTFOLHA"), nullptr);
    EXPECT_EQ(registry.find("MULTFOLHA")->line, 1);
}

// The example in db/README.md, kept as a file so that the documentation cannot drift.
TEST(AliasFile, DocumentedExample)
{
    const std::string path = std::string(QUENBY_TEST_DATA) + "/db/aliases.conf";
    const std::string readme = readFile(std::string(QUENBY_TEST_DATA) + "/../../db/README.md");
    const std::string example = readFile(path);
    // The README must hold the file's text inside a code fence. The opening fence's newline comes
    // right before the text, and the closing fence follows the file's last newline directly, so an
    // edit to either side fails here.
    EXPECT_NE(readme.find("```\n" + example + "```"), std::string::npos) << "README example differs from " << path;

    // From here on, AliasParam reads the example file through the environment setting that the
    // scope holds.
    AliasFileScope scope(path);
    EXPECT_EQ(AliasParam("MULTLANOVIRA", "SERVER NAME"), "/srv/lanovira/multempresa.db");
    EXPECT_EQ(AliasParam("matriz", "SERVER NAME"), "localhost:/srv/lanovira/matriz.fdb");
    EXPECT_EQ(AliasParam("Check", "PORT"), "3306");
    const AliasRegistry registry = AliasRegistry::load(path);
    ASSERT_EQ(registry.entries().size(), 3u);
    EXPECT_EQ(registry.find("CHECK")->driver, AliasDriver::MySql);
}

TEST(AliasFile, MalformedFilesNameTheFileAndLine)
{
    struct Case
    {
        const char* text;
        int line;
        const char* what;
    };
    // Each case gives the text, the line the error must name and a piece of its message. The cases
    // cover a key before any section, a line without '=', an unknown driver, a section without
    // DRIVER, a repeated name, a broken header, an empty alias name and an empty key.
    const Case cases[] = {
        {"SERVER NAME=x\n[A]\nDRIVER=FIREBIRD\n", 1, "before any [alias] section"},
        {"[A]\nDRIVER=FIREBIRD\nSERVER NAME\n", 3, "without '='"},
        {"[A]\nDRIVER=ORACLE\n", 2, "unknown driver 'ORACLE'"},
        {"[A]\nSERVER NAME=x\n[B]\nDRIVER=SQLITE\n", 1, "has no DRIVER line"},
        {"[A]\nDRIVER=SQLITE\n[B]\nDRIVER=SQLITE\n\n[a]\nDRIVER=SQLITE\n", 6, "defined twice"},
        {"[A\nDRIVER=SQLITE\n", 1, "without ']'"},
        {"[]\nDRIVER=SQLITE\n", 1, "without an alias name"},
        {"[A]\nDRIVER=SQLITE\n=value\n", 3, "without a name"},
    };
    for (const Case& c : cases) {
        try {
            AliasRegistry::parse(c.text, "/etc/x/aliases.conf");
            // Reaching this line means the text was accepted, which fails that case; the loop then
            // goes on to the remaining cases.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const EAliasFileError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("/etc/x/aliases.conf, line " + std::to_string(c.line) + ":"), std::string::npos)
                << message;
            EXPECT_NE(message.find(c.what), std::string::npos) << message;
        }
    }
}

// The same text in the wide encodings that editors offer as "Unicode".
std::string wide(const std::string& text, bool bigEndian, int width)
{
    std::string out;
    for (const char c : text) {
        std::string unit(static_cast<std::size_t>(width), '\0');
        // Each byte goes into the low byte of a unit of width bytes, and the rest of the unit
        // stays zero, which suits ASCII text such as the valid sample. For example, 'A' with width
        // 2 gives 'A','\0' for little-endian and '\0','A' for big-endian.
        unit[bigEndian ? unit.size() - 1 : 0] = c;
        out += unit;
    }
    return out;
}

// Files that are not text, or text that cannot be trusted, are refused with what they look like
// (or the line at fault) and the file's name; nothing is written anywhere.
TEST(AliasFile, HostileFilesAreNamedForWhatTheyAre)
{
    const std::string valid = "[MULTLANOVIRA]\r\nDRIVER=SQLITE\r\nDATABASE NAME=/srv/mult.db\r\n";
    std::string randomBytes;
    // A fixed seed makes the 2000 pseudo-random bytes the same on every run, so a failure in the
    // binary cases repeats; each byte takes bits 16 to 23 of the state.
    unsigned state = 12345;
    for (int i = 0; i < 2000; ++i) {
        state = state * 1103515245u + 12345u;
        randomBytes += static_cast<char>((state >> 16) & 0xff);
    }
    struct Case
    {
        const char* name;
        std::string contents;
        const char* what;
    };
    // The UTF-16 and UTF-32 cases hold the valid alias text, so they fail only because of their
    // encoding. The bare UTF-16 forms carry no mark, so their byte order must be told from the
    // bytes alone. The NUL cases report the line holding the byte instead of a kind of file.
    const Case cases[] = {
        {"utf16le bom", "\xFF\xFE" + wide(valid, false, 2),
         "looks like UTF-16 text (little-endian, with byte-order mark)"},
        {"utf16be bom", "\xFE\xFF" + wide(valid, true, 2), "looks like UTF-16 text (big-endian, with byte-order mark)"},
        {"utf16le bare", wide(valid, false, 2), "looks like UTF-16 text (little-endian, without byte-order mark)"},
        {"utf16be bare", wide(valid, true, 2), "looks like UTF-16 text (big-endian, without byte-order mark)"},
        {"utf32le bom", std::string("\xFF\xFE\0\0", 4) + wide(valid, false, 4),
         "looks like UTF-32 text (little-endian"},
        {"elf",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3E\0",
                     20) +
             randomBytes,
         "looks like a binary file"},
        {"random", randomBytes, "looks like a binary file"},
        {"nul in value", std::string("[A]\nDRIVER=SQLITE\nDATABASE NAME=/srv/a") + '\0' + "/b.db\n",
         "line 3: NUL byte"},
        {"nul in section", std::string("\n[MULT") + '\0' + "X]\nDRIVER=SQLITE\n", "line 2: NUL byte"},
        {"nul at line end", std::string("[A]\nDRIVER=SQLITE\nDATABASE NAME=/srv/a.db") + '\0' + "\n",
         "line 3: NUL byte"},
    };
    testsupport::TempDir temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same aliases.conf, which keeps a single file in the directory
        // for the check after the loop.
        const auto file = temp.write("aliases.conf", c.contents);
        try {
            AliasRegistry::load(file.string());
            ADD_FAILURE() << "accepted";
        } catch (const EAliasFileError& e) {
            const std::string message = e.what();
            // Errors from load carry 'Alias file' followed by the path load was given, and then
            // what the contents look like.
            EXPECT_NE(message.find("Alias file " + file.string()), std::string::npos) << message;
            EXPECT_NE(message.find(c.what), std::string::npos) << message;
        }
        // The same file reached through the environment makes AliasParam throw as well, instead of
        // reporting alias A as absent.
        AliasFileScope scope(file.string());
        EXPECT_THROW(AliasParam("A", "SERVER NAME"), EAliasFileError);
        // The byte-for-byte comparison shows that neither load nor AliasParam rewrote the file.
        EXPECT_EQ(readFile(file), c.contents);
    }
    // Exactly one entry, aliases.conf, means no copy or other file was made while the refused
    // files were handled.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), std::filesystem::directory_iterator()),
              1);
}

// What real text files hold still reads: ANSI and UTF-8 accents, a tab, an empty file.
TEST(AliasFile, PlainTextInAnyEightBitEncodingReads)
{
    // High bytes, in both one-byte and UTF-8 form, pass through unchanged, and a leading tab is
    // trimmed just as spaces are.
    const AliasRegistry registry = AliasRegistry::parse("[A]\nDRIVER=SQLITE\nDATABASE NAME=/srv/Produ\xE7\xE3o/a.db\n"
                                                        "\tUSER NAME = Jos\xC3\xA9\n\n[B]\nDRIVER=SQLITE\n",
                                                        "ansi.conf");
    ASSERT_NE(registry.find("A"), nullptr);
    // params[0] is the DRIVER line, so indexes 1 and 2 are the next two settings in file order.
    EXPECT_EQ(registry.find("A")->params[1], "DATABASE NAME=/srv/Produ\xE7\xE3o/a.db");
    EXPECT_EQ(registry.find("A")->params[2], "USER NAME=Jos\xC3\xA9");
    EXPECT_NE(registry.find("B"), nullptr);
    // Empty text and a lone newline both give a registry with no entries and no error.
    EXPECT_TRUE(AliasRegistry::parse("", "empty.conf").entries().empty());
    EXPECT_TRUE(AliasRegistry::parse("\n", "newline.conf").entries().empty());
}

TEST(AliasFile, DefaultLocation)
{
    {
        AliasFileScope scope("/some/where.conf");
        // Inside this block the path from the scope is returned as it stands, without any check
        // that the file exists.
        EXPECT_EQ(AliasRegistry::defaultPath(), "/some/where.conf");
    }
    // By this point the inner scope has ended. An empty value here falls back to the built-in
    // path.
    AliasFileScope scope("");
    EXPECT_EQ(AliasRegistry::defaultPath(), "/etc/quenbyupdate/aliases.conf");
}

TEST(AliasParamTest, Cases)
{
    const std::string longValue(130, 'x');
    const std::string hundred(100, 'x');
    testsupport::TempDir temp;
    // There is one section per lookup rule: which of SERVER NAME and DATABASE NAME wins, a
    // repeated key, values longer than 100 characters, an empty value, no location at all, and a
    // lower-case key.
    const auto file = temp.write("aliases.conf", "[SERVERONLY]\nDRIVER=FIREBIRD\nSERVER NAME=host:/d/a.fdb\n"
                                                 "[DBONLY]\nDRIVER=SQLITE\nDATABASE NAME=/d/b.db\n"
                                                 "[SERVERTHENDB]\nDRIVER=FIREBIRD\nSERVER NAME=host:/first.fdb\n"
                                                 "DATABASE NAME=host:/second.fdb\n"
                                                 "[DBTHENSERVER]\nDRIVER=FIREBIRD\nDATABASE NAME=host:/first.fdb\n"
                                                 "SERVER NAME=host:/second.fdb\n"
                                                 "[TWICE]\nDRIVER=FIREBIRD\nSERVER NAME=one\nSERVER NAME=two\n"
                                                 "[LONGSERVER]\nDRIVER=FIREBIRD\nSERVER NAME=" +
                                                     longValue +
                                                     "\n"
                                                     "[LONGDB]\nDRIVER=FIREBIRD\nDATABASE NAME=" +
                                                     longValue +
                                                     "\n"
                                                     "[EMPTY]\nDRIVER=FIREBIRD\nSERVER NAME=\n"
                                                     "[NOLOCATION]\nDRIVER=FIREBIRD\nUSER NAME=SYSDBA\n"
                                                     "[LOWER]\nDRIVER=FIREBIRD\nserver name=x\n");
    AliasFileScope scope(file.string());
    struct Case
    {
        const char* alias;
        const char* key;
        std::string expected;
    };
    // SERVER NAME answers from whichever SERVER NAME or DATABASE NAME line comes last, so both
    // orderings give the second value. The 130-character values come back cut to their first 100.
    // Alias names match in any case, and a missing alias, an empty alias or an empty key gives an
    // empty string, not an error.
    const Case cases[] = {
        {"SERVERONLY", "SERVER NAME", "host:/d/a.fdb"},
        {"serveronly", "SERVER NAME", "host:/d/a.fdb"},
        {"DBONLY", "SERVER NAME", "/d/b.db"},
        {"SERVERTHENDB", "SERVER NAME", "host:/second.fdb"},
        {"DBTHENSERVER", "SERVER NAME", "host:/second.fdb"},
        {"TWICE", "SERVER NAME", "two"},
        {"LONGSERVER", "SERVER NAME", hundred},
        {"LONGDB", "SERVER NAME", hundred},
        {"EMPTY", "SERVER NAME", ""},
        {"NOLOCATION", "SERVER NAME", ""},
        {"NOLOCATION", "USER NAME", "SYSDBA"},
        {"DBONLY", "USER NAME", ""},  // only SERVER NAME also takes DATABASE NAME lines
        {"LOWER", "SERVER NAME", ""}, // keys match as written
        {"MISSING", "SERVER NAME", ""},
        {"", "SERVER NAME", ""},
        {"SERVERONLY", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AliasParam(c.alias, c.key), c.expected) << c.alias << " / " << c.key;

    // The vector starts non-empty to show that GetAliasParams replaces its contents instead of
    // appending to them.
    std::vector<std::string> params{"stale"};
    Session().GetAliasParams("twice", params);
    // The raw lines come back in file order with the repeat included, whereas AliasParam above
    // took only the last SERVER NAME.
    EXPECT_EQ(params, (std::vector<std::string>{"DRIVER=FIREBIRD", "SERVER NAME=one", "SERVER NAME=two"}));
    EXPECT_THROW(Session().GetAliasParams("MISSING", params), EUnknownAlias);
}

TEST(AliasParamTest, MissingFileMeansNoAliasesButMalformedRaises)
{
    testsupport::TempDir temp;
    {
        // A path that does not exist acts as an empty alias file: lookups give nothing, and only
        // the request for an unknown alias is reported.
        AliasFileScope scope((temp / "absent.conf").string());
        EXPECT_EQ(AliasParam("ANY", "SERVER NAME"), "");
        std::vector<std::string> params;
        EXPECT_THROW(Session().GetAliasParams("ANY", params), EUnknownAlias);
    }
    {
        // There but unreadable is not the same as absent.
        std::filesystem::create_directory(temp / "dir.conf");
        // A directory under the file's name exists but cannot be read as a file. Both lookups and
        // Open therefore raise the file error instead of treating it as empty.
        AliasFileScope scope((temp / "dir.conf").string());
        EXPECT_THROW(AliasParam("ANY", "SERVER NAME"), EAliasFileError);
        TDatabase database;
        database.AliasName = "ANY";
        EXPECT_THROW(database.Open(), EAliasFileError);
    }
    const auto file = temp.write("bad.conf", "[A]\nDRIVER=FIREBIRD\nSERVER NAME=x\noops\n");
    AliasFileScope scope(file.string());
    EXPECT_THROW(AliasParam("A", "SERVER NAME"), EAliasFileError);
    TDatabase database;
    database.AliasName = "A";
    EXPECT_THROW(database.Open(), EAliasFileError);
}

// Settings a driver cannot use are named in the error rather than replaced by a default.
TEST(AliasDatabaseOpen, BadDriverSettingsAreNamed)
{
    struct Case
    {
        const char* section;
        const char* what;
    };
    // Dialect 2 and a non-number are refused by name. Port 99999 lies above 65535, the largest TCP
    // port, and '33o6' contains a letter o.
    const Case cases[] = {
        {"DRIVER=FIREBIRD\nSERVER NAME=127.0.0.1:/nowhere.fdb\nSQLDIALECT=2\n", "SQLDIALECT"},
        {"DRIVER=FIREBIRD\nSERVER NAME=127.0.0.1:/nowhere.fdb\nSQLDIALECT=one\n", "SQLDIALECT"},
        {"DRIVER=MYSQL\nSERVER NAME=127.0.0.1\nPORT=99999\n", "PORT"},
        {"DRIVER=MYSQL\nSERVER NAME=127.0.0.1\nPORT=33o6\n", "PORT"},
    };
    testsupport::TempDir temp;
    for (const Case& c : cases) {
        const auto file = temp.write("aliases.conf", std::string("[ERP]\n") + c.section);
        AliasFileScope scope(file.string());
        TDatabase database;
        database.AliasName = "ERP";
        try {
            database.Open();
            ADD_FAILURE() << "opened: " << c.section;
        } catch (const EDatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
        // A rejected setting must not leave the object connected.
        EXPECT_FALSE(database.Connected());
    }
}

// Reading aliases and failing to open must leave every file as it was and create none.
TEST(AliasDatabaseOpen, FailuresWriteNothing)
{
    testsupport::TempDir temp;
    // LAUNCHER points at a database file that does not exist inside the temporary directory, and
    // BROKEN has no location. The directory listing at the end therefore catches any open that
    // creates a file.
    const std::string text =
        "[LAUNCHER]\nDRIVER=SQLITE\nDATABASE NAME=" + (temp / "missing.db").string() + "\n[BROKEN]\nDRIVER=SQLITE\n";
    const auto file = temp.write("aliases.conf", text);
    AliasFileScope scope(file.string());
    struct Case
    {
        const char* alias;
        bool unknown;
    };
    // The known aliases fail as database errors, while NOWHERE, which is absent from the file,
    // fails as an unknown alias.
    for (const Case& c : {Case{"LAUNCHER", false}, Case{"BROKEN", false}, Case{"NOWHERE", true}}) {
        TDatabase database;
        database.AliasName = c.alias;
        database.Params = {"USERNAME=ROOT", "PASSWORD=580417"};
        if (c.unknown)
            EXPECT_THROW(database.Open(), EUnknownAlias);
        else
            EXPECT_THROW(database.Open(), EDatabaseError);
        EXPECT_FALSE(database.Connected());
        // A query bound to the database that failed to open must fail as well.
        TQuery query;
        query.Database = &database;
        query.SQL = {"SELECT 1"};
        EXPECT_THROW(query.Open(), EDatabaseError);
    }
    // The alias file must match byte for byte, and the listing must hold only its name, so no
    // database or other file was left behind.
    EXPECT_EQ(readFile(file), text);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"aliases.conf"});
}

} // namespace
