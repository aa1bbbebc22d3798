/*
 * Opens databases named by an alias and reads query results into memory. TDatabase looks its alias
 * up in the registry file, takes the login from its own Params or the alias's lines, and connects
 * through the driver the alias names. Datasets run SQL through that connection, copy every row,
 * then move a current-row index and refresh each TField from it. A TTable with a MasterSource
 * filters on the master's current row and enters itself in the master's detail list, so each move,
 * reopen or close of the master reopens the open details; detach and both destructors keep these
 * two pointers matched.
 */
#include "db/AliasDatabase.h"

#include "platform/core/Text.h"

#include "db/Driver.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace db {
namespace {

using platform::upperAscii;

std::string trimmed(const std::string& text)
{
    return platform::trimmed(text, " \t");
}

// Splits at every ';', trims spaces and tabs, and drops empty pieces: "a; ;b;" gives {"a", "b"}
// and an empty string gives no fields.
std::vector<std::string> fieldList(const std::string& text)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(';', start);
        // When no ';' is left, end is npos, which substr takes as "to the end of the text".
        const std::string field = trimmed(text.substr(start, end == std::string::npos ? end : end - start));
        if (!field.empty())
            fields.push_back(field);
        if (end == std::string::npos)
            return fields;
        start = end + 1;
    }
}

// LF between entries and none after the last; an empty list gives empty text.
std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\n" : "") + lines[i];
    return text;
}

// Value of the first NAME= line (ASCII case ignored); nullopt when absent.
std::optional<std::string> paramValue(const std::vector<std::string>& lines, const std::string& name)
{
    const std::string wanted = upperAscii(name);
    for (const std::string& line : lines) {
        const auto eq = line.find('=');
        // The name is trimmed before comparing and the first match wins; the value is returned
        // untrimmed.
        if (eq != std::string::npos && upperAscii(trimmed(line.substr(0, eq))) == wanted)
            return line.substr(eq + 1);
    }
    return std::nullopt;
}

} // namespace

namespace detail {

// Unlike paramValue, the last matching line wins and names are not trimmed, because the parser
// stores alias lines as already trimmed "name=value". An absent name reads the same as an empty
// value.
std::string ConnectSettings::param(const std::string& name) const
{
    const std::string wanted = upperAscii(name);
    std::string value;
    for (const std::string& line : aliasParams) {
        const auto eq = line.find('=');
        if (eq != std::string::npos && upperAscii(line.substr(0, eq)) == wanted)
            value = line.substr(eq + 1);
    }
    return value;
}

// Whichever of SERVER NAME or DATABASE NAME comes later in the alias wins.
std::string ConnectSettings::location() const
{
    std::string value;
    for (const std::string& line : aliasParams) {
        const auto eq = line.find('=');
        // A line without '=' gets an empty name, which matches neither key, so substr is never
        // called with npos + 1.
        const std::string name = eq == std::string::npos ? std::string() : upperAscii(line.substr(0, eq));
        if (name == "SERVER NAME" || name == "DATABASE NAME")
            value = line.substr(eq + 1);
    }
    return value;
}

// Doubles each single quote inside the value: O'Brien becomes 'O''Brien'.
std::string quoteDoubled(const std::string& value)
{
    std::string quoted = "'";
    for (char c : value) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}

} // namespace detail

std::string TField::AsString() const
{
    return m_value.value_or(std::string());
}

int TField::AsInteger() const
{
    if (!m_value)
        return 0;
    const std::string text = trimmed(*m_value);
    if (text.empty())
        return 0;
    long long value = 0;
    // Parsing into long long and checking the int range afterwards makes "3000000000" raise
    // instead of wrapping. " 42 " gives 42 after trimming; "42x" raises because end stops before
    // the text's end.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        throw EDatabaseError("'" + *m_value + "' is not a valid integer value for field " + m_name);
    return static_cast<int>(value);
}

