#pragma once

// Connections, queries and tables reached through the alias registry (db/Aliases.h): the
// launcher databases and the script catalogue. Results are read whole when a dataset opens,
// rows in the order the server gives them.

#include "db/Aliases.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace db {

namespace detail {
class Connection;
}

class TField
{
public:
    const std::string& FieldName() const { return m_name; }
    bool IsNull() const { return !m_value.has_value(); }
    // NULL (or no current row) reads as empty text.
    std::string AsString() const;
    // NULL (or no current row) reads as 0; text that is not a whole number raises EDatabaseError.
    int AsInteger() const;
    // The text split into lines at its line breaks (CR LF, or LF alone); a final line break
    // does not start another line.
    std::vector<std::string> AsLines() const;

private:
    friend class TDataSet;
    std::string m_name;
    std::optional<std::string> m_value;
};

class TDatabase
{
public:
    TDatabase();
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    std::string AliasName;
    // The name its queries know it by ("SISMULT", "Sistema_my"); informational here.
    std::string DatabaseName;
    // Login: "USER NAME=..." or "USERNAME=...", and "PASSWORD=...".
    std::vector<std::string> Params;
    bool LoginPrompt = false;

    // Connects through the alias's driver; raises EDatabaseError (EUnknownAlias for an alias
    // that is not defined). Opening an open database does nothing, unless AliasName has changed
    // since: that raises rather than leave the old connection in place.
    void Open();
    void Close();
    bool Connected() const;

    // For the datasets: raises when not connected.
    detail::Connection& connection();

private:
    std::unique_ptr<detail::Connection> m_connection;
    std::string m_connectedAlias;
};

class TTable;

// What queries and tables share: the rows, the current row and the fields.
class TDataSet
{
public:
    TDataSet() = default;
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    TDatabase* Database = nullptr;

    virtual void Open() = 0;
    void Close();
    bool Active() const { return m_active; }
    int RecordCount() const;
    // True when the dataset is empty or Next went past the last row.
    bool Eof() const;
    // Past the last row the last row stays current.
    void Next();
    void First();
    // Names compare without regard to ASCII case; an unknown name raises EDatabaseError.
    const TField& FieldByName(const std::string& name) const;
    int FieldCount() const { return static_cast<int>(m_fields.size()); }

protected:
    void openWith(const std::string& sql);
    detail::Connection& connection() const;

private:
    friend class TTable;
    std::vector<std::string> m_columns;
    std::vector<std::vector<std::optional<std::string>>> m_rows;
    std::vector<TField> m_fields;
    std::size_t m_current = 0;
    bool m_eof = true;
    bool m_active = false;
    std::vector<TTable*> m_details;

    void loadCurrent();
    void notifyDetails();
};

class TQuery : public TDataSet
{
public:
    // The statement, one line per entry (SQL.clear() / SQL.push_back(...)).
    std::vector<std::string> SQL;

    void Open() override;
    // Runs a statement that returns no rows.
    void ExecSQL();
};

// A table, optionally slaved to a master dataset: while both are open its rows are those whose
// IndexFieldNames columns equal the master's MasterFields columns in the master's current row.
class TTable : public TDataSet
{
public:
    ~TTable() override;

    std::string TableName;
    // Field lists separated by ';', e.g. "programa;versao".
    std::string IndexFieldNames;
    std::string MasterFields;
    TDataSet* MasterSource = nullptr;

    void Open() override;

private:
    friend class TDataSet;
    TDataSet* m_registeredMaster = nullptr;
    void detach();
};

} // namespace db
