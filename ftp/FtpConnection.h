#pragma once

#include "ftp/FtpReply.h"
#include "ftp/FtpStream.h"
#include "ftp/FtpTypes.h"
#include "ftp/InputBuffer.h"
#include "platform/net/Socket.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ftp {

// The connection's socket, created at connect and freed at disconnect. Name lookup and
// connect notices come from here.
class TSocketHandler : public TObject
{
public:
    explicit TSocketHandler(TConnectionStatusEvent onStatus) : OnStatus(std::move(onStatus)) {}

    platform::net::TcpSocket Socket;
    platform::net::Endpoint Binding; // local address and port after connect
    platform::net::Endpoint Peer;
    TConnectionStatusEvent OnStatus;

    void status(TConnectionStatus status, const std::string& argument);
};

// One blocking TCP connection: the control connection of the FTP client and, without
// commands, its data connections.
class TTcpConnection : public TObject
{
public:
    TTcpConnection() = default;
    TTcpConnection(const TTcpConnection&) = delete;
    TTcpConnection& operator=(const TTcpConnection&) = delete;

    int ReadTimeout = 0; // ms; 0 waits without limit
    // Whole-reply deadline beside the per-read one: a server that trickles a byte now and
    // then, or sends blank lines without end, still fails in time. 0 waits without limit.
    int ReplyTimeout = 120000;
    // Far above what servers send (a FEAT or HELP reply has tens of lines), low enough that a
    // hostile endless reply cannot take the workstation's memory.
    std::size_t MaxReplyLines = 10000;
    std::size_t MaxReplyBytes = 1024 * 1024;
    std::size_t MaxLineLength = 16384;
    TMaxLineAction MaxLineAction = maException;
    std::size_t RecvBufferSize = 32768;
    std::size_t SendBufferSize = 32768;
    std::string BoundIP;
    std::uint16_t BoundPort = 0;

    TConnectionStatusEvent OnStatus;
    TWorkBeginEvent OnWorkBegin;
    TWorkEvent OnWork;
    TWorkEndEvent OnWorkEnd;
    TNotifyEvent OnConnected;
    TNotifyEvent OnDisconnected;

    TCommandReply LastReply;

    // Sends the line and reads one reply; accepted empty = any code.
    int SendCmd(const std::string& command, const std::vector<int>& accepted = {});
    // As above with one code; -1 accepts any.
    int SendCmd(const std::string& command, int accepted);
    int GetResponse(const std::vector<int>& accepted);
    void WriteLn(const std::string& line);
    void Write(const std::string& data);
    std::string ReadLn();
    // Reads until the peer closes, moving full blocks of RecvBufferSize to the destination.
    void ReadStream(TStream& destination);
    virtual void Disconnect();
    bool Connected();
    bool HasBufferedInput() const { return !m_buffer.empty(); }

    const platform::net::Endpoint& Binding() const;
    // The remote address and port after connect.
    const platform::net::Endpoint& PeerAddress() const;
    TSocketHandler* Socket() const { return m_handler.get(); }

    void BeginWork(TWorkMode mode, std::int64_t total);
    void DoWork(TWorkMode mode, std::int64_t count);
    void EndWork(TWorkMode mode);

protected:
    // Opens the connection to host:port; timeoutMs < 0 waits as long as the system does.
    // A data connection (dataConnection) reports a failed timed connect as ESocketError and
    // its time-out as EDataConnectTimeout.
    void connectTo(const std::string& host, std::uint16_t port, int timeoutMs, bool dataConnection = false);
    // Makes an already connected socket this connection's (the accepted data connection).
    void adoptSocket(platform::net::TcpSocket&& socket);
    void status(TObject* sender, TConnectionStatus status, const std::string& argument = {});
    // Called before each command goes out.
    virtual void beforeCommand() {}

private:
    struct WorkState
    {
        int level = 0;
        std::int64_t total = 0;
        std::int64_t position = 0;
    };

    static constexpr std::size_t kNoLimit = SIZE_MAX;
    // Receives once, up to limit bytes (RecvBufferSize when no limit is given); returns the
    // bytes added (0 when the peer closed and no exception was wanted).
    std::size_t receive(bool raiseOnClose, std::size_t limit = kNoLimit);
    // Waits, within ReadTimeout and the reply deadline, until the socket has something to read;
    // without either, only when withoutLimitToo (a blocking read waits by itself).
    void waitForData(bool withoutLimitToo = false);
    bool spliceStream(TStream& destination, std::size_t block);
    void handlePeerClosed();
    void abandonReply();
    void consume(std::size_t n);
    void closeSocket();
    [[noreturn]] void raiseSocketError(int code);

    std::unique_ptr<TSocketHandler> m_handler;
    InputBuffer m_buffer;
    // Set while a reply is read: when ReplyTimeout runs out.
    std::optional<std::chrono::steady_clock::time_point> m_replyDeadline;
    bool m_closedByPeer = false;
    WorkState m_work[2];
};

// A connection that knows where to connect: the passive-mode data connection, and the base
// of the FTP client.
class TTcpClient : public TTcpConnection
{
public:
    std::string Host;
    std::uint16_t Port = 0;

    void Connect(int timeoutMs = -1) { connectTo(Host, Port, timeoutMs); }
    // The passive-mode data connection's connect, bounded by timeoutMs when it is above 0.
    void ConnectData(int timeoutMs) { connectTo(Host, Port, timeoutMs > 0 ? timeoutMs : -1, true); }
};

} // namespace ftp
