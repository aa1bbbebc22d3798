// Hostile servers and frozen peers: each case ends in a clear error, within a small multiple
// of its time limit and with the process's peak memory barely moved.
#include "ftp/FtpClient.h"
#include "ftp/FtpErrors.h"
#include "platform/net/Socket.h"
#include "tests/ftp/FakeFtpServer.h"
#include "tests/ftp/FtpClientTestSupport.h"
#include "tests/support/PrintCase.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

using namespace ftp;
using testsupport::FakeFtpServer;
using testsupport::fakeLogin;
using testsupport::pointAt;
using Session = FakeFtpServer::Session;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr std::size_t kFlood = 300u * 1024 * 1024; // what a hostile server may send, unless stopped
const std::string kListingLine =
    "-rw-r--r--   1 ftp      ftp         32768 Jan 15 12:34 arquivo" + std::string(100, 'x') + ".rar\r\n";

// A port where connection attempts stay pending: a listener that never accepts, its queue
// already full. Kept for the whole test run.
std::uint16_t unansweredPort()
{
    static struct Hole
    {
        platform::net::TcpSocket listener, queued;
        std::uint16_t port = 0;
        Hole()
        {
            listener.open();
            listener.bind("127.0.0.1", 0);
            listener.listen(0);
            port = listener.localEndpoint().port;
            queued.open();
            queued.connect("127.0.0.1", port);
        }
    } hole;
    return hole.port;
}

void listCommand(Session& s, bool passive)
{
    if (passive) {
        s.expect("PASV", "");
        s.answerPasv();
        s.expect("LIST", "150 Here it comes\r\n");
        s.acceptData();
    } else {
        s.expect("PORT", "200 Ok\r\n");
        s.expect("LIST", "");
        s.connectToPort();
        s.send("150 Here it comes\r\n");
    }
}

struct HostileCase
{
    const char* name;
    FakeFtpServer::Script server;
    std::function<void(TFtpClient&)> act; // settings, then the call that must fail
    std::string message;
    int limitMs = 0; // the time limit the case runs into, 0 for none
};
QUENBY_PRINT_CASE_BY_NAME(HostileCase)

