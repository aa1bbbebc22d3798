#pragma once

#include "ftp/FtpConnection.h"
#include "ftp/FtpList.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ftp {

// The active-mode data connection: listens on the control connection's local address and
// takes the server's connection.
class TDataListener : public TTcpConnection
{
public:
    // Longest wait for the server's connection in ms; 0 waits without limit.
    int AcceptTimeout = 0;
    // Only a connection from this address is taken (the control connection's peer); others
    // are closed unread, so no other host can feed the listing or the file. Empty takes any.
    std::string ExpectedPeer;

    // Binds to ip and a port the system chooses; returns that port.
    std::uint16_t Listen(const std::string& ip, int backlog = 15);
    // Waits for the server's connection while watching the control connection: a reply
    // there before the server connects is a refusal (425 and the like), not a hang. Raises
    // EDataConnectTimeout when AcceptTimeout runs out.
    void AcceptFrom(TTcpConnection& control);

private:
    platform::net::TcpSocket m_listener;
};

enum TFtpProxyType { fpcmNone };

struct TFtpProxySettings
{
    TFtpProxyType ProxyType = fpcmNone;
    std::string Host;
    std::uint16_t Port = 0;
    std::string UserName;
    std::string Password;
};

class TFtpClient : public TTcpClient
{
public:
    TFtpClient() { Port = 21; }
    ~TFtpClient() override = default;

    std::string Username;
    std::string Password;
    bool Passive = false;
    // Opening a data connection, in either mode, fails after this many ms (0: no limit).
    int DataConnectTimeout = 30000;
    // One listing may not exceed these: far above a real directory (100,000 entries take
    // about 7 MB), and a bound on the memory a hostile endless listing can take.
    std::size_t MaxListingBytes = 16 * 1024 * 1024;
    std::size_t MaxListingLines = 200000;
    TFtpProxySettings ProxySettings;

    TCommandReply Greeting;
    TCommandReply LoginReply;
    std::string SystemDescription;
    std::vector<std::string> ListLines;

    TNotifyEvent OnAfterClientLogin;
    std::function<void(TObject* Sender, TStream& VStream)> OnAfterGet;
    TFtpListHooks ListHooks; // OnCreateFTPList, OnCheckListFormat, OnParseCustomListFormat

    // Opens the control connection and, with autoLogin, logs in, sends TYPE and SYST.
    void Connect(bool autoLogin = true, int timeoutMs = -1);
    void Login();
    void Disconnect() override;

    TFtpTransferType TransferType() const { return m_transferType; }
    void SetTransferType(TFtpTransferType value);

    void ChangeDir(const std::string& directory);
    void ChangeDirUp();
    // The size the server gives, or -1.
    std::int32_t Size(const std::string& fileName);
    // Lists into destination (may be null) and ListLines. A listing over MaxListingBytes or
    // MaxListingLines raises EMaxListingSizeExceeded and leaves ListLines empty.
    void List(std::vector<std::string>* destination, const std::string& specifier = {}, bool details = true);
    // The parsed form of the last List, built on first use.
    const TFtpListItems& DirectoryListing();
    // Without resume the file arrives under a temporary name beside localPath and replaces
    // it only when the transfer succeeded: a refused or broken download leaves the old file.
    void Get(const std::string& remoteName, const std::string& localPath, bool canOverwrite, bool resume);
    // Downloads into any stream.
    void Get(const std::string& remoteName, TStream& destination, bool resume = false);

protected:
    void beforeCommand() override;

private:
    void transfer(const std::string& command, TStream& destination, bool resume);
    void readData(TTcpConnection& data, TStream& destination);
    void prepareDataConnection(TTcpConnection& data) const;
    bool canResume();

    TFtpTransferType m_transferType = ftBinary;
    bool m_transferRunning = false;
    bool m_closingReplyOwed = false;
    bool m_resumeTested = false;
    bool m_canResume = false;
    DirectoryListingCache m_listing;
};

} // namespace ftp
