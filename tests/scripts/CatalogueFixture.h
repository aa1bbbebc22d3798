#pragma once

#include "db/AliasDatabase.h"
#include "db/FbDatabase.h"
#include "scripts/CatalogueRun.h"
#include "scripts/SqlScript.h"
#include "tests/scripts/AguardeComponents.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace scriptstest {

enum class CatalogueKind { MariaDb, Sqlite };
std::string kindName(CatalogueKind kind);

// What the user would have seen of a run.
class RecordingScreen : public scripts::CatalogueRunScreen
{
public:
    int max = 0;
    std::vector<int> positions;
    std::vector<std::string> errorScreens;
    std::vector<std::string> messages;
    std::vector<int> pauses;
    // Called after every move of the bar, to change the world between two scripts.
    std::function<void()> onProgress;

    void setProgressMax(int value) override { max = value; }
    void setProgress(int position) override
    {
        positions.push_back(position);
        if (onProgress)
            onProgress();
    }
    void showErrorScreen(const std::string& caption) override { errorScreens.push_back(caption); }
    void showMessage(const std::string& text) override { messages.push_back(text); }
    void pause(int milliseconds) override { pauses.push_back(milliseconds); }
};

// How an ERP database starts: its VERSAO table missing, present but empty, or holding a version.
struct VersionTable
{
    enum State { Missing, Empty, Holding } state = Holding;
    std::string version = {};
};
inline const VersionTable noTable{VersionTable::Missing};
inline const VersionTable emptyTable{VersionTable::Empty};
// A script's own line that appends a mark to LOG.
std::string logLine(const std::string& mark);

inline VersionTable holding(const std::string& version)
{
    return {VersionTable::Holding, version};
}

// Real servers: ERP databases on the Firebird test server (or embedded), the catalogue on the
// MariaDB test server or in an SQLite file, all reached through an alias file of the test's own.
// Every ERP database has a table LOG (N, V) that the test scripts append to.
class CatalogueFixture : public ::testing::TestWithParam<CatalogueKind>, protected AguardeComponents
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A dialect 1 database behind the alias; embedded ones are opened by their bare path.
    void addErpDatabase(const std::string& alias, const VersionTable& start, bool embedded = false);
    // An alias whose database file does not exist.
    void addMissingDatabase(const std::string& alias);
    void addScript(const std::string& programa, const std::string& versao, const std::string& texto,
                   const std::string& liberado = "S");
    // The alias file with everything added so far; called by run().
    void writeAliases();

    // Runs the catalogue over these entries with the screen's components.
    bool run(const std::vector<std::string>& entries);

    // Read over a fresh connection, so only committed work shows.
    std::string versionOf(const std::string& alias);
    // LOG's V column in order of N, comma-separated.
    std::string logOf(const std::string& alias);
    std::string scalar(const std::string& alias, const std::string& sql);
    // The message the server gives for a statement prepared on the alias's database.
    std::string errorOf(const std::string& alias, const std::string& sql);
    // The catalogue login of the test server, for screens that bring their own.
    std::vector<std::string> catalogueLogin;

    std::string fbServer, fbDataDir, fbUser, fbPassword;
    std::filesystem::path fbDir;
    testsupport::TempDir localDir;
    std::vector<std::string> aliasSections;
    std::optional<std::string> previousAliases;
    std::string catalogueSchema;

    RecordingScreen screen;

    void catalogueExec(const std::string& sql);

private:
    std::string locationOf(const std::string& alias) const;
    void openErp(const std::string& alias, db::TFbDatabase& database, db::TFbTransaction& transaction);
};

} // namespace scriptstest
