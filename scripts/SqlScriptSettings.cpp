#include "scripts/SqlScript.h"

#include "scripts/SqlScriptText.h"

#include <algorithm>

namespace scripts {

namespace {

bool isOn(const std::string& value)
{
    return sameText(value, "ON");
}

// A transaction parameter name without its optional prefix, in lower case.
std::string tpbName(const std::string& line)
{
    std::string name = std::string(trimBlanks(line));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name.rfind("isc_tpb_", 0) == 0)
        name.erase(0, 8);
    return name;
}

// Connection parameter for a CONNECT keyword; empty for anything else.
std::string dpbName(const std::string& keyword)
{
    if (sameText(keyword, "USER"))
        return "user_name";
    if (sameText(keyword, "PASSWORD"))
        return "password";
    if (sameText(keyword, "ROLE"))
        return "user_role";
    return std::string();
}

} // namespace

void TSqlScript::applySetting(const std::string& setting)
{
    const auto tokens = statementTokens(setting);
    const std::string name = upperAscii(tokenAt(tokens, 0));
    const std::string value = tokenAt(tokens, 1);
    if (name == "AUTODDL") {
        AutoDDL = isOn(value);
    } else if (name == "STATISTICS") {
        Statistics = isOn(value);
        if (m_executing && m_database && m_database->Connected()) {
            if (Statistics)
                m_stats.Start(*m_database);
            else
                m_stats.Stop(*m_database);
        }
    } else if (name == "SQL") {
        setDialect(tokenAt(tokens, 2));
    } else if (name == "NAMES") {
        m_charSet = value;
    } else if (name == "SAVEPOINTS") {
        if (!Transaction)
            return;
        auto& params = Transaction->Params;
        const auto isNoSavepoint = [](const std::string& line) { return tpbName(line) == "no_savepoint"; };
        if (sameText(value, "OFF")) {
            if (std::none_of(params.begin(), params.end(), isNoSavepoint))
                params.push_back("no_savepoint");
        } else {
            params.erase(std::remove_if(params.begin(), params.end(), isNoSavepoint), params.end());
        }
    }
}

void TSqlScript::setDialect(const std::string& value)
{
    const int dialect = toInteger(value);
    if (m_database && m_database->SQLDialect != dialect) {
        if (m_database->Connected())
            reconnect(dialect);
        else
            m_database->SQLDialect = dialect;
    }
    // Only a dialect that took effect is kept for CONNECT and CREATE DATABASE.
    m_sqlDialect = dialect;
}

void TSqlScript::reconnect(int dialect)
{
    db::TFbDatabase& db = database();
    // Closing would roll back what the script has done so far; the caller commits the script's
    // work in the end anyway, so keep it instead of losing it silently.
    commitPending(db);
    // The counters belong to the connection: close the count of this one and start over on the next.
    const bool counting = m_stats.Started();
    if (counting)
        m_stats.Stop(db);
    db.Close();
    const int previous = db.SQLDialect;
    db.SQLDialect = dialect;
    try {
        db.Open();
    } catch (const db::EFbError&) {
        if (dialect == previous)
            throw;
        // A dialect the connection refuses must not leave the database closed for the statements
        // and scripts that follow: reopen it as it was, then report the refusal.
        db.SQLDialect = previous;
        db.Open();
        if (counting)
            m_stats.Start(db);
        throw;
    }
    if (counting)
        m_stats.Start(db);
}

void TSqlScript::commitPending(db::TFbDatabase& db)
{
    for (db::TFbTransaction* transaction : {Transaction, db.DefaultTransaction, &m_ddlTransaction}) {
        if (transaction && transaction->InTransaction() && transaction->DefaultDatabase == &db)
            transaction->Commit();
    }
}

db::TFbDatabase& TSqlScript::detachedOwnDatabase()
{
    takeOwnDatabase();
    db::TFbDatabase& db = *m_database;
    if (db.Connected()) {
        commitPending(db);
        // Counters of the next connection do not subtract from this one's.
        if (m_stats.Started())
            m_stats.Stop(db);
        db.Close();
    }
    return db;
}

void TSqlScript::takeOwnDatabase()
{
    if (m_ownDatabase && m_database == m_ownDatabase.get())
        return;
    // Counters of two databases do not subtract.
    if (m_stats.Started() && m_database && m_database->Connected())
        m_stats.Stop(*m_database);
    auto database = std::make_unique<db::TFbDatabase>();
    auto transaction = std::make_unique<db::TFbTransaction>();
    database->LoginPrompt = false;
    database->DefaultTransaction = transaction.get();
    transaction->DefaultDatabase = database.get();
    // A database of an earlier CONNECT is replaced: its transaction goes first.
    m_ownTransaction = std::move(transaction);
    m_ownDatabase = std::move(database);
    Transaction = m_ownTransaction.get();
    SetDatabase(m_ownDatabase.get());
}

void TSqlScript::connect(const std::string& sql)
{
    const auto tokens = statementTokens(sql);
    db::TFbDatabase& db = detachedOwnDatabase();
    db.SQLDialect = m_sqlDialect;
    db.Params.clear();
    db.DatabaseName = stripQuotes(tokenAt(tokens, 1));
    std::string name;
    for (std::size_t i = 2; i + 1 < tokens.size(); i += 2) {
        const std::string keyword = dpbName(tokens[i]);
        if (!keyword.empty())
            name = keyword;
        db.Params.push_back(name + "=" + stripQuotes(tokens[i + 1]));
    }
    if (!m_charSet.empty())
        db.Params.push_back("lc_ctype=" + m_charSet);
    db.Open();
}

void TSqlScript::createDatabase(const std::string& sql)
{
    const auto tokens = statementTokens(sql);
    db::TFbDatabase& db = detachedOwnDatabase();
    db.Params.clear();
    db.DatabaseName = stripQuotes(tokenAt(tokens, 2));
    std::string clauses;
    for (std::size_t i = 3; i < tokens.size(); i += 2) {
        const std::string pair = tokens[i] + (i + 1 < tokens.size() ? " " + tokens[i + 1] : std::string());
        clauses += pair + "\n";
        // Login clauses are kept as connection parameters too, so that RECONNECT can log in.
        const std::string keyword = dpbName(tokens[i]);
        if (!keyword.empty() && i + 1 < tokens.size())
            db.Params.push_back(keyword + "=" + stripQuotes(tokens[i + 1]));
    }
    db.SQLDialect = m_sqlDialect;
    db.CreateDatabase("CREATE DATABASE '" + db.DatabaseName + "' " + clauses);
    if (Statistics && db.Connected())
        m_stats.Start(db);
}

void TSqlScriptStats::Clear()
{
    *this = TSqlScriptStats();
}

void TSqlScriptStats::Start(db::TFbDatabase& database)
{
    m_start = database.ReadCounters();
    m_started = true;
}

void TSqlScriptStats::Stop(db::TFbDatabase& database)
{
    if (!m_started)
        return;
    const db::FbDatabaseCounters end = database.ReadCounters();
    Totals.pageBuffers += end.pageBuffers - m_start.pageBuffers;
    Totals.reads += end.reads - m_start.reads;
    Totals.writes += end.writes - m_start.writes;
    Totals.fetches += end.fetches - m_start.fetches;
    Totals.sequentialReads += end.sequentialReads - m_start.sequentialReads;
    Totals.indexedReads += end.indexedReads - m_start.indexedReads;
    Totals.currentMemory += end.currentMemory - m_start.currentMemory;
    m_started = false;
}

} // namespace scripts
