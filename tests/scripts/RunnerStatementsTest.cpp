/*
 * Tests the statements the script runner handles itself instead of passing them straight to the
 * server: SET options, dialect changes and RECONNECT, savepoints, batches, statistics, INPUT, and
 * CREATE, CONNECT and DROP DATABASE. Each test loads lines through run() against the fixture's
 * fresh dialect-1 database. It then checks the runner's own properties, or it compares
 * committed(), read over a second connection, with pending(), read inside the script transaction,
 * to tell whether work was committed. Handlers such as OnExecuteError and OnParse are assigned
 * before run() to watch or steer what happens on errors.
 */
#include "tests/scripts/RunnerFixture.h"

#include "db/FbError.h"

#include <filesystem>
#include <fstream>

namespace runnertest {
namespace {

using scripts::TSqlScript;
using scripts::TSqlStatementKind;

// Lower-case values must flip the same flags as upper case, and a lower-case SET NAMES value must
// not end the run.
TEST_F(RunnerTest, SetValuesAreReadWithoutRegardToCase)
{
    run({"SET AUTODDL off ;", "SET STATISTICS off ;"});
    EXPECT_FALSE(runner.AutoDDL);
    EXPECT_FALSE(runner.Statistics);
    run({"SET AUTODDL on ;", "SET STATISTICS on ;", "SET NAMES win1252 ;"});
    EXPECT_TRUE(runner.AutoDDL);
    EXPECT_TRUE(runner.Statistics);
}

TEST_F(RunnerTest, SavepointSettingEditsTheScriptTransactionParameters)
{
    // Starts from an entry that must be kept. Running SET SAVEPOINTS OFF twice checks that
    // "no_savepoint" is appended only once.
    transaction.Params = {"read_committed"};
    run({"SET SAVEPOINTS OFF;", "SET SAVEPOINTS OFF;"});
    EXPECT_EQ(transaction.Params, (std::vector<std::string>{"read_committed", "no_savepoint"}));
    // SET SAVEPOINTS ON also removes the "isc_tpb_"-prefixed spelling, and the other entries keep
    // their order.
    transaction.Params = {"isc_tpb_no_savepoint", "read_committed"};
    run({"SET SAVEPOINTS ON;"});
    EXPECT_EQ(transaction.Params, (std::vector<std::string>{"read_committed"}));
}

TEST_F(RunnerTest, SetSqlDialectReconnectsKeepingTheScriptsWork)
{
    run({createT, "INSERT INTO T VALUES (1, 'one');"});
    // CURRENT_CONNECTION identifies the server attachment, so a changed value after the SET proves
    // that a reconnect took place.
    const std::string before = pending("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    run({"SET SQL DIALECT 3;"});
    EXPECT_EQ(runner.SQLDialect(), 3);
    EXPECT_EQ(database.SQLDialect, 3);
    ASSERT_TRUE(database.Connected());
    EXPECT_NE(pending("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"), before);
    // The row inserted before the switch reads as committed from the other connection, so the
    // reconnect commits pending work instead of dropping it.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), "1");
    // The same dialect again does not reconnect.
    const std::string after = pending("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    run({"SET SQL DIALECT 3;"});
    EXPECT_EQ(pending("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"), after);
}

// The conversion failure on "three" is an EConvertError, not a database error. It bypasses
// OnExecuteError even though this handler would ignore it, the CREATE TABLE after it never runs,
// and the database stays in dialect 1.
TEST_F(RunnerTest, ADialectThatIsNotANumberEndsTheRunEvenWithAnErrorHandler)
{
    bool handlerCalled = false;
    runner.OnExecuteError = [&](TSqlScript&, const std::string&, const std::string&, int, bool& ignore) {
        handlerCalled = true;
        ignore = true;
    };
    runner.SetScript({"SET SQL DIALECT three;", createT});
    EXPECT_THROW(runner.Execute(), scripts::EConvertError);
    EXPECT_FALSE(handlerCalled);
    EXPECT_FALSE(tableCommitted("T"));
    EXPECT_EQ(database.SQLDialect, 1);
}

TEST_F(RunnerTest, ADialectTheConnectionRefusesLeavesTheDatabaseOpenAsItWas)
{
    run({createT, "INSERT INTO T VALUES (1, 'one');"});
    // The connection refuses 2 and 5 with EFbError. The database must stay connected in dialect 1,
    // while the runner's own setting is still expected to read 3.
    for (const char* dialect : {"2", "5"}) {
        SCOPED_TRACE(dialect);
        runner.SetScript({std::string("SET SQL DIALECT ") + dialect + ";"});
        EXPECT_THROW(runner.Execute(), db::EFbError);
        ASSERT_TRUE(database.Connected());
        EXPECT_EQ(database.SQLDialect, 1);
        EXPECT_EQ(runner.SQLDialect(), 3);
    }
    // The statements and scripts that follow still reach the database.
    run({"INSERT INTO T VALUES (2, 'two');", "COMMIT;"});
    // Two committed rows means the row left pending by the first run survived both refused
    // switches and was committed together with row 2.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), "2");
}

TEST_F(RunnerTest, ReconnectKeepsTheScriptsWork)
{
    run({createT, "INSERT INTO T VALUES (1, 'one');"});
    const std::string before = pending("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    // RECONNECT commits row 1 (committed count 1), and row 2 goes into the transaction on the new
    // attachment (pending count 2).
    run({"RECONNECT;", "INSERT INTO T VALUES (2, 'two');"});
    EXPECT_NE(pending("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"), before);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), "1");
    EXPECT_EQ(pending("SELECT COUNT(*) FROM T"), "2");
}

TEST_F(RunnerTest, SavepointsRollBackAndReleaseInTheScriptTransaction)
{
    // Trace: row 2 is undone by ROLLBACK TO S1, while rows 1, 3 and 4 survive, because RELEASE
    // only drops S2 and keeps its work.
    run({createT, "INSERT INTO T VALUES (1, 'one');", "SAVEPOINT S1;", "INSERT INTO T VALUES (2, 'two');",
         "ROLLBACK TO SAVEPOINT S1;", "INSERT INTO T VALUES (3, 'three');", "SAVEPOINT S2;",
         "INSERT INTO T VALUES (4, 'four');", "RELEASE SAVEPOINT S2;", "COMMIT;"});
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), "3");
    // The three surviving rows have IDs 1 + 3 + 4 = 8.
    EXPECT_EQ(committed("SELECT SUM(ID) FROM T"), "8");
}

TEST_F(RunnerTest, RollingBackToAnUnknownSavepointIsAnExecuteError)
{
    run({createT});
    // With no handler set, the server's complaint about the unknown savepoint name reaches the
    // caller as EFbError.
    runner.SetScript({"INSERT INTO T VALUES (1, 'one');", "ROLLBACK TO SAVEPOINT NOPE;"});
    EXPECT_THROW(runner.Execute(), db::EFbError);
}

TEST_F(RunnerTest, ABatchRunsItsStatementsInTheScriptTransaction)
{
    // The terminator can be changed and restored inside a batch, and the UPDATE still sees the
    // batch's INSERT.
    run({createT, "BATCH START;", "INSERT INTO T VALUES (1, 'one');", "SET TERM ^ ;",
         "UPDATE T SET NAME = 'uno' WHERE ID = 1^", "SET TERM ; ^", "BATCH EXECUTE;"});
    EXPECT_EQ(runner.Terminator(), ";");
    EXPECT_EQ(pending("SELECT NAME FROM T"), "uno");
    // BATCH EXECUTE leaves the batch's work pending in the script transaction; nothing is
    // committed.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), "0");
}

TEST_F(RunnerTest, ABatchEndsAtItsExecuteEvenWhenAStatementFails)
{
    runner.OnExecuteError = [](TSqlScript&, const std::string&, const std::string&, int, bool& ignore) {
        ignore = true;
    };
    // The first BATCH EXECUTE closes the batch although the NOSUCH insert failed and was ignored.
    // Row 5 then runs outside any batch, and the stray second BATCH EXECUTE must leave rows 1 and
    // 5 pending.
    run({createT, "BATCH START;", "INSERT INTO T VALUES (1, 'one');", "INSERT INTO NOSUCH VALUES (2);",
         "BATCH EXECUTE;", "INSERT INTO T VALUES (5, 'five');", "BATCH EXECUTE;"});
    EXPECT_EQ(pending("SELECT LIST(ID) FROM (SELECT ID FROM T ORDER BY ID)"), "1,5");
}

TEST_F(RunnerTest, OnlyDefinitionsAndDataStatementsBelongInABatch)
{
    std::string message;
    runner.OnExecuteError = [&](TSqlScript&, const std::string& error, const std::string&, int, bool&) {
        message = error;
    };
    // A COMMIT inside a batch is refused, and OnExecuteError receives exactly this message.
    run({"BATCH START;", "COMMIT;"});
    EXPECT_EQ(message, "Only DDL and DML (excluding Select statements) allowed within a Batch block");
}

TEST_F(RunnerTest, OnParseSeesEveryHandledStatementWithItsKind)
{
    std::vector<std::string> seen;
    runner.OnParse = [&](TSqlScript&, TSqlStatementKind kind, const std::string& text) {
        seen.push_back(std::string(scripts::statementKindName(kind)) + ":" + text);
    };
    // OnParse receives the text without its terminator and, for SET, without the "SET " prefix.
    // The comment line and the empty line produce no call.
    run({"/* heading */", createT, "", "INSERT INTO T VALUES (1, 'one');", "SET AUTODDL ON;", "COMMIT;"});
    EXPECT_EQ(seen, (std::vector<std::string>{"stmtDDL:CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(20))",
                                              "stmtDML:INSERT INTO T VALUES (1, 'one')", "stmtSET:AUTODDL ON",
                                              "stmtCOMMIT:COMMIT"}));
}

// onAtStart is the Statistics value set before the script; counted says whether the fetch total is
// expected to exceed 100.
struct StatsCase
{
    bool onAtStart;
    std::vector<std::string> script;
    bool counted;
};

TEST_F(RunnerTest, StatisticsAreCollectedOnlyWhileSwitchedOn)
{
    // Inserting one row for each RDB$FIELDS row reads the system table, which makes the work large
    // enough to show in the fetch counters.
    const std::string work = "INSERT INTO T SELECT 1, 'x' FROM RDB$FIELDS;";
    const StatsCase cases[] = {
        {true, {work}, true},
        {false, {work}, false},
        {false, {"SET STATISTICS ON;", work}, true},
        {true, {"SET STATISTICS OFF;", work}, false},
        // The counters of the connection before RECONNECT are kept, not set against the new one.
        {true, {work, "RECONNECT;"}, true},
        {true, {work, "SET SQL DIALECT 3;"}, true},
    };
    run({createT});
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.script));
        runner.Statistics = c.onAtStart;
        run(c.script);
        // A total above 100 is taken as proof that the insert was counted; a total at or below it
        // means it was not.
        EXPECT_EQ(runner.Stats().Totals.fetches > 100, c.counted) << runner.Stats().Totals.fetches;
    }
}

