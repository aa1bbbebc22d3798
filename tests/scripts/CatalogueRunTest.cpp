#include "tests/scripts/CatalogueFixture.h"

#include "platform/core/DateTime.h"
#include "scripts/FailureRecord.h"
#include "tests/scripts/LocaleSupport.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace scriptstest {
namespace {

struct ErpStart
{
    const char* alias;
    VersionTable start;
    bool embedded = false;
};

struct Script
{
    const char* programa;
    const char* versao;
    std::string texto;
    const char* liberado = "S";
};

struct Outcome
{
    const char* alias;
    const char* log;
    const char* version;
};

struct RunCase
{
    const char* name;
    std::vector<ErpStart> databases;
    std::vector<Script> scripts;
    std::vector<std::string> entries;
    std::vector<Outcome> outcomes;
    std::vector<int> positions;
};

std::string lines(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : "\r\n") + part;
    return text;
}

const std::string l1 = logLine("1");
const std::string l2 = logLine("2");
const std::string l3 = logLine("3");

const RunCase runCases[] = {
    {"NoCheckedDatabase", {{"MATRIZ", holding("1")}}, {{"TEXTILMATRIZ", "2", l2}}, {}, {{"MATRIZ", "", "1"}}, {}},
    {"NoPendingScript",
     {{"MATRIZ", holding("3")}},
     {{"TEXTILMATRIZ", "2", l2}, {"TEXTILMATRIZ", "3", l3}},
     {"M-MATRIZ"},
     {{"MATRIZ", "", "3"}},
     {100}},
    {"NoVersionTable",
     {{"MATRIZ", noTable}},
     {{"TEXTILMATRIZ", "1", l1}, {"TEXTILMATRIZ", "2", l2}},
     {"M-MATRIZ"},
     {{"MATRIZ", "1,2", "2"}},
     {50, 100, 100}},
    // The final update finds no row to change, so the scripts stay pending.
    {"EmptyVersionTable",
     {{"MATRIZ", emptyTable}},
     {{"TEXTILMATRIZ", "1", l1}, {"TEXTILMATRIZ", "2", l2}},
     {"M-MATRIZ"},
     {{"MATRIZ", "1,2", "<no row>"}},
     {50, 100, 100}},
    // "10" sorts before "8" and "9": nothing is newer than "9", and from "1" the order is 10, 8, 9.
    {"VersionsCompareAsText",
     {{"MATRIZ", holding("9")}, {"MATRIZ2", holding("1")}},
     {{"TEXTILMATRIZ", "10", logLine("10")}, {"TEXTILMATRIZ", "8", logLine("8")}, {"TEXTILMATRIZ", "9", logLine("9")}},
     {"M-MATRIZ", "M-MATRIZ2"},
     {{"MATRIZ", "", "9"}, {"MATRIZ2", "10,8,9", "9"}},
     {100, 33, 67, 100, 100}},
    {"TwoDatabasesOfOneKindEachFromItsOwnVersion",
     {{"LOJA1", holding("1")}, {"LOJA2", holding("2")}},
     {{"RUVIVEVADIRA", "1", l1}, {"RUVIVEVADIRA", "2", l2}, {"RUVIVEVADIRA", "3", l3}},
     {"F-LOJA1", "F-LOJA2"},
     {{"LOJA1", "2,3", "3"}, {"LOJA2", "3", "3"}},
     {50, 100, 100, 100, 100}},
    {"OnlyReleasedScriptsOfTheEntrysKind",
     {{"FABRICA", holding("0")}, {"FOLHA", holding("0")}},
     {{"ZEVEZEDIDAZI", "1", l1},
      {"ZEVEZEDIDAZI", "2", l2, "N"},
      {"VAZEVARIDA", "3", l3},
      {"TEXTILMATRIZ", "4", logLine("4")}},
     {"B-FABRICA", "P-FOLHA"},
     {{"FABRICA", "1", "1"}, {"FOLHA", "3", "3"}},
     {100, 100, 100, 100}},
    // A COMMIT WORK line goes whole, the statement in front of it included.
    {"CommitWorkLinesBlanked",
     {{"MATRIZ", holding("0")}},
     {{"TEXTILMATRIZ", "1", lines({logLine("a"), logLine("lost") + " commit work;", "Commit Work;", logLine("b")})}},
     {"M-MATRIZ"},
     {{"MATRIZ", "a,b", "1"}},
     {100, 100}},
    // The data transaction reads committed definitions: a column added half-way is usable at once.
    {"ChangeATableThenWriteToIt",
     {{"MATRIZ", holding("0")}},
     {{"TEXTILMATRIZ", "1",
       lines({logLine("a"), "ALTER TABLE LOG ADD X INTEGER;",
              "INSERT INTO LOG (N, V, X) SELECT COUNT(*) + 1, 'b', 7 FROM LOG;"})}},
     {"M-MATRIZ"},
     {{"MATRIZ", "a,b", "1"}},
     {100, 100}},
    // One runner for every script: a terminator left by one script is the next one's.
    {"RunnerSettingsCarryOver",
     {{"MATRIZ", holding("0")}},
     {{"TEXTILMATRIZ", "1", lines({logLine("a"), "SET TERM ^ ;"})},
      {"TEXTILMATRIZ", "2", lines({"INSERT INTO LOG (N, V) SELECT COUNT(*) + 1, 'b' FROM LOG^", "SET TERM ; ^"})}},
     {"M-MATRIZ"},
     {{"MATRIZ", "a,b", "2"}},
     {50, 100, 100}},
    {"QuotesInVersions",
     {{"MATRIZ", holding("1'a")}},
     {{"TEXTILMATRIZ", "1'b", logLine("q")}, {"TEXTILMATRIZ", "1'", l1}},
     {"M-MATRIZ"},
     {{"MATRIZ", "q", "1'b"}},
     {100, 100}},
    {"EmbeddedDatabase",
     {{"EMBUTIDA", holding("1"), true}},
     {{"TEXTILMATRIZ", "2", l2}},
     {"M-EMBUTIDA"},
     {{"EMBUTIDA", "2", "2"}},
     {100, 100}},
};

} // namespace

