// Transfers against a scripted server: work notices, closing replies and broken connections,
// in passive and active mode.
#include "ftp/FtpClient.h"
#include "ftp/FtpErrors.h"
#include "tests/ftp/FakeFtpServer.h"
#include "tests/ftp/FtpClientTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

using namespace ftp;
using testsupport::FakeFtpServer;
using testsupport::fakeLogin;
using testsupport::NoticeLog;
using testsupport::patternBytes;
using testsupport::pointAt;
using Session = FakeFtpServer::Session;

namespace {

// Status notice lines as NoticeLog records them; the tests below expect a download to log kStart
// first and kDone after it, with kAborted following when the server answers 426.
const std::string kStart = "status 6 Starting FTP transfer by client";
const std::string kDone = "status 7 Transfer complete by client";
const std::string kAborted = "status 8 Transfer aborted by client";

// Opens the data connection the way the mode asks and answers the transfer command.
void openData(Session& s, bool passive, const std::string& command)
{
    // In passive mode the empty expect lets answerPasv send the PASV reply itself, and the server
    // accepts the client's data connection only after it has sent 150. In active mode the server
    // connects to the announced port before sending 150.
    if (passive) {
        s.expect("PASV", "");
        s.answerPasv();
        s.expect(command, "150 Opening data connection\r\n");
        s.acceptData();
    } else {
        // The expected PORT line stops after the host part, because the client picks the port.
        s.expect("PORT 127,0,0,1,", "200 PORT ok\r\n");
        s.expect(command, "");
        s.connectToPort();
        s.send("150 Opening data connection\r\n");
    }
}

// One whole download: the data connection, the bytes, the close and the closing reply.
void serveFile(Session& s, bool passive, const std::string& name, const std::string& data)
{
    openData(s, passive, "RETR " + name);
    s.sendData(data);
    s.closeData();
    s.send("226 Transfer complete\r\n");
}

std::vector<std::string> expectedWork(std::size_t size)
{
    // Worked example: for 100000 bytes, work notices come at 32768, 65536 and 98304, and none at
    // the remaining 1696 bytes. For 0 or 32767 bytes only begin and end are logged.
    std::vector<std::string> notices{kStart, "begin 0 0 by data"};
    for (std::size_t n = 32768; n <= size; n += 32768)
        notices.push_back("work 0 " + std::to_string(n) + " by data");
    notices.push_back("end 0 by data");
    notices.push_back(kDone);
    return notices;
}

class Transfers : public testing::TestWithParam<bool>
{
};

TEST_P(Transfers, DownloadSizesAndWorkNotices)
{
    const bool passive = GetParam();
    // Sizes sit on, just below and just above multiples of the 32768-byte work step, so each
    // notice boundary is covered.
    const std::size_t sizes[] = {0, 1696, 32767, 32768, 65536, 100000, 3 * 32768 + 1};
    FakeFtpServer server([&](Session& s) {
        fakeLogin(s, false);
        for (std::size_t size : sizes)
            serveFile(s, passive, "f" + std::to_string(size), patternBytes(size));
    });
    TFtpClient client;
    pointAt(client, server, passive);
    client.Connect();
    testsupport::TempDir dir;
    NoticeLog log(client);
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        // The log is cleared before each file so that each comparison covers one download.
        log.entries.clear();
        auto path = dir.path() / ("f" + std::to_string(size));
        // The two flags are overwrite and resume, as the GetLocalFile test shows; here the file is
        // overwritten and not resumed.
        client.Get("f" + std::to_string(size), path.string(), true, false);
        EXPECT_EQ(log.entries, expectedWork(size));
        EXPECT_EQ(testsupport::readFile(path), patternBytes(size));
    }
    client.Disconnect();
    EXPECT_EQ(server.failure(), "");
}

// A file that takes spliced bytes only for its first calls, as a file system without splice
// would refuse them: the rest arrives through Write, and nothing is lost or written twice.
class SpliceRefusingFile : public TFileStream
{
public:
    SpliceRefusingFile(const std::string& path, int accepted) : TFileStream(path, Create), m_accepted(accepted) {}
    bool WriteFromPipe(int pipeFd, std::size_t n) override
    {
        // Only the first m_accepted calls reach the real splice write; later calls return false
        // without reading the pipe, and m_calls counts refused calls too.
        return m_calls++ < m_accepted && TFileStream::WriteFromPipe(pipeFd, n);
    }
    int m_calls = 0;

private:
    int m_accepted;
};