const HostileCase kHostileCases[] = {
    {"endless continuation lines",
     [](Session& s) {
         s.send("220-Welcome\r\n");
         s.flood(" more\r\n", kFlood);
     },
     [](TFtpClient& c) { c.Connect(); }, "Max reply size exceeded: more than 10000 lines."},
    {"endless greeting of long lines", [](Session& s) { s.flood("220-" + std::string(16000, 'x') + "\r\n", kFlood); },
     [](TFtpClient& c) { c.Connect(); }, "Max reply size exceeded: more than 1048576 bytes."},
    {"endless blank lines before the greeting", [](Session& s) { s.flood("\r\n", kFlood); },
     [](TFtpClient& c) { c.Connect(); }, "Max reply size exceeded: more than 1048576 bytes."},
    {"greeting trickled with no read limit",
     [](Session& s) { s.trickle("220 Welcome to the slowest server there is\r\n", 100); },
     [](TFtpClient& c) {
         c.ReadTimeout = 0;
         c.ReplyTimeout = 500;
         c.Connect();
     },
     "Reply Timeout: no complete reply within 500 ms.", 500},
    {"blank lines trickled before the greeting", [](Session& s) { s.trickle(std::string(200, '\n'), 50); },
     [](TFtpClient& c) {
         c.ReplyTimeout = 500;
         c.Connect();
     },
     "Reply Timeout: no complete reply within 500 ms.", 500},
    {"reply to a command trickled",
     [](Session& s) {
         fakeLogin(s, true);
         s.readLine();
         s.trickle("250-Directory changed\r\n250 and this is the end\r\n", 100);
     },
     [](TFtpClient& c) {
         c.ReplyTimeout = 500;
         c.Connect();
         c.ChangeDir("textil");
     },
     "Reply Timeout: no complete reply within 500 ms.", 500},
    {"endless listing",
     [](Session& s) {
         fakeLogin(s, false);
         listCommand(s, true);
         s.flood(kListingLine, kFlood, true);
     },
     [](TFtpClient& c) {
         c.Passive = true;
         c.Connect();
         c.List(nullptr);
     },
     "Max listing size exceeded: more than 16777216 bytes."},
    {"endless listing of empty lines",
     [](Session& s) {
         fakeLogin(s, false);
         listCommand(s, false);
         s.flood("\n", kFlood, true);
     },
     [](TFtpClient& c) {
         c.Connect();
         c.List(nullptr);
     },
     "Max listing size exceeded: more than 200000 lines."},
    {"listing of lone CR line ends",
     [](Session& s) {
         fakeLogin(s, false);
         listCommand(s, true);
         s.flood("\r", 250000, true);
         s.closeData();
         s.send("226 Done\r\n");
     },
     [](TFtpClient& c) {
         c.Passive = true;
         c.Connect();
         c.List(nullptr);
     },
     "Max listing size exceeded: more than 200000 lines."},
    {"download that stops moving",
     [](Session& s) {
         fakeLogin(s, false);
         s.expect("PASV", "");
         s.answerPasv();
         s.expect("RETR", "150 Sending\r\n");
         s.acceptData();
         s.sendData(std::string(40000, 'x'));
         s.waitForClose();
     },
     [](TFtpClient& c) {
         c.Passive = true;
         c.ReadTimeout = 500;
         c.Connect();
         TMemoryStream data;
         c.Get("a.rar", data);
     },
     "Read Timeout", 500},
    {"passive data port that never answers",
     [](Session& s) {
         fakeLogin(s, false);
         s.expect("PASV", "");
         s.answerPasvWith(unansweredPort());
         s.waitForClose();
     },
     [](TFtpClient& c) {
         c.Passive = true;
         c.DataConnectTimeout = 500;
         c.Connect();
         TMemoryStream data;
         c.Get("a.rar", data);
     },
     "Data connection timed out: not open within 500 ms.", 500},
    {"active mode server that never connects",
     [](Session& s) {
         fakeLogin(s, false);
         s.expect("PORT", "200 Ok\r\n");
         s.expect("RETR", "150 Sending\r\n");
         s.waitForClose();
     },
     [](TFtpClient& c) {
         c.ReadTimeout = 0;
         c.DataConnectTimeout = 500;
         c.Connect();
         TMemoryStream data;
         c.Get("a.rar", data);
     },
     "Data connection timed out: not open within 500 ms.", 500},
};

class HostileServers : public testing::TestWithParam<HostileCase>
{
};

TEST_P(HostileServers, EndInAClearErrorInBoundedTimeAndMemory)
{
    const HostileCase& c = GetParam();
    unansweredPort();
    FakeFtpServer server(c.server);
    TFtpClient client;
    pointAt(client, server);
    testsupport::PeakMemoryProbe memory;
    const auto start = std::chrono::steady_clock::now();
    try {
        c.act(client);
        ADD_FAILURE() << "no exception";
    } catch (const ENetException& e) {
        EXPECT_EQ(e.what(), c.message);
    }
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    client.Disconnect();
    // Before the caps a hostile reply took the process to 1.5 GB and a listing to 3.7 GB.
    RecordProperty("peak_growth_MiB", static_cast<int>(memory.growthMiB()));
    RecordProperty("elapsed_ms", static_cast<int>(elapsedMs));
    EXPECT_LT(memory.growthMiB(), 160u);
    if (c.limitMs > 0) {
        EXPECT_GE(elapsedMs, c.limitMs - 10);
        EXPECT_LT(elapsedMs, 4 * c.limitMs);
    }
    (void)server.failure();
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileServers, testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return testsupport::caseName(info.param.name); });

