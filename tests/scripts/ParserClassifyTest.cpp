#include "tests/scripts/ParserTestSupport.h"

#include <gtest/gtest.h>

using parsertest::splitEvents;
using scripts::TSqlStatementKind;

namespace {

// One row of a classification table: a single statement and the one event it should produce, or no
// event at all.
struct KindCase
{
    std::string statement; // one statement with its terminator
    std::string event;     // what the splitter reports; empty for nothing
};

// Splits each statement on its own. An empty expected event means the splitter must report
// nothing, neither a statement nor an error. Otherwise it must report exactly one event.
// SCOPED_TRACE tags any failure with the statement text.
void runTable(const std::vector<KindCase>& table)
{
    for (const KindCase& c : table) {
        SCOPED_TRACE(c.statement);
        const std::vector<std::string> events = splitEvents(c.statement);
        if (c.event.empty()) {
            EXPECT_TRUE(events.empty());
        } else {
            EXPECT_EQ(events, std::vector<std::string>{c.event});
        }
    }
}

// Builds the event EventLog writes for a rejected statement: the message, the statement text
// without its terminator in brackets, and "@1", because every case here is a one-line script.
std::string invalid(const std::string& text)
{
    return "error Invalid statement [" + text + "] @1";
}

// Keyword case does not change the kind, and the text is handed on exactly as written, minus the
// terminator. A bare keyword is not enough ("SELECT;" is rejected), and statements the classifier
// does not know, such as MERGE or "FOO BAR", are rejected too.
TEST(ParserClassify, DefinitionsAndData)
{
    runTable({
        {"CREATE TABLE T (A INT);", "stmtDDL CREATE TABLE T (A INT)"},
        {"create index ix on t (a);", "stmtDDL create index ix on t (a)"},
        {"ALTER TABLE T ADD B INT;", "stmtDDL ALTER TABLE T ADD B INT"},
        {"DROP TABLE T;", "stmtDDL DROP TABLE T"},
        {"DECLARE EXTERNAL FUNCTION F RETURNS INT ENTRY_POINT 'f' MODULE_NAME 'm';",
         "stmtDDL DECLARE EXTERNAL FUNCTION F RETURNS INT ENTRY_POINT 'f' MODULE_NAME 'm'"},
        {"GRANT ALL ON T TO PUBLIC;", "stmtDDL GRANT ALL ON T TO PUBLIC"},
        {"REVOKE ALL ON T FROM PUBLIC;", "stmtDDL REVOKE ALL ON T FROM PUBLIC"},
        {"SET GENERATOR G TO 10;", "stmtDDL SET GENERATOR G TO 10"},
        {"set statistics index ix_a;", "stmtDDL set statistics index ix_a"},
        {"INSERT INTO T VALUES (1);", "stmtDML INSERT INTO T VALUES (1)"},
        {"update T set A = :A;", "stmtDML update T set A = :A"},
        {"DELETE FROM T;", "stmtDML DELETE FROM T"},
        {"SELECT * FROM T;", "stmtDML SELECT * FROM T"},
        {"EXECUTE PROCEDURE P;", "stmtDML EXECUTE PROCEDURE P"},
        {"CONNECT 'srv:/db/x.fdb' USER 'SYSDBA' PASSWORD 'pw';",
         "stmtCONNECT CONNECT 'srv:/db/x.fdb' USER 'SYSDBA' PASSWORD 'pw'"},
        {"CREATE DATABASE 'x.fdb';", "stmtCREATE CREATE DATABASE 'x.fdb'"},
        {"create schema 'x.fdb';", "stmtCREATE create schema 'x.fdb'"},
        {"DROP DATABASE;", "stmtDrop DROP DATABASE"},
        {"SELECT;", invalid("SELECT")},
        {"FOO BAR;", invalid("FOO BAR")},
        {"MERGE INTO T USING S ON 1=1;", invalid("MERGE INTO T USING S ON 1=1")},
    });
}

// Pins some uneven rules. COMMIT WORK alone is rejected, yet COMMIT WORK RETAINING is a plain
// stmtCOMMIT and not the Retaining kind. Lower-case "commit retaining" is accepted, but lower-case
// "rollback to savepoint s1" is rejected. BATCH takes only START or EXECUTE.
TEST(ParserClassify, TransactionControl)
{
    runTable({
        {"COMMIT;", "stmtCOMMIT COMMIT"},
        {"commit;", "stmtCOMMIT commit"},
        {"COMMIT WORK;", invalid("COMMIT WORK")},
        {"COMMIT WORK RETAINING;", "stmtCOMMIT COMMIT WORK RETAINING"},
        {"COMMIT RETAINING;", "stmtCOMMITRetaining COMMIT RETAINING"},
        // The last token is upper-cased before the comparison...
        {"commit retaining;", "stmtCOMMITRetaining commit retaining"},
        // ...but not when the script ends without a terminator.
        {"commit retaining", invalid("commit retaining")},
        {"ROLLBACK;", "stmtROLLBACK ROLLBACK"},
        {"ROLLBACK WORK;", invalid("ROLLBACK WORK")},
        {"ROLLBACK RETAINING;", "stmtROLLBACKRetaining ROLLBACK RETAINING"},
        {"ROLLBACK TO SAVEPOINT S1;", "stmtRollbackSavePoint ROLLBACK TO SAVEPOINT S1"},
        {"ROLLBACK WORK TO SAVEPOINT S1;", "stmtRollbackSavePoint ROLLBACK WORK TO SAVEPOINT S1"},
        {"ROLLBACK TO SAVEPOINT;", invalid("ROLLBACK TO SAVEPOINT")},
        {"rollback to savepoint s1;", invalid("rollback to savepoint s1")},
        {"RECONNECT;", "stmtReconnect RECONNECT"},
        {"SAVEPOINT S1;", "stmtStartSavepoint SAVEPOINT S1"},
        {"RELEASE SAVEPOINT S1;", "stmtReleaseSavePoint RELEASE SAVEPOINT S1"},
        {"RELEASE S1;", invalid("RELEASE S1")},
        {"BATCH START;", "stmtBatchStart BATCH START"},
        {"batch execute;", "stmtBatchExecute batch execute"},
        {"BATCH STOP;", invalid("BATCH STOP")},
        {"BATCH;", invalid("BATCH")},
    });
}

// The event text shows the upper-casing at work. In "set autoddl on;" the last token touches the
// terminator and arrives as "ON". SET TERM yields stmtTERM whose text is only the new terminator.
// A missing value, extra words or an unknown SET target are rejected.
TEST(ParserClassify, RunnerSettings)
{
    runTable({
        {"SET AUTODDL OFF;", "stmtSET AUTODDL OFF"},
        // Only the last token is upper-cased: a blank before the terminator leaves it alone.
        {"set autoddl on;", "stmtSET autoddl ON"},
        {"set autoddl on ;", "stmtSET autoddl on"},
        {"SET STATISTICS ON;", "stmtSET STATISTICS ON"},
        {"SET SQL DIALECT 3;", "stmtSET SQL DIALECT 3"},
        {"SET NAMES WIN1252;", "stmtSET NAMES WIN1252"},
        {"SET SAVEPOINTS OFF;", "stmtSET SAVEPOINTS OFF"},
        {"SET TERM ^ ;", "stmtTERM ^"},
        {"SET AUTODDL;", invalid("SET AUTODDL")},
        {"SET NAMES A B;", invalid("SET NAMES A B")},
        {"SET SQL DIALECT;", invalid("SET SQL DIALECT")},
        {"SET SQL LEVEL 3;", invalid("SET SQL LEVEL 3")},
        {"SET TERM;", invalid("SET TERM")},
        {"SET TRANSACTION;", invalid("SET TRANSACTION")},
        {"SET;", invalid("SET")},
    });
}

// Empty statements produce no event at all, whether they hold only blanks or a comment before the
// terminator.
TEST(ParserClassify, NothingToSend)
{
    runTable({{";", ""}, {"   ;", ""}, {"/* only a comment */ ;", ""}});
}

// Calls classifyStatement directly, so nothing upper-cases the last token first. That is why
// {"COMMIT", "retaining"} is rejected here while "commit retaining;" is accepted through the
// splitter. Extra tokens after COMMIT WORK are accepted, and an empty token list is stmtEMPTY, not
// an error.
TEST(ParserClassify, TokenTableDirectly)
{
    using K = TSqlStatementKind;
    struct Row
    {
        std::vector<std::string> tokens;
        K kind;
    };
    const std::vector<Row> rows = {
        {{}, K::stmtEMPTY},
        {{"COMMIT", "WORK", "NOW", "X"}, K::stmtCOMMIT},
        {{"COMMIT", "retaining"}, K::stmtERR},
        {{"ROLLBACK", "X", "TO", "SAVEPOINT"}, K::stmtERR},
        {{"ROLLBACK", "TO", "SAVEPOINT", "S", "X"}, K::stmtERR},
        {{"Insert", "x"}, K::stmtDML},
        {{"input", "'a.sql'"}, K::stmtINPUT},
        {{"INPUT"}, K::stmtERR},
        {{"SET", "STATISTICS", "INDEX"}, K::stmtDDL},
        {{"SET", "STATISTICS", "ON", "X"}, K::stmtERR},
        {{"SET", "SQL", "dialect", "1"}, K::stmtSET},
        {{"SET", "Term", "#"}, K::stmtTERM},
        {{"DROP", "database", "x"}, K::stmtDrop},
        {{"RECONNECT", "NOW"}, K::stmtReconnect},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.tokens));
        // Compares kind names rather than enum values, so a mismatch prints readable names.
        EXPECT_EQ(scripts::statementKindName(scripts::classifyStatement(r.tokens)),
                  std::string(scripts::statementKindName(r.kind)));
    }
}

// Any value outside this loop's range, or a value renumbered inside it, would make stored or
// compared kinds mean something else.
TEST(ParserClassify, KindValuesAndNames)
{
    // The numeric values are part of the interface (handlers compare and store them).
    EXPECT_EQ(static_cast<int>(TSqlStatementKind::stmtUNK), 7);
    EXPECT_EQ(static_cast<int>(TSqlStatementKind::stmtERR), 10);
    EXPECT_EQ(static_cast<int>(TSqlStatementKind::stmtBatchExecute), 20);
    // rfind with position 0 only looks for a match at the start, so a result of 0 means the name
    // begins with "stmt".
    for (int k = 0; k <= 20; ++k)
        EXPECT_EQ(std::string(scripts::statementKindName(static_cast<TSqlStatementKind>(k))).rfind("stmt", 0), 0u) << k;
}

} // namespace
