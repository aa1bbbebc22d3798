#pragma once

#include "ftp/FtpClient.h"
#include "tests/ftp/FakeFtpServer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Records the client's notices in order as short texts: "status 6 Starting FTP transfer by client",
// "begin 0 0 by data", "work 0 32768 by data", "end 0 by data". The sender is named "client",
// "handler" (the socket handler) or "data" (any other object).
class NoticeLog
{
public:
    explicit NoticeLog(ftp::TFtpClient& client);
    std::vector<std::string> entries;
    // Only the entries that start with the prefix.
    std::vector<std::string> only(const std::string& prefix) const;

private:
    std::string senderName(ftp::TObject* sender) const;
    ftp::TFtpClient& m_client;
};

// Points the client at the scripted server, with a read limit so that a fault fails the
// test instead of hanging it.
void pointAt(ftp::TFtpClient& client, const FakeFtpServer& server, bool passive = false);

// The server's side of a login: greeting, USER (and PASS when askPassword), TYPE I, SYST.
void fakeLogin(FakeFtpServer::Session& s, bool askPassword);

// How far this process's peak resident memory rose since the probe was made. The peak is
// reset at the start, so earlier tests' peaks do not hide this one's.
class PeakMemoryProbe
{
public:
    PeakMemoryProbe();
    std::size_t growthMiB() const;

private:
    std::size_t m_startKiB = 0;
};

// A test case name made of letters, digits and underscores.
std::string caseName(std::string text);

// The whole content of a file, bytes as they are.
std::string readFile(const std::filesystem::path& path);

} // namespace testsupport
