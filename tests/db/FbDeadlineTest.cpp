// A database server that stops answering must end in EFbError after the connection's deadline,
// not in a program that waits for as long as the server stays frozen.
#include "db/FbDatabase.h"
#include "tests/db/FbTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace db;
using namespace std::chrono_literals;
using fbtest::FbServerTest;

namespace {

using Clock = std::chrono::steady_clock;

// The server process of the test server (the guardian above it stays running).
pid_t serverPid(const std::string& dataDir)
{
    std::ifstream in(std::filesystem::path(dataDir).parent_path() / "run" / "fbguard.pid");
    pid_t pid = 0;
    in >> pid;
    return pid;
}

char processState(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// Stops a process until this object goes away, at most for `limit`. A child process does the
// stopping and the resuming, so the server comes back even if this test process dies meanwhile.
class FrozenProcess
{
public:
    FrozenProcess(pid_t pid, std::chrono::milliseconds limit) : m_pid(pid)
    {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe failed");
        m_child = fork();
        if (m_child == 0) {
            close(fds[1]);
            kill(pid, SIGSTOP);
            pollfd wait{fds[0], POLLIN, 0};
            poll(&wait, 1, static_cast<int>(limit.count()));
            kill(pid, SIGCONT);
            _exit(0);
        }
        close(fds[0]);
        m_release = fds[1];
        const auto until = Clock::now() + 5s;
        while (processState(pid) != 'T' && Clock::now() < until)
            std::this_thread::sleep_for(10ms);
    }
    ~FrozenProcess()
    {
        close(m_release);
        int status = 0;
        waitpid(m_child, &status, 0);
    }
    FrozenProcess(const FrozenProcess&) = delete;
    FrozenProcess& operator=(const FrozenProcess&) = delete;
    bool frozen() const { return processState(m_pid) == 'T'; }

private:
    pid_t m_pid;
    pid_t m_child = -1;
    int m_release = -1;
};

// A loopback port whose connections the kernel accepts but nobody ever reads or answers.
class SilentPort
{
public:
    SilentPort()
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_fd, 8);
        socklen_t length = sizeof address;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentPort() { close(m_fd); }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Runs what and returns the EFbError it raised (failing the test when it raised nothing) and
// how long it took.
std::pair<std::string, double> failureOf(const std::function<void()>& what)
{
    const auto start = Clock::now();
    std::string message;
    try {
        what();
        ADD_FAILURE() << "no error";
    } catch (const EFbError& e) {
        message = e.what();
    }
    return {message, std::chrono::duration<double>(Clock::now() - start).count()};
}

TEST(FbDeadline, AttachGivesUpOnAPortThatNeverAnswers)
{
    SilentPort silent;
    for (const int seconds : {1, 2}) {
        SCOPED_TRACE(seconds);
        TFbDatabase database;
        database.DatabaseName = "127.0.0.1/" + std::to_string(silent.port()) + ":/nowhere/x.fdb";
        database.Params = {"user_name=ROOT", "password=x"};
        database.ConnectTimeout = std::chrono::seconds(seconds);
        const auto [message, elapsed] = failureOf([&] { database.Open(); });
        EXPECT_FALSE(database.Connected());
        EXPECT_NE(message.find("did not answer within " + std::to_string(seconds) + " s while connecting"),
                  std::string::npos)
            << message;
        EXPECT_GE(elapsed, seconds * 0.9);
        EXPECT_LT(elapsed, seconds * 3.0) << message;
    }
}

TEST(FbDeadline, DefaultsAreBounded)
{
    const TFbDatabase database;
    EXPECT_EQ(database.ConnectTimeout, 15s);
    EXPECT_EQ(database.CallTimeout, 10min);
}

class FbFrozenServerTest : public FbServerTest
{
protected:
    void SetUp() override
    {
        FbServerTest::SetUp();
        if (IsSkipped())
            return;
        pid = serverPid(env.dataDir);
        ASSERT_GT(pid, 0) << "no server pid beside " << env.dataDir;
    }
    pid_t pid = 0;
};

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
        database.CallTimeout = 1s;
        c.prepare(database, transaction);
        std::string message;
        double elapsed = 0;
        {
            FrozenProcess frozen(pid, 20s);
            ASSERT_TRUE(frozen.frozen());
            std::tie(message, elapsed) = failureOf([&] { c.call(database, transaction); });
        }
        EXPECT_NE(message.find("did not answer within 1 s"), std::string::npos) << message;
        EXPECT_GE(elapsed, 0.9);
        EXPECT_LT(elapsed, 4.0) << message;
        // What is left of the connection goes away without another wait.
        const auto start = Clock::now();
        try {
            database.Close();
        } catch (const EFbError&) {
        }
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 4.0);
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
    std::string message;
    double elapsed = 0;
    {
        FrozenProcess frozen(pid, 20s);
        ASSERT_TRUE(frozen.frozen());
        std::tie(message, elapsed) = failureOf([&] { database.Open(); });
    }
    EXPECT_FALSE(database.Connected());
    EXPECT_NE(message.find("did not answer within 1 s while connecting"), std::string::npos) << message;
    EXPECT_GE(elapsed, 0.9);
    EXPECT_LT(elapsed, 4.0) << message;
    database.Open();
    EXPECT_TRUE(database.Connected());
}

// A server that is alive but busy past the deadline has its statement cancelled; the connection
// stays usable.
TEST_F(FbServerTest, SlowStatementIsCancelledAndTheConnectionLivesOn)
{
    db.CallTimeout = 500ms;
    TFbQuery slow;
    slow.Database = &db;
    slow.SQL = {"SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D"};
    const auto [message, elapsed] = failureOf([&] { slow.Open(); });
    EXPECT_NE(message.find("did not answer within 0.5 s; the operation was cancelled"), std::string::npos) << message;
    EXPECT_LT(elapsed, 2.0) << message;
    EXPECT_TRUE(db.Connected());
    db.CallTimeout = 0ms;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), "3");
}

} // namespace
