/*
 * Tests the runner's text helpers and its behaviour without any database, so these tests need no
 * server. statementTokens, stripQuotes and toInteger are checked against tables of inputs and
 * outputs. A runner without a database must still apply SET statements, must fail server
 * statements with db::EFbError, and must end with Executing() false either way.
 */
#include "scripts/SqlScript.h"
#include "scripts/SqlScriptText.h"

#include <gtest/gtest.h>

namespace {

using scripts::statementTokens;

struct TokenCase
{
    const char* sql;
    std::vector<std::string> tokens;
};

TEST(RunnerText, StatementTokensKeepQuotedTextAndCaseAsWritten)
{
    // A quote keeps spaces and case. It may open mid-word and ends the token at its closing quote,
    // as with "a'b c'" then "d". An unclosed quote runs to the end of the text. Tabs, CR and LF
    // separate tokens.
    const TokenCase cases[] = {
        {"CONNECT 'srv:/d b.fdb' USER 'Me' PASSWORD 'sEcret'",
         {"CONNECT", "'srv:/d b.fdb'", "USER", "'Me'", "PASSWORD", "'sEcret'"}},
        {"ROLLBACK  TO\r\nSAVEPOINT \"Sp 1\"", {"ROLLBACK", "TO", "SAVEPOINT", "\"Sp 1\""}},
        {"SAVEPOINT a'b c'd", {"SAVEPOINT", "a'b c'", "d"}},
        {"  \t ", {}},
        {"NAMES 'unclosed text", {"NAMES", "'unclosed text"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(statementTokens(c.sql), c.tokens);
    }
}

TEST(RunnerText, StripQuotesRemovesTheFirstAndLastCharacterOfAQuotedValue)
{
    // The first and last characters are dropped even when the quotes differ, as "'x\"" gives "x".
    // A lone quote gives an empty string, and unquoted text is kept.
    const std::pair<std::string, std::string> cases[] = {
        {"'a.fdb'", "a.fdb"}, {"\"a b\"", "a b"}, {"plain", "plain"}, {"'", ""}, {"", ""}, {"'x\"", "x"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(scripts::stripQuotes(in), out) << in;
}

TEST(RunnerText, ToIntegerAcceptsOnlyWholeNumbers)
{
    // Surrounding spaces and a single leading sign are accepted.
    const std::pair<std::string, int> good[] = {{"3", 3}, {" 1 ", 1}, {"-2", -2}, {"+3", 3}};
    for (const auto& [in, out] : good)
        EXPECT_EQ(scripts::toInteger(in), out) << in;
    // Rejected inputs: empty text, trailing letters, a fraction, two signs, a value too large for
    // int and a bare sign. Each one's message quotes the input.
    for (const char* bad : {"", "three", "3a", "1.5", "+-3", "99999999999", "+"}) {
        SCOPED_TRACE(bad);
        try {
            scripts::toInteger(bad);
            ADD_FAILURE() << "no error";
        } catch (const scripts::EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid integer value");
        }
    }
}

TEST(RunnerText, SettingsNeedNoDatabase)
{
    scripts::TSqlScript runner;
    runner.SetScript(
        {"SET AUTODDL OFF;", "SET STATISTICS OFF;", "SET SQL DIALECT 1;", "SET NAMES WIN1252;", "SET TERM ^ ;"});
    runner.Execute();
    EXPECT_FALSE(runner.AutoDDL);
    EXPECT_FALSE(runner.Statistics);
    EXPECT_EQ(runner.SQLDialect(), 1);
    EXPECT_EQ(runner.CharSet(), "WIN1252");
    EXPECT_EQ(runner.Terminator(), "^");
    EXPECT_FALSE(runner.Executing());
}

TEST(RunnerText, StatementsThatNeedADatabaseFailAsDatabaseErrors)
{
    for (const char* sql : {"CREATE TABLE T (A INTEGER);", "INSERT INTO T VALUES (1);", "SAVEPOINT A;"}) {
        SCOPED_TRACE(sql);
        scripts::TSqlScript runner;
        runner.SetScript({sql});
        EXPECT_THROW(runner.Execute(), db::EFbError);
        EXPECT_FALSE(runner.Executing());
    }
}

} // namespace