// The caps are settings: a client may accept more, or less.
TEST(HostileServerLimits, AreSettable)
{
    FakeFtpServer server([](Session& s) {
        s.send("220-Welcome\r\n line 1\r\n line 2\r\n220 end\r\n");
        s.expect("USER", "230 Ok\r\n");
        s.expect("TYPE I", "200 Ok\r\n");
        s.expect("SYST", "215-UNIX\r\n" + std::string(3000, 'x') + "\r\n215 end\r\n");
    });
    TFtpClient client;
    pointAt(client, server);
    client.MaxReplyLines = 4;
    client.MaxReplyBytes = 2048;
    try {
        client.Connect();
        ADD_FAILURE() << "no exception";
    } catch (const EMaxReplySizeExceeded& e) {
        EXPECT_STREQ(e.what(), "Max reply size exceeded: more than 2048 bytes.");
    }
    EXPECT_EQ(client.Greeting.Text.size(), 4u); // four lines were allowed
    EXPECT_EQ(server.failure(), "");
}

// A reply cut off by a cap or the deadline leaves the control connection out of step with the
// server, so it is closed: the next command fails plainly instead of reading the rest as its reply.
TEST(HostileServerLimits, ConnectionClosedAfterAnAbandonedReply)
{
    for (const bool deadline : {false, true}) {
        SCOPED_TRACE(deadline ? "deadline" : "cap");
        FakeFtpServer server([&](Session& s) {
            fakeLogin(s, false);
            s.readLine();
            if (deadline)
                s.trickle("250-Changed\r\n250 ok\r\n", 100);
            else
                s.flood("250-" + std::string(1000, 'x') + "\r\n", kFlood);
        });
        TFtpClient client;
        pointAt(client, server);
        client.ReplyTimeout = 300;
        client.Connect();
        if (deadline)
            EXPECT_THROW(client.ChangeDir("a"), EReplyTimeout);
        else
            EXPECT_THROW(client.ChangeDir("a"), EMaxReplySizeExceeded);
        EXPECT_FALSE(client.Connected());
        try {
            client.ChangeDirUp();
            ADD_FAILURE() << "no exception";
        } catch (const ENotConnected& e) {
            EXPECT_STREQ(e.what(), "Not Connected");
        }
        client.Disconnect();
    }
}

// A listing of 100,000 entries is well within the caps; its memory stays within a small
// multiple of its size.
TEST(LargeListing, HundredThousandEntriesParse)
{
    constexpr int kEntries = 100000;
    std::string listing = "total 400000\r\n";
    for (int i = 0; i < kEntries; ++i)
        listing += "-rw-r--r--   1 ftp      ftp      " + std::to_string(1000 + i) + " Jan 15  2024 arquivo " +
                   std::to_string(i) + ".rar\r\n";
    FakeFtpServer server([&](Session& s) {
        fakeLogin(s, false);
        listCommand(s, true);
        s.sendData(listing);
        s.closeData();
        s.send("226 Done\r\n");
    });
    TFtpClient client;
    pointAt(client, server, true);
    client.Connect();
    testsupport::PeakMemoryProbe memory;
    std::vector<std::string> lines;
    client.List(&lines);
    const TFtpListItems& items = client.DirectoryListing();
    const std::size_t growth = memory.growthMiB();
    ASSERT_EQ(items.Count(), kEntries);
    EXPECT_EQ(lines.size(), kEntries + 1u);
    EXPECT_EQ(items.Items(0).FileName, "arquivo 0.rar");
    EXPECT_EQ(items.Items(kEntries - 1).FileName, "arquivo " + std::to_string(kEntries - 1) + ".rar");
    EXPECT_EQ(items.Items(kEntries - 1).Size, 1000 + kEntries - 1);
    EXPECT_EQ(items.Items(kEntries - 1).RawLine, lines.back());
    const std::size_t listingMiB = listing.size() / (1024 * 1024) + 1;
    RecordProperty("listing_MiB", static_cast<int>(listingMiB));
    RecordProperty("peak_growth_MiB", static_cast<int>(growth));
    // About 9 times the listing in a plain build: its lines, the caller's copy of them, and the
    // items with their nine text fields. AddressSanitizer's red zones and quarantine of freed
    // blocks multiply that several times over.
    EXPECT_LT(growth, (kAddressSanitizer ? 48 : 12) * listingMiB) << "listing of " << listing.size() << " bytes";
    client.Disconnect();
    EXPECT_EQ(server.failure(), "");
}