// Each case on a fresh catalogue and fresh databases.
class CatalogueRunCases : public CatalogueFixture
{
};

TEST_P(CatalogueRunCases, Table)
{
    int index = 0;
    for (const RunCase& c : runCases) {
        SCOPED_TRACE(c.name);
        // Aliases of the case's own, short enough for the 100 characters of a location.
        const std::string suffix = "_" + std::to_string(++index);
        // A catalogue of the case's own: the rows of the previous case are removed.
        catalogueExec("DELETE FROM scripts");
        for (const ErpStart& d : c.databases)
            addErpDatabase(d.alias + suffix, d.start, d.embedded);
        for (const Script& s : c.scripts)
            addScript(s.programa, s.versao, s.texto, s.liberado);
        std::vector<std::string> entries;
        for (const std::string& e : c.entries)
            entries.push_back(e + suffix);
        screen = RecordingScreen();
        EXPECT_FALSE(run(entries));
        EXPECT_TRUE(screen.messages.empty()) << (screen.messages.empty() ? "" : screen.messages.front());
        EXPECT_TRUE(screen.errorScreens.empty());
        EXPECT_EQ(screen.positions, c.positions);
        EXPECT_TRUE(ProgramKey.empty());
        for (const Outcome& o : c.outcomes) {
            const std::string alias = o.alias + suffix;
            EXPECT_EQ(logOf(alias), o.log) << alias;
            EXPECT_EQ(versionOf(alias), o.version) << alias;
        }
    }
}

