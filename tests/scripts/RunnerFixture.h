#pragma once

#include "db/FbDatabase.h"
#include "scripts/SqlScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace runnertest {

// The table most tests work on.
inline const std::string createT = "CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(20));";

// A fresh database on the test server for every test, opened the way the script update opens
// its databases: dialect 1, its transaction being both the database's default and the runner's.
class RunnerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the lines into the runner and runs them.
    void run(const std::vector<std::string>& lines);
    // First column of the first row, read over a second connection, so only committed work shows.
    std::string committed(const std::string& sql);
    // The same inside the script transaction, so pending work shows too.
    std::string pending(const std::string& sql);
    bool tableCommitted(const std::string& table);
    std::string login() const;

    std::string server;
    std::string user;
    std::string password;
    std::filesystem::path dir;
    std::string databaseName;
    db::TFbDatabase database;
    db::TFbTransaction transaction;
    scripts::TSqlScript runner;
};

} // namespace runnertest