// The active-mode listener takes only the control connection's peer: another host's
// connection is closed unread and the wait goes on. Everything runs on 127.0.0.1, so the
// expected peer is set to another address to play the part of the server.
TEST(ActiveDataConnection, OnlyTheServersConnectionIsTaken)
{
    FakeFtpServer server([](Session& s) {
        s.send("220 Hi\r\n");
        s.waitForClose();
    });
    TFtpClient control;
    pointAt(control, server);
    control.Connect(false);
    for (const bool fromServer : {false, true}) {
        SCOPED_TRACE(fromServer ? "from the server" : "from another host");
        TDataListener data;
        data.ExpectedPeer = fromServer ? "127.0.0.1" : "127.0.0.2";
        data.AcceptTimeout = 500;
        const std::uint16_t port = data.Listen("127.0.0.1");
        platform::net::TcpSocket peer;
        ASSERT_EQ(peer.open(), 0);
        ASSERT_EQ(peer.connect("127.0.0.1", port), 0);
        std::size_t sent = 0;
        peer.send("listing", 7, sent);
        if (fromServer) {
            data.AcceptFrom(control);
            TMemoryStream received;
            peer.close();
            data.ReadStream(received);
            EXPECT_EQ(received.Text(), "listing");
        } else {
            try {
                data.AcceptFrom(control);
                ADD_FAILURE() << "a connection from another host was taken";
            } catch (const EDataConnectTimeout& e) {
                EXPECT_STREQ(e.what(), "Data connection timed out: not open within 500 ms.");
            }
            // The intruder was shut out: its connection is closed.
            bool readable = false;
            peer.waitReadable(1000, readable);
            char byte = 0;
            std::size_t got = 1;
            EXPECT_TRUE(readable);
            peer.receive(&byte, 1, got);
            EXPECT_EQ(got, 0u);
        }
    }
    control.Disconnect();
}

