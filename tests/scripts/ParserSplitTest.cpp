/*
 * Checks where the splitter cuts a script into statements and what text it hands on. The areas are
 * terminators, blank lines, quotes, comments, SET TERM, procedure and trigger bodies written with
 * a plain ";", ALTER TRIGGER activity, and a fixture script from the test data directory. Each
 * table row goes through splitEvents, which splits the LF text into lines, runs a fresh parser and
 * returns the event strings. A statement over several lines comes back joined with CR LF. The
 * terminator is removed except in the end-of-script cases these tables point out.
 */
#include "tests/scripts/ParserTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

using parsertest::SplitCase;
using parsertest::splitEvents;

namespace {

// SCOPED_TRACE puts the row's name on any failure, so the failing row can be found among many.
void runTable(const std::vector<SplitCase>& table)
{
    for (const SplitCase& c : table) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitEvents(c.script), c.events);
    }
}

// The last statement is sent even without a terminator. Line breaks inside a statement become CR
// LF while inner spacing is kept. A blank before the terminator stays, as in "SELECT 1 FROM A ".
// Statements that are only blanks or empty are dropped.
TEST(ParserSplit, StatementBoundaries)
{
    runTable({
        {"terminated statements",
         "CREATE TABLE A (X INT);\nINSERT INTO A VALUES (1);",
         {"stmtDDL CREATE TABLE A (X INT)", "stmtDML INSERT INTO A VALUES (1)"}},
        {"last statement without terminator still runs",
         "CREATE TABLE A (X INT);\nINSERT INTO A VALUES (1)",
         {"stmtDDL CREATE TABLE A (X INT)", "stmtDML INSERT INTO A VALUES (1)"}},
        {"several statements on one line",
         "INSERT INTO A VALUES (1); INSERT INTO A VALUES (2);",
         {"stmtDML INSERT INTO A VALUES (1)", "stmtDML INSERT INTO A VALUES (2)"}},
        {"statement over lines keeps its line breaks and inner spacing",
         "CREATE TABLE A (\n  X INT,\n  Y   VARCHAR(10)\n);",
         {"stmtDDL CREATE TABLE A (\r\n  X INT,\r\n  Y   VARCHAR(10)\r\n)"}},
        {"blank lines and lines of blanks between statements",
         "\n   \n\t\nSELECT 1 FROM A;\n\n  \nSELECT 2 FROM A;\n\n",
         {"stmtDML SELECT 1 FROM A", "stmtDML SELECT 2 FROM A"}},
        {"blank before the terminator stays in the text", "SELECT 1 FROM A ;", {"stmtDML SELECT 1 FROM A "}},
        {"empty statements are dropped", ";;\n ; SELECT 1 FROM A;;", {"stmtDML SELECT 1 FROM A"}},
        {"empty script", "", {}},
        {"script of blank lines", "\n  \n\n", {}},
    });
}

TEST(ParserSplit, QuotesAndComments)
{
    runTable({
        {"terminator in single quotes", "INSERT INTO A VALUES ('x;y');", {"stmtDML INSERT INTO A VALUES ('x;y')"}},
        {"terminator in double quotes", "SELECT \"A;B\" FROM A;", {"stmtDML SELECT \"A;B\" FROM A"}},
        {"doubled single quote",
         "INSERT INTO A VALUES ('it''s; fine');\nSELECT 1 FROM A;",
         {"stmtDML INSERT INTO A VALUES ('it''s; fine')", "stmtDML SELECT 1 FROM A"}},
        {"double quote inside single quotes",
         "INSERT INTO A VALUES ('say \"hi;\"');",
         {"stmtDML INSERT INTO A VALUES ('say \"hi;\"')"}},
        {"quote open across lines",
         "INSERT INTO A VALUES ('first;\nsecond;');\nSELECT 1 FROM A;",
         {"stmtDML INSERT INTO A VALUES ('first;\r\nsecond;')", "stmtDML SELECT 1 FROM A"}},
        {"terminator in a comment inside a statement",
         "SELECT /* a; b */ 1 FROM A;",
         {"stmtDML SELECT /* a; b */ 1 FROM A"}},
        {"comment inside a statement over lines is sent with it",
         "SELECT 1 /* one;\ntwo; */ FROM A;",
         {"stmtDML SELECT 1 /* one;\r\ntwo; */ FROM A"}},
        {"comment before a statement is not sent", "/* header; */\nSELECT 1 FROM A;", {"stmtDML SELECT 1 FROM A"}},
        {"comment over lines before a statement on the closing line",
         "/* a;\n b; */ SELECT 1 FROM A;",
         {"stmtDML SELECT 1 FROM A"}},
        {"several comments before a statement",
         "/* a */ /* b */\n\n/* c\n*/\nSELECT 1 FROM A;",
         {"stmtDML SELECT 1 FROM A"}},
        {"comment between statements on one line",
         "SELECT 1 FROM A; /* x; */ SELECT 2 FROM A;",
         {"stmtDML SELECT 1 FROM A", "stmtDML SELECT 2 FROM A"}},
        {"double dash is ordinary text and the terminator after it ends the statement",
         "SELECT 1 FROM A -- note; more\nSELECT 2 FROM A;",
         {"stmtDML SELECT 1 FROM A -- note", "error Invalid statement [more\r\nSELECT 2 FROM A] @1"}},
        {"double dash line of its own joins the next statement",
         "-- heading\nSELECT 1 FROM A;",
         {"error Invalid statement [-- heading\r\nSELECT 1 FROM A] @1"}},
        {"comment only script", "/* nothing here */\n", {}},
    });
}

