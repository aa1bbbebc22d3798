// The catalogue server is reached over the internet: a server that stops answering must end in an
// error after the alias's timeouts, not in a screen that waits for as long as it stays silent.
#include "db/AliasDatabase.h"
#include "tests/db/AliasTestSupport.h"
#include "tests/db/PeerFaults.h"
#include "tests/support/Servers.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace db;
using namespace std::chrono_literals;
using aliastest::AliasFileScope;

namespace {

using peerfaults::failureOf;

TEST(MySqlTimeouts, ConnectGivesUpOnAPortThatNeverAnswers)
{
    peerfaults::SilentPort silent;
    testsupport::TempDir temp;
    // Two settings show that the wait follows the alias's value rather than a fixed default.
    for (const int seconds : {1, 2}) {
        SCOPED_TRACE(seconds);
        const auto file = temp.write(
            "aliases.conf", "[Check]\nDRIVER=MYSQL\nSERVER NAME=127.0.0.1\nPORT=" + std::to_string(silent.port()) +
                                "\nCONNECT TIMEOUT=" + std::to_string(seconds) + "\n");
        AliasFileScope scope(file.string());
        TDatabase database;
        database.AliasName = "Check";
        database.Params = {"USER NAME=x", "PASSWORD=y"};
        // failureOf yields the expected exception's message and the time Open took, which the
        // checks below compare with seconds.
        const auto [message, elapsed] = failureOf<EDatabaseError>([&] { database.Open(); });
        EXPECT_FALSE(database.Connected());
        // The wait must reach 90% of the setting, for example 0.9 for a setting of 1, and stay
        // under the setting multiplied by kDeadlineSlack.
        EXPECT_GE(elapsed, seconds * 0.9) << message;
        EXPECT_LT(elapsed, seconds * peerfaults::kDeadlineSlack) << message;
    }
}

TEST(MySqlTimeouts, MalformedTimeoutsAreNamed)
{
    testsupport::TempDir temp;
    // A word, zero, a negative number and a fraction must each be refused, not rounded or
    // replaced.
    for (const char* line : {"CONNECT TIMEOUT=soon", "READ TIMEOUT=0", "READ TIMEOUT=-5", "CONNECT TIMEOUT=1.5"}) {
        SCOPED_TRACE(line);
        const auto file =
            temp.write("aliases.conf", std::string("[Check]\nDRIVER=MYSQL\nSERVER NAME=127.0.0.1\n") + line + "\n");
        AliasFileScope scope(file.string());
        TDatabase database;
        database.AliasName = "Check";
        const auto [message, elapsed] = failureOf<EDatabaseError>([&] { database.Open(); });
        // The expected text is the key before '=', so 'CONNECT TIMEOUT=soon' must give a message
        // naming 'CONNECT TIMEOUT'.
        EXPECT_NE(message.find(std::string(line).substr(0, std::string(line).find('='))), std::string::npos) << message;
    }
}

// A server process that is stopped mid-session: the query ends after READ TIMEOUT, and once the
// server runs again the same database object reconnects.
TEST(MySqlTimeouts, QueryOnAFrozenServerEndsAtTheReadTimeout)
{
    std::string port, database, user, password, socket;
    // The test needs a running MySQL server described by these variables; if any of them is
    // missing, the test is skipped rather than failed.
    if (!testsupport::requireServerEnv("QUENBY_MYSQL_PORT", port) ||
        !testsupport::requireServerEnv("QUENBY_MYSQL_DATABASE", database) ||
        !testsupport::requireServerEnv("QUENBY_MYSQL_USER", user) ||
        !testsupport::requireServerEnv("QUENBY_MYSQL_PASSWORD", password) ||
        !testsupport::requireServerEnv("QUENBY_MYSQL_SOCKET", socket))
        GTEST_SKIP();
    // The server's process id comes from mysqld.pid in the socket's directory, so that the process
    // can be stopped while the query waits.
    const pid_t server = peerfaults::pidFromFile(std::filesystem::path(socket).parent_path() / "mysqld.pid");
    ASSERT_GT(server, 0);
    testsupport::TempDir temp;
    const auto file = temp.write("aliases.conf", "[Check]\nDRIVER=MYSQL\nSERVER NAME=127.0.0.1\nPORT=" + port +
                                                     "\nDATABASE NAME=" + database + "\nREAD TIMEOUT=2\n");
    AliasFileScope scope(file.string());
    TDatabase catalogue;
    catalogue.AliasName = "Check";
    catalogue.Params = {"USER NAME=" + user, "PASSWORD=" + password};
    catalogue.Open();
    TQuery query;
    query.Database = &catalogue;
    query.SQL = {"SELECT 1 AS one"};
    // The query must fail with a message quoting the 2 s READ TIMEOUT, after at least 1.9 s and in
    // less than 2 s multiplied by kDeadlineSlack.
    const auto [message, elapsed] = peerfaults::failureWhileFrozen<EDatabaseError>(server, [&] { query.Open(); });
    EXPECT_NE(message.find("The MySQL server did not answer within 2 s."), std::string::npos) << message;
    EXPECT_GE(elapsed, 1.9) << message;
    EXPECT_LT(elapsed, 2.0 * peerfaults::kDeadlineSlack) << message;
    // Reusing the same query and database after the failure shows that the connection is restored
    // once the server answers again.
    query.Open();
    EXPECT_EQ(query.FieldByName("one").AsInteger(), 1);
}

} // namespace
