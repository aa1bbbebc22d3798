#include "tests/ftp/FtpClientTestSupport.h"

#include <fstream>
#include <sstream>

namespace testsupport {

using namespace ftp;

NoticeLog::NoticeLog(TFtpClient& client) : m_client(client)
{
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

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace testsupport