// A block comment left open before any statement text gives "Invalid Comment" with empty text, at
// the line where the comment opens, and nothing after it runs. Inside a statement, the open
// comment swallows the rest of the script, including the last ";".
TEST(ParserSplit, UnclosedCommentBeforeStatement)
{
    runTable({
        {"stops with Invalid Comment and nothing after it",
         "SELECT 1 FROM A;\n/* never closed\nSELECT 2 FROM A;\nSELECT 3 FROM A;",
         {"stmtDML SELECT 1 FROM A", "error Invalid Comment [] @2"}},
        {"unclosed at the very start", "/*", {"error Invalid Comment [] @1"}},
        // Inside a statement an open comment simply runs to the script's end.
        {"open comment inside a statement runs to the end",
         "SELECT 1 FROM A /* x;\nSELECT 2 FROM A;",
         {"stmtDML SELECT 1 FROM A /* x;\r\nSELECT 2 FROM A;"}},
    });
}

// Under "^" the trigger body keeps its inner ";" and ends with "end\r\n", because "^" sits alone
// on the next line. "SET TERM !!;" is still ended by the old ";". A word terminator is stored
// upper-cased. A rejected SET TERM leaves ";" in force, so the next SELECT still splits.
TEST(ParserSplit, TerminatorChanges)
{
    runTable({
        {"trigger body under SET TERM",
         "SET TERM ^ ;\n"
         "CREATE TRIGGER A_BI FOR A ACTIVE BEFORE INSERT POSITION 0 AS\n"
         "BEGIN\n"
         "  IF (NEW.X IS NULL) THEN NEW.X = 1;\n"
         "  NEW.Y = 'a;b';\n"
         "end\n"
         "^\n"
         "SET TERM ; ^\n"
         "INSERT INTO A VALUES (1);",
         {"stmtTERM ^",
          "stmtDDL CREATE TRIGGER A_BI FOR A ACTIVE BEFORE INSERT POSITION 0 AS\r\nBEGIN\r\n"
          "  IF (NEW.X IS NULL) THEN NEW.X = 1;\r\n  NEW.Y = 'a;b';\r\nend\r\n",
          "stmtTERM ;", "stmtDML INSERT INTO A VALUES (1)"}},
        {"terminator glued to SET TERM",
         "SET TERM !!;\nSELECT 1 FROM A!!SELECT 2 FROM A!!",
         {"stmtTERM !!", "stmtDML SELECT 1 FROM A", "stmtDML SELECT 2 FROM A"}},
        {"a word terminator is upper-cased",
         "SET TERM go;\nSELECT 1 FROM A GO",
         {"stmtTERM GO", "stmtDML SELECT 1 FROM A "}},
        {"old terminator is ordinary text afterwards",
         "SET TERM ^ ;\nSELECT 1 FROM A; SELECT 2 FROM A^",
         {"stmtTERM ^", "stmtDML SELECT 1 FROM A; SELECT 2 FROM A"}},
        {"SET TERM with extra words is rejected",
         "SET TERM ^ x;\nSELECT 1 FROM A;",
         {"error Invalid statement [SET TERM ^ x] @1", "stmtDML SELECT 1 FROM A"}},
    });
}

