// The client against a scripted server: replies and failures that real servers seldom send.
#include "ftp/FtpClient.h"
#include "ftp/FtpErrors.h"
#include "platform/net/SocketErrors.h"
#include "tests/ftp/FakeFtpServer.h"
#include "tests/ftp/FtpClientTestSupport.h"
#include "tests/support/TempDir.h"

#include "tests/support/PrintCase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

using namespace ftp;
using testsupport::FakeFtpServer;
using testsupport::fakeLogin;
using testsupport::NoticeLog;
using testsupport::pointAt;
using Session = FakeFtpServer::Session;

namespace {

// The texts NoticeLog records for the client's own status notices, which end the notice sequences
// after Connect and Disconnect.
const std::string kConnected = "status 2 Connected. by client";
const std::string kReady = "status 7 Connection established by client";
const std::string kDisconnecting = "status 3 Disconnecting. by client";
const std::string kDisconnected = "status 4 Disconnected. by client";

TEST(FakeServerConnect, NoticesCommandsAndGreeting)
{
    // Blank and space-only lines come before the greeting, and the greeting's middle line carries
    // no code.
    FakeFtpServer server([](Session& s) {
        s.send("\r\n   \r\n220-Welcome\r\nsecond line\n220 Ready\r\n");
        s.expect("USER", "331 Password please\r\n");
        s.expect("PASS", "230 Welcome\r\n");
        s.expect("TYPE I", "200 Binary\r\n");
        s.expect("SYST", "215 UNIX Type: L8\r\n");
    });
    TFtpClient client;
    pointAt(client, server);
    client.Host = "LocalHost";
    NoticeLog log(client);
    client.Connect();
    EXPECT_EQ(log.entries,
              (std::vector<std::string>{"status 1 Connecting to 127.0.0.1. by handler", kConnected, kReady}));
    EXPECT_EQ(client.Greeting.NumericCode, 220);
    // Blank lines before the greeting are skipped, and each reply line loses its first four
    // characters whether or not it has a code: "second line" becomes "nd line".
    EXPECT_EQ(client.Greeting.Text, (std::vector<std::string>{"Welcome", "nd line", "Ready"}));
    EXPECT_EQ(client.LoginReply.Text, std::vector<std::string>{"Welcome"});
    EXPECT_EQ(client.SystemDescription, "UNIX Type: L8");
    EXPECT_EQ(client.Binding().ip, "127.0.0.1");
    client.Disconnect();
    EXPECT_EQ(server.received(), (std::vector<std::string>{"USER user", "PASS secret", "TYPE I", "SYST"}));
    // Disconnect adds the disconnecting and disconnected notices after the three from Connect.
    EXPECT_EQ(log.entries.size(), 5u);
    EXPECT_EQ(log.entries[3], kDisconnecting);
    EXPECT_EQ(log.entries[4], kDisconnected);
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(server.failure(), "");
}

TEST(FakeServerConnect, AddressesThatNeedNoLookup)
{
    // Each part is a decimal number, leading zeros or not.
    for (const char* host : {"localhost", "127.0.0.1", "127.000.000.001", "127.0.0.01"}) {
        SCOPED_TRACE(host);
        FakeFtpServer server([](Session& s) { s.send("220 Hi\r\n"); });
        TFtpClient client;
        pointAt(client, server);
        client.Host = host;
        NoticeLog log(client);
        // Connect(false) stops after the greeting: no login commands are sent and no ready notice
        // is logged.
        client.Connect(false);
        const std::string shown = std::string(host) == "localhost" ? "127.0.0.1" : host;
        EXPECT_EQ(log.entries,
                  (std::vector<std::string>{"status 1 Connecting to " + shown + ". by handler", kConnected}));
        EXPECT_EQ(client.Socket()->Peer.ip, "127.0.0.1");
        client.Disconnect();
    }
}

// One connect outcome: the server's script, the commands the server must receive, the expected
// exception text (empty for success), and the system description after a successful Connect.
struct ConnectCase
{
    const char* name;
    std::function<void(Session&)> script;
    std::vector<std::string> commands;
    std::string error; // empty: Connect succeeds
    std::string system;
};
QUENBY_PRINT_CASE_BY_NAME(ConnectCase)

const ConnectCase kConnectCases[] = {
    {"421 at connect", [](Session& s) { s.send("421 Too many users\r\n"); }, {}, "Too many users\r\n", ""},
    {"230 to USER sends no PASS",
     [](Session& s) {
         s.send("220 Hi\r\n");
         // A 230 reply to USER ends the login without sending PASS.
         s.expect("USER", "230 No password needed\r\n");
         s.expect("TYPE I", "200 Ok\r\n");
         s.expect("SYST", "215 UNIX\r\n");
     },
     {"USER user", "TYPE I", "SYST"},
     "",
     "UNIX"},
    {"login refused",
     [](Session& s) {
         s.send("220 Hi\r\n");
         s.expect("USER", "331 Password\r\n");
         // Error texts keep the reply's CR LF; only the code and its blank are cut off.
         s.expect("PASS", "530 Login incorrect.\r\n");
     },
     {"USER user", "PASS secret"},
     "Login incorrect.\r\n",
     ""},
    {"SYST 500 is Unknown",
     [](Session& s) {
         s.send("220 Hi\r\n");
         s.expect("USER", "230 Ok\r\n");
         s.expect("TYPE I", "200 Ok\r\n");
         // A 500 reply to SYST still lets Connect succeed, with "Unknown" as the description,
         // while a 502 makes Connect fail.
         s.expect("SYST", "500 What?\r\n");
     },
     {"USER user", "TYPE I", "SYST"},
     "",
     "Unknown"},
    {"SYST 502 fails",
     [](Session& s) {
         s.send("220 Hi\r\n");
         s.expect("USER", "230 Ok\r\n");
         s.expect("TYPE I", "200 Ok\r\n");
         s.expect("SYST", "502 Not implemented\r\n");
     },
     {"USER user", "TYPE I", "SYST"},
     "Not implemented\r\n",
     ""},
    {"non-numeric greeting", [](Session& s) { s.send("abc hello\r\n"); }, {}, "hello\r\n", ""},
    {"server closes while greeting awaited",
     [](Session& s) { s.closeControl(); },
     {},
     "Connection Closed Gracefully.",
     ""},
    {"over-long greeting line",
     [](Session& s) { s.send("220 " + std::string(16381, 'x') + "\r\n"); },
     {},
     "Max line length exceeded.",
     ""},
};

// The over-long greeting case has 4 + 16381 + 1 for the CR = 16386 bytes before the LF, two more
// than ExactLimitLineIsRead reaches.
class FakeServerConnectCases : public testing::TestWithParam<ConnectCase>
{
};

TEST_P(FakeServerConnectCases, OutcomeAndNotices)
{
    const ConnectCase& c = GetParam();
    FakeFtpServer server(c.script);
    TFtpClient client;
    pointAt(client, server);
    NoticeLog log(client);
    if (c.error.empty()) {
        // A successful Connect must end on the ready notice, after the login.
        client.Connect();
        EXPECT_EQ(client.SystemDescription, c.system);
        EXPECT_EQ(log.entries.back(), kReady);
        client.Disconnect();
    } else {
        try {
            client.Connect();
            ADD_FAILURE() << "Connect succeeded";
        } catch (const ENetException& e) {
            // The exception text is the reply text after its code, or the client's own message for
            // a closed or over-long line.
            EXPECT_EQ(e.what(), c.error);
        }
        // A failed Connect disconnects, and the client stays usable.
        ASSERT_GE(log.entries.size(), 2u);
        // The disconnect notices come last, after whatever Connect logged before it failed.
        EXPECT_EQ(log.entries[log.entries.size() - 2], kDisconnecting);
        EXPECT_EQ(log.entries.back(), kDisconnected);
        EXPECT_FALSE(client.Connected());
        // After a failed Connect the client is not connected, so commands throw ENotConnected
        // rather than a socket error.
        EXPECT_THROW(client.SendCmd("NOOP"), ENotConnected);
    }
    // Failures before login leave the server with no commands at all.
    EXPECT_EQ(server.received(), c.commands);
    EXPECT_EQ(server.failure(), "");
}

// Test names are made from the case names through caseName.
INSTANTIATE_TEST_SUITE_P(Connect, FakeServerConnectCases, testing::ValuesIn(kConnectCases),
                         [](const auto& info) { return testsupport::caseName(info.param.name); });

TEST(FakeServerConnect, ExactLimitLineIsRead)
{
    // 16384 bytes before the LF are allowed; the LF-only ending keeps the count there.
    std::string longText(16380, 'y');
    // "220 " plus 16380 characters is exactly 16384 bytes before the LF.
    FakeFtpServer server([&](Session& s) { s.send("220 " + longText + "\n"); });
    TFtpClient client;
    pointAt(client, server);
    client.Connect(false);
    // All 16380 characters of text survive.
    EXPECT_EQ(client.Greeting.Text, std::vector<std::string>{longText});
    client.Disconnect();
}

TEST(FakeServerConnect, SplitActionCutsOverLongLines)
{
    // 4 + 16390 = 16394 bytes come before the CR LF, ten more than the 16384 limit.
    FakeFtpServer server([](Session& s) { s.send("220 " + std::string(16390, 'z') + "\r\n"); });
    TFtpClient client;
    pointAt(client, server);
    client.MaxLineAction = maSplit;
    client.Connect(false);
    // Split mode cuts the line at 16384 bytes. After the code and blank, 16380 characters remain
    // in the greeting, and the other 10 are left for the next ReadLn.
    EXPECT_EQ(client.Greeting.Text[0].size(), 16380u);
    EXPECT_EQ(client.ReadLn(), std::string(10, 'z'));
    client.Disconnect();
}

TEST(FakeServerConnect, PeerCloseWhileReplyAwaited)
{
    FakeFtpServer server([](Session& s) {
        s.send("220 Hi\r\n");
        // The server takes the NOOP and closes without a reply.
        s.readLine();
        s.closeControl();
    });
    TFtpClient client;
    pointAt(client, server);
    NoticeLog log(client);
    client.Connect(false);
    // Cleared so that only the notices from the failing command are checked.
    log.entries.clear();
    try {
        client.SendCmd("NOOP", 200);
        ADD_FAILURE() << "no exception";
    } catch (const EConnClosedGracefully& e) {
        EXPECT_STREQ(e.what(), "Connection Closed Gracefully.");
    }
    // Losing the peer logs only the disconnected notice, with no disconnecting notice before it.
    EXPECT_EQ(log.entries, std::vector<std::string>{kDisconnected});
    EXPECT_FALSE(client.Connected());
    // The closed state lasts: a later command throws the same graceful-close error, not
    // ENotConnected as after a failed Connect.
    EXPECT_THROW(client.SendCmd("NOOP"), EConnClosedGracefully);
}

TEST(FakeServerConnect, ConnectedNoticesPeerClose)
{
    FakeFtpServer server([](Session& s) {
        s.send("220 Hi\r\n");
        s.closeControl();
    });
    TFtpClient client;
    pointAt(client, server);
    NoticeLog log(client);
    client.Connect(false);
    // received() joins the script thread, so the close has happened before Connected() is asked.
    server.received(); // the script has closed
    // Connected() itself notices the closed peer and logs the disconnected notice.
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(log.entries.back(), kDisconnected);
}

TEST(FakeServerConnect, AlreadyConnectedKeepsSession)
{
    FakeFtpServer server([](Session& s) {
        fakeLogin(s, true);
        s.expect("NOOP", "200 Still here\r\n");
    });
    TFtpClient client;
    pointAt(client, server);
    client.Connect();
    // The second Connect throws and leaves the first session working, as the NOOP that follows
    // shows.
    EXPECT_THROW(client.Connect(), EAlreadyConnected);
    EXPECT_EQ(client.SendCmd("NOOP", 200), 200);
    client.Disconnect();
}

// A local port that was just listened on and is closed now, so a connect there is refused.
std::uint16_t closedPort()
{
    // The empty script ends as soon as it has accepted a client.
    FakeFtpServer server([](Session&) {});
    platform::net::TcpSocket probe;
    probe.open();
    // Without this connection, the script would wait in accept until its time limit.
    probe.connect("127.0.0.1", server.port()); // lets the server's script end
    // The port is read before the server's destructor joins the thread and closes the listener, so
    // nothing listens on the returned port.
    return server.port();
}

TEST(FakeServerConnect, RefusedConnect)
{
    const std::uint16_t port = closedPort();
    TFtpClient client;
    client.Host = "127.0.0.1";
    client.Port = port;
    NoticeLog log(client);
    try {
        client.Connect();
        ADD_FAILURE();
    } catch (const ESocketError& e) {
        // The error code and text expected for a refused connection.
        EXPECT_EQ(e.LastError(), 10061);
        EXPECT_STREQ(e.what(), "Socket Error # 10061\r\nConnection refused.");
    }
    // A refused Connect still logs the disconnecting and disconnected notices after the connecting
    // one.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"status 1 Connecting to 127.0.0.1. by handler", kDisconnecting,
                                                     kDisconnected}));
}

