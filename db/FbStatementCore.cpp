/*
 * Runs one DSQL statement through the Firebird client. prepare allocates and describes it, binds a
 * buffer to each column and parameter, and registers it with its database; execute runs it and,
 * for selects, opens a cursor that fetch reads row by row into the TFbField text values. While a
 * cursor is open the statement is also registered with its transaction, and unprepare and
 * closeCursor undo these registrations. prepare returns early when nothing it depends on changed,
 * so execute calls it every time. Server calls go through ServerCall so a stalled server cannot
 * block them indefinitely.
 */
#include "db/FbInternal.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

namespace db::detail {

// Zeroed descriptor with room for count entries (at least one); the client reports in sqld how
// many the statement has, which may exceed sqln.
XsqldaPtr allocateXsqlda(int count)
{
    if (count < 1)
        count = 1;
    XsqldaPtr da(static_cast<XSQLDA*>(::operator new(XSQLDA_LENGTH(count))));
    std::memset(static_cast<void*>(da.get()), 0, XSQLDA_LENGTH(count));
    da->version = SQLDA_VERSION1;
    da->sqln = static_cast<ISC_SHORT>(count);
    return da;
}

// Quoted text is copied untouched, and a doubled quote closes and reopens the string, leaving it
// intact. Example: "a = :id and b = ':x'" becomes "a = ? and b = ':x'" with names {"id"}; a colon
// not followed by a letter or underscore, as in ":1", is kept.
std::string recognizeParams(const std::string& text, std::vector<std::string>& names)
{
    names.clear();
    auto nameStart = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    auto namePart = [&](char c) { return nameStart(c) || (c >= '0' && c <= '9') || c == '$'; };
    std::string result;
    result.reserve(text.size());
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            result += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            result += c;
        } else if (c == ':' && i + 1 < text.size() && nameStart(text[i + 1])) {
            std::size_t end = i + 1;
            while (end < text.size() && namePart(text[end]))
                ++end;
            names.push_back(text.substr(i + 1, end - i - 1));
            result += '?';
            // The loop's increment then moves just past the last name character.
            i = end - 1;
        } else {
            result += c;
        }
    }
    return result;
}

// Holds references to the owner's pointer members, not copies, so the owner must outlive the core
// and later assignments are seen.
StatementCore::StatementCore(TFbDatabase* const& database, TFbTransaction* const& transaction)
    : m_databaseRef(database), m_transactionRef(transaction)
{}

StatementCore::~StatementCore()
{
    unprepare();
}

TFbDatabase& StatementCore::database() const
{
    TFbDatabase* database = m_databaseRef;
    // Without its own database the core falls back to its transaction's default database;
    // transaction() mirrors this the other way.
    if (!database && m_transactionRef)
        database = m_transactionRef->DefaultDatabase;
    if (!database)
        throw EFbError("Database not assigned");
    return *database;
}

TFbTransaction& StatementCore::transaction() const
{
    TFbTransaction* transaction = m_transactionRef;
    if (!transaction && m_databaseRef)
        transaction = m_databaseRef->DefaultTransaction;
    if (!transaction)
        throw EFbError("Transaction not assigned");
    return *transaction;
}

bool StatementCore::isSelect() const
{
    return m_type == isc_info_sql_stmt_select || m_type == isc_info_sql_stmt_select_for_upd;
}

void StatementCore::bindBuffers(XSQLDA* da, std::vector<std::vector<char>>& buffers, std::vector<short>& nulls,
                                bool allNull)
{
    buffers.assign(static_cast<std::size_t>(da->sqld), {});
    nulls.assign(static_cast<std::size_t>(da->sqld), allNull ? -1 : 0);
    for (int i = 0; i < da->sqld; ++i) {
        XSQLVAR& var = *(&da->sqlvar[0] + i);
        // VARYING values need two extra bytes for their length prefix.
        std::size_t size = static_cast<std::size_t>(var.sqllen) + ((var.sqltype & ~1) == SQL_VARYING ? 2 : 0);
        buffers[static_cast<std::size_t>(i)].assign(size + 8, 0);
        // sqldata and sqlind point into the vectors, which must not be reallocated until the next
        // bindBuffers.
        var.sqldata = buffers[static_cast<std::size_t>(i)].data();
        var.sqlind = &nulls[static_cast<std::size_t>(i)];
        // Setting the low type bit marks the parameter nullable, so its indicator is honoured.
        if (allNull)
            var.sqltype = static_cast<ISC_SHORT>(var.sqltype | 1);
    }
}

