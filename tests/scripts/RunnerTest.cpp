/*
 * Tests the runner's transaction rules and its flow control. With AutoDDL, definitions run in a
 * separate DDL transaction that is committed after each statement, while data stays pending in the
 * script transaction until COMMIT or ROLLBACK. Splitting errors, execute errors, parameter checks
 * and pausing decide whether the rest of a script runs. Every test uses the fixture's database and
 * compares what other connections see through committed() with what the script transaction sees
 * through pending(). Handlers are reset at the start of each loop case, because the runner keeps
 * them between runs.
 */
#include "tests/scripts/RunnerFixture.h"

#include "db/FbError.h"

namespace runnertest {
namespace {

using scripts::TSqlScript;
using scripts::TSqlStatementKind;

TEST_F(RunnerTest, DefinitionsAreCommittedOneByOneAndAFailingOneIsRolledBack)
{
    std::vector<std::string> seenCommitted;
    // Only two entries are expected for the three definitions before the failure: 1 after A, 2
    // after B. The failing duplicate of A adds none.
    runner.OnParse = [&](TSqlScript&, TSqlStatementKind kind, const std::string&) {
        if (kind == TSqlStatementKind::stmtDDL)
            seenCommitted.push_back(committed("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME "
                                              "IN ('A', 'B')"));
    };
    runner.SetScript({"CREATE TABLE A (X INTEGER);", "CREATE TABLE B (X INTEGER);", "CREATE TABLE A (Y INTEGER);",
                      "CREATE TABLE C (X INTEGER);"});
    // The duplicate CREATE TABLE A throws, so C never runs. The DDL transaction is left rolled
    // back and the runner paused.
    EXPECT_THROW(runner.Execute(), db::EFbError);
    // Each definition is visible to other connections as soon as it has run.
    EXPECT_EQ(seenCommitted, (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(tableCommitted("A"));
    EXPECT_TRUE(tableCommitted("B"));
    EXPECT_FALSE(tableCommitted("C"));
    EXPECT_FALSE(runner.DDLTransaction().InTransaction());
    EXPECT_TRUE(runner.Paused());
}

TEST_F(RunnerTest, AutoDdlOffKeepsDefinitionsInTheScriptTransaction)
{
    // With AUTODDL OFF the definition goes into the script transaction, which stays active and
    // invisible to other connections until COMMIT.
    run({"SET AUTODDL OFF;", "CREATE TABLE A (X INTEGER);"});
    EXPECT_FALSE(runner.AutoDDL);
    EXPECT_FALSE(tableCommitted("A"));
    EXPECT_TRUE(transaction.InTransaction());
    EXPECT_FALSE(runner.DDLTransaction().InTransaction());
    run({"COMMIT;"});
    EXPECT_TRUE(tableCommitted("A"));
}

// statement ends the script; committedRows and pendingRows are the row counts seen by each
// connection, and activeAfter says whether the script transaction is still open.
struct EndCase
{
    const char* statement;
    const char* committedRows;
    const char* pendingRows;
    bool activeAfter;
};

TEST_F(RunnerTest, DataStaysPendingUntilTheScriptEndsItsTransaction)
{
    // Each case starts from an empty committed table plus one pending row. Plain RETAINING keeps
    // the transaction open, while COMMIT WORK RETAINING is expected to close it like COMMIT.
    const EndCase cases[] = {
        {"", "0", "1", true},
        {"COMMIT;", "1", "1", false},
        {"COMMIT WORK RETAINING;", "1", "1", false},
        {"ROLLBACK;", "0", "0", false},
        {"COMMIT RETAINING;", "1", "1", true},
        {"ROLLBACK RETAINING;", "0", "0", true},
    };
    run({createT});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        run({"DELETE FROM T;", "COMMIT;", "INSERT INTO T VALUES (1, 'one');", c.statement});
        EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), c.committedRows);
        EXPECT_EQ(transaction.InTransaction(), c.activeAfter);
        EXPECT_EQ(pending("SELECT COUNT(*) FROM T"), c.pendingRows);
        // Closes a transaction left open by a case, so that the next case's activeAfter check
        // starts with none.
        if (transaction.InTransaction())
            transaction.Rollback();
    }
}

struct SplitErrorCase
{
    const char* bad;
    const char* message;
    const char* text;
};

TEST_F(RunnerTest, ASplittingErrorStopsTheScriptQuietly)
{
    // Each bad line sits third in the script. Its error text goes to OnParseError with the
    // statement text, which is empty for the unclosed comment.
    const SplitErrorCase cases[] = {
        {"COMMIT WORK;", "Invalid statement", "COMMIT WORK"},
        {"ROLLBACK WORK;", "Invalid statement", "ROLLBACK WORK"},
        {"SET TERM;", "Invalid statement", "SET TERM"},
        {"/* never closed", "Invalid Comment", ""},
    };
    run({createT});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad);
        std::vector<std::string> errors;
        int line = -1;
        runner.OnParseError = [&](TSqlScript&, const std::string& error, const std::string& text, int lineIndex) {
            errors.push_back(error + "|" + text);
            line = lineIndex;
        };
        run({"DELETE FROM T;", "INSERT INTO T VALUES (1, 'one');", c.bad, "INSERT INTO T VALUES (2, 'two');",
             "COMMIT;"});
        EXPECT_EQ(errors, (std::vector<std::string>{std::string(c.message) + "|" + c.text}));
        // Line numbers are 1-based: the bad line is the third line of the script.
        EXPECT_EQ(line, 3);
        // The script stops at the bad line, so row 1 stays pending and row 2 and the COMMIT never
        // run.
        EXPECT_EQ(pending("SELECT LIST(ID) FROM T"), "1");
        EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), "0");
        // Discards row 1 so that each case begins clean.
        transaction.Rollback();
    }
}