TEST(FakeServerConnect, TimedConnectRefused)
{
    const std::uint16_t port = closedPort();
    TFtpClient client;
    client.Host = "127.0.0.1";
    client.Port = port;
    try {
        // With a timeout given, the refusal arrives as EConnectException, with the same text.
        client.Connect(true, 5000);
        ADD_FAILURE();
    } catch (const EConnectException& e) {
        EXPECT_STREQ(e.what(), "Socket Error # 10061\r\nConnection refused.");
    }
}

TEST(FakeServerConnect, TimedConnectExpires)
{
    // A listener that never accepts, its queue already full: further connects stay pending.
    platform::net::TcpSocket listener, queued;
    ASSERT_EQ(listener.open(), 0);
    ASSERT_EQ(listener.bind("127.0.0.1", 0), 0);
    ASSERT_EQ(listener.listen(0), 0);
    // Port 0 at bind made the system choose a port; localEndpoint reads it back.
    const auto port = listener.localEndpoint().port;
    queued.open();
    ASSERT_EQ(queued.connect("127.0.0.1", port), 0);
    TFtpClient client;
    client.Host = "127.0.0.1";
    client.Port = port;
    NoticeLog log(client);
    try {
        // The client's connect can never complete, so the 300 ms limit ends it with
        // EConnectTimeout, followed by the usual disconnect notices.
        client.Connect(true, 300);
        ADD_FAILURE();
    } catch (const EConnectTimeout& e) {
        EXPECT_STREQ(e.what(), "Connect timed out.");
    }
    EXPECT_EQ(log.entries, (std::vector<std::string>{"status 1 Connecting to 127.0.0.1. by handler", kDisconnecting,
                                                     kDisconnected}));
    EXPECT_FALSE(client.Connected());
}

