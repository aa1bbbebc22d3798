/*
 * Covers TFbStatement and the db::detail helpers beneath it: rewriting :name placeholders as ?
 * marks, reading a length-prefixed VARCHAR buffer, and loading the client library. The first three
 * tests call these helpers directly and need no server; the rest use the FbServerTest database.
 * They switch parameter recognition, SQL dialect and blob content while checking what reaches the
 * server and what comes back. Turning recognition off drops the prepared state, and a dialect
 * change applies to the next statement prepared.
 */
#include "db/FbInternal.h"
#include "tests/db/FbTestSupport.h"

#include <gtest/gtest.h>

using namespace db;
using fbtest::FbServerTest;

namespace {

// recognizeParams returns the text sent to the server and fills names in order of appearance, case
// kept. A name starts with a letter after ':' and may hold letters, digits, '_' and '$'. A ':'
// inside single or double quotes, before a digit or a space, or at the end is left as written; a
// doubled '' does not end a literal, and an unterminated quote keeps the rest as literal text.
TEST(FbParamRecognition, ColonNamesOutsideQuotesBecomeParameters)
{
    struct Case
    {
        const char* text;
        const char* sent;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"UPDATE T SET A = :A WHERE B = :b_2", "UPDATE T SET A = ? WHERE B = ?", {"A", "b_2"}},
        {"SELECT ':x' FROM T", "SELECT ':x' FROM T", {}},
        {"SELECT \":x\" FROM T", "SELECT \":x\" FROM T", {}},
        {"SELECT 'it''s :x', :y FROM T", "SELECT 'it''s :x', ? FROM T", {"y"}},
        {"X = :1 OR Y = : z", "X = :1 OR Y = : z", {}},
        {"A=:p$1,B=:q)", "A=?,B=?)", {"p$1", "q"}},
        {"trailing colon:", "trailing colon:", {}},
        {"'unterminated :x", "'unterminated :x", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        EXPECT_EQ(detail::recognizeParams(c.text, names), c.sent) << c.text;
        EXPECT_EQ(names, c.names) << c.text;
    }
}

// A length that claims more than the column holds reads only what the column holds.
TEST(FbColumnValues, VarcharLengthStaysWithinItsColumn)
{
    struct Case
    {
        unsigned char low, high;
        const char* expected;
    };
    // varyingText reads a two-byte length, low byte first, and never more than the column size 4:
    // {3,0} reads three bytes, {0xff,0x7f} claims far more and is cut to "abcd", and {0xff,0xff}
    // and {0,0} give empty text.
    const Case cases[] = {{3, 0, "abc"}, {4, 0, "abcd"}, {0xff, 0x7f, "abcd"}, {0xff, 0xff, ""}, {0, 0, ""}};
    for (const Case& c : cases) {
        const char data[] = {static_cast<char>(c.low), static_cast<char>(c.high), 'a', 'b', 'c', 'd'};
        EXPECT_EQ(detail::varyingText(data, 4), c.expected) << int(c.low) << "/" << int(c.high);
    }
}

TEST(FbClientLibrary, MissingLibraryGivesTheInstallMessage)
{
    detail::FbApi api;
    std::string reason;
    // loadFbClient reports failure through its return value and reason; loadFbClientOrRaise turns
    // the same failure into EFbError with a fixed message.
    EXPECT_FALSE(detail::loadFbClient("libquenby-no-such-client.so", api, reason));
    EXPECT_FALSE(reason.empty());
    try {
        detail::loadFbClientOrRaise("libquenby-no-such-client.so", api);
        FAIL() << "no error for a missing library";
    } catch (const EFbError& e) {
        EXPECT_STREQ(e.what(), "InterBase library gds32.dll not found in the path. Please install InterBase to use "
                               "this functionality");
    }
    // A library that is there but is not the client lacks the entry points.
    EXPECT_FALSE(detail::loadFbClient("libm.so.6", api, reason));
    // The reason names a missing entry point, recognised by its isc_ prefix.
    EXPECT_NE(reason.find("isc_"), std::string::npos) << reason;
}

using FbStatementTest = FbServerTest;

TEST_F(FbStatementTest, ParameterRecognitionOnAndOff)
{
    TFbStatement statement;
    statement.Database = &db;
    statement.SetSQL("UPDATE T SET NAME = :NEWNAME WHERE ID = 1");
    // Recognition is on by default.
    EXPECT_TRUE(statement.ParamCheck());
    statement.Prepare();
    // Prepare sends the text with ? in place of :NEWNAME, so one named parameter results.
    EXPECT_EQ(statement.ParamCount(), 1);
    EXPECT_EQ(statement.ParamNames(), std::vector<std::string>{"NEWNAME"});
    // Never assigned: it goes to the server as NULL.
    statement.Execute();
    tr.Commit();
    EXPECT_EQ(scalar("SELECT COALESCE(NAME, '<null>') FROM T WHERE ID = 1"), "<null>");

    // Turning recognition off drops the prepared statement, so the next Execute prepares the raw
    // text with :NEWNAME in it.
    statement.SetParamCheck(false);
    EXPECT_FALSE(statement.Prepared());
    try {
        statement.Execute();
        FAIL() << "the server accepted a colon name outside PSQL";
    } catch (const EFbError& e) {
        // The server saw ":NEWNAME" itself, not a placeholder.
        EXPECT_NE(std::string(e.what()).find("NEWNAME"), std::string::npos) << e.what();
        // sqlCode carries the server's negative error code.
        EXPECT_LT(e.sqlCode(), 0);
    }

    // A placeholder written as "?" is a parameter either way, only without a name.
    statement.SetSQL("UPDATE T SET NAME = ? WHERE ID = 2");
    // Recognition is still off here, yet the ? mark counts as one parameter and, left unassigned,
    // again stores NULL.
    statement.Prepare();
    EXPECT_EQ(statement.ParamCount(), 1);
    EXPECT_TRUE(statement.ParamNames().empty());
    statement.Execute();
    tr.Commit();
    EXPECT_EQ(scalar("SELECT COALESCE(NAME, '<null>') FROM T WHERE ID = 2"), "<null>");
}

// PSQL bodies use :name for their own variables; with recognition off they reach the server as written.
TEST_F(FbStatementTest, ProcedureBodyWithRecognitionOff)
{
    TFbStatement statement;
    statement.Database = &db;
    // Set before SetSQL so the body's :X reaches the server unchanged instead of becoming a
    // placeholder.
    statement.SetParamCheck(false);
    statement.SetSQL("CREATE PROCEDURE DOUBLED (X INTEGER) RETURNS (Y INTEGER) AS\n"
                     "BEGIN\n  Y = :X * 2;\n  SUSPEND;\nEND");
    statement.Execute();
    tr.Commit();
    EXPECT_EQ(scalar("SELECT Y FROM DOUBLED(21)"), "42");

    statement.SetSQL("EXECUTE PROCEDURE DOUBLED(4)");
    statement.Execute();
    // EXECUTE PROCEDURE leaves no result open, unlike a SELECT.
    EXPECT_FALSE(statement.ResultOpen());
}

// Each case reconnects with the given SQLDialect. Dialect 1 divides integers into a decimal (1/2
// gives 0.5) and reads double quotes as a string literal. Dialect 3 divides integers as integers
// (1/2 gives 0) and reads double quotes as an identifier, so "abc" names no column while "ID"
// names T's column.
TEST_F(FbStatementTest, DialectOneAgainstDialectThree)
{
    struct Case
    {
        int dialect;
        const char* select;
        const char* result; // nullptr: the server rejects it
    };
    const Case cases[] = {
        {1, "SELECT 1/2 AS R FROM RDB$DATABASE", "0.5"},     {3, "SELECT 1/2 AS R FROM RDB$DATABASE", "0"},
        {1, "SELECT \"abc\" AS R FROM RDB$DATABASE", "abc"}, {3, "SELECT \"abc\" AS R FROM RDB$DATABASE", nullptr},
        {3, "SELECT \"ID\" AS R FROM T WHERE ID = 2", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dialect) + " " + c.select);
        db.Close();
        db.SQLDialect = c.dialect;
        db.Open();
        TFbQuery query;
        query.Database = &db;
        query.SQL = {c.select};
        if (!c.result) {
            EXPECT_THROW(query.Open(), EFbError);
            continue;
        }
        query.Open();
        EXPECT_EQ(query.FieldByName("R").AsString(), c.result);
    }
    // A dialect change on an open connection applies to the next statement prepared.
    db.SQLDialect = 1;
    EXPECT_EQ(scalar("SELECT 3/2 FROM RDB$DATABASE"), "1.5");
    // The assignment itself is accepted; an unsupported dialect is rejected only when Open runs.
    db.SQLDialect = 7;
    db.Close();
    EXPECT_THROW(db.Open(), EFbError);
}

