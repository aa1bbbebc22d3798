#include "tests/scripts/CatalogueFixture.h"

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

INSTANTIATE_TEST_SUITE_P(Catalogues, CatalogueRunCases,
                         ::testing::Values(CatalogueKind::MariaDb, CatalogueKind::Sqlite),
                         [](const auto& info) { return kindName(info.param); });

} // namespace scriptstest