void StatementCore::prepare()
{
    TFbDatabase& db = database();
    // Reuse needs the same database, text, ParamCheck setting and dialect, and a live connection;
    // any change prepares again.
    if (m_stmt && m_preparedDatabase == &db && m_preparedText == text && m_preparedParamCheck == paramCheck &&
        m_preparedDialect == db.SQLDialect && db.Connected())
        return;
    unprepare();
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        throw EFbError("Empty SQL statement");
    db.requireConnected();
    TFbTransaction& tr = transaction();
    // isc_dsql_prepare takes a transaction handle, so a transaction is started, bound to this
    // database when it has none.
    if (!tr.InTransaction()) {
        if (!tr.DefaultDatabase)
            tr.DefaultDatabase = &db;
        tr.StartTransaction();
    }
    const auto& api = fbApi();
    ServerCall sv(db);
    api.isc_dsql_allocate_statement(sv.get(), &db.m_handle, &m_stmt);
    sv.check();
    m_preparedDatabase = &db;
    // Registered as soon as a handle exists, so the database can reach the statement even if the
    // rest of prepare fails.
    db.m_registry->statements.push_back(this);
    // Any failure from here on leaves nothing half prepared.
    auto check = [&] {
        // A nonzero second status word means the call failed.
        if (sv.status[1]) {
            unprepare();
            sv.check();
        }
    };

    std::vector<std::string> names;
    const std::string sent = paramCheck ? recognizeParams(text, names) : text;
    const auto dialect = static_cast<unsigned short>(db.SQLDialect);
    m_out = allocateXsqlda(16);
    api.isc_dsql_prepare(sv.get(), &tr.m_handle, &m_stmt, 0, sent.c_str(), dialect, m_out.get());
    check();
    // Sixteen columns are described first; a statement with more is described again into a
    // descriptor of the exact size.
    if (m_out->sqld > m_out->sqln) {
        m_out = allocateXsqlda(m_out->sqld);
        api.isc_dsql_describe(sv.get(), &m_stmt, dialect, m_out.get());
        check();
    }
    m_in = allocateXsqlda(16);
    api.isc_dsql_describe_bind(sv.get(), &m_stmt, dialect, m_in.get());
    check();
    if (m_in->sqld > m_in->sqln) {
        m_in = allocateXsqlda(m_in->sqld);
        api.isc_dsql_describe_bind(sv.get(), &m_stmt, dialect, m_in.get());
        check();
    }
    const char info[] = {isc_info_sql_stmt_type};
    char result[16] = {};
    api.isc_dsql_sql_info(sv.get(), &m_stmt, sizeof info, info, sizeof result, result);
    check();
    // The reply: item, two-byte length, value.
    const auto length = static_cast<short>(std::clamp<ISC_LONG>(api.isc_vax_integer(result + 1, 2), 0, 4));
    // A reply for another item leaves the type 0, which isSelect treats as no select.
    m_type = result[0] == isc_info_sql_stmt_type ? static_cast<int>(api.isc_vax_integer(result + 3, length)) : 0;

    bindBuffers(m_out.get(), m_outBuffers, m_outNulls, false);
    // Recognised parameters are never assigned here: they travel as NULL.
    bindBuffers(m_in.get(), m_inBuffers, m_inNulls, true);
    m_fields.clear();
    for (int i = 0; i < m_out->sqld; ++i) {
        const XSQLVAR& var = *(&m_out->sqlvar[0] + i);
        TFbField field;
        field.m_name.assign(var.aliasname, static_cast<std::size_t>(std::max<short>(0, var.aliasname_length)));
        m_fields.push_back(std::move(field));
    }
    m_paramNames = std::move(names);
    m_preparedText = text;
    m_preparedParamCheck = paramCheck;
    m_preparedDialect = db.SQLDialect;
}

