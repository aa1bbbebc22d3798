#pragma once

// Internal: bookkeeping shared by the layer's classes and the statement engine behind
// TFbQuery and TFbStatement.

#include "db/FbClient.h"
#include "db/FbDatabase.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace db::detail {

static_assert(sizeof(FB_API_HANDLE) == sizeof(std::uint32_t));

// Who must be told when a database closes or a transaction ends.
struct Registry
{
    std::vector<StatementCore*> statements;
    std::vector<TFbTransaction*> transactions;

    template <typename T> static void remove(std::vector<T*>& list, T* item)
    {
        list.erase(std::remove(list.begin(), list.end(), item), list.end());
    }
};

struct StatusVector
{
    ISC_STATUS_ARRAY status{};
    ISC_STATUS* get() { return status; }
    void check() { checkStatus(status); }
};

// A status vector for calls that wait on the server of one database. While it lives, the call is
// watched: past the database's CallTimeout the client is asked to cancel it, and a while later the
// connection is cut, so that a server that stopped answering cannot block the program for good.
// check() then names the deadline beside the client's own text.
class ServerCall
{
public:
    explicit ServerCall(const TFbDatabase& database);
    ~ServerCall();
    ServerCall(const ServerCall&) = delete;
    ServerCall& operator=(const ServerCall&) = delete;

    ISC_STATUS_ARRAY status{};
    ISC_STATUS* get() { return status; }
    void check();

private:
    std::uint64_t m_id = 0;
    std::chrono::milliseconds m_timeout{0};
};

struct XsqldaDeleter
{
    void operator()(XSQLDA* da) const { ::operator delete(da); }
};
using XsqldaPtr = std::unique_ptr<XSQLDA, XsqldaDeleter>;

XsqldaPtr allocateXsqlda(int count);

// Reads an isc_database_info reply for the counters' items; true when the reply was truncated.
// Raises EFbError for a reply whose lengths run past the buffer.
bool parseDatabaseInfo(const char* buffer, std::size_t size, FbDatabaseCounters& counters);

// A VARCHAR column value: two-byte length, then up to capacity bytes.
std::string varyingText(const char* data, short capacity);

// Replaces ":name" outside quotes by "?" and collects the names.
std::string recognizeParams(const std::string& text, std::vector<std::string>& names);

// The prepared statement, its buffers and its open cursor.
class StatementCore
{
public:
    StatementCore(TFbDatabase* const& database, TFbTransaction* const& transaction);
    ~StatementCore();
    StatementCore(const StatementCore&) = delete;
    StatementCore& operator=(const StatementCore&) = delete;

    std::string text;
    bool paramCheck = true;

    TFbDatabase& database() const;
    TFbTransaction& transaction() const;

    void prepare();
    bool prepared() const { return m_stmt != 0; }
    void unprepare() noexcept;
    const std::vector<std::string>& paramNames() const { return m_paramNames; }
    // Input parameters as the server described them (0 when not prepared).
    int paramCount() const { return m_in && m_stmt ? m_in->sqld : 0; }
    bool isSelect() const;
    void execute();
    // Reads the next row into fields(); false at the end of the result.
    bool fetch();
    void closeCursor() noexcept;
    bool cursorOpen() const { return m_cursorTransaction != nullptr; }
    std::vector<TFbField>& fields() { return m_fields; }

    // Set when the query that owns this engine is open; cleared when its transaction ends.
    bool active = false;

private:
    TFbDatabase* const& m_databaseRef;
    TFbTransaction* const& m_transactionRef;
    std::uint32_t m_stmt = 0;
    TFbDatabase* m_preparedDatabase = nullptr;
    TFbTransaction* m_cursorTransaction = nullptr;
    std::string m_preparedText;
    bool m_preparedParamCheck = true;
    int m_preparedDialect = 0;
    int m_type = 0;
    std::vector<std::string> m_paramNames;
    XsqldaPtr m_in;
    XsqldaPtr m_out;
    std::vector<std::vector<char>> m_inBuffers;
    std::vector<std::vector<char>> m_outBuffers;
    std::vector<short> m_inNulls;
    std::vector<short> m_outNulls;
    std::vector<TFbField> m_fields;

    void bindBuffers(XSQLDA* da, std::vector<std::vector<char>>& buffers, std::vector<short>& nulls, bool allNull);
    std::string readBlob(const ISC_QUAD& id);
    std::string columnText(const XSQLVAR& var, bool& numeric);
};

} // namespace db::detail