TEST_F(RunnerTest, TerminatorAndAutoDdlCarryOverToTheNextRun)
{
    run({"SET TERM ^ ;", "SET AUTODDL OFF^"});
    EXPECT_EQ(runner.Terminator(), "^");
    // A procedure body holds ":name" references and ";" that belong to it.
    run({"CREATE PROCEDURE TWICE (X INTEGER) RETURNS (Y INTEGER) AS", "BEGIN", "  Y = :X * 2;", "  SUSPEND;", "END",
         "^", "COMMIT ^", "SET TERM ; ^"});
    // The procedure body, with its own ";" and ":X", passes through whole under the "^"
    // terminator. Because AutoDDL is off, the COMMIT ^ is what makes it callable from the other
    // connection: 21 * 2 = 42.
    EXPECT_EQ(committed("SELECT Y FROM TWICE(21)"), "42");
    EXPECT_EQ(runner.Terminator(), ";");
    // AutoDDL keeps the OFF value set two runs earlier.
    EXPECT_FALSE(runner.AutoDDL);
    run({"SET AUTODDL ON;", createT});
    EXPECT_TRUE(tableCommitted("T"));
}

// expectedChecks is the number of OnParamCheck calls, and expectedRows is the row count of T
// afterwards.
struct ParamCase
{
    const char* name;
    const char* update;
    bool handler;
    bool pause;
    int expectedChecks;
    const char* expectedName; // NAME of row 1 afterwards
    const char* expectedRows;
};

TEST_F(RunnerTest, AColonNameInADataStatementIsAParameter)
{
    // Without a handler, or with one that lets the run go on, the UPDATE runs and row 1's NAME
    // reads as empty. A pausing handler stops before the UPDATE and the second insert. Inside
    // quotes the colon is plain text and triggers no check.
    const ParamCase cases[] = {
        {"no handler", "UPDATE T SET NAME = :NEWNAME WHERE ID = 1;", false, false, 0, "", "2"},
        {"handler goes on", "UPDATE T SET NAME = :NEWNAME WHERE ID = 1;", true, false, 1, "", "2"},
        {"handler pauses", "UPDATE T SET NAME = :NEWNAME WHERE ID = 1;", true, true, 1, "one", "1"},
        {"colon inside quotes", "UPDATE T SET NAME = ':NEWNAME' WHERE ID = 1;", true, true, 0, ":NEWNAME", "2"},
    };
    run({createT});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int checks = 0;
        // Cleared in every case because the runner keeps the previous case's handler.
        runner.OnParamCheck = nullptr;
        if (c.handler) {
            runner.OnParamCheck = [&](TSqlScript&, bool& pause) {
                ++checks;
                pause = c.pause;
            };
        }
        run({"DELETE FROM T;", "INSERT INTO T VALUES (1, 'one');", c.update, "INSERT INTO T VALUES (2, 'two');"});
        EXPECT_EQ(checks, c.expectedChecks);
        // Paused only when a handler asked for it and was actually called.
        EXPECT_EQ(runner.Paused(), c.pause && c.expectedChecks > 0);
        EXPECT_EQ(pending("SELECT NAME FROM T WHERE ID = 1"), c.expectedName);
        EXPECT_EQ(pending("SELECT COUNT(*) FROM T"), c.expectedRows);
    }
}

