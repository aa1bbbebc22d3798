#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scripts {

enum class TSqlStatementKind {
    stmtDDL = 0,
    stmtDML = 1,
    stmtSET = 2,
    stmtCONNECT = 3,
    stmtDrop = 4,
    stmtCREATE = 5,
    stmtINPUT = 6,
    stmtUNK = 7, // kept for its value; the splitter never produces it
    stmtEMPTY = 8,
    stmtTERM = 9,
    stmtERR = 10,
    stmtCOMMIT = 11,
    stmtROLLBACK = 12,
    stmtReconnect = 13,
    stmtRollbackSavePoint = 14,
    stmtReleaseSavePoint = 15,
    stmtStartSavepoint = 16,
    stmtCOMMITRetaining = 17,
    stmtROLLBACKRetaining = 18,
    stmtBatchStart = 19,
    stmtBatchExecute = 20,
};

// "stmtDDL", "stmtCOMMITRetaining", ... for messages and test output.
const char* statementKindName(TSqlStatementKind kind);

// Classifies a statement by its token list (the last token upper-cased, as the splitter
// leaves it).
TSqlStatementKind classifyStatement(const std::vector<std::string>& tokens);

// Splits a text into lines at CR LF, LF or CR; a final line break adds no empty line.
std::vector<std::string> splitScriptLines(std::string_view text);

// Cuts a script into statements at a changeable terminator and classifies each one. It
// executes nothing: statements go to OnParse, splitting errors to OnError.
class TSqlScriptParser
{
public:
    // Kind and text of a statement. For stmtSET the text is the setting without "SET"
    // ("AUTODDL OFF"); for stmtTERM it is the new terminator.
    using ParseEvent = std::function<void(TSqlStatementKind kind, const std::string& sqlText)>;
    // Message ("Invalid statement", "Invalid Comment" or a file error), statement text and
    // the line position of the statement (see lineIndex()).
    using ErrorEvent = std::function<void(const std::string& error, const std::string& sqlText, int lineIndex)>;
    // Reads the lines of a file named by INPUT; throws std::exception with a readable
    // message when it cannot. The default reads from disk (Windows paths accepted).
    using InputLoader = std::function<std::vector<std::string>(const std::string& fileName)>;

    TSqlScriptParser();
    ~TSqlScriptParser();
    TSqlScriptParser(const TSqlScriptParser&) = delete;
    TSqlScriptParser& operator=(const TSqlScriptParser&) = delete;
    TSqlScriptParser(TSqlScriptParser&&) noexcept;
    TSqlScriptParser& operator=(TSqlScriptParser&&) noexcept;

    ParseEvent OnParse;
    ErrorEvent OnError;

    // The script's lines. Assigning resets nothing else.
    const std::vector<std::string>& script() const;
    void setScript(std::vector<std::string> lines);

    // ";" when created; SET TERM changes it. Throws std::invalid_argument when empty.
    const std::string& terminator() const;
    void setTerminator(std::string terminator);

    // Checked before every statement; a handler may set it to stop the loop.
    bool paused() const;
    void setPaused(bool paused);

    // Starts a run: line positions to 0, INPUT files forgotten, Paused off, text left in
    // the work buffer by an earlier stopped run discarded; then the loop.
    void start();
    // Clears Paused and goes on with the next statement, without resetting anything.
    void resume();
    // The splitter loop alone: runs until the script is exhausted or Paused is set.
    void run();

    // Tokens of the statement last assembled, as written except the last, which is
    // upper-cased. Valid inside OnParse/OnError and until the next statement.
    const std::vector<std::string>& tokens() const;
    // Line position of the statement last assembled: the script line position taken when
    // the statement began, i.e. the 1-based number of the script line that holds its first
    // text (or a comment before it). Statements read from an INPUT file keep the position
    // of the script statement before them.
    int lineIndex() const;
    // Next script line to read (0-based), and whether lines come from an INPUT file.
    int scriptLinePosition() const;
    bool readingInput() const;
    // Text read from the lines and not yet consumed.
    std::string pendingText() const;

    void setInputLoader(InputLoader loader);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace scripts
