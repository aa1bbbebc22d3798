#pragma once

// Runs a multi-statement SQL script against one Firebird database: the splitter cuts it into
// statements, and each statement is either sent to the server (definitions, data statements)
// or carried out by the runner itself (terminator, commit, rollback, settings, connect).

#include "db/FbDatabase.h"
#include "scripts/SqlScriptParser.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace scripts {

// A SET value that should be a number and is not; it is not a database error, so it ends the
// run even when an execute-error handler is assigned.
class EConvertError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Database counters accumulated over the runs of a script: differences between the readings
// taken when counting starts and when it stops.
class TSqlScriptStats
{
public:
    // Page buffers, reads, writes, fetches, sequential and indexed reads, memory in use.
    db::FbDatabaseCounters Totals;

    void Clear();
    // Takes the starting readings; a second Start without Stop moves the starting point.
    void Start(db::TFbDatabase& database);
    // Adds the differences since Start; does nothing when counting was not started.
    void Stop(db::TFbDatabase& database);
    bool Started() const { return m_started; }

private:
    db::FbDatabaseCounters m_start;
    bool m_started = false;
};

class TSqlScript;

using TSqlParseEvent = std::function<void(TSqlScript& Sender, TSqlStatementKind AKind, const std::string& SQLText)>;
using TSqlParseErrorEvent =
    std::function<void(TSqlScript& Sender, const std::string& Error, const std::string& SQLText, int LineIndex)>;
using TSqlExecuteErrorEvent = std::function<void(TSqlScript& Sender, const std::string& Error,
                                                 const std::string& SQLText, int LineIndex, bool& Ignore)>;
using TSqlParamCheckEvent = std::function<void(TSqlScript& Sender, bool& Pause)>;

class TSqlScript
{
public:
    TSqlScript();
    ~TSqlScript();
    TSqlScript(const TSqlScript&) = delete;
    TSqlScript& operator=(const TSqlScript&) = delete;

    // Definitions run in the runner's own DDLTransaction and are committed one by one.
    bool AutoDDL = true;
    // Collect database counters around a run.
    bool Statistics = true;
    // The script transaction: target of COMMIT, ROLLBACK and the savepoint statements.
    db::TFbTransaction* Transaction = nullptr;

    TSqlParseEvent OnParse;
    TSqlParseErrorEvent OnParseError;
    TSqlExecuteErrorEvent OnExecuteError;
    TSqlParamCheckEvent OnParamCheck;

    db::TFbDatabase* Database() const { return m_database; }
    // DDLTransaction follows the database.
    void SetDatabase(db::TFbDatabase* database);

    const std::string& Terminator() const { return m_terminator; }
    void SetTerminator(const std::string& terminator);

    const std::vector<std::string>& Script() const;
    // Copies the lines into the splitter; nothing else is reset.
    void SetScript(const std::vector<std::string>& lines);

    // Runs the whole script. Returns normally at its end and when a splitting error stopped it;
    // a failing statement's EFbError leaves here unless OnExecuteError lets the run go on.
    void Execute();

    bool Paused() const;
    // Clearing it while a script is loaded resumes the run at the next statement.
    void SetPaused(bool paused);

    bool Executing() const { return m_executing; }
    int SQLDialect() const { return m_sqlDialect; }
    const std::string& CharSet() const { return m_charSet; }
    db::TFbTransaction& DDLTransaction() { return m_ddlTransaction; }
    const TSqlScriptStats& Stats() const { return m_stats; }

private:
    TSqlScriptParser m_parser;
    db::TFbDatabase* m_database = nullptr;
    db::TFbTransaction m_ddlTransaction;
    std::unique_ptr<db::TFbStatement> m_dataStatement;
    // Database and transaction created by CONNECT or CREATE DATABASE.
    std::unique_ptr<db::TFbDatabase> m_ownDatabase;
    std::unique_ptr<db::TFbTransaction> m_ownTransaction;
    std::string m_terminator = ";";
    int m_sqlDialect = 3;
    std::string m_charSet;
    bool m_batchMode = false;
    std::vector<std::string> m_batch;
    bool m_continue = false;
    bool m_executing = false;
    TSqlScriptStats m_stats;

    void runLoop(bool fromStart);
    void handleStatement(TSqlStatementKind kind, const std::string& sql);
    void handleParseError(const std::string& message, const std::string& sql, int lineIndex);
    void dispatch(TSqlStatementKind kind, const std::string& sql);
    void dispatchBatch(TSqlStatementKind kind, const std::string& sql);
    void runDefinition(const std::string& sql);
    void runData(const std::string& sql);
    void applySetting(const std::string& setting);
    void setDialect(const std::string& value);
    void endTransactions(void (db::TFbTransaction::*end)());
    void reconnect(int dialect);
    void commitPending(db::TFbDatabase& database);
    void runBatch();
    void connect(const std::string& sql);
    void createDatabase(const std::string& sql);
    void takeOwnDatabase();
    // The runner's own database, closed (keeping the work done on it) and ready for new settings.
    db::TFbDatabase& detachedOwnDatabase();
    db::TFbTransaction& scriptTransaction();
    db::TFbDatabase& database();
};

} // namespace scripts
