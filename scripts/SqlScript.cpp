/*
 * Runs the statements a TSqlScriptParser cuts from the script; the parser calls back into
 * handleStatement and handleParseError for each one. handleStatement sends a statement to
 * dispatch, or to dispatchBatch while a batch block is open, and turns a database error into a
 * pause that OnExecuteError may lift. Definitions use the runner's own DDL transaction when
 * AutoDDL is set, and the script Transaction otherwise; batches, savepoints and COMMIT or ROLLBACK
 * use the script Transaction. The data statement exists only while runLoop runs, and the counters
 * are read around a run that starts from the beginning.
 */
#include "scripts/SqlScript.h"

#include "scripts/SqlScriptText.h"

namespace scripts {

namespace {

// Raised as an EFbError with code -1, so an illegal statement inside a batch takes the same error
// path as a failing statement.
const char* const batchMessage = "Only DDL and DML (excluding Select statements) allowed within a Batch block";

// EXECUTE BLOCK carries a body whose ":name" references are its own variables, like a procedure's.
bool isExecuteBlock(const std::string& sql)
{
    // Only the first 64 characters are split. "execute block(x int)" gives the token "BLOCK(X",
    // which the prefix test accepts.
    const auto words = statementTokens(std::string_view(sql).substr(0, 64));
    const std::string second = upperAscii(tokenAt(words, 1));
    return sameText(tokenAt(words, 0), "EXECUTE") && (second == "BLOCK" || second.rfind("BLOCK(", 0) == 0);
}

// An INSERT, UPDATE or DELETE without a colon cannot hold a parameter, so nothing is learnt by
// preparing it first: it goes to the server in one call instead of three.
bool isPlainDataChange(const std::string& sql)
{
    // Any colon, even one inside a string literal, sends the statement down the prepared path.
    if (sql.find(':') != std::string::npos)
        return false;
    const std::string first = upperAscii(tokenAt(statementTokens(std::string_view(sql).substr(0, 32)), 0));
    return first == "INSERT" || first == "UPDATE" || first == "DELETE";
}

} // namespace

TSqlScript::TSqlScript()
{
    // The callbacks capture this; copying is deleted, so the captured pointer cannot end up in
    // another object.
    m_parser.OnParse = [this](TSqlStatementKind kind, const std::string& sql) { handleStatement(kind, sql); };
    m_parser.OnError = [this](const std::string& error, const std::string& sql, int lineIndex) {
        handleParseError(error, sql, lineIndex);
    };
}

TSqlScript::~TSqlScript()
{
    // The DDL transaction may be bound to a database this runner created: end it while that
    // database is still attached.
    if (m_ddlTransaction.InTransaction()) {
        try {
            // A destructor must not throw, so a failed rollback is ignored.
            m_ddlTransaction.Rollback();
        } catch (const db::EFbError&) {
        }
    }
    m_ownTransaction.reset();
    m_ownDatabase.reset();
}

void TSqlScript::SetDatabase(db::TFbDatabase* database)
{
    m_database = database;
    // A running DDL transaction stays on its database; the new one is taken up only once it has
    // ended.
    if (!m_ddlTransaction.InTransaction())
        m_ddlTransaction.DefaultDatabase = database;
    if (m_dataStatement)
        m_dataStatement->Database = database;
}

void TSqlScript::SetTerminator(const std::string& terminator)
{
    m_parser.setTerminator(terminator);
    m_terminator = terminator;
}

const std::vector<std::string>& TSqlScript::Script() const
{
    return m_parser.script();
}

void TSqlScript::SetScript(const std::vector<std::string>& lines)
{
    m_parser.setScript(lines);
}

bool TSqlScript::Paused() const
{
    return m_parser.paused();
}

void TSqlScript::SetPaused(bool paused)
{
    // Pausing, and any change made while a run is under way, only sets the parser flag; the
    // parser's loop checks it before each statement. Clearing it while idle and paused resumes the
    // run.
    if (paused || m_executing) {
        m_parser.setPaused(paused);
        return;
    }
    if (m_parser.paused())
        runLoop(false);
}

void TSqlScript::Execute()
{
    runLoop(true);
}

void TSqlScript::runLoop(bool fromStart)
{
    m_continue = true;
    m_executing = true;
    // A resume keeps the character set and an open batch; only a fresh run resets them.
    if (fromStart) {
        m_charSet.clear();
        m_batchMode = false;
        m_batch.clear();
    }
    // The data statement lives for one run only, whatever way the run ends.
    struct RunScope
    {
        TSqlScript& runner;
        // The destructor runs even when an EFbError leaves the run, so the runner never stays
        // marked as executing.
        ~RunScope()
        {
            runner.m_executing = false;
            runner.m_dataStatement.reset();
        }
    } scope{*this};

    m_dataStatement = std::make_unique<db::TFbStatement>();
    m_dataStatement->Database = m_database;
    if (fromStart) {
        m_stats.Clear();
        if (Statistics && m_database && m_database->Connected())
            m_stats.Start(*m_database);
        m_parser.start();
    } else {
        m_parser.resume();
    }
    if (Statistics && m_stats.Started() && m_database && m_database->Connected())
        m_stats.Stop(*m_database);
}

void TSqlScript::handleStatement(TSqlStatementKind kind, const std::string& sql)
{
    try {
        if (m_batchMode)
            dispatchBatch(kind, sql);
        else
            dispatch(kind, sql);
        if (OnParse)
            OnParse(*this, kind, sql);
    } catch (const db::EFbError& e) {
        m_continue = false;
        // Pausing first means the run stops after this statement unless the handler asks to go on.
        m_parser.setPaused(true);
        if (!OnExecuteError)
            throw;
        // Ignore starts false because m_continue was cleared above; the handler sets it to true to
        // let the run continue.
        bool ignore = m_continue;
        OnExecuteError(*this, e.what(), sql, m_parser.lineIndex(), ignore);
        m_continue = ignore;
        if (ignore)
            m_parser.setPaused(false);
    }
}

void TSqlScript::handleParseError(const std::string& message, const std::string& sql, int lineIndex)
{
    if (OnParseError)
        OnParseError(*this, message, sql, lineIndex);
    // A splitting error always pauses, whatever the handler does, so the run returns normally.
    m_parser.setPaused(true);
}

void TSqlScript::dispatchBatch(TSqlStatementKind kind, const std::string& sql)
{
    switch (kind) {
    case TSqlStatementKind::stmtDDL:
    case TSqlStatementKind::stmtDML:
        m_batch.push_back(sql);
        break;
    case TSqlStatementKind::stmtTERM:
        // The parser has already switched to the new terminator; this keeps the runner's copy in
        // step.
        m_terminator = std::string(trimBlanks(sql));
        break;
    case TSqlStatementKind::stmtBatchExecute:
        runBatch();
        break;
    default:
        throw db::EFbError(batchMessage, -1);
    }
}

void TSqlScript::runBatch()
{
    // The batch ends here even when a statement fails, so that a run that goes on after the
    // error never sends the same statements a second time.
    std::vector<std::string> statements;
    // The swap empties the batch before sending it, so a failure cannot leave it to be sent again.
    statements.swap(m_batch);
    m_batchMode = false;
    db::TFbTransaction& transaction = scriptTransaction();
    if (!transaction.InTransaction())
        transaction.StartTransaction();
    // The batch runs in the script transaction and is not committed here.
    database().BatchExecuteImmediate(transaction, statements);
}

void TSqlScript::dispatch(TSqlStatementKind kind, const std::string& sql)
{
    using K = TSqlStatementKind;
    switch (kind) {
    case K::stmtDDL:
        runDefinition(sql);
        break;
    case K::stmtDML:
        runData(sql);
        break;
    case K::stmtSET:
        applySetting(sql);
        break;
    case K::stmtCONNECT:
        connect(sql);
        break;
    case K::stmtDrop:
        database().DropDatabase();
        break;
    case K::stmtCREATE:
        createDatabase(sql);
        break;
    case K::stmtTERM:
        m_terminator = std::string(trimBlanks(sql));
        break;
    case K::stmtCOMMIT:
        endTransactions(&db::TFbTransaction::Commit);
        break;
    case K::stmtROLLBACK:
        endTransactions(&db::TFbTransaction::Rollback);
        break;
    case K::stmtCOMMITRetaining:
        endTransactions(&db::TFbTransaction::CommitRetaining);
        break;
    case K::stmtROLLBACKRetaining:
        endTransactions(&db::TFbTransaction::RollbackRetaining);
        break;
    case K::stmtReconnect:
        reconnect(database().SQLDialect);
        break;
    case K::stmtRollbackSavePoint: {
        const auto tokens = statementTokens(sql);
        // "ROLLBACK TO SAVEPOINT S1" and "ROLLBACK TO S1" both name "S1" as their last token; with
        // no tokens the name is empty.
        scriptTransaction().RollbackSavepoint(tokens.empty() ? std::string() : tokens.back());
        break;
    }
    case K::stmtReleaseSavePoint:
        // In "RELEASE SAVEPOINT S1" the name is the third token.
        scriptTransaction().ReleaseSavepoint(tokenAt(statementTokens(sql), 2));
        break;
    case K::stmtStartSavepoint:
        // In "SAVEPOINT S1" the name is the second token.
        scriptTransaction().StartSavepoint(tokenAt(statementTokens(sql), 1));
        break;
    case K::stmtBatchStart:
        m_batchMode = true;
        m_batch.clear();
        break;
    case K::stmtINPUT:
    // INPUT, errors and empty statements are handled by the parser itself; BATCH EXECUTE outside a
    // batch does nothing.
    case K::stmtEMPTY:
    case K::stmtERR:
    case K::stmtBatchExecute:
    case K::stmtUNK:
        break;
    }
}

void TSqlScript::runDefinition(const std::string& sql)
{
    db::TFbTransaction& transaction = AutoDDL ? m_ddlTransaction : scriptTransaction();
    // An idle DDL transaction is bound afresh to the current database before each definition.
    if (AutoDDL && !transaction.InTransaction())
        m_ddlTransaction.DefaultDatabase = &database();
    // Definitions are sent as written (no parameter recognition): bodies of procedures and
    // triggers hold ":name" references that belong to the server.
    try {
        if (!transaction.InTransaction())
            transaction.StartTransaction();
        database().ExecuteImmediate(transaction, sql);
        // Without AutoDDL the definition stays open in the script transaction until the script
        // commits.
        if (AutoDDL)
            transaction.Commit();
    } catch (const db::EFbError&) {
        // Only the DDL transaction is rolled back; the script transaction is left for the script
        // or the error handler.
        if (AutoDDL && transaction.InTransaction()) {
            try {
                transaction.Rollback();
            } catch (const db::EFbError&) {
                // The statement's own error is the one worth reporting.
            }
        }
        throw;
    }
}

void TSqlScript::runData(const std::string& sql)
{
    db::TFbStatement& statement = *m_dataStatement;
    // A result left open by the previous statement must be closed before the statement is reused.
    if (statement.ResultOpen())
        statement.Close();
    db::TFbTransaction* transaction = database().DefaultTransaction;
    // Without a default transaction, plain changes also go through the prepared path.
    if (transaction && isPlainDataChange(sql)) {
        database().ExecuteImmediate(*transaction, sql);
        return;
    }
    statement.SetSQL(sql);
    // Parameter checking is off for EXECUTE BLOCK, so its ":name" variables are not taken as
    // parameters.
    statement.SetParamCheck(!isExecuteBlock(sql));
    if (transaction && !transaction->InTransaction())
        transaction->StartTransaction();
    statement.Prepare();
    if (statement.ParamCount() > 0 && OnParamCheck) {
        bool pause = false;
        OnParamCheck(*this, pause);
        // The statement stays prepared but is not executed, and ending the run drops it; a resume
        // goes on with the next statement.
        if (pause) {
            m_parser.setPaused(true);
            return;
        }
    }
    statement.Execute();
}

void TSqlScript::endTransactions(void (db::TFbTransaction::*end)())
{
    // Only active transactions are ended, the script transaction first and then the DDL
    // transaction.
    if (Transaction && Transaction->InTransaction())
        (Transaction->*end)();
    if (m_ddlTransaction.InTransaction())
        (m_ddlTransaction.*end)();
}

db::TFbTransaction& TSqlScript::scriptTransaction()
{
    if (!Transaction)
        throw db::EFbError("Transaction not assigned");
    // A transaction handed over without its database belongs to the runner's.
    if (!Transaction->DefaultDatabase && !Transaction->InTransaction())
        Transaction->DefaultDatabase = m_database;
    return *Transaction;
}

db::TFbDatabase& TSqlScript::database()
{
    // A missing database is raised as an EFbError, so it reaches OnExecuteError like any failing
    // statement.
    if (!m_database)
        throw db::EFbError("Database not assigned");
    return *m_database;
}

} // namespace scripts
