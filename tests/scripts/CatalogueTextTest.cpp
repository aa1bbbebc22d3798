/*
 * Checks the catalogue run's text helpers without any server: the SQL strings it sends, the
 * program key taken from an entry, the entry list built from check lists, the blanking of COMMIT
 * WORK lines and the progress position. Each test is a table of cases whose output is compared
 * with an expected literal, one case at a time.
 */
#include "scripts/CatalogueRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace scripts;

// The SQL is compared byte for byte, so a change of case, spacing or a trailing semicolon in any
// helper fails here. Versions are compared with > as strings, which is why "10" sorts before "9"
// in a run.
TEST(CatalogueText, SqlTextsByteForByte)
{
    struct Case
    {
        std::string actual;
        const char* expected;
    } const cases[] = {
        {versionProbeSql,
         "SELECT COUNT(*) CT FROM RDB$RELATION_FIELDS where RDB$FIELD_NAME='VERSAO' AND RDB$RELATION_NAME='VERSAO'"},
        {createVersionTableSql, "CREATE TABLE VERSAO (VERSAO VARCHAR(10));"},
        {insertFirstVersionSql, "insert into versao (versao) values ('0');"},
        {currentVersionSql, "select versao from versao"},
        {pendingCountSql("TEXTILMATRIZ", "12"),
         "select count(*) ct from scripts where programa='TEXTILMATRIZ' and versao>'12' and liberado='S' order by "
         "versao"},
        {pendingListSql("RUVIVEVADIRA", ""),
         "select programa,versao from scripts where programa='RUVIVEVADIRA' and versao>'' and liberado='S' order by "
         "versao"},
        {updateVersionSql("13"), "update versao set versao='13';"},
        // A quote in a value cannot end the literal.
        {pendingCountSql("VAZEVARIDA", "1' or '1'='1"),
         "select count(*) ct from scripts where programa='VAZEVARIDA' and versao>'1'' or ''1''=''1' and liberado='S' "
         "order by versao"},
        {updateVersionSql("2'a"), "update versao set versao='2''a';"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

// Only an uppercase M, F, B or P picks its own key. Any other letter, a lowercase letter or an
// empty entry falls back to RUVIVEVADIRA, the same key that F gives.
TEST(CatalogueText, ProgramKeyFromTheEntrysFirstLetter)
{
    const std::pair<const char*, const char*> cases[] = {
        {"M-MATRIZ", "TEXTILMATRIZ"}, {"F-LOJA", "RUVIVEVADIRA"},  {"B-FABRICA", "ZEVEZEDIDAZI"},
        {"P-FOLHA", "VAZEVARIDA"},    {"X-OUTRA", "RUVIVEVADIRA"}, {"m-lower", "RUVIVEVADIRA"},
        {"", "RUVIVEVADIRA"},
    };
    for (const auto& [entry, key] : cases)
        EXPECT_EQ(programKeyFor(entry), key) << entry;
}

// Lists are read in index order and each one from top to bottom, and only checked items are kept.
// List 0 gives the M- prefix, list 1 F- and list 3 P-. An empty set of lists gives an empty
// vector.
TEST(CatalogueText, EntriesListByListTopToBottomCheckedOnly)
{
    CheckLists lists;
    lists[0] = {{"MATRIZ", true}, {"MATRIZ2", false}, {"MATRIZ3", true}};
    lists[1] = {{"LOJA", true}};
    lists[2] = {{"FABRICA", false}};
    lists[3] = {{"FOLHA", true}};
    EXPECT_EQ(buildEntryList(lists), (std::vector<std::string>{"M-MATRIZ", "M-MATRIZ3", "F-LOJA", "P-FOLHA"}));
    EXPECT_TRUE(buildEntryList(CheckLists{}).empty());
}

// A line holding "commit work" with a single space, in any case, becomes one space, along with the
// statement in front of it; a comment line that holds it goes too. Extra spaces, no space or a
// bare COMMIT keep the line, and an empty line stays empty.
TEST(CatalogueText, CommitWorkLinesBecomeOneBlank)
{
    std::vector<std::string> lines = {
        "INSERT INTO A VALUES (1);",
        "COMMIT WORK;",
        "insert into a values (2); commit work;",
        "  Commit   Work;",
        "CoMmIt WoRk",
        "COMMIT;",
        "-- COMMIT WORKS here too",
        "",
        "COMMITWORK;",
    };
    blankCommitWork(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"INSERT INTO A VALUES (1);", " ", " ", "  Commit   Work;", " ",
                                               "COMMIT;", " ", "", "COMMITWORK;"}));
}

// The position is n * 100 / count rounded half to even: 1/8 gives 12.5, which becomes 12, and 3/8
// gives 37.5, which becomes 38. When n exceeds count the result stops at 100, and a count of 0
// gives 100 instead of dividing by zero.
TEST(CatalogueText, ProgressRoundsHalvesToEven)
{
    struct Case
    {
        int n;
        int count;
        int expected;
    } const cases[] = {
        {1, 8, 12},                                        // 12.5
        {3, 8, 38},                                        // 37.5
        {1, 3, 33},  {2, 3, 67},  {3, 3, 100}, {1, 40, 2}, // 2.5
        {3, 40, 8},                                        // 7.5
        {1, 200, 0},                                       // 0.5
        {3, 200, 2},                                       // 1.5
        {1, 1, 100}, {4, 3, 100},                          // the catalogue listed more than it counted
        {1, 0, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progressPosition(c.n, c.count), c.expected) << c.n << "/" << c.count;
}

} // namespace
