/*
 * Names statement kinds, classifies a statement from its first tokens and its token count, and
 * splits script text into lines. The first two words, and the third where it is checked, are
 * compared case-insensitively; words checked after them must match exactly. A known first word in
 * the wrong shape gives stmtERR instead of falling through to a later kind.
 */
#include "scripts/SqlScriptParser.h"
#include "scripts/SqlScriptParserText.h"

namespace scripts {

const char* statementKindName(TSqlStatementKind kind)
{
    switch (kind) {
    case TSqlStatementKind::stmtDDL:
        return "stmtDDL";
    case TSqlStatementKind::stmtDML:
        return "stmtDML";
    case TSqlStatementKind::stmtSET:
        return "stmtSET";
    case TSqlStatementKind::stmtCONNECT:
        return "stmtCONNECT";
    case TSqlStatementKind::stmtDrop:
        return "stmtDrop";
    case TSqlStatementKind::stmtCREATE:
        return "stmtCREATE";
    case TSqlStatementKind::stmtINPUT:
        return "stmtINPUT";
    case TSqlStatementKind::stmtUNK:
        return "stmtUNK";
    case TSqlStatementKind::stmtEMPTY:
        return "stmtEMPTY";
    case TSqlStatementKind::stmtTERM:
        return "stmtTERM";
    case TSqlStatementKind::stmtERR:
        return "stmtERR";
    case TSqlStatementKind::stmtCOMMIT:
        return "stmtCOMMIT";
    case TSqlStatementKind::stmtROLLBACK:
        return "stmtROLLBACK";
    case TSqlStatementKind::stmtReconnect:
        return "stmtReconnect";
    case TSqlStatementKind::stmtRollbackSavePoint:
        return "stmtRollbackSavePoint";
    case TSqlStatementKind::stmtReleaseSavePoint:
        return "stmtReleaseSavePoint";
    case TSqlStatementKind::stmtStartSavepoint:
        return "stmtStartSavepoint";
    case TSqlStatementKind::stmtCOMMITRetaining:
        return "stmtCOMMITRetaining";
    case TSqlStatementKind::stmtROLLBACKRetaining:
        return "stmtROLLBACKRetaining";
    case TSqlStatementKind::stmtBatchStart:
        return "stmtBatchStart";
    case TSqlStatementKind::stmtBatchExecute:
        return "stmtBatchExecute";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "?";
}

TSqlStatementKind classifyStatement(const std::vector<std::string>& tokens)
{
    using K = TSqlStatementKind;
    const std::size_t n = tokens.size();
    if (n == 0)
        return K::stmtEMPTY;
    const std::string t0 = upperAscii(tokens[0]);
    // Words after the first compare exactly; only the statement's last token is upper-cased
    // by the splitter, so "COMMIT retaining;" matches and "COMMIT retaining" at the script's
    // end does not.
    const auto at = [&](std::size_t i) -> const std::string& { return tokens[i]; };

    // Any count other than two is plain COMMIT, so both "COMMIT" and a three-word COMMIT give
    // stmtCOMMIT, while a two-word COMMIT other than RETAINING gives stmtERR.
    if (t0 == "COMMIT") {
        if (n != 2)
            return K::stmtCOMMIT;
        if (at(1) == "RETAINING")
            return K::stmtCOMMITRetaining;
        return K::stmtERR;
    }
    if (t0 == "ROLLBACK") {
        if (n < 2)
            return K::stmtROLLBACK;
        if (n == 2 && at(1) == "RETAINING")
            return K::stmtROLLBACKRetaining;
        // Two shapes are accepted: ROLLBACK TO SAVEPOINT name with four tokens, or five tokens
        // with one extra word after ROLLBACK whose text is not checked.
        if ((n == 4 && at(1) == "TO" && at(2) == "SAVEPOINT") || (n == 5 && at(2) == "TO" && at(3) == "SAVEPOINT"))
            return K::stmtRollbackSavePoint;
        return K::stmtERR;
    }
    // RECONNECT and SAVEPOINT accept any number of following tokens, even none.
    if (t0 == "RECONNECT")
        return K::stmtReconnect;
    if (t0 == "SAVEPOINT")
        return K::stmtStartSavepoint;
    // Every kind tested below needs a second word, so a lone SELECT or SET is stmtERR.
    if (n < 2)
        return K::stmtERR;

    const std::string t1 = upperAscii(tokens[1]);
    if (t0 == "BATCH") {
        if (t1 == "START")
            return K::stmtBatchStart;
        if (t1 == "EXECUTE")
            return K::stmtBatchExecute;
        return K::stmtERR;
    }
    if (t0 == "RELEASE" && t1 == "SAVEPOINT")
        return K::stmtReleaseSavePoint;
    if (t0 == "INSERT" || t0 == "DELETE" || t0 == "SELECT" || t0 == "UPDATE" || t0 == "EXECUTE")
        return K::stmtDML;
    if (t0 == "INPUT")
        return K::stmtINPUT;
    if (t0 == "CONNECT")
        return K::stmtCONNECT;
    // CREATE DATABASE or SCHEMA is tested before the general CREATE below, and DROP DATABASE
    // before DROP; in the other order they would become stmtDDL.
    if (t0 == "CREATE" && (t1 == "DATABASE" || t1 == "SCHEMA"))
        return K::stmtCREATE;
    if (t0 == "DROP" && t1 == "DATABASE")
        return K::stmtDrop;
    if (t0 == "DROP" || t0 == "DECLARE" || t0 == "CREATE" || t0 == "ALTER" || t0 == "GRANT" || t0 == "REVOKE")
        return K::stmtDDL;
    if (t0 != "SET")
        return K::stmtERR;
    // SET GENERATOR and SET STATISTICS INDEX count as DDL; any other SET STATISTICS falls through
    // to the setting check below.
    if (t1 == "GENERATOR" || (t1 == "STATISTICS" && n > 2 && upperAscii(tokens[2]) == "INDEX"))
        return K::stmtDDL;
    // Exactly one token must follow TERM, the new terminator: SET TERM ^ has three tokens.
    if (t1 == "TERM")
        return n == 3 ? K::stmtTERM : K::stmtERR;
    // Only the four-token form SET SQL DIALECT n is a setting.
    if (t1 == "SQL")
        return n == 4 && upperAscii(tokens[2]) == "DIALECT" ? K::stmtSET : K::stmtERR;
    if (t1 == "AUTODDL" || t1 == "STATISTICS" || t1 == "NAMES" || t1 == "SAVEPOINTS")
        return n == 3 ? K::stmtSET : K::stmtERR;
    return K::stmtERR;
}

// Each CR, LF or CR LF pair ends a line. For example, "a\r\n\nb" gives a, an empty line and b.
// Text after the last break is added only when it is not empty.
std::vector<std::string> splitScriptLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(text.substr(begin, i - begin));
        // CR followed by LF is a single break, so text with CR LF line ends gets no empty lines
        // between its rows.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        begin = i + 1;
    }
    if (begin < text.size())
        lines.emplace_back(text.substr(begin));
    return lines;
}

} // namespace scripts