std::vector<std::string> TField::AsLines() const
{
    std::vector<std::string> lines;
    const std::string text = AsString();
    std::size_t start = 0;
    while (start < text.size()) {
        const auto lf = text.find('\n', start);
        if (lf == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        std::size_t end = lf;
        // Only a CR directly before the LF is dropped; the end > start test keeps an empty line
        // from reading the previous line's byte. "a\r\n\nb" gives {"a", "", "b"}.
        if (end > start && text[end - 1] == '\r')
            --end;
        lines.push_back(text.substr(start, end - start));
        start = lf + 1;
    }
    return lines;
}

TDatabase::TDatabase() = default;
TDatabase::~TDatabase() = default;

void TDatabase::Open()
{
    if (m_connection) {
        // Only the alias name is compared, so changed Params take effect only after Close.
        if (AliasName == m_connectedAlias)
            return;
        throw EDatabaseError("Cannot open alias " + AliasName + ": the database is still open on alias " +
                             m_connectedAlias);
    }
    // The registry file is read again on every Open, so edits to it apply to the next connection.
    const std::string path = AliasRegistry::defaultPath();
    const AliasRegistry registry = AliasRegistry::load(path);
    const AliasEntry* entry = registry.find(AliasName);
    if (!entry)
        throw EUnknownAlias("Alias " + AliasName + " not found in " + path);
    detail::ConnectSettings settings{entry->params, {}, {}};
    // USER NAME in Params comes first, then USERNAME, then the alias's USER NAME. An empty value
    // falls through to the next source.
    settings.user = paramValue(Params, "USER NAME").value_or(paramValue(Params, "USERNAME").value_or(""));
    if (settings.user.empty())
        settings.user = settings.param("USER NAME");
    // A PASSWORD line in Params wins even when empty; only a missing line falls back to the alias.
    settings.password = paramValue(Params, "PASSWORD").value_or(settings.param("PASSWORD"));
    switch (entry->driver) {
    case AliasDriver::Firebird:
        m_connection = detail::connectFirebird(settings);
        break;
    case AliasDriver::MySql:
        m_connection = detail::connectMySql(settings);
        break;
    case AliasDriver::Sqlite:
        m_connection = detail::connectSqlite(settings);
        break;
    }
    // Recorded only after the driver call returned; a failing connect leaves the database closed.
    m_connectedAlias = AliasName;
}

void TDatabase::Close()
{
    // m_connectedAlias is kept, but Open tests m_connection first, so any alias may be opened
    // after Close.
    m_connection.reset();
}

bool TDatabase::Connected() const
{
    return m_connection != nullptr;
}

detail::Connection& TDatabase::connection()
{
    if (!m_connection)
        throw EDatabaseError("Database " + (DatabaseName.empty() ? AliasName : DatabaseName) + " is not open");
    return *m_connection;
}

TDataSet::~TDataSet()
{
    // Clears each detail's back pointer, so a detail that detaches or is destroyed later does not
    // touch this freed list.
    for (TTable* detail : m_details)
        detail->m_registeredMaster = nullptr;
}

detail::Connection& TDataSet::connection() const
{
    if (!Database)
        throw EDatabaseError("Dataset has no database");
    return Database->connection();
}

void TDataSet::openWith(const std::string& sql)
{
    detail::ResultTable table = connection().query(sql);
    m_columns = std::move(table.columns);
    m_rows = std::move(table.rows);
    // Fields are rebuilt for every open and named after the result's columns.
    m_fields.assign(m_columns.size(), TField());
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        m_fields[i].m_name = m_columns[i];
    m_active = true;
    m_current = 0;
    m_eof = m_rows.empty();
    loadCurrent();
    notifyDetails();
}

void TDataSet::loadCurrent()
{
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i].m_value = m_current < m_rows.size() ? m_rows[m_current][i] : std::nullopt;
}

void TDataSet::notifyDetails()
{
    // A copy: a detail that fails to follow closes and unregisters itself.
    const std::vector<TTable*> details = m_details;
    // Only details that are open are reopened; closed ones stay closed.
    for (TTable* detail : details)
        if (detail->Active())
            detail->Open();
}

