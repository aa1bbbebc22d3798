/*
 * Adapts TFbDatabase and TFbTransaction to the generic Connection interface. The constructor
 * builds connection parameters from the alias settings and opens the database. Each query or
 * execute runs in the one shared transaction and commits it at once, rolling back on failure, and
 * Firebird errors are rethrown as EDatabaseError.
 */
#include "db/Driver.h"
#include "db/FbDatabase.h"

namespace db::detail {
namespace {

class FirebirdConnection : public Connection
{
public:
    explicit FirebirdConnection(const ConnectSettings& settings)
    {
        // The same line that AliasParam(alias, "SERVER NAME") reports: the alias names one database.
        m_database.DatabaseName = settings.location();
        const std::string dialect = settings.param("SQLDIALECT");
        if (!dialect.empty() && dialect != "1" && dialect != "3")
            throw EDatabaseError("Firebird alias: SQLDIALECT must be 1 or 3, not " + dialect);
        // An empty SQLDIALECT means dialect 3.
        m_database.SQLDialect = dialect == "1" ? 1 : 3;
        if (!settings.user.empty())
            m_database.Params.push_back("user_name=" + settings.user);
        if (!settings.password.empty())
            m_database.Params.push_back("password=" + settings.password);
        const std::string charset = settings.param("CHARSET");
        if (!charset.empty())
            m_database.Params.push_back("lc_ctype=" + charset);
        m_transaction.DefaultDatabase = &m_database;
        // Read committed with record versions, and nowait, so a lock conflict fails at once
        // instead of blocking.
        m_transaction.Params = {"read_committed", "rec_version", "nowait"};
        m_database.DefaultTransaction = &m_transaction;
        try {
            m_database.Open();
        } catch (const EFbError& e) {
            throw EDatabaseError(e.what());
        }
    }

    ResultTable query(const std::string& sql) override
    {
        ResultTable table;
        try {
            TFbQuery query;
            query.Database = &m_database;
            query.SQL = {sql};
            query.ParamCheck = false;
            query.Open();
            for (int i = 0; i < query.FieldCount(); ++i)
                table.columns.push_back(query.Fields(i).FieldName());
            for (; !query.Eof(); query.Next()) {
                auto& row = table.rows.emplace_back();
                for (int i = 0; i < query.FieldCount(); ++i) {
                    const TFbField& field = query.Fields(i);
                    row.push_back(field.IsNull() ? std::nullopt : std::optional<std::string>(field.AsString()));
                }
            }
            query.Close();
            // Committing after every read ends the transaction, so nothing stays open between
            // calls.
            m_transaction.Commit();
        } catch (const EFbError& e) {
            rollbackQuietly();
            throw EDatabaseError(e.what());
        }
        return table;
    }

    void execute(const std::string& sql) override
    {
        try {
            m_database.ExecuteImmediate(m_transaction, sql);
            m_transaction.Commit();
        } catch (const EFbError& e) {
            rollbackQuietly();
            throw EDatabaseError(e.what());
        }
    }

    std::string quote(const std::string& value) override { return quoteDoubled(value); }

private:
    // Declared before m_transaction, so it is destroyed after it, and the transaction's destructor
    // can still roll back on an open database.
    TFbDatabase m_database;
    TFbTransaction m_transaction;

    void rollbackQuietly()
    {
        // Only an active transaction is rolled back, and its error is swallowed so the original
        // error is the one rethrown.
        if (!m_transaction.InTransaction())
            return;
        try {
            m_transaction.Rollback();
        } catch (const EFbError&) {
        }
    }
};

} // namespace

std::unique_ptr<Connection> connectFirebird(const ConnectSettings& settings)
{
    return std::make_unique<FirebirdConnection>(settings);
}

} // namespace db::detail