TEST(FakeServerSession, TransferTypeSizeAndDirectories)
{
    FakeFtpServer server([](Session& s) {
        fakeLogin(s, true);
        s.expect("TYPE A", "200 Ascii\r\n");
        s.expect("TYPE I", "200 Binary\r\n");
        s.expect("CWD textil", "250 Ok\r\n");
        s.expect("CDUP", "200 Ok\r\n");
        s.expect("SIZE a.rar", "213 1048576\r\n");
        s.expect("SIZE b.rar", "550 No such file\r\n");
        s.expect("SIZE c.rar", "213 size 2048\r\n");
        s.expect("CWD missing", "550 No such directory.\r\n");
    });
    TFtpClient client;
    pointAt(client, server);
    client.Connect();
    client.SetTransferType(ftBinary); // the current value: nothing sent
    // The first ASCII call sends TYPE A, the repeat sends nothing, and the switch back sends TYPE
    // I.
    client.SetTransferType(ftASCII);
    client.SetTransferType(ftASCII);
    client.SetTransferType(ftBinary);
    client.ChangeDir("textil");
    client.ChangeDirUp();
    // A 213 number is the size, a 550 reply gives -1, and a word between the code and the number
    // is skipped.
    EXPECT_EQ(client.Size("a.rar"), 1048576);
    EXPECT_EQ(client.Size("b.rar"), -1);
    EXPECT_EQ(client.Size("c.rar"), 2048);
    // A 550 reply to CWD raises EProtocolReplyError, carrying the code and the reply text.
    try {
        client.ChangeDir("missing");
        ADD_FAILURE();
    } catch (const EProtocolReplyError& e) {
        EXPECT_EQ(e.ReplyErrorCode(), 550);
        EXPECT_STREQ(e.what(), "No such directory.\r\n");
    }
    client.Disconnect();
    auto received = server.received();
    // The first four lines received are the login's and are skipped.
    EXPECT_EQ(std::vector<std::string>(received.begin() + 4, received.end()),
              (std::vector<std::string>{"TYPE A", "TYPE I", "CWD textil", "CDUP", "SIZE a.rar", "SIZE b.rar",
                                        "SIZE c.rar", "CWD missing"}));
    EXPECT_EQ(server.failure(), "");
}

} // namespace

