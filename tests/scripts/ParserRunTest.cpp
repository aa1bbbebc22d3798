/*
 * Runs TSqlScriptParser over whole scripts. It covers line splitting of raw text, the line
 * reported with each statement, pausing on errors or from handlers, resuming, exceptions thrown by
 * handlers, a terminator kept from one run to the next, the tokens a handler can see, and INPUT of
 * files. The calling order is always setScript, then start, then optionally resume while paused. A
 * new setScript drops any text or half-read file left over from a stopped run. The INPUT tests
 * write real files into a temporary directory, and one test replaces file reading with a loader
 * callback.
 */
#include "tests/scripts/ParserTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>

using parsertest::EventLog;
using scripts::splitScriptLines;
using scripts::TSqlScriptParser;
using scripts::TSqlStatementKind;
using Lines = std::vector<std::string>;

namespace {

// LF, CR LF and a lone CR all end a line. A final break adds no empty line, so "a\n" gives one
// line while "a\n\nb" keeps the empty middle line. Empty text gives no lines.
TEST(ParserRun, SplitScriptLines)
{
    const std::vector<std::pair<std::string, Lines>> table = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"a\r\n\r\n", {"a", ""}},
    };
    for (const auto& [text, lines] : table)
        EXPECT_EQ(splitScriptLines(text), lines) << ::testing::PrintToString(text);
}