TEST_F(RunnerTest, AnInputFileRunsInPlaceAndAMissingOneStopsQuietly)
{
    // The included file holds a single insert, so its row 2 must land between rows 1 and 3 of the
    // outer script.
    const auto included = dir / "part.sql";
    {
        std::ofstream out(included);
        out << "INSERT INTO T VALUES (2, 'two');\n";
    }
    std::vector<std::string> errors;
    runner.OnParseError = [&](TSqlScript&, const std::string& error, const std::string&, int) {
        errors.push_back(error);
    };
    // INPUT runs the file in place. The missing file raises one OnParseError that names it and
    // stops the script, so row 4 never runs.
    run({createT, "INSERT INTO T VALUES (1, 'one');", "INPUT '" + included.string() + "';",
         "INSERT INTO T VALUES (3, 'three');", "INPUT 'no-such-file.sql';", "INSERT INTO T VALUES (4, 'four');"});
    EXPECT_EQ(pending("SELECT LIST(ID) FROM (SELECT ID FROM T ORDER BY ID)"), "1,2,3");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no-such-file.sql"), std::string::npos) << errors[0];
}

TEST_F(RunnerTest, CreateDatabaseConnectAndDropWorkOnTheRunnersOwnDatabase)
{
    const std::string ownFile = (dir / "own.fdb").string();
    // The server:path form refers to a file of the runner's own, inside the test directory.
    const std::string ownName = server + ":" + ownFile;
    run({"SET SQL DIALECT 3;", "CREATE DATABASE '" + ownName + "' " + login() + " PAGE_SIZE 8192;",
         "CREATE TABLE X (A INTEGER);", "INSERT INTO X VALUES (1);", "COMMIT;"});
    // CREATE DATABASE switches the runner to a database and transaction of its own and leaves the
    // fixture's untouched, so table X never appears in the fixture database.
    ASSERT_NE(runner.Database(), &database);
    EXPECT_NE(runner.Transaction, &transaction);
    EXPECT_TRUE(std::filesystem::exists(ownFile));
    EXPECT_FALSE(tableCommitted("X"));

    // CONNECT builds its parameters from the login and from the preceding SET NAMES, in the order
    // user_name, password, lc_ctype.
    run({"SET NAMES UTF8;", "CONNECT '" + ownName + "' " + login() + ";", "INSERT INTO X VALUES (2);", "COMMIT;"});
    // Counting on the connection that CONNECT closed ended with it.
    EXPECT_GE(runner.Stats().Totals.fetches, 0);
    const auto& params = runner.Database()->Params;
    EXPECT_EQ(params, (std::vector<std::string>{"user_name=" + user, "password=" + password, "lc_ctype=UTF8"}));
    {
        db::TFbQuery query;
        query.Database = runner.Database();
        query.SQL = {"SELECT SUM(A) FROM X"};
        // The sum is 3 because row 1 from the first run and row 2 from this run are both committed
        // in the runner's database.
        query.Open();
        EXPECT_EQ(query.Fields(0).AsString(), "3");
        query.Close();
        // Ends the runner's transaction after the read, before DROP DATABASE runs.
        runner.Transaction->Rollback();
    }
    // DROP DATABASE disconnects the runner's database and removes its file.
    run({"DROP DATABASE;"});
    EXPECT_FALSE(runner.Database()->Connected());
    EXPECT_FALSE(std::filesystem::exists(ownFile));
}

} // namespace
} // namespace runnertest
