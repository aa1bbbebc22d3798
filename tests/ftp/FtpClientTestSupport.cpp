/*
 * Supports the FTP client tests by wiring a client and a scripted fake server together and by
 * measuring what a test costs. NoticeLog replaces the client's status and work callbacks with ones
 * that append short texts, each tagged with the object that sent it. pointAt and fakeLogin set the
 * client's side and the server's side of a login. PeakMemoryProbe reads this process's memory
 * figures from /proc.
 */
#include "tests/ftp/FtpClientTestSupport.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace testsupport {

using namespace ftp;

NoticeLog::NoticeLog(TFtpClient& client) : m_client(client)
{
    // Each lambda captures this, so the log must outlive any callback the client still fires.
    client.OnStatus = [this](TObject* sender, TConnectionStatus status, const std::string& text) {
        entries.push_back("status " + std::to_string(status) + " " + text + " by " + senderName(sender));
    };
    client.OnWorkBegin = [this](TObject* sender, TWorkMode mode, std::int64_t max) {
        entries.push_back("begin " + std::to_string(mode) + " " + std::to_string(max) + " by " + senderName(sender));
    };
    client.OnWork = [this](TObject* sender, TWorkMode mode, std::int64_t count) {
        entries.push_back("work " + std::to_string(mode) + " " + std::to_string(count) + " by " + senderName(sender));
    };
    client.OnWorkEnd = [this](TObject* sender, TWorkMode mode) {
        entries.push_back("end " + std::to_string(mode) + " by " + senderName(sender));
    };
}

std::string NoticeLog::senderName(TObject* sender) const
{
    if (sender == &m_client)
        return "client";
    // The null check keeps a null sender from matching a null socket; it falls through to "data".
    if (sender && sender == m_client.Socket())
        return "handler";
    return "data";
}

std::vector<std::string> NoticeLog::only(const std::string& prefix) const
{
    std::vector<std::string> result;
    for (const auto& e : entries)
        if (e.rfind(prefix, 0) == 0)
            result.push_back(e);
    return result;
}

void pointAt(TFtpClient& client, const FakeFtpServer& server, bool passive)
{
    client.Host = "127.0.0.1";
    client.Port = server.port();
    client.Username = "user";
    client.Password = "secret";
    client.Passive = passive;
    client.ReadTimeout = 10000;
}

// The expects must come in the order the client sends the commands.
void fakeLogin(FakeFtpServer::Session& s, bool askPassword)
{
    s.send("220 Fake ready\r\n");
    if (askPassword) {
        s.expect("USER", "331 Password please\r\n");
        s.expect("PASS", "230 Welcome\r\n");
    } else {
        s.expect("USER", "230 Welcome\r\n");
    }
    s.expect("TYPE I", "200 Binary\r\n");
    s.expect("SYST", "215 UNIX Type: L8\r\n");
}

namespace {

std::size_t statusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stoul(line.substr(field.size() + 1));
    return 0;
}

} // namespace

PeakMemoryProbe::PeakMemoryProbe()
{
    // "5" resets the peak (VmHWM) to the current resident size.
    std::ofstream("/proc/self/clear_refs") << "5";
    m_startKiB = statusKiB("VmRSS");
}

std::size_t PeakMemoryProbe::growthMiB() const
{
    const std::size_t peak = statusKiB("VmHWM");
    // A peak below the start gives 0 instead of wrapping. Integer division drops any growth under
    // 1024 KiB.
    return peak > m_startKiB ? (peak - m_startKiB) / 1024 : 0;
}

std::string caseName(std::string text)
{
    for (char& ch : text)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return text;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace testsupport