void TDataSet::Close()
{
    m_active = false;
    m_rows.clear();
    m_columns.clear();
    m_fields.clear();
    m_current = 0;
    m_eof = true;
    // Open details reopen with "1 = 0": they become empty but keep their columns.
    notifyDetails();
}

int TDataSet::RecordCount() const
{
    return m_active ? static_cast<int>(m_rows.size()) : 0;
}

bool TDataSet::Eof() const
{
    return !m_active || m_eof;
}

void TDataSet::Next()
{
    if (!m_active)
        throw EDatabaseError("Dataset is not open");
    // On the last row, or with no rows, only the end flag is set; the current row and the details
    // stay as they are.
    if (m_current + 1 < m_rows.size()) {
        ++m_current;
        loadCurrent();
        notifyDetails();
    } else {
        m_eof = true;
    }
}

void TDataSet::First()
{
    if (!m_active)
        throw EDatabaseError("Dataset is not open");
    m_current = 0;
    m_eof = m_rows.empty();
    loadCurrent();
    notifyDetails();
}

const TField& TDataSet::FieldByName(const std::string& name) const
{
    if (!m_active)
        throw EDatabaseError("Dataset is not open");
    const std::string wanted = upperAscii(name);
    // Linear scan; when two columns share a name, the first one wins.
    for (const TField& field : m_fields)
        if (upperAscii(field.FieldName()) == wanted)
            return field;
    throw EDatabaseError("Field '" + name + "' not found");
}

void TQuery::Open()
{
    // Closing first means a failing query leaves the dataset closed, and its details have already
    // been reopened empty.
    Close();
    openWith(joinLines(SQL));
}

void TQuery::ExecSQL()
{
    // Any rows held before are dropped even though the statement returns none.
    Close();
    connection().execute(joinLines(SQL));
}

TTable::~TTable()
{
    detach();
}

void TTable::detach()
{
    if (m_registeredMaster) {
        auto& details = m_registeredMaster->m_details;
        details.erase(std::remove(details.begin(), details.end(), this), details.end());
    }
    m_registeredMaster = nullptr;
}

void TTable::Open()
{
    if (TableName.empty())
        throw EDatabaseError("Table name is empty");
    const std::vector<std::string> index = fieldList(IndexFieldNames);
    std::string sql = "SELECT * FROM " + TableName;
    if (MasterSource) {
        const std::vector<std::string> master = fieldList(MasterFields);
        // Master fields pair with the leading index fields by position. For "programa;versao" and
        // "programa" the WHERE is "programa = <master's quoted PROGRAMA>" and the ORDER BY is
        // "programa, versao".
        if (master.empty() || master.size() > index.size())
            throw EDatabaseError("Table " + TableName + ": MasterFields do not match IndexFieldNames");
        std::string where;
        // No master row: no detail rows, but the columns are still known.
        if (!MasterSource->Active() || MasterSource->m_rows.empty()) {
            where = "1 = 0";
        } else {
            for (std::size_t i = 0; i < master.size(); ++i) {
                // The master is open here, so an unknown master field raises EDatabaseError.
                const TField& field = MasterSource->FieldByName(master[i]);
                where += (i ? " AND " : "") + index[i] +
                         (field.IsNull() ? " IS NULL" : " = " + connection().quote(field.AsString()));
            }
        }
        sql += " WHERE " + where;
    }
    if (!index.empty()) {
        sql += " ORDER BY ";
        for (std::size_t i = 0; i < index.size(); ++i)
            sql += (i ? ", " : "") + index[i];
    }
    // If the query then fails, the table reads as closed (RecordCount 0, Eof true) and is taken
    // off the master's list, so the master stops reopening it.
    m_active = false;
    try {
        openWith(sql);
    } catch (...) {
        detach();
        throw;
    }
    // The table is registered only when the master has changed, so reopening it under the same
    // master adds no second entry.
    if (MasterSource != m_registeredMaster) {
        detach();
        if (MasterSource) {
            MasterSource->m_details.push_back(this);
            m_registeredMaster = MasterSource;
        }
    }
}

} // namespace db
