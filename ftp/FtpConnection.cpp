/*
 * Provides a buffered TCP connection with line and reply reading, command sending, streaming into
 * a TStream and progress reporting. m_handler owns the socket and its endpoints, and m_buffer
 * holds bytes received but not yet taken. Data flows from receive into the buffer, and ReadLn,
 * GetResponse and ReadStream take it out through consume, which reports progress. GetResponse sets
 * m_replyDeadline for the time it reads a reply, and waitForData waits no longer than that
 * deadline. A socket must be opened by connectTo or adoptSocket before reading or writing, and
 * m_closedByPeer keeps reads and writes off a socket that the peer has closed.
 */
#include "ftp/FtpConnection.h"

#include "ftp/FtpErrors.h"
#include "platform/net/SocketErrors.h"

#include <algorithm>
#include <cctype>

namespace ftp {

namespace net = platform::net;

void TSocketHandler::status(TConnectionStatus status, const std::string& argument)
{
    if (OnStatus)
        OnStatus(this, status, statusText(status, argument));
}

void TTcpConnection::status(TObject* sender, TConnectionStatus status, const std::string& argument)
{
    if (OnStatus)
        OnStatus(sender, status, statusText(status, argument));
}

const net::Endpoint& TTcpConnection::Binding() const
{
    // An empty endpoint stands in when there is no handler, so callers get an empty ip rather than
    // an invalid reference.
    static const net::Endpoint none;
    return m_handler ? m_handler->Binding : none;
}

const net::Endpoint& TTcpConnection::PeerAddress() const
{
    static const net::Endpoint none;
    return m_handler ? m_handler->Peer : none;
}

void TTcpConnection::connectTo(const std::string& host, std::uint16_t port, int timeoutMs, bool dataConnection)
{
    // Only an open socket blocks a new connection; a handler whose socket was closed is replaced.
    if (m_handler && m_handler->Socket.isOpen())
        throw EAlreadyConnected();
    m_handler = std::make_unique<TSocketHandler>(OnStatus);
    // Bytes left from an earlier connection are dropped so that they are not read as this one's.
    m_buffer.clear();
    m_closedByPeer = false;
    try {
        net::TcpSocket& socket = m_handler->Socket;
        if (int err = socket.open())
            throw ESocketError(err);
        if (int err = socket.bind(BoundIP, BoundPort)) {
            // An address already in use has its own exception; other bind errors are raised as
            // socket errors.
            if (err == net::kAddressInUse)
                throw ECouldNotBindSocket();
            throw ESocketError(err);
        }
        std::string ip;
        std::string upper = host;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        // The host is compared without regard to case, so "localhost" maps to the loopback address
        // without a lookup.
        if (upper == "LOCALHOST") {
            ip = "127.0.0.1";
        } else if (net::isDottedIPv4(host)) {
            ip = host;
        } else {
            m_handler->status(hsResolving, host);
            if (int err = net::resolveIPv4(host, ip))
                throw ESocketError(err);
        }
        m_handler->status(hsConnecting, ip);
        // A negative timeout connects without a time limit, as Connect's default of -1 does.
        if (timeoutMs < 0) {
            if (int err = socket.connect(ip, port))
                throw ESocketError(err);
        } else {
            bool timedOut = false;
            if (int err = socket.connectWithin(ip, port, timeoutMs, timedOut)) {
                // A data connection raises a timeout or socket error, while the control connection
                // raises EConnectTimeout or wraps the error in EConnectException.
                if (timedOut && dataConnection)
                    throw dataConnectTimedOut(timeoutMs);
                if (timedOut)
                    throw EConnectTimeout();
                if (dataConnection)
                    throw ESocketError(err);
                throw EConnectException(ESocketError(err).what());
            }
        }
        // These endpoints serve active mode (PORT uses Binding) and both data modes (Peer is the
        // host they expect).
        m_handler->Binding = socket.localEndpoint();
        m_handler->Peer = socket.peerEndpoint();
    } catch (...) {
        // The handler is kept with a closed socket, so Connected reports false and a new connectTo
        // is allowed.
        m_handler->Socket.close();
        throw;
    }
    status(this, hsConnected, host);
    if (OnConnected)
        OnConnected(this);
}

void TTcpConnection::adoptSocket(net::TcpSocket&& socket)
{
    // Resets state as connectTo does, but with no status events and no OnConnected.
    m_handler = std::make_unique<TSocketHandler>(OnStatus);
    m_handler->Socket = std::move(socket);
    m_handler->Binding = m_handler->Socket.localEndpoint();
    m_handler->Peer = m_handler->Socket.peerEndpoint();
    m_buffer.clear();
    m_closedByPeer = false;
}

void TTcpConnection::closeSocket()
{
    if (m_handler)
        m_handler->Socket.close();
}

void TTcpConnection::Disconnect()
{
    status(this, hsDisconnecting);
    closeSocket();
    // Without a handler, Binding and PeerAddress return the empty endpoint.
    m_handler.reset();
    m_closedByPeer = false;
    if (OnDisconnected)
        OnDisconnected(this);
    status(this, hsDisconnected);
}

void TTcpConnection::abandonReply()
{
    // The rest of the reply, or all of it, is still to come: what is read next would be taken
    // for the next command's reply. The connection is closed instead, so the next command
    // fails with "Not Connected" and the session can be connected again.
    closeSocket();
    // Any part of the reply already buffered is dropped with the connection.
    m_buffer.clear();
}

void TTcpConnection::handlePeerClosed()
{
    // From now on receive returns or raises without touching the socket, and Write raises.
    m_closedByPeer = true;
    closeSocket();
    status(this, hsDisconnected);
    if (OnDisconnected)
        OnDisconnected(this);
}

bool TTcpConnection::Connected()
{
    if (!m_handler || !m_handler->Socket.isOpen())
        return false;
    // Asking can end the connection: a peer that has closed fires OnDisconnected during this call.
    if (m_handler->Socket.peerHasClosed()) {
        handlePeerClosed();
        return false;
    }
    return true;
}

void TTcpConnection::raiseSocketError(int code)
{
    throw ESocketError(code);
}

void TTcpConnection::waitForData(bool withoutLimitToo)
{
    const net::TcpSocket& socket = m_handler->Socket;
    // The wait is the shorter of ReadTimeout and the time left before the reply deadline. Example:
    // with ReadTimeout 10000 and 3000 ms left, it waits 3000 and raises replyTimedOut rather than
    // EReadTimeout.
    int wait = ReadTimeout > 0 ? ReadTimeout : -1;
    bool replyDeadlineFirst = false;
    if (m_replyDeadline) {
        using namespace std::chrono;
        const auto left = duration_cast<milliseconds>(*m_replyDeadline - steady_clock::now()).count();
        const int leftMs = static_cast<int>(std::max<decltype(left)>(left, 0));
        if (wait < 0 || leftMs < wait) {
            wait = leftMs;
            replyDeadlineFirst = true;
        }
    }
    // With no limit from either source, the wait is skipped unless withoutLimitToo asks for it;
    // the receive that follows then waits on its own.
    if (wait >= 0 || withoutLimitToo) {
        bool ready = false;
        if (int err = socket.waitReadable(wait, ready))
            raiseSocketError(err);
        if (!ready) {
            if (replyDeadlineFirst)
                throw replyTimedOut(ReplyTimeout);
            throw EReadTimeout();
        }
    }
}

std::size_t TTcpConnection::receive(bool raiseOnClose, std::size_t limit)
{
    if (m_closedByPeer) {
        // Bytes already buffered remain readable after the peer closed, so a close is raised only
        // once the buffer is empty.
        if (raiseOnClose && m_buffer.empty())
            throw EConnClosedGracefully();
        return 0;
    }
    if (!m_handler || !m_handler->Socket.isOpen())
        throw ENotConnected();
    waitForData();
    net::TcpSocket& socket = m_handler->Socket;
    // At least one byte is asked for, since a read of 0 bytes would look like the peer closing.
    const std::size_t want = std::max<std::size_t>(limit == kNoLimit ? RecvBufferSize : limit, 1);
    std::size_t got = 0;
    if (int err = socket.receive(m_buffer.reserveTail(want), want, got)) {
        // A shutdown or abort is treated as a close when buffered bytes remain to be read, and
        // raised otherwise.
        if (err == net::kShutdown || err == net::kConnectionAborted) {
            closeSocket();
            if (m_buffer.empty())
                raiseSocketError(err);
            got = 0;
        } else {
            raiseSocketError(err);
        }
    }
    // A read of 0 bytes means the peer closed in order.
    if (got == 0) {
        handlePeerClosed();
        if (raiseOnClose && m_buffer.empty())
            throw EConnClosedGracefully();
        return 0;
    }
    m_buffer.commit(got);
    return got;
}

void TTcpConnection::consume(std::size_t n)
{
    m_buffer.consume(n);
    // Progress is counted when bytes leave the buffer, not when they arrive.
    DoWork(wmRead, static_cast<std::int64_t>(n));
}

std::string TTcpConnection::ReadLn()
{
    for (;;) {
        if (auto line = takeLine(m_buffer.view(), MaxLineLength, MaxLineAction)) {
            consume(line->consumed);
            return std::move(line->text);
        }
        // receive(true) raises when nothing is buffered, so returning 0 here means the buffer
        // still holds bytes.
        if (receive(true) == 0) {
            // The peer closed after a last line without LF: that line is the rest.
            std::string line(m_buffer.view());
            consume(line.size());
            return line;
        }
    }
}

int TTcpConnection::GetResponse(const std::vector<int>& accepted)
{
    // The guard clears the deadline on every exit, so reads outside a reply are bounded by
    // ReadTimeout alone.
    struct DeadlineScope
    {
        std::optional<std::chrono::steady_clock::time_point>& deadline;
        ~DeadlineScope() { deadline.reset(); }
    } scope{m_replyDeadline};
    // ReplyTimeout bounds the whole reply, all lines of a multi-line reply included.
    if (ReplyTimeout > 0)
        m_replyDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ReplyTimeout);
    try {
        LastReply = readReply([this] { return ReadLn(); }, {MaxReplyLines, MaxReplyBytes});
    } catch (const EMaxReplySizeExceeded&) {
        // An oversized or late reply is only partly read, so the connection is closed; other
        // errors leave it open.
        abandonReply();
        throw;
    } catch (const EReplyTimeout&) {
        abandonReply();
        throw;
    }
    // LastReply is stored before the check, so a caller catching the refusal still sees the reply.
    if (!replyCodeAccepted(LastReply.NumericCode, accepted))
        throw EProtocolReplyError(LastReply.NumericCode, replyMessage(LastReply));
    return LastReply.NumericCode;
}