TEST_F(FbStatementTest, BlobTextKeepsItsLineBreaks)
{
    // Rows cover CR LF line breaks, empty text, NULL and a text longer than one blob segment; each
    // must come back byte for byte, with NULL reading as empty.
    execCommitted("CREATE TABLE B (ID INTEGER, TEXTO BLOB SUB_TYPE TEXT)");
    execCommitted("CREATE TABLE L (N INTEGER)");
    db.ExecuteImmediate(tr, "INSERT INTO B VALUES (1, 'first line' || ASCII_CHAR(13) || ASCII_CHAR(10) || "
                            "'second line' || ASCII_CHAR(13) || ASCII_CHAR(10))");
    db.ExecuteImmediate(tr, "INSERT INTO B VALUES (2, '')");
    db.ExecuteImmediate(tr, "INSERT INTO B VALUES (3, NULL)");
    // Longer than one segment, built on the server.
    TFbStatement fill;
    fill.Database = &db;
    fill.SetParamCheck(false);
    fill.SetSQL("EXECUTE BLOCK AS DECLARE I INTEGER = 0;\n"
                "BEGIN WHILE (I < 5000) DO BEGIN INSERT INTO L VALUES (:I); I = I + 1; END END");
    fill.Execute();
    // LIST joins the 5000 lines with an empty separator in N order, matching longText built below.
    db.ExecuteImmediate(tr, "INSERT INTO B SELECT 4, LIST('line ' || N || ASCII_CHAR(13) || ASCII_CHAR(10), '') "
                            "FROM (SELECT N FROM L ORDER BY N)");
    tr.Commit();

    std::string longText;
    for (int i = 0; i < 5000; ++i)
        longText += "line " + std::to_string(i) + "\r\n";
    const std::string expected[] = {"first line\r\nsecond line\r\n", "", "", longText};

    TFbQuery query;
    query.Database = &db;
    query.SQL = {"SELECT TEXTO FROM B ORDER BY ID"};
    query.Open();
    for (const std::string& text : expected) {
        ASSERT_FALSE(query.Eof());
        EXPECT_EQ(query.FieldByName("TEXTO").AsString(), text);
        query.Next();
    }
    EXPECT_TRUE(query.Eof());
}

// Execute on a SELECT opens a result and keeps it open; Close ends it, and a second Close raises
// nothing.
TEST_F(FbStatementTest, SelectIsExecutedAndLeftOpenUntilClosed)
{
    TFbStatement statement;
    statement.Database = &db;
    statement.SetSQL("SELECT ID FROM T");
    statement.Execute();
    EXPECT_TRUE(statement.ResultOpen());
    // Executing again closes the previous result first.
    statement.Execute();
    EXPECT_TRUE(statement.ResultOpen());
    statement.Close();
    EXPECT_FALSE(statement.ResultOpen());
    statement.Close();

    // Text of only spaces counts as empty, so both Prepare and Execute raise.
    statement.SetSQL("   ");
    EXPECT_THROW(statement.Prepare(), EFbError);
    EXPECT_THROW(statement.Execute(), EFbError);
}

} // namespace
