// The script update runs its scripts on the user-interface thread: a database server that freezes
// in the middle of a script must stop the run with EFbError, not freeze the screen.
#include "db/FbDatabase.h"
#include "scripts/SqlScript.h"
#include "tests/db/FbTestSupport.h"
#include "tests/db/PeerFaults.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace db;
using namespace std::chrono_literals;

namespace {

using RunnerDeadlineTest = fbtest::FbServerTest;

TEST_F(RunnerDeadlineTest, ScriptOnAFrozenServerStopsAtTheDeadline)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> script;
    };
    const Case cases[] = {
        {"data statement", {"UPDATE T SET NAME = 'x' WHERE ID = 1;"}},
        {"definition", {"CREATE TABLE U (ID INTEGER);"}},
        {"after work done", {"INSERT INTO T VALUES (7, 'seven');", "COMMIT;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFbDatabase database;
        TFbTransaction transaction;
        openSecond(database, transaction);
        database.CallTimeout = 1s;
        scripts::TSqlScript runner;
        runner.SetDatabase(&database);
        runner.Transaction = &transaction;
        runner.SetScript(c.script);
        const auto [message, elapsed] =
            peerfaults::failureWhileFrozen<EFbError>(serverPid(), [&] { runner.Execute(); });
        EXPECT_NE(message.find("did not answer within 1 s"), std::string::npos) << message;
        EXPECT_LT(elapsed, 1.0 * peerfaults::kDeadlineSlack) << message;
        EXPECT_FALSE(runner.Executing());
    }
    EXPECT_EQ(scalar("SELECT NAME FROM T WHERE ID = 1"), "one");
}

} // namespace