int TTcpConnection::SendCmd(const std::string& command, const std::vector<int>& accepted)
{
    // beforeCommand runs first, so a reply owed from before is read ahead of this command's.
    beforeCommand();
    WriteLn(command);
    return GetResponse(accepted);
}

int TTcpConnection::SendCmd(const std::string& command, int accepted)
{
    return accepted == -1 ? SendCmd(command, std::vector<int>{}) : SendCmd(command, std::vector<int>{accepted});
}

void TTcpConnection::WriteLn(const std::string& line)
{
    Write(line + "\r\n");
}

void TTcpConnection::Write(const std::string& data)
{
    if (m_closedByPeer)
        throw EConnClosedGracefully();
    if (!m_handler || !m_handler->Socket.isOpen())
        throw ENotConnected();
    std::size_t done = 0;
    // send can take fewer bytes than offered, so the loop resends the rest; each part counts as
    // progress.
    while (done < data.size()) {
        std::size_t sent = 0;
        if (int err = m_handler->Socket.send(data.data() + done, data.size() - done, sent)) {
            // On these errors the socket is closed so that Connected reports false.
            if (err == net::kShutdown || err == net::kConnectionAborted || err == net::kConnectionReset)
                closeSocket();
            raiseSocketError(err);
        }
        done += sent;
        DoWork(wmWrite, static_cast<std::int64_t>(sent));
    }
}

