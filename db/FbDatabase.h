#pragma once

// Firebird access layer over libfbclient's C API. The client library is loaded at run time on
// first use; every handle is owned by the object that opened it.
//
// Binding rules: an object given a database but no transaction uses the database's
// DefaultTransaction; an object given a transaction but no database uses the transaction's
// DefaultDatabase. Objects refer to each other by plain pointers: a database or transaction
// must outlive the queries and statements that point at it.

#include "db/FbError.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace db {

class TFbTransaction;
class TFbDatabase;

namespace detail {
class StatementCore;
struct Registry;
} // namespace detail

// Database counters read through isc_database_info. Per-table figures are summed over all tables.
struct FbDatabaseCounters
{
    std::int64_t pageBuffers = 0;
    std::int64_t reads = 0;
    std::int64_t writes = 0;
    std::int64_t fetches = 0;
    std::int64_t sequentialReads = 0;
    std::int64_t indexedReads = 0;
    std::int64_t currentMemory = 0;
};

class TFbDatabase
{
public:
    TFbDatabase();
    // Detaches, rolling back what is still active on it.
    ~TFbDatabase();
    TFbDatabase(const TFbDatabase&) = delete;
    TFbDatabase& operator=(const TFbDatabase&) = delete;

    // "server:path", "server/port:path" or a bare path (embedded access).
    std::string DatabaseName;
    // name=value lines ("user_name=ROOT", "password=...", "lc_ctype=UTF8", "sql_role_name=..."),
    // names compared in lower case, with or without the "isc_dpb_" prefix; an unknown name raises
    // on Open.
    std::vector<std::string> Params;
    // Dialect used to prepare and execute statements: 1 or 3.
    int SQLDialect = 3;
    // Kept for the callers' settings; the layer never asks the user anything.
    bool LoginPrompt = false;
    TFbTransaction* DefaultTransaction = nullptr;
    // How long Open waits for the server's first answer (isc_dpb_connect_timeout) before it gives
    // up; zero leaves the client's own setting, and a "connect_timeout" line in Params wins.
    std::chrono::seconds ConnectTimeout = kDefaultConnectTimeout;
    // How long one call on this connection may wait for the server. Past it the call is cancelled,
    // and if the server does not honour that within a short grace the connection is cut; either
    // way the call raises EFbError naming the deadline. Zero waits for ever.
    std::chrono::milliseconds CallTimeout = kDefaultCallTimeout;

    static constexpr std::chrono::seconds kDefaultConnectTimeout{15};
    // Generous: a script that rebuilds an index on a large table must not be cut short, since a
    // failed script blocks every later update until somebody looks at it.
    static constexpr std::chrono::milliseconds kDefaultCallTimeout{std::chrono::minutes(10)};

    // Attaches; raises EFbError with the client's message on failure. Opening an open database
    // does nothing, unless DatabaseName has changed since: that raises rather than leave the
    // work meant for the new database to run on the old one.
    void Open();
    // Commits transactions still active on this database (rolling back one whose commit fails),
    // frees its statements, detaches; a failed commit raises its error once detached. Closing a
    // closed database does nothing. Destroying an open
    // database rolls its active transactions back instead.
    void Close();
    bool Connected() const;

    // Creates a database by running a "CREATE DATABASE '...' ..." statement in SQLDialect and
    // leaves this object attached to it.
    void CreateDatabase(const std::string& statement);
    // Drops the attached database; afterwards the object is closed.
    void DropDatabase();

    FbDatabaseCounters ReadCounters();

    // Runs one statement without preparing it, in the given transaction (started if needed).
    void ExecuteImmediate(TFbTransaction& transaction, const std::string& sql);
    // Runs several statements in order in one transaction (started if needed); the first failure
    // raises and leaves the rest unexecuted.
    void BatchExecuteImmediate(TFbTransaction& transaction, const std::vector<std::string>& statements);

    // The raw attachment handle (0 when closed); for the layer's own classes.
    std::uint32_t handle() const;

private:
    friend class TFbTransaction;
    friend class detail::StatementCore;
    std::unique_ptr<detail::Registry> m_registry;
    std::uint32_t m_handle = 0;
    // The name attached by Open; empty after CreateDatabase, whose name is inside its statement.
    std::string m_attachedName;
    void requireConnected() const;
    // Ends every transaction on this database; the first failed commit, when committing.
    std::optional<EFbError> endTransactions(bool commit);
    void closeEndingTransactions(bool commit);
};

