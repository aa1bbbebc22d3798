/*
 * Tests how TFbTransaction starts and ends work on db: the four ending forms, savepoints,
 * transaction parameters, read-only mode and batch execution, all against the FbServerTest table
 * T. The fixture's scalar and execCommitted helpers run in transactions of their own, so they show
 * what another transaction sees and reset shared rows between cases. Ending tr with Commit or
 * Rollback closes the queries and statements bound to it, while the retaining forms keep both the
 * transaction and its results open.
 */
#include "tests/db/FbTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace db;
using fbtest::FbServerTest;

namespace {

using FbTransactionTest = FbServerTest;

// Each case changes row 1 in tr, ends it one way, and says what another transaction then sees.
TEST_F(FbTransactionTest, EndingFormsDecideWhatOthersSee)
{
    struct Case
    {
        const char* name;
        std::function<void(TFbTransaction&)> end;
        const char* seen;
        bool stillActive;
    };
    const Case cases[] = {
        {"commit", [](TFbTransaction& t) { t.Commit(); }, "changed", false},
        {"rollback", [](TFbTransaction& t) { t.Rollback(); }, "one", false},
        {"commit retaining", [](TFbTransaction& t) { t.CommitRetaining(); }, "changed", true},
        {"rollback retaining", [](TFbTransaction& t) { t.RollbackRetaining(); }, "one", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ExecuteImmediate starts tr when it is inactive, so each case begins a fresh transaction
        // after the previous one ended.
        db.ExecuteImmediate(tr, "UPDATE T SET NAME = 'changed' WHERE ID = 1");
        c.end(tr);
        EXPECT_EQ(tr.InTransaction(), c.stillActive);
        EXPECT_EQ(scalar("SELECT NAME FROM T WHERE ID = 1"), c.seen);
        // The retaining forms leave tr running; it is ended so every case starts with tr inactive.
        if (tr.InTransaction())
            tr.Rollback();
        // Restores row 1 for the next case, since the commit cases leave it as 'changed'.
        execCommitted("UPDATE T SET NAME = 'one' WHERE ID = 1");
    }
}

TEST_F(FbTransactionTest, EndingAnInactiveTransactionRaises)
{
    const std::function<void(TFbTransaction&)> ends[] = {
        [](TFbTransaction& t) { t.Commit(); },
        [](TFbTransaction& t) { t.Rollback(); },
        [](TFbTransaction& t) { t.CommitRetaining(); },
        [](TFbTransaction& t) { t.RollbackRetaining(); },
        [](TFbTransaction& t) { t.StartSavepoint("S1"); },
    };
    for (const auto& end : ends) {
        // tr starts inactive, and each failed end leaves it inactive.
        ASSERT_FALSE(tr.InTransaction());
        EXPECT_THROW(end(tr), EFbError);
    }
    tr.StartTransaction();
    // Starting an already active transaction also raises.
    EXPECT_THROW(tr.StartTransaction(), EFbError);
}

TEST_F(FbTransactionTest, EndingClosesBoundQueriesAndStatementsButRetainingKeepsThem)
{
    TFbQuery query;
    query.Database = &db;
    query.SQL = {"SELECT ID FROM T ORDER BY ID"};
    TFbStatement statement;
    statement.Database = &db;
    statement.SetSQL("SELECT ID FROM T");

    query.Open();
    statement.Execute();
    // After CommitRetaining the cursors keep their place: Next moves from row 1 to row 2.
    tr.CommitRetaining();
    EXPECT_TRUE(query.Active());
    EXPECT_TRUE(statement.ResultOpen());
    query.Next();
    EXPECT_EQ(query.FieldByName("ID").AsInteger(), 2);

    tr.Commit();
    EXPECT_FALSE(query.Active());
    EXPECT_FALSE(statement.ResultOpen());

    query.Open();
    statement.Execute();
    tr.Rollback();
    EXPECT_FALSE(query.Active());
    EXPECT_FALSE(statement.ResultOpen());

    // A query on another transaction is left alone.
    TFbTransaction other;
    // other shares db but is a separate transaction, so ending tr leaves elsewhere open.
    other.DefaultDatabase = &db;
    TFbQuery elsewhere;
    elsewhere.Transaction = &other;
    elsewhere.SQL = {"SELECT ID FROM T"};
    elsewhere.Open();
    query.Open();
    tr.Commit();
    EXPECT_TRUE(elsewhere.Active());
}

TEST_F(FbTransactionTest, Savepoints)
{
    // Emptying T first leaves only the rows this test inserts.
    execCommitted("DELETE FROM T");
    auto ids = [&] {
        TFbQuery query;
        // ids reads through tr itself, so it sees the uncommitted inserts.
        query.Transaction = &tr;
        query.SQL = {"SELECT LIST(ID, ',') L FROM (SELECT ID FROM T ORDER BY ID)"};
        query.Open();
        return query.FieldByName("L").AsString();
    };
    db.ExecuteImmediate(tr, "INSERT INTO T VALUES (1, 'a')");
    tr.StartSavepoint("S1");
    db.ExecuteImmediate(tr, "INSERT INTO T VALUES (2, 'b')");
    tr.StartSavepoint("S2");
    db.ExecuteImmediate(tr, "INSERT INTO T VALUES (3, 'c')");
    EXPECT_EQ(ids(), "1,2,3");
    // Rolling back to S2 undoes only the insert made after it.
    tr.RollbackSavepoint("S2");
    EXPECT_EQ(ids(), "1,2");
    tr.ReleaseSavepoint("S1");
    // Releasing S1 keeps its work, so only rows 1 and 2 remain, but S1 can no longer be rolled
    // back to.
    EXPECT_THROW(tr.RollbackSavepoint("S1"), EFbError) << "a released savepoint is gone";
    EXPECT_THROW(tr.RollbackSavepoint("NEVER"), EFbError);
    tr.Commit();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), "2");
}

