/*
 * Tests the Firebird layer. TFbDatabase attaches, creates and drops databases, and TFbTransaction
 * and TFbQuery run statements through it. EFbError carries the client's own message along with an
 * error code and an SQL code. Most tests use the FbServerTest fixture, whose db is already
 * attached and is used with tr, env's login and the files in dir. The embedded test opens a bare
 * file path instead, and parseDatabaseInfo is tested alone on hand-built reply buffers.
 */
#include "db/FbInternal.h"
#include "tests/db/FbTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace db;
using fbtest::FbServerTest;

namespace {

// A loopback port with nothing listening: what a stopped server looks like to the client.
int unusedLoopbackPort()
{
    // The address is zero-initialised, so its port is 0 and the kernel picks a free port when
    // binding. Reading the port back and then closing the socket leaves that port with no
    // listener.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

using FbConnectionTest = FbServerTest;

TEST_F(FbConnectionTest, OpenFailuresCarryTheClientsMessage)
{
    struct Case
    {
        const char* name;
        std::string database;
        std::vector<std::string> params;
        const char* message; // a piece of the client's own text
    };
    // These keys are lower case; ConnectionParams shows that the case of a key does not matter.
    const std::string login = "user_name=" + env.user;
    // Each case fails at a different stage: a file the server cannot find, bad credentials, or no
    // server at all. The last case uses the host/port:path form so that the client tries the
    // unused port.
    const Case cases[] = {
        {"missing file", remoteName("absent.fdb"), {login, "password=" + env.password}, "I/O error"},
        {"wrong password", databaseName, {login, "password=wrong"}, "user name and password are not defined"},
        {"unknown user", databaseName, {"user_name=NOBODY", "password=x"}, "user name and password are not defined"},
        {"stopped server",
         "127.0.0.1/" + std::to_string(unusedLoopbackPort()) + ":" + dir->file("test.fdb"),
         {login, "password=" + env.password},
         "Unable to complete network request to host"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFbDatabase other;
        other.DatabaseName = c.database;
        other.Params = c.params;
        try {
            other.Open();
            FAIL() << "opened";
        } catch (const EFbError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // Every failure must also carry both codes as non-zero values, not just text.
            EXPECT_NE(e.errorCode(), 0);
            EXPECT_NE(e.sqlCode(), 0);
        }
        EXPECT_FALSE(other.Connected());
    }
}

TEST_F(FbConnectionTest, BadStatementGivesSeveralLinesAndCodes)
{
    TFbQuery query;
    query.Database = &db;
    query.SQL = {"SELEC * FROM T"};
    try {
        query.Open();
        FAIL() << "bad statement accepted";
    } catch (const EFbError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("Dynamic SQL Error"), std::string::npos) << message;
        // The client's status holds several entries, and the message puts each on its own line,
        // including the token the server rejected.
        EXPECT_NE(message.find('\n'), std::string::npos) << "expected several lines: " << message;
        EXPECT_NE(message.find("SELEC"), std::string::npos) << message;
        // -104 is the SQL code for the syntax error here, and -204 below is the code for the
        // unknown table.
        EXPECT_EQ(e.sqlCode(), -104);
        EXPECT_EQ(e.errorCode(), 335544569L); // isc_dsql_error
    }
    query.SQL = {"SELECT * FROM NO_SUCH_TABLE"};
    try {
        query.Open();
        FAIL();
    } catch (const EFbError& e) {
        EXPECT_NE(std::string(e.what()).find("NO_SUCH_TABLE"), std::string::npos) << e.what();
        EXPECT_EQ(e.sqlCode(), -204);
    }
}

TEST_F(FbConnectionTest, ConnectionParams)
{
    struct Case
    {
        std::vector<std::string> params;
        bool opens;
    };
    // Names may carry the isc_dpb_ prefix or not and may use any case, and an empty entry does not
    // stop the open. An unknown name, a non-numeric num_buffers and an isc_tpb_ name, which
    // belongs to transactions, are all refused.
    const Case cases[] = {
        {{"isc_dpb_user_name=" + env.user, "isc_dpb_password=" + env.password}, true},
        {{"USER_NAME=" + env.user, "Password=" + env.password, "lc_ctype=UTF8"}, true},
        {{"user_name=" + env.user, "password=" + env.password, "user_role=RDB$ADMIN", "num_buffers=100"}, true},
        {{"user_name=" + env.user, "password=" + env.password, "", "sql_dialect=3"}, true},
        {{"user_name=" + env.user, "password=" + env.password, "favourite_colour=blue"}, false},
        {{"user_name=" + env.user, "password=" + env.password, "num_buffers=many"}, false},
        {{"user_name=" + env.user, "password=" + env.password, "isc_tpb_nowait"}, false},
    };
    for (const Case& c : cases) {
        TFbDatabase other;
        other.DatabaseName = databaseName;
        other.Params = c.params;
        if (c.opens) {
            // params.back() shows the entry under test in any failure output.
            EXPECT_NO_THROW(other.Open()) << c.params.back();
            EXPECT_TRUE(other.Connected());
        } else {
            EXPECT_THROW(other.Open(), EFbError) << c.params.back();
            EXPECT_FALSE(other.Connected());
        }
    }
}

TEST_F(FbConnectionTest, OpenCloseAndMisuse)
{
    EXPECT_TRUE(db.Connected());
    db.Open(); // already open: nothing happens
    // Open under another name while attached must not quietly keep working on the old database.
    const std::string attached = db.DatabaseName;
    db.DatabaseName = remoteName("other.fdb");
    try {
        db.Open();
        ADD_FAILURE() << "reopened under another name";
    } catch (const EFbError& e) {
        // The error names the database that is still attached, and that attachment stays
        // connected.
        EXPECT_NE(std::string(e.what()).find(attached), std::string::npos) << e.what();
    }
    EXPECT_TRUE(db.Connected());
    db.DatabaseName = attached;
    db.Close();
    EXPECT_FALSE(db.Connected());
    // A second Close on a closed database raises no error, unlike the calls below, each of which
    // needs an attachment.
    db.Close();
    EXPECT_THROW(db.ReadCounters(), EFbError);
    EXPECT_THROW(db.DropDatabase(), EFbError);
    EXPECT_THROW(db.ExecuteImmediate(tr, "SELECT 1 FROM RDB$DATABASE"), EFbError);
    EXPECT_THROW(tr.StartTransaction(), EFbError);
    TFbDatabase unnamed;
    // Without a DatabaseName, Open has nothing to attach to and throws.
    EXPECT_THROW(unnamed.Open(), EFbError);
}

// Close commits what is pending; when that commit fails the work is lost, and the caller hears of it.
TEST_F(FbConnectionTest, CloseReportsACommitThatFails)
{
    execCommitted("CREATE EXCEPTION NO_COMMIT 'commit refused'");
    // The commit trigger raises NO_COMMIT whenever row 99 exists, so any commit that includes the
    // insert below fails.
    execCommitted("CREATE TRIGGER REFUSE_99 ON TRANSACTION COMMIT AS BEGIN "
                  "IF (EXISTS (SELECT 1 FROM T WHERE ID = 99)) THEN EXCEPTION NO_COMMIT; END");
    // The insert stays uncommitted, so Close is the call that tries to commit it.
    db.ExecuteImmediate(tr, "INSERT INTO T VALUES (99, 'refused')");
    try {
        db.Close();
        ADD_FAILURE() << "closed as if the work were saved";
    } catch (const EFbError& e) {
        EXPECT_NE(std::string(e.what()).find("commit refused"), std::string::npos) << e.what();
    }
    // Even after the commit fails, the database is detached and the transaction has ended.
    EXPECT_FALSE(db.Connected());
    EXPECT_FALSE(tr.InTransaction());
    db.Open();
    // After reopening, row 99 is absent, so the refused work was lost.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T WHERE ID = 99"), "0");
}

TEST_F(FbConnectionTest, CountersGrowWithWork)
{
    const FbDatabaseCounters before = db.ReadCounters();
    EXPECT_GT(before.pageBuffers, 0);
    EXPECT_GT(before.currentMemory, 0);
    TFbQuery query;
    query.Database = &db;
    query.SQL = {"SELECT COUNT(*) FROM T"};
    query.Open();
    query.Close();
    const FbDatabaseCounters after = db.ReadCounters();
    // COUNT(*) over T reads its rows, so both fetches and sequential reads rise.
    EXPECT_GT(after.fetches, before.fetches);
    EXPECT_GT(after.sequentialReads, before.sequentialReads);
}

// The server sends counters of 2^31 and more as 8-byte values; a reply that runs past its
// buffer is refused rather than read beyond it.
TEST(FbDatabaseInfo, RepliesAreReadWhateverTheirWidth)
{
    // Builds one info item as the server sends it: the tag, a two-byte little-endian length, then
    // the value bytes.
    auto item = [](char tag, std::initializer_list<unsigned char> bytes) {
        std::string out(1, tag);
        out += static_cast<char>(bytes.size() & 0xff);
        out += static_cast<char>(bytes.size() >> 8);
        for (unsigned char b : bytes)
            out += static_cast<char>(b);
        return out;
    };
    // Values are little-endian at any width: 00 08 00 00 reads as 2048, and the 8-byte fetches
    // value reads as 0x180000000, above 2^31. The twelve read_seq_count bytes form two six-byte
    // records, and the expected count is the sum of each record's last four bytes, 7 and
    // 0x7fffffff.
    const std::string reply =
        item(isc_info_num_buffers, {0x00, 0x08, 0x00, 0x00}) +
        item(isc_info_fetches, {0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00}) +
        item(isc_info_current_memory, {0x10, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}) +
        item(isc_info_reads, {0x05, 0x00}) +
        item(isc_info_read_seq_count, {0x80, 0x00, 0x07, 0x00, 0x00, 0x00, 0x81, 0x00, 0xff, 0xff, 0xff, 0x7f}) +
        std::string(1, isc_info_end);
    FbDatabaseCounters counters;
    // false means the reply ended with isc_info_end rather than isc_info_truncated.
    EXPECT_FALSE(detail::parseDatabaseInfo(reply.data(), reply.size(), counters));
    EXPECT_EQ(counters.pageBuffers, 2048);
    EXPECT_EQ(counters.fetches, 0x180000000LL);
    EXPECT_EQ(counters.currentMemory, 0x200000010LL);
    EXPECT_EQ(counters.reads, 5);
    EXPECT_EQ(counters.sequentialReads, 7LL + 0x7fffffffLL);

    // A reply cut short ends with isc_info_truncated, which makes the result true.
    const std::string truncated = item(isc_info_reads, {0x01, 0x00, 0x00, 0x00}) + std::string(1, isc_info_truncated);
    EXPECT_TRUE(detail::parseDatabaseInfo(truncated.data(), truncated.size(), counters));

    // The five bytes kept are the tag, the length of 4 and only two value bytes, so the item
    // claims more than the buffer holds.
    const std::string overlong = item(isc_info_reads, {0x01, 0x00, 0x00, 0x00}).substr(0, 5);
    EXPECT_THROW(detail::parseDatabaseInfo(overlong.data(), overlong.size(), counters), EFbError);
    // Nine value bytes are wider than the eight bytes of the 64-bit counters, so the parser
    // throws.
    const std::string tooWide = item(isc_info_reads, {1, 2, 3, 4, 5, 6, 7, 8, 9}) + std::string(1, isc_info_end);
    EXPECT_THROW(detail::parseDatabaseInfo(tooWide.data(), tooWide.size(), counters), EFbError);
}

TEST_F(FbConnectionTest, CreateAndDropThroughTheServer)
{
    const std::string name = remoteName("created.fdb");
    TFbDatabase created;
    // The dialect set before CreateDatabase is the one the new database gets, which is read back
    // below as 1.
    created.SQLDialect = 1;
    created.CreateDatabase("CREATE DATABASE '" + name + "' USER '" + env.user + "' PASSWORD '" + env.password +
                           "' PAGE_SIZE 8192");
    ASSERT_TRUE(created.Connected());
    // A second CreateDatabase on an object that is already attached is refused.
    EXPECT_THROW(created.CreateDatabase("CREATE DATABASE 'x'"), EFbError) << "already attached";
    EXPECT_TRUE(std::filesystem::exists(dir->file("created.fdb")));
    TFbTransaction t;
    t.DefaultDatabase = &created;
    TFbQuery query;
    query.Transaction = &t;
    query.SQL = {"SELECT MON$SQL_DIALECT D, MON$PAGE_SIZE P FROM MON$DATABASE"};
    query.Open();
    EXPECT_EQ(query.FieldByName("D").AsInteger(), 1);
    EXPECT_EQ(query.FieldByName("P").AsInteger(), 8192);
    // DropDatabase detaches the object, closes the open query and deletes the file on disk.
    created.DropDatabase();
    EXPECT_FALSE(created.Connected());
    EXPECT_FALSE(query.Active());
    EXPECT_FALSE(std::filesystem::exists(dir->file("created.fdb")));

    TFbDatabase again;
    // databaseName is the fixture's existing database, so creating it again must fail and leave
    // the object detached.
    EXPECT_THROW(again.CreateDatabase("CREATE DATABASE '" + databaseName + "' USER '" + env.user + "' PASSWORD '" +
                                      env.password + "'"),
                 EFbError)
        << "the file exists already";
    EXPECT_FALSE(again.Connected());
}

// Embedded access: a bare path, no server involved.
TEST(FbEmbedded, CreateQueryAndReopenByBarePath)
{
    testsupport::TempDir temp;
    const std::string path = (temp / "embedded.fdb").string();
    {
        TFbDatabase created;
        // The path has no host in front of it, so no server is involved; USER is given without a
        // password.
        created.CreateDatabase("CREATE DATABASE '" + path + "' USER 'ROOT' DEFAULT CHARACTER SET UTF8");
        TFbTransaction t;
        t.DefaultDatabase = &created;
        created.ExecuteImmediate(t, "CREATE TABLE EMPRESAS (NUMERO INTEGER, CAM_PRI VARCHAR(100))");
        t.Commit();
        // The accented value checks that text written here reads back unchanged when the database
        // is reopened with lc_ctype=UTF8.
        created.ExecuteImmediate(t, "INSERT INTO EMPRESAS VALUES (1, 'ação')");
        t.Commit();
    }
    TFbDatabase database;
    TFbTransaction t;
    database.DatabaseName = path;
    database.Params = {"user_name=ROOT", "lc_ctype=UTF8"};
    database.SQLDialect = 1;
    database.DefaultTransaction = &t;
    t.DefaultDatabase = &database;
    database.Open();
    TFbQuery query;
    query.Database = &database;
    query.SQL = {"SELECT CAM_PRI FROM EMPRESAS WHERE NUMERO = 1"};
    query.Open();
    // Field names match in any case: cam_pri finds CAM_PRI.
    EXPECT_EQ(query.FieldByName("cam_pri").AsString(), "ação");

    TFbDatabase missing;
    missing.DatabaseName = (temp / "absent.fdb").string();
    try {
        missing.Open();
        FAIL() << "opened a missing file";
    } catch (const EFbError& e) {
        // The error names the missing file, not just the kind of failure.
        EXPECT_NE(std::string(e.what()).find("absent.fdb"), std::string::npos) << e.what();
        EXPECT_NE(e.errorCode(), 0);
    }
}

} // namespace