TEST_F(RunnerTest, AnExecuteBlockKeepsItsOwnColonNames)
{
    int checks = 0;
    runner.OnParamCheck = [&](TSqlScript&, bool&) { ++checks; };
    // Colon names inside EXECUTE BLOCK are the block's own variables and trigger no parameter
    // check. N is the row count of RDB$DATABASE, which becomes row 1's ID.
    run({createT, "SET TERM ^ ;", "EXECUTE BLOCK AS", "DECLARE N INTEGER;", "BEGIN",
         "  SELECT COUNT(*) FROM RDB$DATABASE INTO :N;", "  INSERT INTO T VALUES (:N, 'block');", "END^",
         "SET TERM ; ^"});
    EXPECT_EQ(checks, 0);
    EXPECT_EQ(pending("SELECT ID FROM T WHERE NAME = 'block'"), "1");
}

struct ErrorHandlerCase
{
    const char* name;
    bool handler;
    bool ignore;
    bool throws;
    const char* rows;
};

TEST_F(RunnerTest, AnExecuteErrorHandlerDecidesWhetherTheRunGoesOn)
{
    // With no handler the error is thrown and the run stops. A handler that ignores lets row 3
    // run. A handler that refuses stops the run without an exception.
    const ErrorHandlerCase cases[] = {
        {"no handler", false, false, true, "1"},
        {"handler ignores", true, true, false, "1,3"},
        {"handler stops", true, false, false, "1"},
    };
    run({createT});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> failures;
        runner.OnExecuteError = nullptr;
        if (c.handler) {
            runner.OnExecuteError = [&](TSqlScript&, const std::string& error, const std::string& text, int line,
                                        bool& ignore) {
                // The handler must start with ignore false, so that doing nothing means stop.
                EXPECT_FALSE(ignore);
                EXPECT_NE(error.find("NOSUCH"), std::string::npos) << error;
                failures.push_back(text + "@" + std::to_string(line));
                ignore = c.ignore;
            };
        }
        runner.SetScript({"DELETE FROM T;", "INSERT INTO T VALUES (1, 'one');", "", "INSERT INTO NOSUCH VALUES (2);",
                          "INSERT INTO T VALUES (3, 'three');"});
        if (c.throws) {
            EXPECT_THROW(runner.Execute(), db::EFbError);
        } else {
            EXPECT_NO_THROW(runner.Execute());
        }
        if (c.handler) {
            EXPECT_EQ(failures, (std::vector<std::string>{"INSERT INTO NOSUCH VALUES (2)@4"}));
        }
        // Every run that stopped, with or without an exception, leaves the runner paused.
        EXPECT_EQ(runner.Paused(), !c.ignore);
        EXPECT_EQ(pending("SELECT LIST(ID) FROM (SELECT ID FROM T ORDER BY ID)"), c.rows);
    }
}

TEST_F(RunnerTest, AScriptStoppedHalfWayLeavesNothingForTheNextOne)
{
    run({createT});
    runner.OnParseError = [](TSqlScript&, const std::string&, const std::string&, int) {};
    // The splitting error at COMMIT WORK stops this run after row 1. The next run must not resume
    // the leftover insert of row 2, so the result is 1,3.
    run({"INSERT INTO T VALUES (1, 'one'); COMMIT WORK; INSERT INTO T VALUES (2, 'two');"});
    run({"INSERT INTO T VALUES (3, 'three');"});
    EXPECT_EQ(pending("SELECT LIST(ID) FROM (SELECT ID FROM T ORDER BY ID)"), "1,3");
}

TEST_F(RunnerTest, ClearingPausedResumesWithTheNextStatement)
{
    run({createT});
    runner.OnParamCheck = [](TSqlScript&, bool& pause) { pause = true; };
    // The pausing handler stops the run at the UPDATE, leaving only row 1 pending.
    run({"INSERT INTO T VALUES (1, 'one');", "UPDATE T SET NAME = :N;", "INSERT INTO T VALUES (2, 'two');", "COMMIT;"});
    ASSERT_TRUE(runner.Paused());
    EXPECT_EQ(pending("SELECT LIST(ID) FROM T"), "1");
    // Clearing Paused resumes after the paused statement: the UPDATE is skipped, so row 1 keeps
    // "one", and row 2 and the COMMIT run.
    runner.SetPaused(false);
    EXPECT_FALSE(runner.Paused());
    EXPECT_EQ(committed("SELECT LIST(NAME) FROM (SELECT NAME FROM T ORDER BY ID)"), "one,two");
}

TEST_F(RunnerTest, AScriptTransactionWithoutDatabaseIsBoundToTheRunnersDatabase)
{
    db::TFbTransaction own;
    // A script transaction with no database of its own gets the runner's database as its default
    // when the script runs.
    runner.Transaction = &own;
    // AUTODDL OFF routes the CREATE through that transaction, so its COMMIT makes T visible.
    run({"SET AUTODDL OFF;", createT, "COMMIT;"});
    EXPECT_EQ(own.DefaultDatabase, &database);
    EXPECT_TRUE(tableCommitted("T"));
}

} // namespace
} // namespace runnertest
