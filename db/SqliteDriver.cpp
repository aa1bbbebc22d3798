/*
 * Implements Connection over SQLite for an existing database file. prepare compiles exactly one
 * statement and refuses text that holds a second one. query copies every row of a statement that
 * has columns into a ResultTable, and execute steps a statement to its end, with errors coming
 * back as EDatabaseError carrying SQLite's message.
 */
#include "db/Driver.h"

#include <sqlite3.h>

namespace db::detail {
namespace {

struct SqliteCloser
{
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer
{
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqlitePtr = std::unique_ptr<sqlite3, SqliteCloser>;
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

class SqliteConnection : public Connection
{
public:
    explicit SqliteConnection(const ConnectSettings& settings)
    {
        const std::string path = settings.location();
        if (path.empty())
            throw EDatabaseError("SQLite alias without DATABASE NAME");
        sqlite3* raw = nullptr;
        // An existing file only: opening must never create one.
        const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        // The handle is kept even when opening fails, so SqliteCloser still closes it and the
        // error message can be read from it.
        m_db.reset(raw);
        if (rc != SQLITE_OK)
            throw EDatabaseError("Cannot open SQLite database " + path + ": " +
                                 (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
        // A locked database is retried for up to 5000 ms before a step fails as busy.
        sqlite3_busy_timeout(m_db.get(), 5000);
    }

    ResultTable query(const std::string& sql) override
    {
        StatementPtr statement = prepare(sql);
        ResultTable table;
        const int columns = sqlite3_column_count(statement.get());
        // Refused before it runs, like the other drivers' statements without a result set.
        if (columns == 0)
            throw EDatabaseError("The statement does not return a result set");
        for (int i = 0; i < columns; ++i)
            table.columns.emplace_back(sqlite3_column_name(statement.get(), i));
        for (;;) {
            const int rc = sqlite3_step(statement.get());
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                throw EDatabaseError(sqlite3_errmsg(m_db.get()));
            auto& row = table.rows.emplace_back();
            for (int i = 0; i < columns; ++i) {
                if (sqlite3_column_type(statement.get(), i) == SQLITE_NULL) {
                    row.emplace_back();
                    continue;
                }
                // The text is fetched before its byte count, so the length is that of the text
                // form; a null pointer counts as empty.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), i));
                const int length = sqlite3_column_bytes(statement.get(), i);
                row.emplace_back(std::string(text ? text : "", static_cast<std::size_t>(length)));
            }
        }
        return table;
    }

    void execute(const std::string& sql) override
    {
        StatementPtr statement = prepare(sql);
        int rc;
        // Any rows the statement returns are stepped past and dropped.
        while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            throw EDatabaseError(sqlite3_errmsg(m_db.get()));
    }

    std::string quote(const std::string& value) override { return quoteDoubled(value); }

private:
    SqlitePtr m_db;

    StatementPtr prepare(const std::string& sql)
    {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(m_db.get(), sql.c_str(), static_cast<int>(sql.size()), &raw, &tail);
        StatementPtr statement(raw);
        if (rc != SQLITE_OK)
            throw EDatabaseError(sqlite3_errmsg(m_db.get()));
        // Text holding only whitespace or comments prepares to no statement without an error.
        if (!statement)
            throw EDatabaseError("Empty SQL statement");
        // SQLite prepares only the first statement of a text; the others must not be dropped quietly.
        const std::size_t used = static_cast<std::size_t>(tail - sql.c_str());
        // A rest that prepares to nothing, such as 'SELECT 1; -- note', is allowed, while 'SELECT
        // 1; SELECT 2' throws.
        if (sql.find_first_not_of(" \t\r\n", used) != std::string::npos) {
            sqlite3_stmt* rawNext = nullptr;
            const int nextRc =
                sqlite3_prepare_v2(m_db.get(), tail, static_cast<int>(sql.size() - used), &rawNext, nullptr);
            const StatementPtr next(rawNext);
            if (nextRc != SQLITE_OK || next)
                throw EDatabaseError("Only one SQL statement may be run at a time: " + sql);
        }
        return statement;
    }
};

} // namespace

std::unique_ptr<Connection> connectSqlite(const ConnectSettings& settings)
{
    return std::make_unique<SqliteConnection>(settings);
}

} // namespace db::detail