namespace {

namespace fs = std::filesystem;

std::string fileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> filesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

// 7 March 2024, 14:05:09: in the POSIX formats the record is named ..._03-07-24_HR_14-05-09 ...
platform::TDateTime failureMoment()
{
    return platform::composeDateTime(*platform::encodeDate(2024, 3, 7), *platform::encodeTime(14, 5, 9, 0));
}

std::string crlfLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace

class CatalogueRunFailures : public CatalogueFixture
{
protected:
    testsupport::TempDir workDir;
    testsupport::CurrentDir inWorkDir{workDir.path()};
    UserLocale posix{"POSIX"};
    platform::FixedClock clock{failureMoment()};
};

// The failing statement ends its database's loop; what ran before it stays, VERSAO names the
// failed script, the record holds the error and the script as run, the next database goes on.
TEST_P(CatalogueRunFailures, ScriptFailingInTheMiddle)
{
    addErpDatabase("MATRIZ", holding("0"));
    addErpDatabase("LOJA", holding("0"));
    const std::string failing = "INSERT INTO NADA (X) VALUES (1);";
    const std::vector<std::string> script2 = {logLine("2a"), "insert into log (n, v) values (99, 'x'); COMMIT WORK;",
                                              failing, logLine("2b")};
    addScript("TEXTILMATRIZ", "1", l1);
    addScript("TEXTILMATRIZ", "2", script2[0] + "\r\n" + script2[1] + "\r\n" + script2[2] + "\r\n" + script2[3]);
    addScript("TEXTILMATRIZ", "3", l3);
    addScript("RUVIVEVADIRA", "1", l1);
    writeAliases();
    const std::string message = errorOf("MATRIZ", "INSERT INTO NADA (X) VALUES (1)");

    EXPECT_TRUE(run({"M-MATRIZ", "F-LOJA"}));

    const std::string name = "SCRIPT_ERRO_DT_03-07-24_HR_14-05-09 M-MATRIZ.TXT";
    EXPECT_EQ(filesIn(workDir.path()), std::vector<std::string>{name});
    std::vector<std::string> record = {script2[0], " ", script2[2], script2[3]};
    scripts::prependFailureHeader(record, message);
    EXPECT_EQ(fileBytes(workDir / name), crlfLines(record));
    EXPECT_EQ(record[2], message.substr(0, message.find('\n')));
    EXPECT_EQ(screen.errorScreens, std::vector<std::string>{"SCRIPT EM EXECUÇÃO SALVO: " + name});
    EXPECT_EQ(screen.pauses, std::vector<int>{1000});
    EXPECT_TRUE(screen.messages.empty());
    EXPECT_EQ(logOf("MATRIZ"), "1,2a");
    EXPECT_EQ(versionOf("MATRIZ"), "2");
    EXPECT_EQ(logOf("LOJA"), "1");
    EXPECT_EQ(versionOf("LOJA"), "1");
    EXPECT_EQ(screen.positions, (std::vector<int>{33, 67, 100, 100, 100}));
}

// A statement the splitter cannot classify stops the script there; the rest did not run, so the
// script has failed like one whose statement the server refused.
TEST_P(CatalogueRunFailures, UnrecognisedStatementFailsItsScript)
{
    addErpDatabase("MATRIZ", holding("0"));
    const std::vector<std::string> script = {logLine("a"), "RECREATE TABLE X (A INTEGER);", logLine("b")};
    addScript("TEXTILMATRIZ", "1", script[0] + "\r\n" + script[1] + "\r\n" + script[2]);
    addScript("TEXTILMATRIZ", "2", l2);
    EXPECT_TRUE(run({"M-MATRIZ"}));
    const std::string name = "SCRIPT_ERRO_DT_03-07-24_HR_14-05-09 M-MATRIZ.TXT";
    std::vector<std::string> record = script;
    scripts::prependFailureHeader(record, "Invalid statement (linha 2):\nRECREATE TABLE X (A INTEGER)");
    EXPECT_EQ(fileBytes(workDir / name), crlfLines(record));
    EXPECT_EQ(screen.errorScreens, std::vector<std::string>{"SCRIPT EM EXECUÇÃO SALVO: " + name});
    EXPECT_EQ(logOf("MATRIZ"), "a");
    EXPECT_EQ(versionOf("MATRIZ"), "1");
}

// A database that cannot be opened, or has no location, is reported with its entry; the run
// goes on and writes no record.
TEST_P(CatalogueRunFailures, DatabaseThatCannotBeOpened)
{
    addMissingDatabase("PERDIDA");
    addErpDatabase("MATRIZ", holding("0"));
    addErpDatabase("MATRIZ2", holding("0"));
    addScript("TEXTILMATRIZ", "1", l1);
    // Left open on another database, as a probe elsewhere may leave it.
    addErpDatabase("OUTRA", holding("0"));
    writeAliases();
    FbDatabase1.DatabaseName = db::AliasParam("OUTRA", "SERVER NAME");
    FbDatabase1.Open();
    EXPECT_TRUE(run({"M-MATRIZ", "M-PERDIDA", "M-SEMALIAS", "M-MATRIZ2"}));
    ASSERT_EQ(screen.messages.size(), 2u);
    EXPECT_EQ(screen.messages[0].rfind("Erro ao atualizar os scripts da base M-PERDIDA:\n", 0), 0u)
        << screen.messages[0];
    EXPECT_NE(screen.messages[0].find("does-not-exist.fdb"), std::string::npos) << screen.messages[0];
    EXPECT_EQ(screen.messages[1],
              "Erro ao atualizar os scripts da base M-SEMALIAS:\nO alias SEMALIAS não está configurado");
    EXPECT_TRUE(screen.errorScreens.empty());
    EXPECT_TRUE(filesIn(workDir.path()).empty());
    for (const char* alias : {"MATRIZ", "MATRIZ2"}) {
        EXPECT_EQ(logOf(alias), "1") << alias;
        EXPECT_EQ(versionOf(alias), "1") << alias;
    }
    EXPECT_FALSE(FbDatabase1.Connected());
    EXPECT_TRUE(ProgramKey.empty());
}

// The catalogue cannot be read: the entry is reported, its database closed, nothing applied.
TEST_P(CatalogueRunFailures, CatalogueThatCannotBeRead)
{
    addErpDatabase("MATRIZ", noTable);
    addErpDatabase("LOJA", holding("0"));
    catalogueExec("DROP TABLE scripts");
    EXPECT_TRUE(run({"M-MATRIZ", "F-LOJA"}));
    ASSERT_EQ(screen.messages.size(), 2u);
    EXPECT_EQ(screen.messages[0].rfind("Erro ao atualizar os scripts da base M-MATRIZ:\n", 0), 0u)
        << screen.messages[0];
    EXPECT_EQ(screen.messages[1].rfind("Erro ao atualizar os scripts da base F-LOJA:\n", 0), 0u) << screen.messages[1];
    EXPECT_EQ(versionOf("MATRIZ"), "0");
    EXPECT_FALSE(FbDatabase1.Connected());
    EXPECT_TRUE(filesIn(workDir.path()).empty());
}

// The record cannot be written: the error screen says so and why, and the message that follows
// holds the whole record, error and script.
TEST_P(CatalogueRunFailures, RecordThatCannotBeWritten)
{
    addErpDatabase("MATRIZ", holding("0"));
    const std::vector<std::string> script = {logLine("a"), "INSERT INTO NADA (X) VALUES (1);", logLine("b")};
    addScript("TEXTILMATRIZ", "1", script[0] + "\r\n" + script[1] + "\r\n" + script[2]);
    const std::string name = "SCRIPT_ERRO_DT_03-07-24_HR_14-05-09 M-MATRIZ.TXT";
    fs::create_directory(workDir / name);
    writeAliases();
    const std::string message = errorOf("MATRIZ", "INSERT INTO NADA (X) VALUES (1)");

    EXPECT_TRUE(run({"M-MATRIZ"}));
    EXPECT_EQ(screen.errorScreens,
              std::vector<std::string>{"SCRIPT EM EXECUÇÃO NÃO SALVO: " + name + " - Is a directory"});
    ASSERT_EQ(screen.messages.size(), 1u);
    std::vector<std::string> record = script;
    scripts::prependFailureHeader(record, message);
    std::string all;
    for (const std::string& line : record)
        all += "\n" + line;
    const std::string& shown = screen.messages[0];
    EXPECT_EQ(shown.substr(shown.size() - all.size() + 1), all.substr(1));
    EXPECT_NE(shown.find("Is a directory"), std::string::npos);
    EXPECT_EQ(versionOf("MATRIZ"), "1");
    EXPECT_EQ(logOf("MATRIZ"), "a");
}

// The catalogue changes under the run: the script listed next is gone when its text is read.
// What ran is recorded, and the database is reported, not passed off as up to date.
TEST_P(CatalogueRunFailures, ScriptLeavingTheCatalogueMidRun)
{
    addErpDatabase("MATRIZ", holding("0"));
    addScript("TEXTILMATRIZ", "1", l1);
    addScript("TEXTILMATRIZ", "2", l2);
    addScript("TEXTILMATRIZ", "3", l3);
    screen.onProgress = [this] {
        screen.onProgress = nullptr;
        catalogueExec("DELETE FROM scripts WHERE versao = '2'");
    };
    EXPECT_TRUE(run({"M-MATRIZ"}));
    EXPECT_EQ(screen.messages,
              std::vector<std::string>{
                  "Erro ao atualizar os scripts da base M-MATRIZ:\nO script 2 não foi encontrado no catálogo"});
    EXPECT_EQ(logOf("MATRIZ"), "1");
    EXPECT_EQ(versionOf("MATRIZ"), "1");
    EXPECT_FALSE(FbDatabase1.Connected());
    EXPECT_TRUE(filesIn(workDir.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Catalogues, CatalogueRunFailures, ::testing::Values(CatalogueKind::MariaDb),
                         [](const auto& info) { return kindName(info.param); });

INSTANTIATE_TEST_SUITE_P(Catalogues, CatalogueRunCases,
                         ::testing::Values(CatalogueKind::MariaDb, CatalogueKind::Sqlite),
                         [](const auto& info) { return kindName(info.param); });

} // namespace scriptstest