class TFbTransaction
{
public:
    TFbTransaction();
    // Rolls back when still active.
    ~TFbTransaction();
    TFbTransaction(const TFbTransaction&) = delete;
    TFbTransaction& operator=(const TFbTransaction&) = delete;

    TFbDatabase* DefaultDatabase = nullptr;
    // Transaction parameter names, one per line ("read_committed", "rec_version", "nowait",
    // "no_savepoint", "lock_timeout=5" ...), with or without the "isc_tpb_" prefix. Empty means
    // the client library's default behaviour. An unknown name raises on StartTransaction.
    std::vector<std::string> Params;

    // Raises when already active or when DefaultDatabase is missing or closed.
    void StartTransaction();
    // Ending a transaction first closes every query and statement bound to it; ending one that
    // is not active raises.
    void Commit();
    void Rollback();
    // The retaining forms keep the transaction (and its open results) alive.
    void CommitRetaining();
    void RollbackRetaining();
    bool InTransaction() const;

    void StartSavepoint(const std::string& name);
    void ReleaseSavepoint(const std::string& name);
    void RollbackSavepoint(const std::string& name);

    // The raw transaction handle (0 when not active); for the layer's own classes.
    std::uint32_t handle() const;

private:
    friend class TFbDatabase;
    friend class detail::StatementCore;
    std::unique_ptr<detail::Registry> m_registry;
    TFbDatabase* m_activeDatabase = nullptr;
    std::uint32_t m_handle = 0;
    void closeBound();
    void forget();
    void requireActive() const;
};

// One column of a query's current row.
class TFbField
{
public:
    const std::string& FieldName() const { return m_name; }
    bool IsNull() const { return !m_value.has_value(); }
    // NULL (or no current row) reads as empty text; blobs read as their text.
    std::string AsString() const;
    // NULL (or no current row) reads as 0; text that is not a whole number raises.
    int AsInteger() const;

private:
    friend class detail::StatementCore;
    friend class TFbQuery;
    std::string m_name;
    std::optional<std::string> m_value;
    bool m_numeric = false;
};

class TFbQuery
{
public:
    TFbQuery();
    ~TFbQuery();
    TFbQuery(const TFbQuery&) = delete;
    TFbQuery& operator=(const TFbQuery&) = delete;

    TFbDatabase* Database = nullptr;
    TFbTransaction* Transaction = nullptr;
    // The statement, one line per entry.
    std::vector<std::string> SQL;
    // A colon and a name outside quotes becomes a parameter (sent as NULL).
    bool ParamCheck = true;

    // Prepares, executes and fetches the first row; starts the transaction when not active.
    void Open();
    void Close();
    bool Active() const;
    // True when there is no row after the current one was passed (or no row at all).
    bool Eof() const;
    void Next();
    // Case-insensitive; an unknown name raises.
    const TFbField& FieldByName(const std::string& name) const;
    int FieldCount() const;
    const TFbField& Fields(int index) const;
    // Runs the statement without a result set; an empty SQL raises.
    void ExecSQL();

private:
    std::unique_ptr<detail::StatementCore> m_core;
    bool m_eof = true;
};

class TFbStatement
{
public:
    TFbStatement();
    ~TFbStatement();
    TFbStatement(const TFbStatement&) = delete;
    TFbStatement& operator=(const TFbStatement&) = delete;

    TFbDatabase* Database = nullptr;
    TFbTransaction* Transaction = nullptr;

    // Changing the text unprepares the statement.
    void SetSQL(const std::string& text);
    const std::string& SQL() const;
    // Parameter recognition: on by default. Off sends the text to the server unchanged.
    void SetParamCheck(bool on);
    bool ParamCheck() const;

    // Raises on an empty text or when the server rejects it.
    void Prepare();
    bool Prepared() const;
    // Names of the recognised parameters, in order of appearance (valid after Prepare).
    std::vector<std::string> ParamNames() const;
    int ParamCount() const;
    // Prepares when needed, starts the transaction when not active and executes; parameters are
    // sent as NULL. A SELECT leaves its result open without reading it.
    void Execute();
    // Closes an open result (a cursor); does nothing otherwise.
    void Close();
    bool ResultOpen() const;

private:
    std::unique_ptr<detail::StatementCore> m_core;
};

} // namespace db