void TTcpConnection::ReadStream(TStream& destination)
{
    BeginWork(wmRead, 0);
    try {
        // Bytes already buffered, such as ones read along with a reply, go out before anything new
        // is read from the socket.
        if (!m_buffer.empty()) {
            std::string_view held = m_buffer.view();
            destination.Write(held.data(), held.size());
            consume(held.size());
        }
        const std::size_t block = std::max<std::size_t>(RecvBufferSize, 1);
        // Splice returns true when the peer has closed, which leaves only the buffer to write;
        // false falls back to the buffered path with whatever splice left in the buffer.
        const bool open = !spliceStream(destination, block);
        // The socket is read several blocks at a time, which saves system calls on fast
        // links; blocks still leave the buffer, and are counted, one at a time.
        const std::size_t readAhead = 8 * block;
        for (bool more = open; more;) {
            while (m_buffer.size() < block) {
                // Example: with a 64 KiB block and 10 KiB buffered, up to 502 KiB is asked for,
                // keeping the buffer within the 512 KiB read-ahead.
                if (receive(false, readAhead - m_buffer.size()) == 0) {
                    more = false;
                    break;
                }
            }
            // Every full block goes out in one write; each is still counted on its own.
            const std::size_t blocks = m_buffer.size() / block;
            if (blocks > 0)
                destination.Write(m_buffer.view().data(), blocks * block);
            for (std::size_t i = 0; i < blocks; ++i)
                consume(block);
        }
        // The last partial block is written but not counted.
        std::string_view rest = m_buffer.view();
        destination.Write(rest.data(), rest.size());
        m_buffer.clear();
    } catch (...) {
        EndWork(wmRead);
        // Content beyond what was written is cut off, including on failure, so a longer earlier
        // content does not remain past the new data.
        if (destination.Size() > destination.Position())
            destination.SetSize(destination.Position());
        throw;
    }
    EndWork(wmRead);
    if (destination.Size() > destination.Position())
        destination.SetSize(destination.Position());
}

