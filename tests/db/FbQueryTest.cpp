/*
 * Exercises TFbQuery against the per-test database that FbServerTest builds: opening a SELECT,
 * stepping with Next until Eof, reading values through FieldByName, and running statements without
 * results through ExecSQL. A query is bound either to a database, which lends its default
 * transaction tr, or to a transaction, which lends its default database. Results are checked
 * through the fixture's scalar helper, which reads in a transaction of its own. Several tests
 * close and reopen db, so the order of Close, changing Params or SQL, and Open matters.
 */
#include "tests/db/FbTestSupport.h"

#include <gtest/gtest.h>

using namespace db;
using fbtest::FbServerTest;

namespace {

using FbQueryTest = FbServerTest;

// Field names match without regard to case, so "id", "ID", "Name" and "NAME" all reach the same
// columns; row 3 holds NULL in NAME, so AsString gives "" and IsNull is true.
TEST_F(FbQueryTest, ReadsRowsInOrderWithNamedFields)
{
    TFbQuery query;
    query.Database = &db;
    query.SQL = {"SELECT ID, NAME", "FROM T ORDER BY ID"};
    query.Open();
    ASSERT_TRUE(query.Active());
    struct Row
    {
        int id;
        std::string name;
        bool null;
    };
    // Mirrors the three rows the fixture inserts, in ORDER BY ID order.
    const Row expected[] = {{1, "one", false}, {2, "two", false}, {3, "", true}};
    for (const Row& row : expected) {
        ASSERT_FALSE(query.Eof());
        EXPECT_EQ(query.FieldByName("id").AsInteger(), row.id);
        EXPECT_EQ(query.FieldByName("ID").AsString(), std::to_string(row.id));
        EXPECT_EQ(query.FieldByName("Name").AsString(), row.name);
        EXPECT_EQ(query.FieldByName("NAME").IsNull(), row.null);
        query.Next();
    }
    // The third Next finds no fourth row, so Eof turns true only then.
    EXPECT_TRUE(query.Eof());
    // Past the end the last row stays current, as callers read it after the loop.
    EXPECT_EQ(query.FieldByName("ID").AsInteger(), 3);
    query.Close();
    EXPECT_FALSE(query.Active());
    // Eof stays true after Close, so a loop guarded by Eof does not run on a closed query.
    EXPECT_TRUE(query.Eof());
}

TEST_F(FbQueryTest, EmptyResultReadsAsEmptyTextAndZero)
{
    TFbQuery query;
    query.Database = &db;
    query.SQL = {"SELECT ID, NAME FROM T WHERE ID > 100"};
    query.Open();
    // With no rows at all, fields still resolve by name and read as "" and 0 instead of raising.
    EXPECT_TRUE(query.Eof());
    EXPECT_EQ(query.FieldByName("NAME").AsString(), "");
    EXPECT_EQ(query.FieldByName("ID").AsInteger(), 0);
}

TEST_F(FbQueryTest, CountAliasAsInteger)
{
    TFbQuery query;
    query.Database = &db;
    // The alias CT also matches case-insensitively; the catalog holds one row for column NAME of
    // table T, so the count is 1.
    query.SQL = {"SELECT COUNT(*) CT FROM RDB$RELATION_FIELDS where RDB$FIELD_NAME='NAME' AND RDB$RELATION_NAME='T'"};
    query.Open();
    EXPECT_EQ(query.FieldByName("CT").AsInteger(), 1);
    EXPECT_EQ(query.FieldByName("ct").AsInteger(), 1);
}

TEST_F(FbQueryTest, ValueConversions)
{
    struct Case
    {
        const char* expression;
        const char* text;
        int integer; // -999: AsInteger must raise
    };
    // Each expression is selected as column V from RDB$DATABASE, which has one row. AsString keeps
    // the server's text form, scale digits and CHAR padding included. AsInteger drops the fraction
    // toward zero (12.50 gives 12, -0.05 gives 0, 2.5 gives 2), trims spaces around text ('  42 '
    // gives 42), reads NULL as 0, and raises for 9000000000, non-numeric text, dates, timestamps
    // and booleans.
    const Case cases[] = {
        {"CAST(12.50 AS NUMERIC(9,2))", "12.50", 12},
        {"CAST(-0.05 AS NUMERIC(18,2))", "-0.05", 0},
        {"CAST(-7 AS SMALLINT)", "-7", -7},
        {"CAST(9000000000 AS BIGINT)", "9000000000", -999},
        {"CAST('  42 ' AS VARCHAR(10))", "  42 ", 42},
        {"CAST('abc' AS CHAR(5))", "abc  ", -999},
        {"CAST('2024-02-29' AS DATE)", "2024-02-29", -999},
        {"CAST('2024-02-29 13:45:07' AS TIMESTAMP)", "2024-02-29 13:45:07", -999},
        {"CAST(NULL AS INTEGER)", "", 0},
        {"1 = 1", "True", -999},
        {"CAST(2.5 AS DOUBLE PRECISION)", "2.5", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        TFbQuery query;
        query.Database = &db;
        query.SQL = {std::string("SELECT ") + c.expression + " AS V FROM RDB$DATABASE"};
        query.Open();
        EXPECT_EQ(query.FieldByName("V").AsString(), c.text);
        if (c.integer == -999)
            EXPECT_THROW(query.FieldByName("V").AsInteger(), EFbError);
        else
            EXPECT_EQ(query.FieldByName("V").AsInteger(), c.integer);
    }
}

TEST_F(FbQueryTest, CharColumnsKeepTheirDeclaredLength)
{
    // Both columns are CHAR(4) in different character sets; 'ão' is two characters but three bytes
    // in UTF-8.
    execCommitted("CREATE TABLE C (CODE CHAR(4) CHARACTER SET UTF8, OLD CHAR(4) CHARACTER SET ISO8859_1)");
    execCommitted("INSERT INTO C VALUES ('ão', 'ab')");
    // The connection is reopened under each client character set; with NONE only OLD is compared,
    // and its padding must not depend on the connection charset.
    for (const char* charset : {"UTF8", "NONE"}) {
        SCOPED_TRACE(charset);
        db.Close();
        // Params is replaced whole, so user and password are repeated beside lc_ctype; it takes
        // effect only through the Close and Open around it.
        db.Params = {"user_name=" + env.user, "password=" + env.password, std::string("lc_ctype=") + charset};
        db.Open();
        TFbQuery query;
        query.Database = &db;
        query.SQL = {"SELECT CODE, OLD FROM C"};
        query.Open();
        // 'ab' is padded with two spaces to the declared four characters.
        EXPECT_EQ(query.FieldByName("OLD").AsString(), "ab  ");
        if (std::string(charset) == "UTF8") {
            // Padding counts characters, not bytes: two characters plus two spaces, five bytes in
            // UTF-8.
            EXPECT_EQ(query.FieldByName("CODE").AsString(), "ão  ");
        }
    }
}

TEST_F(FbQueryTest, UnknownFieldAndClosedQueryRaise)
{
    TFbQuery query;
    query.Database = &db;
    query.SQL = {"SELECT ID FROM T"};
    // Before Open there is no result, so even a real column name raises.
    EXPECT_THROW(query.FieldByName("ID"), EFbError);
    query.Open();
    EXPECT_THROW(query.FieldByName("MISSING"), EFbError);
    query.Close();
    // Next on a closed query raises instead of doing nothing.
    EXPECT_THROW(query.Next(), EFbError);
}

TEST_F(FbQueryTest, ExecSqlRunsWithoutResultAndRejectsEmptyText)
{
    TFbQuery query;
    query.Database = &db;
    query.SQL = {"UPDATE T SET NAME = 'uno' WHERE ID = 1"};
    query.ExecSQL();
    EXPECT_TRUE(tr.InTransaction()) << "ExecSQL starts the default transaction";
    tr.Commit();
    EXPECT_EQ(scalar("SELECT NAME FROM T WHERE ID = 1"), "uno");

    // Both an empty list and a list of blank lines count as empty text.
    for (const std::vector<std::string>& empty : {std::vector<std::string>{}, {"", "  "}}) {
        query.SQL = empty;
        EXPECT_THROW(query.ExecSQL(), EFbError);
    }
}

TEST_F(FbQueryTest, OpenOnStatementWithoutResultRaisesBeforeRunningIt)
{
    TFbQuery query;
    query.Database = &db;
    query.SQL = {"UPDATE T SET NAME = 'changed'"};
    // Open raises for a statement with no result; the count afterward shows the UPDATE never ran,
    // and tr is committed only if Open started it.
    EXPECT_THROW(query.Open(), EFbError);
    EXPECT_FALSE(query.Active());
    if (tr.InTransaction())
        tr.Commit();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T WHERE NAME = 'changed'"), "0");
}

// The two binding rules: database only -> its default transaction; transaction only -> its database.
TEST_F(FbQueryTest, BindingFollowsDefaults)
{
    // other names db as its default database, but db's default transaction stays tr.
    TFbTransaction other;
    other.DefaultDatabase = &db;

    TFbQuery byDatabase;
    byDatabase.Database = &db;
    byDatabase.SQL = {"SELECT ID FROM T"};
    byDatabase.Open();
    // Opening through the database starts tr, db's default transaction, and leaves other
    // untouched.
    EXPECT_TRUE(tr.InTransaction());
    EXPECT_FALSE(other.InTransaction());
    tr.Rollback();

    TFbQuery byTransaction;
    byTransaction.Transaction = &other;
    byTransaction.SQL = {"SELECT ID FROM T"};
    // Bound only to other, the query reaches db through other.DefaultDatabase and starts other,
    // not tr.
    byTransaction.Open();
    EXPECT_TRUE(other.InTransaction());
    EXPECT_FALSE(tr.InTransaction());
    other.Rollback();

    TFbQuery unbound;
    unbound.SQL = {"SELECT ID FROM T"};
    // With neither a database nor a transaction the query has nothing to run on.
    EXPECT_THROW(unbound.Open(), EFbError);

    // lonely is open but has no DefaultTransaction, so a query bound only to it finds no
    // transaction to use.
    TFbDatabase lonely;
    lonely.DatabaseName = db.DatabaseName;
    lonely.Params = db.Params;
    lonely.Open();
    TFbQuery noTransaction;
    noTransaction.Database = &lonely;
    noTransaction.SQL = {"SELECT ID FROM T"};
    EXPECT_THROW(noTransaction.Open(), EFbError);
}

TEST_F(FbQueryTest, ReopenAfterChangingText)
{
    TFbQuery query;
    query.Database = &db;
    query.SQL = {"SELECT NAME FROM T WHERE ID = 1"};
    query.Open();
    EXPECT_EQ(query.FieldByName("NAME").AsString(), "one");
    query.SQL = {"SELECT NAME FROM T WHERE ID = 2"};
    // Assigning new SQL and calling Open again yields the new statement's row, not the old one.
    query.Open();
    EXPECT_EQ(query.FieldByName("NAME").AsString(), "two");
}

// Closing ends what is pending on the connection: Close commits it, destruction abandons it.
TEST_F(FbQueryTest, LocalhostNameReachesTheServer)
{
    TFbDatabase other;
    other.DatabaseName = "localhost/" + env.server.substr(env.server.find('/') + 1) + ":" + dir->file("test.fdb");
    other.Params = db.Params;
    other.Open();
    EXPECT_TRUE(other.Connected());
}

TEST_F(FbQueryTest, ClosingCommitsPendingWorkAndClosesQueries)
{
    TFbQuery query;
    query.Database = &db;
    query.SQL = {"UPDATE T SET NAME = 'kept' WHERE ID = 1"};
    // ExecSQL starts tr for the UPDATE, which is still pending when db closes.
    query.ExecSQL();
    query.SQL = {"SELECT ID FROM T"};
    query.Open();
    // Close commits tr, deactivates the query bound to db and disconnects.
    db.Close();
    EXPECT_FALSE(db.Connected());
    EXPECT_FALSE(query.Active());
    EXPECT_FALSE(tr.InTransaction());
    db.Open();
    // 'kept' after reopening shows that Close committed instead of rolling back.
    EXPECT_EQ(scalar("SELECT NAME FROM T WHERE ID = 1"), "kept");
    // The query is usable again on the reopened connection.
    query.Open();
    EXPECT_EQ(query.FieldByName("ID").AsInteger(), 1);

    {
        TFbTransaction otherTr; // declared first so that the database goes first
        TFbDatabase other;
        openSecond(other, otherTr);
        // The update stays uncommitted in otherTr; leaving the block destroys other, then otherTr,
        // and the row still reads 'two' afterward.
        other.ExecuteImmediate(otherTr, "UPDATE T SET NAME = 'abandoned' WHERE ID = 2");
    }
    EXPECT_EQ(scalar("SELECT NAME FROM T WHERE ID = 2"), "two");
}

} // namespace
