/*
 * Sets up each runner test against a live database server. SetUp skips the test unless four
 * environment variables are set. It then creates a fresh dialect-1 database in a private temporary
 * directory under the server's data directory, reopens it with the login, and links database,
 * transaction and runner to each other. TearDown closes the database and removes the directory.
 * The helpers read results either inside the script transaction (pending) or over a separate
 * connection (committed).
 */
#include "tests/scripts/RunnerFixture.h"

#include "tests/support/Servers.h"

#include <cstdlib>
#include <sys/stat.h>

namespace runnertest {

namespace fs = std::filesystem;

void RunnerTest::SetUp()
{
    std::string dataDir;
    using testsupport::requireServerEnv;
    if (!requireServerEnv("QUENBY_FB_SERVER", server) || !requireServerEnv("QUENBY_FB_DATA_DIR", dataDir) ||
        !requireServerEnv("QUENBY_FB_USER", user) || !requireServerEnv("QUENBY_FB_PASSWORD", password))
        GTEST_SKIP();
    // The server's own user creates the files, so the directory must be open to it.
    std::string pattern = (fs::path(dataDir) / "runner-XXXXXX").string();
    // mkdtemp fills in the XXXXXX part of pattern in place and creates the directory.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    chmod(dir.c_str(), 0777);
    databaseName = server + ":" + (dir / "runner.fdb").string();

    database.SQLDialect = 1;
    // CreateDatabase takes the login inside the statement text. The connection is then closed and
    // reopened below with Params, so later work goes through the shared transaction.
    database.CreateDatabase("CREATE DATABASE '" + databaseName + "' " + login());
    database.Close();
    database.DatabaseName = databaseName;
    database.Params = {"user_name=" + user, "password=" + password};
    database.DefaultTransaction = &transaction;
    transaction.DefaultDatabase = &database;
    database.Open();
    runner.SetDatabase(&database);
    runner.Transaction = &transaction;
}

void RunnerTest::TearDown()
{
    database.Close();
    // dir stays empty when SetUp skipped before creating it, so there is nothing to remove. Errors
    // are ignored through ec.
    if (!dir.empty()) {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

std::string RunnerTest::login() const
{
    return "USER '" + user + "' PASSWORD '" + password + "'";
}

void RunnerTest::run(const std::vector<std::string>& lines)
{
    runner.SetScript(lines);
    runner.Execute();
}

// Opens a second connection on each call, so it sees only work that has been committed, never the
// script transaction's pending changes.
std::string RunnerTest::committed(const std::string& sql)
{
    db::TFbDatabase other;
    db::TFbTransaction otherTransaction;
    other.DatabaseName = databaseName;
    other.Params = database.Params;
    other.SQLDialect = 1;
    other.DefaultTransaction = &otherTransaction;
    otherTransaction.DefaultDatabase = &other;
    other.Open();
    db::TFbQuery query;
    query.Database = &other;
    query.SQL = {sql};
    query.Open();
    return query.Fields(0).AsString();
}

// Runs on the runner's own transaction, so it sees changes that are not yet committed.
std::string RunnerTest::pending(const std::string& sql)
{
    db::TFbQuery query;
    query.Database = &database;
    query.Transaction = &transaction;
    query.SQL = {sql};
    query.Open();
    std::string value = query.Fields(0).AsString();
    query.Close();
    return value;
}

bool RunnerTest::tableCommitted(const std::string& table)
{
    return committed("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + table + "'") == "1";
}

} // namespace runnertest