TEST_P(Transfers, DestinationThatRefusesSplicingGetsEveryByteWritten)
{
    const bool passive = GetParam();
    // Just over 3 MiB, enough for the transfer to call WriteFromPipe more than once.
    const std::string data = patternBytes(3 * 1024 * 1024 + 5);
    // 0 refuses splicing from the first call, and 1 refuses after one accepted call, so the switch
    // to Write happens both at the start and in mid-transfer.
    for (int accepted : {0, 1}) {
        SCOPED_TRACE(accepted);
        FakeFtpServer server([&](Session& s) {
            fakeLogin(s, false);
            serveFile(s, passive, "f", data);
        });
        TFtpClient client;
        pointAt(client, server, passive);
        client.Connect();
        testsupport::TempDir dir;
        SpliceRefusingFile file((dir.path() / "f").string(), accepted);
        client.Get("f", file);
        // Closed before the bytes are read back, so the comparison sees everything written through
        // the stream.
        file.Close();
        // accepted + 1 calls means the client stops offering the pipe after the first refusal.
        EXPECT_EQ(file.m_calls, accepted + 1);
        EXPECT_TRUE(testsupport::readFile(dir.path() / "f") == data);
        client.Disconnect();
        EXPECT_EQ(server.failure(), "");
    }
}

