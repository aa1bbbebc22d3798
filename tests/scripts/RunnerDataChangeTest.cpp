#include "tests/scripts/RunnerFixture.h"

#include "db/FbError.h"

namespace runnertest {
namespace {

// Data changes go to the server in one call when they cannot hold a parameter, and through
// prepare and execute when they might; either way the work lands in the script transaction.
TEST_F(RunnerTest, DataChangesOfEveryShapeRunInTheScriptTransaction)
{
    struct Case
    {
        const char* statement;
        const char* rows; // T after the statement, pending
    } const cases[] = {
        {"INSERT INTO T VALUES (1, 'one');", "1:one"},
        {"insert into T (ID, NAME) values (2, 'às 10:30');", "1:one,2:às 10:30"},
        {"UPDATE T SET NAME = 'uno' WHERE ID = 1;", "1:uno,2:às 10:30"},
        {"UPDATE T SET NAME = :NOVO WHERE ID = 2;", "1:uno,2:"},
        {"INSERT INTO T (ID, NAME) VALUES (3, 'three') RETURNING ID;", "1:uno,2:,3:three"},
        {"  DELETE FROM T WHERE ID = 1;", "2:,3:three"},
        {"UPDATE OR INSERT INTO T (ID, NAME) VALUES (4, 'four') MATCHING (ID);", "2:,3:three,4:four"},
    };
    run({createT});
    for (const Case& c : cases) {
        run({c.statement});
        EXPECT_EQ(pending("SELECT LIST(ID || ':' || COALESCE(NAME, ''), ',') FROM (SELECT * FROM T ORDER BY ID)"),
                  c.rows)
            << c.statement;
    }
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), "0");
    run({"COMMIT;"});
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), "3");
}

TEST_F(RunnerTest, RefusedDataChangeRaisesTheServersError)
{
    run({createT, "INSERT INTO T VALUES (1, 'one');"});
    const char* const refused[] = {
        "INSERT INTO NADA VALUES (1);",        // no such table
        "UPDATE T SET NADA = 1;",              // no such column
        "INSERT INTO T VALUES (NULL, 'x');",   // NOT NULL
        "DELETE FROM T WHERE ID = 'um' || 1;", // conversion
    };
    for (const char* statement : refused) {
        runner.SetScript({statement});
        EXPECT_THROW(runner.Execute(), db::EFbError) << statement;
    }
    EXPECT_EQ(pending("SELECT COUNT(*) FROM T"), "1");
}

} // namespace
} // namespace runnertest