namespace {

// A name that /etc/hosts maps to 127.0.0.1, so that a lookup asks no name server.
std::string localHostName()
{
    std::ifstream hosts("/etc/hosts");
    std::string line;
    while (std::getline(hosts, line)) {
        std::istringstream words(line);
        std::string address, name;
        if (!(words >> address) || address != "127.0.0.1")
            continue;
        while (words >> name)
            if (name != "localhost" && name[0] != '#')
                return name;
    }
    return {};
}

TEST(FakeServerConnect, NameLookupNotices)
{
    const std::string name = localHostName();
    if (name.empty())
        GTEST_SKIP() << "no other name for 127.0.0.1 in /etc/hosts";
    FakeFtpServer server([](Session& s) { s.send("220 Hi\r\n"); });
    TFtpClient client;
    pointAt(client, server);
    client.Host = name;
    NoticeLog log(client);
    client.Connect(false);
    // A name, unlike the literal forms in AddressesThatNeedNoLookup, brings a resolving notice
    // before the connecting one.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"status 0 Resolving hostname " + name + ". by handler",
                                                     "status 1 Connecting to 127.0.0.1. by handler", kConnected}));
    client.Disconnect();
    std::string ip;
    // The resolver reports an empty host name as not found.
    EXPECT_EQ(platform::net::resolveIPv4("", ip), platform::net::kHostNotFound);
}