void StatementCore::unprepare() noexcept
{
    closeCursor();
    active = false;
    if (m_stmt) {
        try {
            std::optional<ServerCall> sv;
            if (m_preparedDatabase)
                sv.emplace(*m_preparedDatabase);
            ISC_STATUS_ARRAY unwatched{};
            // Errors from dropping are ignored so unprepare can run from the destructor; without a
            // known database the call goes unwatched.
            fbApi().isc_dsql_free_statement(sv ? sv->get() : unwatched, &m_stmt, DSQL_drop);
        } catch (const EFbError&) {
        }
        m_stmt = 0;
    }
    if (m_preparedDatabase)
        Registry::remove(m_preparedDatabase->m_registry->statements, this);
    m_preparedDatabase = nullptr;
    m_preparedText.clear();
    m_paramNames.clear();
    m_fields.clear();
    m_type = 0;
}

void StatementCore::closeCursor() noexcept
{
    if (!m_cursorTransaction)
        return;
    if (m_stmt) {
        try {
            std::optional<ServerCall> sv;
            if (m_preparedDatabase)
                sv.emplace(*m_preparedDatabase);
            ISC_STATUS_ARRAY unwatched{};
            // DSQL_close ends the cursor but keeps the statement prepared for another execute.
            fbApi().isc_dsql_free_statement(sv ? sv->get() : unwatched, &m_stmt, DSQL_close);
        } catch (const EFbError&) {
        }
    }
    Registry::remove(m_cursorTransaction->m_registry->statements, this);
    m_cursorTransaction = nullptr;
}

void StatementCore::execute()
{
    closeCursor();
    prepare();
    TFbDatabase& db = database();
    TFbTransaction& tr = transaction();
    if (!tr.InTransaction()) {
        if (!tr.DefaultDatabase)
            tr.DefaultDatabase = &db;
        tr.StartTransaction();
    }
    // The transaction must be active on the same database the statement was prepared on.
    if (tr.m_activeDatabase != &db)
        throw EFbError("Transaction belongs to another database");
    for (auto& null : m_inNulls)
        null = -1;
    const auto& api = fbApi();
    ServerCall sv(db);
    const auto dialect = static_cast<unsigned short>(db.SQLDialect);
    // No input descriptor is passed when the statement has no parameters.
    XSQLDA* in = m_in->sqld > 0 ? m_in.get() : nullptr;
    // A procedure that returns values delivers its one row through isc_dsql_execute2, with no
    // cursor to fetch from.
    if (m_type == isc_info_sql_stmt_exec_procedure && m_out->sqld > 0) {
        api.isc_dsql_execute2(sv.get(), &tr.m_handle, &m_stmt, dialect, in, m_out.get());
        sv.check();
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            const XSQLVAR& var = *(&m_out->sqlvar[0] + i);
            bool numeric = false;
            m_fields[i].m_value.reset();
            if (!(var.sqltype & 1) || *var.sqlind >= 0)
                m_fields[i].m_value = columnText(var, numeric);
            m_fields[i].m_numeric = numeric;
        }
        return;
    }
    api.isc_dsql_execute(sv.get(), &tr.m_handle, &m_stmt, dialect, in);
    sv.check();
    if (isSelect()) {
        // Only selects leave a cursor; registering it with the transaction lets the transaction's
        // end reach it.
        m_cursorTransaction = &tr;
        tr.m_registry->statements.push_back(this);
    }
}

bool StatementCore::fetch()
{
    if (!m_cursorTransaction)
        return false;
    const auto& api = fbApi();
    // Fetches use the database and dialect fixed at prepare, not the owner's current assignments.
    ServerCall sv(*m_preparedDatabase);
    const ISC_STATUS code =
        api.isc_dsql_fetch(sv.get(), &m_stmt, static_cast<unsigned short>(m_preparedDialect), m_out.get());
    // Status 100 marks the end of the result; the fields keep the values of the previous row.
    if (code == 100)
        return false;
    sv.check();
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const XSQLVAR& var = *(&m_out->sqlvar[0] + i);
        bool numeric = false;
        m_fields[i].m_value.reset();
        // A nullable column with a negative indicator stays without a value; every other column is
        // converted to text.
        if (!((var.sqltype & 1) && *var.sqlind < 0))
            m_fields[i].m_value = columnText(var, numeric);
        m_fields[i].m_numeric = numeric;
    }
    return true;
}

} // namespace db::detail