// A failed download leaves the old file as it was, whatever broke it; a good one replaces it
// and keeps its permissions.
TEST(DownloadIntoTemporaryFile, OldFileSurvivesEveryFailure)
{
    enum Outcome { Refused, Stalled, Good };
    for (const Outcome outcome : {Refused, Stalled, Good}) {
        SCOPED_TRACE(outcome);
        FakeFtpServer server([&](Session& s) {
            fakeLogin(s, false);
            s.expect("PASV", "");
            s.answerPasv();
            if (outcome == Refused) {
                s.expect("RETR", "550 Failed to open file.\r\n");
                return;
            }
            s.expect("RETR", "150 Sending\r\n");
            s.acceptData();
            s.sendData("new contents");
            if (outcome == Stalled) {
                s.waitForClose();
                return;
            }
            s.closeData();
            s.send("226 Done\r\n");
        });
        testsupport::TempDir dir;
        const auto path = dir.path() / "Balcao.rar";
        const std::string old = testsupport::patternBytes(100000);
        std::ofstream(path, std::ios::binary) << old;
        std::filesystem::permissions(path, std::filesystem::perms(0640));
        TFtpClient client;
        pointAt(client, server, true);
        client.ReadTimeout = 300;
        client.Connect();
        if (outcome == Good) {
            client.Get("Balcao.rar", path.string(), true, false);
            EXPECT_EQ(testsupport::readFile(path), "new contents");
            EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
        } else if (outcome == Stalled) {
            // Ended by the read timeout, not by the server giving up on its side.
            EXPECT_THROW(client.Get("Balcao.rar", path.string(), true, false), EReadTimeout);
            EXPECT_TRUE(testsupport::readFile(path) == old);
        } else {
            EXPECT_THROW(client.Get("Balcao.rar", path.string(), true, false), ENetException);
            EXPECT_TRUE(testsupport::readFile(path) == old);
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
        client.Disconnect();
    }
}

// Temporary files that interrupted downloads left beside the destination go when the next
// download of it begins, even one that then fails; nothing else in the directory is touched.
TEST(DownloadIntoTemporaryFile, LeftoversOfInterruptedDownloadsAreRemoved)
{
    FakeFtpServer server([&](Session& s) {
        fakeLogin(s, false);
        s.expect("PASV", "");
        s.answerPasv();
        s.expect("RETR", "550 Failed to open file.\r\n");
    });
    testsupport::TempDir dir;
    namespace fs = std::filesystem;
    const std::pair<std::string, bool> files[] = {
        // name, removed
        {"Balcao.rar.0123abcd.part", true},
        {"Balcao.rar.ffffffff.part", true},
        {"Balcao.rar", false},
        {"Balcao.rar.part", false},
        {"Balcao.rar.0123ABCD.part", false},
        {"Balcao.rar.0123abc.part", false},
        {"Balcao.rar.0123abcde.part", false},
        {"Balcao.rar.0123abcg.part", false},
        {"Balcao.rar.0123abcd.partial", false},
        {"Balcao.rar_0123abcd.part", false},
        {"Grupex.rar.0123abcd.part", false},
        {"xBalcao.rar.0123abcd.part", false},
    };
    std::set<std::string> kept;
    for (const auto& [name, removed] : files) {
        std::ofstream(dir.path() / name) << name;
        if (!removed)
            kept.insert(name);
    }
    // Only files: a link or a directory of that form stays, and so does what the link names.
    fs::create_symlink(dir.path() / "Balcao.rar", dir.path() / "Balcao.rar.aaaaaaaa.part");
    fs::create_directory(dir.path() / "Balcao.rar.bbbbbbbb.part");
    kept.insert({"Balcao.rar.aaaaaaaa.part", "Balcao.rar.bbbbbbbb.part"});

    TFtpClient client;
    pointAt(client, server, true);
    client.Connect();
    EXPECT_THROW(client.Get("Balcao.rar", (dir.path() / "Balcao.rar").string(), true, false), EProtocolReplyError);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, kept);
    EXPECT_EQ(testsupport::readFile(dir.path() / "Balcao.rar"), "Balcao.rar");
    client.Disconnect();
}

// A NUL in a listing line reaches the lines whole; the parser fails that line with a message
// rather than yield a name cut short at the NUL.
TEST(ListingBytes, NulIsKeptAndItsLineFails)
{
    static constexpr char kEvil[] = "-rw-r--r-- 1 ftp ftp 10 Jan 15 12:34 a.rar\0.exe";
    const std::string evil(kEvil, sizeof kEvil - 1);
    FakeFtpServer server([&](Session& s) {
        fakeLogin(s, false);
        listCommand(s, true);
        s.sendData("-rw-r--r-- 1 ftp ftp 10 Jan 15 12:34 first.rar\r\n" + evil +
                   "\r\n-rw-r--r-- 1 ftp ftp 10 Jan 15 12:34 last.rar\r\n");
        s.closeData();
        s.send("226 Done\r\n");
    });
    TFtpClient client;
    pointAt(client, server, true);
    client.Connect();
    std::vector<std::string> lines;
    client.List(&lines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], evil);
    EXPECT_EQ(client.ListLines, lines);
    const TFtpListItems& items = client.DirectoryListing();
    ASSERT_EQ(items.Count(), 1);
    EXPECT_EQ(items.Items(0).FileName, "last.rar");
    EXPECT_EQ(items.LastFailure(),
              "Invalid FTP listing line (NUL byte): -rw-r--r-- 1 ftp ftp 10 Jan 15 12:34 a.rar\\0.exe");
    client.Disconnect();
    EXPECT_EQ(server.failure(), "");
}
} // namespace