TEST(ParserRun, LinePositions)
{
    struct Row
    {
        const char* name;
        std::string script;
        std::vector<int> lines;
    };
    const std::vector<Row> rows = {
        {"one per line", "SELECT 1 FROM A;\nSELECT 2 FROM A;\nSELECT 3 FROM A;", {1, 2, 3}},
        {"blank lines before", "\n\nSELECT 1 FROM A;\n\n\nSELECT 2 FROM A;", {3, 6}},
        {"statement over lines counts from its first", "SELECT\n1\nFROM A;\nSELECT 2 FROM A;", {1, 4}},
        {"same line", "SELECT 1 FROM A; SELECT 2 FROM A;\nSELECT 3 FROM A;", {1, 1, 2}},
        {"leading comment counts", "/* a\nb\n*/ SELECT 1 FROM A;", {1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TSqlScriptParser parser;
        EventLog log(parser);
        parser.setScript(splitScriptLines(r.script));
        parser.start();
        EXPECT_EQ(log.lines, r.lines);
    }
}

TEST(ParserRun, SplittingErrorPausesLikeTheRunnerAndLeftoverIsDiscarded)
{
    TSqlScriptParser parser;
    EventLog log(parser, /*pauseOnError=*/true);
    parser.setScript({"SELECT 1 FROM A;", "", "COMMIT WORK; DELETE FROM A;", "SELECT 2 FROM A;"});
    parser.start();
    EXPECT_EQ(log.events, (Lines{"stmtDML SELECT 1 FROM A", "error Invalid statement [COMMIT WORK] @3"}));
    EXPECT_TRUE(parser.paused());
    EXPECT_EQ(parser.pendingText(), " DELETE FROM A;");

    // A new run never starts with text left over from the stopped one.
    log.events.clear();
    parser.setScript({"SELECT 3 FROM A;"});
    parser.start();
    EXPECT_EQ(log.events, Lines{"stmtDML SELECT 3 FROM A"});
    EXPECT_FALSE(parser.paused());
}

TEST(ParserRun, ResumeGoesOnWithTheNextStatement)
{
    TSqlScriptParser parser;
    EventLog log(parser, /*pauseOnError=*/true);
    parser.setScript({"SELECT 1 FROM A; BOGUS X; SELECT 2 FROM A;", "SELECT 3 FROM A;"});
    parser.start();
    ASSERT_EQ(log.events.size(), 2u);
    parser.resume();
    EXPECT_EQ(log.events, (Lines{"stmtDML SELECT 1 FROM A", "error Invalid statement [BOGUS X] @1",
                                 "stmtDML SELECT 2 FROM A", "stmtDML SELECT 3 FROM A"}));
}

// Calling setPaused from inside OnParse lets start return right after that statement, so the
// second INSERT is never handed on.
TEST(ParserRun, HandlerThatPausesStopsAfterItsStatement)
{
    TSqlScriptParser parser;
    Lines seen;
    parser.OnParse = [&](TSqlStatementKind, const std::string& text) {
        seen.push_back(text);
        if (text == "DELETE FROM A")
            parser.setPaused(true);
    };
    parser.setScript({"INSERT INTO A VALUES (1);", "DELETE FROM A;", "INSERT INTO A VALUES (2);"});
    parser.start();
    EXPECT_EQ(seen, (Lines{"INSERT INTO A VALUES (1)", "DELETE FROM A"}));
}

// The exception leaves start. The INSERT after DELETE on the same line is never handed on, and the
// parser then runs a new script normally.
TEST(ParserRun, ErrorThrownByHandlerLeavesTheLoopAndTheParserUsable)
{
    TSqlScriptParser parser;
    Lines seen;
    parser.OnParse = [&](TSqlStatementKind, const std::string& text) {
        seen.push_back(text);
        if (text == "DELETE FROM A")
            throw std::runtime_error("server said no");
    };
    parser.setScript({"INSERT INTO A VALUES (1);", "DELETE FROM A; INSERT INTO A VALUES (2);"});
    EXPECT_THROW(parser.start(), std::runtime_error);
    parser.setScript({"SELECT 1 FROM A;"});
    parser.start();
    EXPECT_EQ(seen, (Lines{"INSERT INTO A VALUES (1)", "DELETE FROM A", "SELECT 1 FROM A"}));
}

// The "^" set in the first run stays in force, so in the second script the ";" is ordinary text
// inside one statement. An empty terminator is refused with invalid_argument, and the old
// terminator is kept.
TEST(ParserRun, TerminatorCarriesOverToTheNextScript)
{
    TSqlScriptParser parser;
    EventLog log(parser);
    parser.setScript({"SET TERM ^ ;", "CREATE PROCEDURE P AS BEGIN EXIT; END^"});
    parser.start();
    EXPECT_EQ(parser.terminator(), "^");
    parser.setScript({"SELECT 1 FROM A; SELECT 2 FROM A^"});
    parser.start();
    EXPECT_EQ(log.events.back(), "stmtDML SELECT 1 FROM A; SELECT 2 FROM A");
    EXPECT_THROW(parser.setTerminator(""), std::invalid_argument);
    EXPECT_EQ(parser.terminator(), "^");
}

TEST(ParserRun, TokensOfTheStatementAreAvailableToTheHandler)
{
    TSqlScriptParser parser;
    std::vector<Lines> tokens;
    // tokens() is read inside the handler, while it still describes the statement being handed on.
    parser.OnParse = [&](TSqlStatementKind, const std::string&) { tokens.push_back(parser.tokens()); };
    parser.setScript({"ROLLBACK WORK TO SAVEPOINT sp1;", "  release savepoint 'x y' ;", "savepoint s2"});
    parser.start();
    // Tokens are split on blanks, and a quoted string with a blank stays one token with its
    // quotes. Only a last token that touches the terminator is upper-cased ("sp1" becomes "SP1").
    // A blank before ";" or a script that ends without a terminator leaves the last token as
    // written.
    EXPECT_EQ(tokens, (std::vector<Lines>{{"ROLLBACK", "WORK", "TO", "SAVEPOINT", "SP1"},
                                          {"release", "savepoint", "'x y'"},
                                          {"savepoint", "s2"}}));
}

// INPUT reads real files: the name is the statement's second token, quotes removed, and
// letter case does not matter (the last token arrives upper-cased).
class ParserInput : public ::testing::Test
{
protected:
    testsupport::TempDir dir;
    TSqlScriptParser parser;
    // Declared after parser, so it is built after parser and can install its handlers on it.
    EventLog log{parser};

    // Makes the temporary directory the current directory for the call, so relative INPUT names
    // resolve inside it.
    void run(const Lines& script)
    {
        testsupport::CurrentDir cd(dir.path());
        parser.setScript(script);
        parser.start();
    }
};

TEST_F(ParserInput, FileLinesComeBeforeTheRestOfTheScript)
{
    // The included file uses CR LF breaks, and its two-line statement comes back joined with CR
    // LF.
    dir.write("inc.sql", "INSERT INTO A VALUES (1);\r\nINSERT INTO A\r\n  VALUES (2);\r\n");
    run({"CREATE TABLE A (X INT);", "INPUT 'inc.sql';", "COMMIT;"});
    EXPECT_EQ(log.events, (Lines{"stmtDDL CREATE TABLE A (X INT)", "stmtDML INSERT INTO A VALUES (1)",
                                 "stmtDML INSERT INTO A\r\n  VALUES (2)", "stmtCOMMIT COMMIT"}));
    // Statements from the file keep the position of the INPUT statement.
    EXPECT_EQ(log.lines, (std::vector<int>{1, 2, 2, 3}));
}

TEST_F(ParserInput, AbsolutePathInDoubleQuotesAndAfterTextOnTheSameLine)
{
    // write returns the full path, subdirectory included, which goes into double quotes.
    const std::string path = dir.write("Sub/More.sql", "DELETE FROM A;").string();
    // The SELECT after INPUT on the same line runs before the file's statements, and the file's
    // statements run before the script's next line.
    run({"INPUT \"" + path + "\"; SELECT 1 FROM A;", "COMMIT;"});
    EXPECT_EQ(log.events, (Lines{"stmtDML SELECT 1 FROM A", "stmtDML DELETE FROM A", "stmtCOMMIT COMMIT"}));
}

// EventLog does not pause here, so after the open error the run goes on and COMMIT is still handed
// on.
TEST_F(ParserInput, MissingFileIsASplittingError)
{
    run({"INPUT 'missing.sql';", "COMMIT;"});
    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[0].rfind("error Cannot open file \"missing.sql\".", 0), 0u) << log.events[0];
    EXPECT_NE(log.events[0].find("[INPUT 'missing.sql'] @1"), std::string::npos) << log.events[0];
    EXPECT_EQ(log.events[1], "stmtCOMMIT COMMIT");
}

// The file's last line has no terminator, so its text joins the script's next line with a CR LF
// break.
TEST_F(ParserInput, FileEndsAStatementOnlyWhenTheScriptDoes)
{
    // A statement left open at a file's end goes on with the script's next line.
    dir.write("open.sql", "INSERT INTO A");
    run({"INPUT open.sql;", "VALUES (1);"});
    EXPECT_EQ(log.events, Lines{"stmtDML INSERT INTO A\r\nVALUES (1)"});
}

// Each file's statements take the place of its INPUT statement, at any depth. last.sql is read
// only after outer.sql, and the inner.sql read from it, are finished.
TEST_F(ParserInput, NestedFilesKeepTheirOrder)
{
    dir.write("outer.sql", "INSERT INTO A VALUES (1);\nINPUT inner.sql;\nINSERT INTO A VALUES (3);");
    dir.write("inner.sql", "INSERT INTO A VALUES (2);");
    dir.write("last.sql", "INSERT INTO A VALUES (4);");
    run({"INPUT outer.sql; INPUT last.sql;", "COMMIT;"});
    EXPECT_EQ(log.events,
              (Lines{"stmtDML INSERT INTO A VALUES (1)", "stmtDML INSERT INTO A VALUES (2)",
                     "stmtDML INSERT INTO A VALUES (3)", "stmtDML INSERT INTO A VALUES (4)", "stmtCOMMIT COMMIT"}));
}

// The file name in these errors is upper-cased because it is the last token of "INPUT self.sql;".
// self.sql's INSERT runs once. For ping and pong a single error is reported, when ping.sql is
// asked for again. Four events in total.
TEST_F(ParserInput, FileThatReadsItselfIsRefused)
{
    dir.write("self.sql", "INSERT INTO A VALUES (1);\nINPUT self.sql;");
    dir.write("ping.sql", "INPUT pong.sql;");
    dir.write("pong.sql", "INPUT ping.sql;");
    run({"INPUT self.sql;", "INPUT ping.sql;", "COMMIT;"});
    ASSERT_EQ(log.events.size(), 4u) << ::testing::PrintToString(log.events);
    EXPECT_EQ(log.events[0], "stmtDML INSERT INTO A VALUES (1)");
    EXPECT_EQ(log.events[1].rfind("error INPUT file \"SELF.SQL\" is already being read [INPUT self.sql]", 0), 0u);
    EXPECT_EQ(log.events[2].rfind("error INPUT file \"PING.SQL\" is already being read", 0), 0u);
    EXPECT_EQ(log.events[3], "stmtCOMMIT COMMIT");
}

TEST_F(ParserInput, NewRunForgetsAFileLeftHalfRead)
{
    dir.write("two.sql", "BOGUS ONE;\nDELETE FROM A;");
    // Replaces the EventLog handler so the first run pauses on BOGUS ONE with "DELETE FROM A;"
    // still unread in two.sql. The event holds only the message, so it is exactly "error Invalid
    // statement".
    parser.OnError = [&](const std::string& error, const std::string&, int) {
        log.events.push_back("error " + error);
        parser.setPaused(true);
    };
    run({"INPUT two.sql;"});
    run({"COMMIT;"});
    EXPECT_EQ(log.events, (Lines{"error Invalid statement", "stmtCOMMIT COMMIT"}));
}

TEST(ParserRunLoader, LoaderSeamReceivesTheUnquotedName)
{
    TSqlScriptParser parser;
    EventLog log(parser);
    Lines asked;
    parser.setInputLoader([&](const std::string& name) {
        asked.push_back(name);
        if (name == "BROKEN")
            throw std::runtime_error("disk on fire");
        return Lines{"SELECT 1 FROM A;"};
    });
    parser.setScript({"INPUT 'c:\\dados\\x.sql';", "input \"BROKEN\";"});
    parser.start();
    EXPECT_EQ(asked, (Lines{"c:\\dados\\x.sql", "BROKEN"}));
    EXPECT_EQ(log.events, (Lines{"stmtDML SELECT 1 FROM A", "error disk on fire [input \"BROKEN\"] @2"}));
}

} // namespace
