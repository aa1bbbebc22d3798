/*
 * Builds the per-test Firebird setup: a scratch directory the server can write, a database created
 * through the server holding table T with three rows, and db reopened on it with tr as its default
 * transaction. SetUp skips the test when any of the four server variables is missing, and TearDown
 * closes db before removing the directory. openSecond gives a separate connection, while
 * execCommitted and scalar each run in a transaction of their own, so their work stays apart from
 * tr.
 */
#include "tests/db/FbTestSupport.h"

#include "tests/db/PeerFaults.h"
#include "tests/support/Servers.h"

#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace fbtest {

ScratchDir::ScratchDir(const std::string& parent)
{
    std::string pattern = (fs::path(parent) / "fbtest-XXXXXX").string();
    // mkdtemp replaces the XXXXXX suffix in place, so pattern holds the created path afterward.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed in " + parent);
    m_path = pattern;
    // Opened to every user so the server process, running as its own user, can create the database
    // file here.
    chmod(m_path.c_str(), 0777);
}

ScratchDir::~ScratchDir()
{
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

void FbServerTest::SetUp()
{
    using testsupport::requireServerEnv;
    if (!requireServerEnv("QUENBY_FB_SERVER", env.server) || !requireServerEnv("QUENBY_FB_DATA_DIR", env.dataDir) ||
        !requireServerEnv("QUENBY_FB_USER", env.user) || !requireServerEnv("QUENBY_FB_PASSWORD", env.password)) {
        GTEST_SKIP();
    }
    dir = std::make_unique<ScratchDir>(env.dataDir);
    databaseName = remoteName("test.fdb");
    db.SQLDialect = 3;
    db.CreateDatabase("CREATE DATABASE '" + databaseName + "' USER '" + env.user + "' PASSWORD '" + env.password +
                      "' DEFAULT CHARACTER SET UTF8");
    db.DefaultTransaction = &tr;
    tr.DefaultDatabase = &db;
    db.ExecuteImmediate(tr, "CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(40))");
    tr.Commit();
    db.ExecuteImmediate(tr, "INSERT INTO T VALUES (1, 'one')");
    db.ExecuteImmediate(tr, "INSERT INTO T VALUES (2, 'two')");
    db.ExecuteImmediate(tr, "INSERT INTO T VALUES (3, NULL)");
    tr.Commit();
    // The connection left by CreateDatabase is closed and reopened from DatabaseName and Params,
    // the same settings openSecond copies.
    db.Close();
    db.DatabaseName = databaseName;
    db.Params = {"user_name=" + env.user, "password=" + env.password};
    db.Open();
}

void FbServerTest::TearDown()
{
    // db closes before the directory holding its file is removed.
    db.Close();
    dir.reset();
}

std::string FbServerTest::remoteName(const std::string& file) const
{
    return env.server + ":" + dir->file(file);
}

void FbServerTest::openSecond(db::TFbDatabase& other, db::TFbTransaction& otherTr) const
{
    other.DatabaseName = databaseName;
    other.Params = db.Params;
    other.DefaultTransaction = &otherTr;
    otherTr.DefaultDatabase = &other;
    other.Open();
}

pid_t FbServerTest::serverPid() const
{
    // The pid file lies in run, beside the data directory.
    return peerfaults::pidFromFile(fs::path(env.dataDir).parent_path() / "run" / "fbguard.pid");
}

void FbServerTest::execCommitted(const std::string& sql)
{
    db::TFbTransaction own;
    own.DefaultDatabase = &db;
    db.ExecuteImmediate(own, sql);
    own.Commit();
}

std::string FbServerTest::scalar(const std::string& sql)
{
    db::TFbTransaction own;
    own.DefaultDatabase = &db;
    db::TFbQuery query;
    query.Transaction = &own;
    query.SQL = {sql};
    query.Open();
    std::string value = query.Fields(0).AsString();
    own.Rollback();
    return value;
}

} // namespace fbtest
