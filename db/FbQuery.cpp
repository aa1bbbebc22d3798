/*
 * Implements the two statement front ends, each over its own StatementCore: TFbQuery opens a
 * result set and walks it row by row, while TFbStatement exposes prepare, execute and close
 * separately. Both pass their Database and Transaction members by reference to the core, which
 * reads them at each call, so reassigning them takes effect on the next prepare or execute.
 * TFbQuery's SQL lines are joined into the core's text on every Open or ExecSQL.
 */
#include "db/FbDatabase.h"

#include "db/FbInternal.h"

namespace db {

namespace {

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += '\n';
        text += lines[i];
    }
    return text;
}

// ASCII case-insensitive equality; non-ASCII bytes must match exactly.
bool sameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
        if (up(a[i]) != up(b[i]))
            return false;
    }
    return true;
}

} // namespace

TFbQuery::TFbQuery() : m_core(std::make_unique<detail::StatementCore>(Database, Transaction)) {}

TFbQuery::~TFbQuery() = default;

void TFbQuery::Open()
{
    // Any earlier cursor is closed first, so reopening restarts from the first row.
    Close();
    m_core->text = joinLines(SQL);
    m_core->paramCheck = ParamCheck;
    // Checked before running: a statement without rows must not take effect through Open.
    m_core->prepare();
    if (!m_core->isSelect())
        throw EFbError("The statement does not return a result set");
    m_core->execute();
    m_core->active = true;
    try {
        // The first row is read at once; a failure here closes the query again so it is not left
        // active without a row.
        m_eof = !m_core->fetch();
    } catch (const EFbError&) {
        Close();
        throw;
    }
    // With an empty result the fields keep their names but hold no value.
    if (m_eof) {
        for (TFbField& field : m_core->fields())
            field.m_value.reset();
    }
}

void TFbQuery::Close()
{
    m_core->closeCursor();
    m_core->active = false;
    m_eof = true;
}

bool TFbQuery::Active() const
{
    return m_core->active;
}

bool TFbQuery::Eof() const
{
    // A closed query always reports end of data.
    return !m_core->active || m_eof;
}

void TFbQuery::Next()
{
    if (!m_core->active)
        throw EFbError("Query is not open");
    if (m_eof)
        return;
    // The fields keep the last row when the end is reached.
    std::vector<TFbField> last = m_core->fields();
    if (!m_core->fetch()) {
        m_eof = true;
        m_core->fields() = std::move(last);
    }
}

const TFbField& TFbQuery::FieldByName(const std::string& name) const
{
    if (!m_core->active)
        throw EFbError("Query is not open");
    // Lookup is case-insensitive and returns the first of several columns with the same name.
    for (const TFbField& field : m_core->fields())
        if (sameName(field.FieldName(), name))
            return field;
    throw EFbError("Field '" + name + "' not found");
}

int TFbQuery::FieldCount() const
{
    return m_core->active ? static_cast<int>(m_core->fields().size()) : 0;
}

const TFbField& TFbQuery::Fields(int index) const
{
    if (!m_core->active || index < 0 || index >= static_cast<int>(m_core->fields().size()))
        throw EFbError("Field index " + std::to_string(index) + " out of range");
    return m_core->fields()[static_cast<std::size_t>(index)];
}

void TFbQuery::ExecSQL()
{
    Close();
    m_core->text = joinLines(SQL);
    if (m_core->text.find_first_not_of(" \t\r\n") == std::string::npos)
        throw EFbError("Empty SQL statement");
    m_core->paramCheck = ParamCheck;
    // execute prepares as needed; a cursor that a SELECT opens is closed at once, so ExecSQL never
    // leaves rows to fetch and never makes the query active.
    m_core->execute();
    m_core->closeCursor();
}

TFbStatement::TFbStatement() : m_core(std::make_unique<detail::StatementCore>(Database, Transaction)) {}

TFbStatement::~TFbStatement() = default;

void TFbStatement::SetSQL(const std::string& text)
{
    // Only a changed text drops the prepared statement, so setting the same text again keeps it
    // prepared.
    if (text != m_core->text)
        m_core->unprepare();
    m_core->text = text;
}

const std::string& TFbStatement::SQL() const
{
    return m_core->text;
}

void TFbStatement::SetParamCheck(bool on)
{
    if (on != m_core->paramCheck)
        m_core->unprepare();
    m_core->paramCheck = on;
}

bool TFbStatement::ParamCheck() const
{
    return m_core->paramCheck;
}

void TFbStatement::Prepare()
{
    m_core->prepare();
}

bool TFbStatement::Prepared() const
{
    return m_core->prepared();
}

std::vector<std::string> TFbStatement::ParamNames() const
{
    // Returns a copy of the names recognised at the last prepare; empty when ParamCheck was off.
    return m_core->paramNames();
}

int TFbStatement::ParamCount() const
{
    return m_core->paramCount();
}

void TFbStatement::Execute()
{
    m_core->execute();
}

void TFbStatement::Close()
{
    m_core->closeCursor();
}

bool TFbStatement::ResultOpen() const
{
    return m_core->cursorOpen();
}

} // namespace db