namespace {

// Large enough that one call moves what a fast link delivers between two looks.
constexpr std::size_t kPipeBytes = 1024 * 1024;

} // namespace

// The data goes from the socket to the destination through a pipe, never through our
// memory, and full blocks are counted as the buffered path counts them. True when the
// peer closed; false when the destination or the system cannot take it this way, with the
// bytes already taken from the socket in the buffer.
bool TTcpConnection::spliceStream(TStream& destination, std::size_t block)
{
    if (m_closedByPeer || !m_handler || !m_handler->Socket.isOpen())
        return false;
    net::SplicePipe pipe;
    if (!pipe.open(kPipeBytes))
        return false;
    net::TcpSocket& socket = m_handler->Socket;
    std::uint64_t moved = 0, counted = 0;
    for (;;) {
        // On a blocking socket splice would wait without limit; the wait is ours, within ReadTimeout.
        waitForData(true);
        std::size_t got = 0;
        int err = socket.spliceToPipe(pipe, pipe.capacity(), got);
        if (err == net::kWouldBlock)
            continue;
        // An invalid-argument error before any byte has moved means the socket cannot splice, so
        // the buffered path takes over; after bytes have moved it is raised.
        if (err == net::kInvalidArgument && moved == 0)
            return false;
        if (err) {
            if (err == net::kShutdown || err == net::kConnectionAborted)
                closeSocket();
            raiseSocketError(err);
        }
        if (got == 0) {
            handlePeerClosed();
            return true;
        }
        if (!destination.WriteFromPipe(pipe.readEnd(), got)) {
            // Refused (a file system without splice): the bytes go on through the buffer. A
            // block begun here and ended there is not counted; no byte is lost.
            if (int drainErr = pipe.drain(m_buffer.reserveTail(got), got))
                raiseSocketError(drainErr);
            m_buffer.commit(got);
            return false;
        }
        moved += got;
        // Example: with a 64 KiB block, 150 KiB moved gives two reports; the other 22 KiB is
        // counted along with later bytes.
        for (; moved - counted >= block; counted += block)
            DoWork(wmRead, static_cast<std::int64_t>(block));
    }
}

void TTcpConnection::BeginWork(TWorkMode mode, std::int64_t total)
{
    WorkState& w = m_work[mode];
    // Calls can nest; only the outermost one resets the position and fires OnWorkBegin.
    if (++w.level == 1) {
        w.total = total;
        w.position = 0;
        if (OnWorkBegin)
            OnWorkBegin(this, mode, total);
    }
}

void TTcpConnection::DoWork(TWorkMode mode, std::int64_t count)
{
    WorkState& w = m_work[mode];
    // Progress outside a BeginWork and EndWork pair is dropped.
    if (w.level < 1)
        return;
    w.position += count;
    if (OnWork)
        OnWork(this, mode, w.position);
}

void TTcpConnection::EndWork(TWorkMode mode)
{
    WorkState& w = m_work[mode];
    // Only the outermost EndWork fires OnWorkEnd, and the level never goes below 0.
    if (w.level == 1 && OnWorkEnd)
        OnWorkEnd(this, mode);
    if (w.level > 0)
        --w.level;
}

} // namespace ftp