TEST(ParserSplit, ProcedureBodiesWithSemicolonTerminator)
{
    // body and bodyText are the same procedure: the script form with LF and the closing "END;",
    // and the expected text with CR LF and no final terminator.
    const std::string body = "CREATE PROCEDURE P AS\nBEGIN\n  INSERT INTO A VALUES (1);\n  EXIT;\nEND;";
    const std::string bodyText = "CREATE PROCEDURE P AS\r\nBEGIN\r\n  INSERT INTO A VALUES (1);\r\n  EXIT;\r\nEND";
    // With ";" as the terminator, a body's inner ";" does not split it: only "END;" closes it, and
    // that ";" is removed. When "END;" is the very last text of the script, the ";" is kept. A
    // blank before ";" stays in the text. When a statement follows "END;" on the same line, the
    // body keeps "END;" and the following statement is sent on its own. A table named PROCEDURE is
    // split at its first ";".
    runTable({
        {"END; followed by a statement",
         body + "\nINSERT INTO A VALUES (2);",
         {"stmtDDL " + bodyText, "stmtDML INSERT INTO A VALUES (2)"}},
        {"END; followed by blank lines only", body + "\n\n  \n", {"stmtDDL " + bodyText}},
        {"END; as the script's very last text keeps its terminator", body, {"stmtDDL " + bodyText + ";"}},
        {"lower-case end; and ALTER PROCEDURE",
         "alter procedure P as\nbegin\n  exit;\nend;\nCOMMIT;",
         {"stmtDDL alter procedure P as\r\nbegin\r\n  exit;\r\nend", "stmtCOMMIT COMMIT"}},
        {"END and ; apart",
         "CREATE PROCEDURE P AS\nBEGIN\n  EXIT;\nEND ;\nCOMMIT;",
         {"stmtDDL CREATE PROCEDURE P AS\r\nBEGIN\r\n  EXIT;\r\nEND ", "stmtCOMMIT COMMIT"}},
        {"text after END; on the same line is kept whole",
         "CREATE PROCEDURE P AS BEGIN EXIT; END; SELECT 1 FROM A;\nCOMMIT;",
         {"stmtDDL CREATE PROCEDURE P AS BEGIN EXIT; END;", "stmtDML SELECT 1 FROM A", "stmtCOMMIT COMMIT"}},
        {"trigger body",
         "CREATE TRIGGER T FOR A BEFORE INSERT AS\nBEGIN\n  NEW.X = 1;\nEND;\nCOMMIT;",
         {"stmtDDL CREATE TRIGGER T FOR A BEFORE INSERT AS\r\nBEGIN\r\n  NEW.X = 1;\r\nEND", "stmtCOMMIT COMMIT"}},
        {"terminator inside quotes and comments of a body",
         "CREATE PROCEDURE P AS\nBEGIN\n  /* END; */\n  "
         "INSERT INTO A VALUES ('END;');\nEND;\nCOMMIT;",
         {"stmtDDL CREATE PROCEDURE P AS\r\nBEGIN\r\n  /* END; */\r\n  INSERT INTO A VALUES ('END;');\r\nEND",
          "stmtCOMMIT COMMIT"}},
        {"a table named PROCEDURE is no body",
         "CREATE TABLE PROCEDURE (X INT);\nCOMMIT;",
         {"stmtDDL CREATE TABLE PROCEDURE (X INT)", "stmtCOMMIT COMMIT"}},
    });
}

// These are split at ";" like ordinary statements. The one exception is the very end of the
// script, where the ";" stays in the text.
TEST(ParserSplit, AlterTriggerActivity)
{
    runTable({
        {"INACTIVE then more statements",
         "ALTER TRIGGER A_BI INACTIVE;\nUPDATE A SET X = 1;\nALTER TRIGGER A_BI ACTIVE;\nCOMMIT;",
         {"stmtDDL ALTER TRIGGER A_BI INACTIVE", "stmtDML UPDATE A SET X = 1", "stmtDDL ALTER TRIGGER A_BI ACTIVE",
          "stmtCOMMIT COMMIT"}},
        {"lower case",
         "alter trigger a_bi inactive;\nCOMMIT;",
         {"stmtDDL alter trigger a_bi inactive", "stmtCOMMIT COMMIT"}},
        {"terminator apart",
         "ALTER TRIGGER A_BI INACTIVE ;\nCOMMIT;",
         {"stmtDDL ALTER TRIGGER A_BI INACTIVE ", "stmtCOMMIT COMMIT"}},
        {"at the very end keeps its terminator", "ALTER TRIGGER A_BI ACTIVE;", {"stmtDDL ALTER TRIGGER A_BI ACTIVE;"}},
    });
}

TEST(ParserSplit, ScriptFixtureWithProceduresAndTriggers)
{
    // A script shaped like the released update scripts: definitions, a procedure with the
    // plain terminator, a trigger under SET TERM, data and commits.
    const std::string path = std::string(QUENBY_TEST_DATA) + "/scripts/update_script.sql";
    std::vector<std::string> lines;
    {
        // Binary mode passes CR LF bytes through unchanged, leaving line-break handling to
        // splitScriptLines.
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr) << path;
        std::string text;
        char chunk[4096];
        std::size_t got;
        // Reads 4096-byte chunks until fread returns 0, at end of file or on an error.
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            text.append(chunk, got);
        std::fclose(f);
        lines = scripts::splitScriptLines(text);
    }
    scripts::TSqlScriptParser parser;
    parsertest::EventLog log(parser);
    parser.setScript(lines);
    parser.start();
    std::vector<std::string> kinds;
    for (const std::string& e : log.events)
        kinds.push_back(e.substr(0, e.find(' ')));
    const std::vector<std::string> expected = {"stmtDDL", "stmtDDL",  "stmtCOMMIT", "stmtDDL", "stmtTERM",
                                               "stmtDDL", "stmtTERM", "stmtDML",    "stmtDML", "stmtCOMMIT"};
    EXPECT_EQ(kinds, expected);
    ASSERT_EQ(log.events.size(), expected.size());
    // Event 3 is the procedure ended by a plain "END;". It must end in "END", with the terminator
    // removed.
    EXPECT_EQ(log.events[3].substr(log.events[3].size() - 3), "END");
    EXPECT_NE(log.events[5].find("NEW.ATUALIZADO = 'S';"), std::string::npos);
    // The line where each of the ten statements starts, in the order they were handed on.
    EXPECT_EQ(log.lines, (std::vector<int>{1, 8, 11, 13, 19, 20, 26, 27, 28, 29}));
}

} // namespace
