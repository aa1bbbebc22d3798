// The client against real FTP servers (pyftpdlib and vsftpd) in both data connection modes.
#include "ftp/FtpClient.h"
#include "ftp/FtpErrors.h"
#include "tests/ftp/FtpClientTestSupport.h"
#include "tests/support/Servers.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace ftp;

namespace {

// One instantiation: which server's settings to read, and whether the client opens the data
// connection in passive mode.
struct ServerCase
{
    const char* server; // prefix of the exported settings
    bool passive;
};

class RealServer : public testing::TestWithParam<ServerCase>
{
protected:
    // Connects, or returns false when the server was not started (skip by hand, fail in CI).
    bool connect(TFtpClient& client)
    {
        // Each setting is looked up as this prefix followed by PORT, USER, PASS or ROOT. The
        // checks stop at the first missing one, so m_root is set only when the other three were
        // found.
        const std::string prefix = std::string("QUENBY_") + GetParam().server + "_";
        std::string port, user, pass;
        if (!testsupport::requireServerEnv((prefix + "PORT").c_str(), port) ||
            !testsupport::requireServerEnv((prefix + "USER").c_str(), user) ||
            !testsupport::requireServerEnv((prefix + "PASS").c_str(), pass) ||
            !testsupport::requireServerEnv((prefix + "ROOT").c_str(), m_root))
            return false;
        client.Host = "127.0.0.1";
        // The port text goes through stoi, which throws if it is not a number.
        client.Port = static_cast<std::uint16_t>(std::stoi(port));
        client.Username = user;
        client.Password = pass;
        client.Passive = GetParam().passive;
        client.ReadTimeout = 60000;
        client.Connect();
        return true;
    }
    std::filesystem::path root() const { return m_root; }

private:
    std::string m_root;
};

// Expects a 220 greeting and a 230 login, and a listing of sub that holds only inner.txt. SIZE
// must match the file on disk, give -1 for a missing file and raise a reply error for a missing
// directory.
TEST_P(RealServer, LoginDirectoriesListAndSize)
{
    TFtpClient client;
    testsupport::NoticeLog log(client);
    if (!connect(client))
        return;
    EXPECT_EQ(client.Greeting.NumericCode, 220);
    EXPECT_EQ(client.LoginReply.NumericCode, 230);
    EXPECT_EQ(log.entries.back(), "status 7 Connection established by client");
    client.ChangeDir("sub");
    std::vector<std::string> lines;
    client.List(&lines, "", true);
    const TFtpListItems& sub = client.DirectoryListing();
    ASSERT_EQ(sub.Count(), 1);
    EXPECT_EQ(sub.Items(0).FileName, "inner.txt");
    EXPECT_EQ(client.Size("inner.txt"),
              static_cast<std::int32_t>(std::filesystem::file_size(root() / "sub/inner.txt")));
    client.ChangeDirUp();
    client.List(&lines, "", true);
    std::vector<std::string> names;
    const TFtpListItems& top = client.DirectoryListing();
    for (int i = 0; i < top.Count(); ++i)
        names.push_back(top.Items(i).FileName);
    // Sorted so the check does not depend on the order in which the server lists entries.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big.bin", "block.bin", "empty.bin", "small.txt", "sub"}));
    EXPECT_EQ(client.Size("block.bin"), 65536);
    EXPECT_EQ(client.Size("no-such-file"), -1);
    EXPECT_THROW(client.ChangeDir("no-such-dir"), EProtocolReplyError);
    client.Disconnect();
}

TEST_P(RealServer, DownloadsMatchByteForByte)
{
    TFtpClient client;
    if (!connect(client))
        return;
    testsupport::TempDir dir;
    testsupport::NoticeLog log(client);
    for (const char* name : {"empty.bin", "small.txt", "block.bin", "big.bin"}) {
        SCOPED_TRACE(name);
        // Cleared for each file, so the first and last notices belong to this transfer alone.
        log.entries.clear();
        client.Get(name, (dir.path() / name).string(), true, false);
        const std::string expected = testsupport::readFile(root() / name);
        EXPECT_EQ(testsupport::readFile(dir.path() / name), expected);
        auto work = log.only("work");
        // One work notice per full 32768-byte block: block.bin, at 65536 bytes, gives 2, and
        // empty.bin gives none. A partial last block adds none.
        EXPECT_EQ(work.size(), expected.size() / 32768);
        EXPECT_EQ(log.entries.front(), "status 6 Starting FTP transfer by client");
        EXPECT_EQ(log.entries.back(), "status 7 Transfer complete by client");
    }
    // A refused download leaves the session usable.
    EXPECT_THROW(client.Get("no-such-file", (dir.path() / "x").string(), true, false), EProtocolReplyError);
    EXPECT_EQ(client.Size("small.txt"), static_cast<std::int32_t>(std::filesystem::file_size(root() / "small.txt")));
    client.Disconnect();
}

// Runs both servers in both modes, four runs per test, with names such as PYFTPD_Passive.
INSTANTIATE_TEST_SUITE_P(Servers, RealServer,
                         testing::Values(ServerCase{"PYFTPD", true}, ServerCase{"PYFTPD", false},
                                         ServerCase{"VSFTPD", true}, ServerCase{"VSFTPD", false}),
                         [](const auto& info) {
                             return std::string(info.param.server) + (info.param.passive ? "_Passive" : "_Active");
                         });

} // namespace