// One failing action against the shared script in FailureCases, with the exact exception text it
// must raise; act gets the server's port for the case that binds to it.
struct FailureCase
{
    const char* name;
    std::function<void(TFtpClient&, std::uint16_t serverPort)> act;
    std::string message;
};
QUENBY_PRINT_CASE_BY_NAME(FailureCase)

const FailureCase kFailures[] = {
    {"read timeout",
     [](TFtpClient& c, std::uint16_t) {
         // The script reads the NOOP and then waits for another command without answering, so the
         // 300 ms read limit expires.
         c.ReadTimeout = 300;
         c.Connect(false);
         c.SendCmd("NOOP");
     },
     "Read Timeout"},
    {"bound port in use",
     [](TFtpClient& c, std::uint16_t port) {
         c.BoundIP = "127.0.0.1";
         c.BoundPort = port; // the fake server listens there
         // Binding the client's local end to the port the server listens on fails, so no
         // connection is ever made.
         c.Connect(false);
     },
     "Could not bind socket. Address and port are already in use."},
    {"command before connect", [](TFtpClient& c, std::uint16_t) { c.SendCmd("NOOP"); }, "Not Connected"},
    {"read before connect", [](TFtpClient& c, std::uint16_t) { c.ReadLn(); }, "Not Connected"},
    {"bad passive reply",
     [](TFtpClient& c, std::uint16_t) {
         c.Connect(false);
         c.Passive = true;
         TMemoryStream out;
         // The PASV reply gives x as a port byte, and the client's parse of it fails with the
         // expected text.
         c.Get("a", out);
     },
     "'x' is not a valid integer value"},
};

class FailureCases : public testing::TestWithParam<FailureCase>
{
};

TEST_P(FailureCases, Message)
{
    // The script greets, sends a broken PASV reply only when the first command is PASV, and then
    // reads until the client or the probe closes.
    FakeFtpServer server([](Session& s) {
        s.send("220 Hi\r\n");
        if (s.readLine() == "PASV")
            s.send("227 Entering Passive Mode (127,0,0,1,x,1)\r\n");
        s.readLine(); // holds the connection until the client goes
    });
    TFtpClient client;
    pointAt(client, server);
    try {
        // Each action must throw an ENetException, and its text is compared exactly.
        GetParam().act(client, server.port());
        ADD_FAILURE() << "no exception";
    } catch (const ENetException& e) {
        EXPECT_EQ(e.what(), GetParam().message);
    }
    // Disconnect is called in every case, also when Connect never succeeded.
    client.Disconnect();
    // Lets the server's script end in the cases that never connected.
    platform::net::TcpSocket probe;
    probe.open();
    // The probe is declared after the server and so is destroyed first. Its close ends the
    // script's reads before the server's destructor joins the thread.
    probe.connect("127.0.0.1", server.port());
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureCases, testing::ValuesIn(kFailures),
                         [](const auto& info) { return testsupport::caseName(info.param.name); });

} // namespace