// A definition committed in its own transaction stays when the data transaction is rolled back.
TEST_F(FbTransactionTest, DefinitionCommittedWhileDataIsPending)
{
    // A second transaction on the same connection, so its commit does not end tr.
    TFbTransaction ddl;
    ddl.DefaultDatabase = &db;
    TFbStatement definition;
    definition.Transaction = &ddl;
    definition.SetParamCheck(false);

    db.ExecuteImmediate(tr, "INSERT INTO T VALUES (10, 'pending')");
    definition.SetSQL("CREATE TABLE T2 (X INTEGER)");
    definition.Execute();
    ddl.Commit();
    // Committing ddl leaves tr running with its pending insert, which the rollback then discards.
    EXPECT_TRUE(tr.InTransaction());
    tr.Rollback();

    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T2'"), "1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T WHERE ID = 10"), "0");
}

TEST_F(FbTransactionTest, ParamsNamesAndPrefixes)
{
    // Names are accepted with or without the isc_tpb_ prefix and in any case, and lock_timeout
    // takes a number; an empty list starts with the defaults.
    const std::vector<std::vector<std::string>> accepted = {
        {},
        {"read_committed", "rec_version", "nowait"},
        {"isc_tpb_concurrency", "isc_tpb_wait", "lock_timeout=3"},
        {"READ", "Read_Committed"},
        {"no_savepoint"},
    };
    for (const auto& params : accepted) {
        tr.Params = params;
        EXPECT_NO_THROW(tr.StartTransaction()) << (params.empty() ? "" : params.front());
        if (tr.InTransaction())
            tr.Rollback();
    }
    // An unknown name, a name with the isc_dpb_ prefix and a non-numeric lock_timeout are refused,
    // and a refused start leaves tr inactive.
    const std::vector<std::vector<std::string>> rejected = {
        {"no_such_thing"},
        {"isc_dpb_user_name=ROOT"},
        {"lock_timeout=soon"},
    };
    for (const auto& params : rejected) {
        tr.Params = params;
        EXPECT_THROW(tr.StartTransaction(), EFbError) << params.front();
        EXPECT_FALSE(tr.InTransaction());
    }
}

TEST_F(FbTransactionTest, ReadOnlyTransactionRefusesWrites)
{
    // read makes the transaction read-only; ExecuteImmediate starts tr with these Params, and the
    // server's error names the read-only state.
    tr.Params = {"read", "read_committed", "rec_version"};
    try {
        db.ExecuteImmediate(tr, "UPDATE T SET NAME = 'x'");
        FAIL() << "write in a read-only transaction";
    } catch (const EFbError& e) {
        EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
    }
}

TEST_F(FbTransactionTest, BatchRunsInOrderAndStopsAtTheFirstFailure)
{
    execCommitted("DELETE FROM T");
    // Statements run in order in tr; the third names a missing table, so the batch raises there
    // and the fourth never runs, while the first two stay pending and are committed next.
    EXPECT_THROW(db.BatchExecuteImmediate(tr, {"INSERT INTO T VALUES (1, 'a')", "INSERT INTO T VALUES (2, 'b')",
                                               "INSERT INTO NOWHERE VALUES (3)", "INSERT INTO T VALUES (4, 'd')"}),
                 EFbError);
    tr.Commit();
    EXPECT_EQ(scalar("SELECT LIST(ID, ',') FROM (SELECT ID FROM T ORDER BY ID)"), "1,2");
}

} // namespace
