// A database server that stops answering must end in EFbError after the connection's deadline,
// not in a program that waits for as long as the server stays frozen.
#include "db/FbDatabase.h"
#include "tests/db/FbTestSupport.h"
#include "tests/db/PeerFaults.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace db;
using namespace std::chrono_literals;
using fbtest::FbServerTest;
using peerfaults::SilentPort;

namespace {

using peerfaults::failureOf;
using peerfaults::failureWhileFrozen;
using peerfaults::kDeadlineSlack;

TEST(FbDeadline, AttachGivesUpOnAPortThatNeverAnswers)
{
    SilentPort silent;
    for (const int seconds : {1, 2}) {
        SCOPED_TRACE(seconds);
        TFbDatabase database;
        database.DatabaseName = "127.0.0.1/" + std::to_string(silent.port()) + ":/nowhere/x.fdb";
        database.Params = {"user_name=ROOT", "password=x"};
        database.ConnectTimeout = std::chrono::seconds(seconds);
        const auto [message, elapsed] = failureOf<EFbError>([&] { database.Open(); });
        EXPECT_FALSE(database.Connected());
        EXPECT_NE(message.find("did not answer within " + std::to_string(seconds) + " s while connecting"),
                  std::string::npos)
            << message;
        EXPECT_GE(elapsed, seconds * 0.9);
        EXPECT_LT(elapsed, seconds * kDeadlineSlack) << message;
    }
}

TEST(FbDeadline, DefaultsAreBounded)
{
    const TFbDatabase database;
    EXPECT_EQ(database.ConnectTimeout, 15s);
    EXPECT_EQ(database.CallTimeout, 10min);
}

using FbFrozenServerTest = FbServerTest;

TEST_F(FbFrozenServerTest, CallsOnAFrozenServerEndAtTheDeadline)
{
    struct Case
    {
        const char* name;
        std::function<void(TFbDatabase&, TFbTransaction&)> prepare;
        std::function<void(TFbDatabase&, TFbTransaction&)> call;
    };
    const auto nothing = [](TFbDatabase&, TFbTransaction&) {};
    const auto startWork = [](TFbDatabase& database, TFbTransaction& transaction) {
        database.ExecuteImmediate(transaction, "INSERT INTO T VALUES (9, 'nine')");
    };
    const Case cases[] = {
        {"query", nothing,
         [](TFbDatabase& database, TFbTransaction&) {
             TFbQuery query;
             query.Database = &database;
             query.SQL = {"SELECT COUNT(*) FROM T"};
             query.Open();
         }},
        {"statement in a running transaction", startWork,
         [](TFbDatabase& database, TFbTransaction& transaction) {
             TFbStatement statement;
             statement.Database = &database;
             statement.Transaction = &transaction;
             statement.SetSQL("UPDATE T SET NAME = 'x' WHERE ID = :ID");
             statement.Execute();
         }},
        {"commit", startWork, [](TFbDatabase&, TFbTransaction& transaction) { transaction.Commit(); }},
        {"close", startWork, [](TFbDatabase& database, TFbTransaction&) { database.Close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFbDatabase database;
        TFbTransaction transaction;
        openSecond(database, transaction);
        c.prepare(database, transaction);
        // Only now: a server just resumed from the previous case may be slow on a loaded machine.
        database.CallTimeout = 1s;
        const auto [message, elapsed] =
            failureWhileFrozen<EFbError>(serverPid(), [&] { c.call(database, transaction); });
        EXPECT_NE(message.find("did not answer within 1 s"), std::string::npos) << message;
        EXPECT_GE(elapsed, 0.9);
        EXPECT_LT(elapsed, 1.0 * kDeadlineSlack) << message;
        // What is left of the connection goes away without another wait.
        const auto started = std::chrono::steady_clock::now();
        try {
            database.Close();
        } catch (const EFbError&) {
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        EXPECT_FALSE(database.Connected());
    }
    // The server itself is fine once it runs again, and the fixture's connection still works.
    // (A commit sent before the deadline may still be applied when the server resumes.)
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$DATABASE"), "1");
}

TEST_F(FbFrozenServerTest, AttachToAFrozenServerEndsAtTheConnectTimeout)
{
    TFbDatabase database;
    database.DatabaseName = databaseName;
    database.Params = db.Params;
    database.ConnectTimeout = 1s;
    const auto [message, elapsed] = failureWhileFrozen<EFbError>(serverPid(), [&] { database.Open(); });
    EXPECT_FALSE(database.Connected());
    EXPECT_NE(message.find("did not answer within 1 s while connecting"), std::string::npos) << message;
    EXPECT_GE(elapsed, 0.9);
    EXPECT_LT(elapsed, 1.0 * kDeadlineSlack) << message;
    database.ConnectTimeout = TFbDatabase::kDefaultConnectTimeout; // the resumed server may be slow at first
    database.Open();
    EXPECT_TRUE(database.Connected());
}

// A server that is alive but busy past the deadline has its statement cancelled; the connection
// stays usable.
TEST_F(FbServerTest, SlowStatementIsCancelledAndTheConnectionLivesOn)
{
    // The cancel is honoured at the server's next check; a loaded machine needs the longer grace
    // of a longer timeout before the watchdog would cut the connection instead.
    db.CallTimeout = 3s;
    TFbQuery slow;
    slow.Database = &db;
    slow.SQL = {"SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D"};
    const auto [message, elapsed] = failureOf<EFbError>([&] { slow.Open(); });
    EXPECT_NE(message.find("did not answer within 3 s; the operation was cancelled"), std::string::npos) << message;
    EXPECT_LT(elapsed, 3.0 * kDeadlineSlack) << message;
    EXPECT_TRUE(db.Connected());
    db.CallTimeout = 0ms;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), "3");
}

} // namespace
