#pragma once

#include "db/FbDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>

namespace fbtest {

// Connection settings exported by tests/support/servers/firebird.sh.
struct FbServer
{
    std::string server;  // "127.0.0.1/port"
    std::string dataDir; // a directory the server's user can write
    std::string user;
    std::string password;
};

// A directory under the server's data directory (reachable by the firebird user), removed at the end.
class ScratchDir
{
public:
    explicit ScratchDir(const std::string& parent);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Each test gets a fresh database created through the server, with a table T (ID integer,
// NAME varchar(40)) holding rows 1 'one', 2 'two', 3 NULL. db is open on it, dialect 3, with tr as
// its default transaction.
class FbServerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // "server:path" for a file in the scratch directory.
    std::string remoteName(const std::string& file) const;
    // Opens a second connection to the same database.
    void openSecond(db::TFbDatabase& other, db::TFbTransaction& otherTr) const;
    // The server process (not its guardian), to freeze it.
    pid_t serverPid() const;
    // Runs a statement and commits it in its own transaction.
    void execCommitted(const std::string& sql);
    // The first column of the first row of a query in a fresh read transaction on db.
    std::string scalar(const std::string& sql);

    FbServer env;
    std::unique_ptr<ScratchDir> dir;
    std::string databaseName;
    db::TFbDatabase db;
    db::TFbTransaction tr;
};

} // namespace fbtest