TEST_P(Transfers, ListIntoLinesAndItems)
{
    const bool passive = GetParam();
    const std::string listing = "total 2\r\n-rw-r--r-- 1 ftp ftp 1234 Jan 15 2024 a.rar\r\n"
                                "drwxr-xr-x 2 ftp ftp 4096 Mar 03 2023 textil\r\n";
    FakeFtpServer server([&](Session& s) {
        fakeLogin(s, false);
        openData(s, passive, "LIST");
        s.sendData(listing);
        s.closeData();
        s.send("226 Done\r\n");
        openData(s, passive, "NLST *.rar");
        s.sendData("a.rar\nb.rar");
        s.closeData();
        s.send("226 Done\r\n");
    });
    TFtpClient client;
    pointAt(client, server, passive);
    client.Connect();
    NoticeLog log(client);
    // The vector starts with "old" to show that List replaces its contents rather than appending
    // to them.
    std::vector<std::string> lines{"old"};
    client.List(&lines, "", true);
    const std::vector<std::string> expected{"total 2", "-rw-r--r-- 1 ftp ftp 1234 Jan 15 2024 a.rar",
                                            "drwxr-xr-x 2 ftp ftp 4096 Mar 03 2023 textil"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(client.ListLines, expected);
    // The listing is under 32768 bytes, so only begin and end are logged around the start and done
    // notices.
    EXPECT_EQ(log.entries, expectedWork(listing.size()));
    const TFtpListItems& items = client.DirectoryListing();
    // Repeated calls return the same object, so the parsed listing is built only once.
    EXPECT_EQ(&items, &client.DirectoryListing()); // built once
    // The NLST data has no terminator after "b.rar", and that last line must still come through.
    client.List(nullptr, "*.rar", false);
    EXPECT_EQ(client.ListLines, (std::vector<std::string>{"a.rar", "b.rar"}));
    client.Disconnect();
    auto received = server.received();
    ASSERT_GE(received.size(), 5u);
    // The fourth command received must be the data connection setup for the mode: PASV or PORT.
    EXPECT_EQ(received[3].substr(0, 4), passive ? "PASV" : "PORT");
    EXPECT_NE(std::find(received.begin(), received.end(), "LIST"), received.end());
    EXPECT_NE(std::find(received.begin(), received.end(), "NLST *.rar"), received.end());
    EXPECT_EQ(server.failure(), "");
}

TEST_P(Transfers, ClosingReply426Then226)
{
    const bool passive = GetParam();
    FakeFtpServer server([&](Session& s) {
        fakeLogin(s, false);
        openData(s, passive, "RETR a");
        s.sendData("abc");
        s.closeData();
        // Both closing replies arrive in one write; the client has to read the 226 too, or Size
        // would take it in place of the 213.
        s.send("426 Connection closed; transfer aborted.\r\n226 Closing\r\n");
        s.expect("SIZE a", "213 3\r\n");
    });
    TFtpClient client;
    pointAt(client, server, passive);
    client.Connect();
    NoticeLog log(client);
    TMemoryStream data;
    client.Get("a", data);
    EXPECT_EQ(data.Text(), "abc");
    EXPECT_EQ(log.only("status"), (std::vector<std::string>{kStart, kDone, kAborted}));
    EXPECT_EQ(client.Size("a"), 3);
    client.Disconnect();
    EXPECT_EQ(server.failure(), "");
}

TEST_P(Transfers, ResetMidDownloadKeepsOldFileAndSession)
{
    const bool passive = GetParam();
    // The server thread waits on this before resetting, so the reset lands after the client has
    // recorded its first 32768 bytes.
    std::promise<void> firstBlockSeen;
    auto seen = firstBlockSeen.get_future();
    FakeFtpServer server([&](Session& s) {
        fakeLogin(s, false);
        openData(s, passive, "RETR big");
        s.sendData(patternBytes(40000));
        // Reset only after the client has taken the first block, so what it holds is known.
        if (seen.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            throw std::runtime_error("client never reported the first block");
        s.resetData();
        s.send("426 Connection reset\r\n");
        s.expect("SIZE big", "213 40000\r\n");
    });
    TFtpClient client;
    pointAt(client, server, passive);
    client.Connect();
    NoticeLog log(client);
    auto onWork = client.OnWork;
    // The wrapper keeps NoticeLog's handler and signals the server once the work count reaches the
    // first full block.
    client.OnWork = [&](TObject* sender, TWorkMode mode, std::int64_t count) {
        onWork(sender, mode, count);
        if (count == 32768)
            firstBlockSeen.set_value();
    };
    testsupport::TempDir dir;
    auto path = dir.path() / "big";
    // The old file is 69997 bytes and unlike the download, so any partial overwrite would show.
    const std::string old = patternBytes(70000).substr(3);
    std::ofstream(path, std::ios::binary) << old;
    try {
        client.Get("big", path.string(), true, false);
        ADD_FAILURE() << "no exception";
    } catch (const ESocketError& e) {
        // 10054 is the socket error number that a connection reset maps to.
        EXPECT_EQ(e.LastError(), 10054);
    }
    EXPECT_EQ(log.entries,
              (std::vector<std::string>{kStart, "begin 0 0 by data", "work 0 32768 by data", "end 0 by data", kDone}));
    // The broken download went to a temporary file, now gone; the old file is as it was.
    EXPECT_TRUE(testsupport::readFile(path) == old);
    // Exactly one entry: the old file, with no temporary file left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    // The late closing reply is not taken for the next command's.
    EXPECT_EQ(client.Size("big"), 40000);
    client.Disconnect();
    EXPECT_EQ(server.failure(), "");
}

TEST_P(Transfers, RefusedTransferLeavesSessionUsable)
{
    const bool passive = GetParam();
    FakeFtpServer server([&](Session& s) {
        fakeLogin(s, false);
        if (passive) {
            s.expect("PASV", "");
            s.answerPasv();
            // The refusal comes before any data connection is used.
            s.expect("RETR missing", "550 No such file.\r\n");
        } else {
            s.expect("PORT", "200 Ok\r\n");
            s.expect("RETR missing", "550 No such file.\r\n");
        }
        s.expect("SIZE x", "213 7\r\n");
    });
    TFtpClient client;
    pointAt(client, server, passive);
    client.Connect();
    NoticeLog log(client);
    testsupport::TempDir dir;
    const auto path = dir.path() / "missing";
    const std::string old = patternBytes(5000);
    std::ofstream(path, std::ios::binary) << old;
    try {
        client.Get("missing", path.string(), true, false);
        ADD_FAILURE();
    } catch (const EProtocolReplyError& e) {
        EXPECT_STREQ(e.what(), "No such file.\r\n");
    }
    // A refused download leaves the old file byte for byte, and nothing beside it.
    EXPECT_TRUE(testsupport::readFile(path) == old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    // No data flowed, so only the start and done notices appear, with no begin, work or end.
    EXPECT_EQ(log.entries, (std::vector<std::string>{kStart, kDone}));
    EXPECT_EQ(client.Size("x"), 7);
    client.Disconnect();
    EXPECT_EQ(server.failure(), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, Transfers, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Passive" : "Active"; });

TEST(ActiveTransfer, ServerThatCannotConnectBackIsAFailureNotAHang)
{
    FakeFtpServer server([](Session& s) {
        fakeLogin(s, false);
        s.expect("PORT", "200 Ok\r\n");
        s.expect("RETR a", "150 Opening\r\n425 Can't open data connection.\r\n");
        s.expect("SIZE a", "213 1\r\n");
    });
    TFtpClient client;
    pointAt(client, server, false);
    // The 425 reply has to end the wait even with no read timeout.
    client.ReadTimeout = 0; // even without a read limit
    client.Connect();
    TMemoryStream data;
    try {
        client.Get("a", data);
        ADD_FAILURE();
    } catch (const EProtocolReplyError& e) {
        // The error code is the 425, not the 150 that came before it.
        EXPECT_EQ(e.ReplyErrorCode(), 425);
    }
    EXPECT_EQ(client.Size("a"), 1);
    client.Disconnect();
    EXPECT_EQ(server.failure(), "");
}

TEST(PassiveTransfer, ReplyWithoutParentheses)
{
    FakeFtpServer server([](Session& s) {
        fakeLogin(s, false);
        s.expect("PASV", "");
        // false asks for a PASV reply without parentheses around the numbers.
        s.answerPasv(false);
        s.expect("RETR a", "150 Go\r\n");
        s.acceptData();
        s.sendData("x");
        s.closeData();
        s.send("226 Ok\r\n");
    });
    TFtpClient client;
    pointAt(client, server, true);
    client.Connect();
    TMemoryStream data;
    client.Get("a", data);
    EXPECT_EQ(data.Text(), "x");
    client.Disconnect();
}

TEST(GetLocalFile, ExistingFileRules)
{
    testsupport::TempDir dir;
    auto path = dir.path() / "a.rar";
    {
        std::ofstream(path, std::ios::binary) << "keep";
    }
    FakeFtpServer server([](Session& s) {
        fakeLogin(s, false);
        s.expect("REST 1", "350 Restarting at 1\r\n");
        s.expect("REST 0", "350 Restarting at 0\r\n");
        s.expect("PASV", "");
        s.answerPasv();
        s.acceptData();
        // The resume restarts at 4, the length of "keep", so the server sends only "-more".
        s.expect("REST 4", "350 Restarting at 4\r\n");
        s.expect("RETR a.rar", "150 Go\r\n");
        s.sendData("-more");
        s.closeData();
        s.send("226 Ok\r\n");
        s.expect("PASV", "");
        s.answerPasv();
        s.acceptData();
        s.expect("RETR a.rar", "150 Go\r\n");
        s.sendData("new");
        s.closeData();
        s.send("226 Ok\r\n");
    });
    TFtpClient client;
    pointAt(client, server, true);
    client.Connect();
    try {
        // With neither overwrite nor resume, an existing file is refused before its contents are
        // touched.
        client.Get("a.rar", path.string(), false, false);
        ADD_FAILURE();
    } catch (const EFtpFileAlreadyExists& e) {
        EXPECT_STREQ(e.what(), "Destination file already exists.");
    }
    EXPECT_EQ(testsupport::readFile(path), "keep");
    client.Get("a.rar", path.string(), false, true); // resumed at the file's end
    EXPECT_EQ(testsupport::readFile(path), "keep-more");
    // Overwrite truncates first, so "new" replaces "keep-more" completely.
    client.Get("a.rar", path.string(), true, false); // overwritten: nothing of the longer old file stays
    EXPECT_EQ(testsupport::readFile(path), "new");
    client.Disconnect();
    EXPECT_EQ(server.failure(), "");
}

TEST(GetLocalFile, UncreatableFileIsAnError)
{
    FakeFtpServer server([](Session& s) { fakeLogin(s, false); });
    TFtpClient client;
    pointAt(client, server, true);
    client.Connect();
    testsupport::TempDir dir;
    // The destination's parent directories do not exist, so the local file cannot be created.
    EXPECT_THROW(client.Get("a", (dir.path() / "no" / "such" / "dir").string(), true, false), EFtpFileError);
    client.Disconnect();
}

} // namespace

// The data connection goes to the server logged in to, whatever host the PASV reply names:
// here 127.0.0.2, where nothing listens.
TEST(PassiveTransfer, DataConnectionFollowsTheControlConnectionsPeer)
{
    const std::string body = patternBytes(40000);
    FakeFtpServer server([&](Session& s) {
        fakeLogin(s, false);
        s.expect("PASV", "");
        s.answerPasv(true, "127,0,0,2");
        s.expect("RETR f", "150 Opening data connection\r\n");
        s.acceptData();
        s.sendData(body);
        s.closeData();
        s.send("226 Transfer complete\r\n");
        // Disconnect sends QUIT, and the script answers it.
        s.expect("QUIT", "221 Bye\r\n");
    });
    TFtpClient client;
    pointAt(client, server, true);
    client.Connect();
    TMemoryStream destination;
    client.Get("f", destination);
    EXPECT_EQ(destination.Text(), body);
    client.Disconnect();
}
