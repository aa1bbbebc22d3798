/*
 * Wraps blocking IPv4 TCP sockets and a kernel pipe for splice over the POSIX calls, turning each
 * errno into a Windows Sockets code through socketErrorFromErrno. Addresses pass through
 * toAddress, which parses dotted text itself, and come back through fromAddress. Each wait goes
 * through pollRetrying, so a signal never ends a wait early. Each read, write, accept and splice
 * call repeats on EINTR and reports any other failure as a code. A socket or pipe owns its
 * descriptors: moves leave the source at -1, and close runs again safely.
 */
#include "platform/net/Socket.h"

#include "platform/net/SocketErrors.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

namespace platform::net {

namespace {

bool parseDottedIPv4(const std::string& text, std::uint32_t& address)
{
    int parts = 0;
    std::size_t i = 0;
    address = 0;
    for (;;) {
        std::size_t start = i;
        std::uint32_t value = 0;
        // The three-digit cap keeps value below 1000, so it cannot overflow, and "0001" is
        // rejected.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3)
            value = value * 10 + static_cast<std::uint32_t>(text[i++] - '0');
        if (i == start || value > 255)
            return false;
        address = address << 8 | value;
        ++parts;
        if (i == text.size())
            return parts == 4;
        if (text[i] != '.' || parts == 4)
            return false;
        ++i;
    }
}

int lastError()
{
    return socketErrorFromErrno(errno);
}

bool toAddress(const std::string& ip, std::uint16_t port, sockaddr_in& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // An empty ip means every local address, which is what bind wants for "any".
    if (ip.empty()) {
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    // Not inet_pton: it refuses leading zeros ("127.000.000.001"), which are still decimal numbers.
    std::uint32_t value = 0;
    if (!parseDottedIPv4(ip, value))
        return false;
    addr.sin_addr.s_addr = htonl(value);
    return true;
}

// The buffer is zeroed, so a failed inet_ntop yields an empty ip instead of garbage.
Endpoint fromAddress(const sockaddr_in& addr)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
    return {text, ntohs(addr.sin_port)};
}

// poll() that goes on after a signal; a negative timeoutMs means no limit.
int pollRetrying(pollfd* fds, nfds_t count, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // Only read when timeoutMs is positive; for zero or negative it is never consulted.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // 0 polls once without waiting; -1 waits without limit.
        int wait = timeoutMs < 0 ? -1 : 0;
        if (timeoutMs > 0) {
            // Each retry after EINTR waits only for what is left. A deadline already passed
            // becomes 0, giving one last look instead of a negative wait.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        int n = ::poll(fds, count, wait);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

} // namespace

bool isDottedIPv4(const std::string& text)
{
    std::uint32_t address = 0;
    return parseDottedIPv4(text, address);
}

int resolveIPv4(const std::string& host, std::string& ip)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // With AF_INET in the hints, every result is an IPv4 sockaddr_in, so the cast below holds.
    // Only the first address is used.
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return kHostNotFound;
    // Frees the list on every path out, once the ip text has been copied.
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
    ip = fromAddress(*reinterpret_cast<const sockaddr_in*>(found->ai_addr)).ip;
    return 0;
}

TcpSocket::TcpSocket(TcpSocket&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept
{
    if (this != &other) {
        // Releases our own descriptor before taking the other's, so nothing leaks.
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

int TcpSocket::open()
{
    // Calling open twice drops the earlier socket instead of leaking it.
    close();
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    return m_fd < 0 ? lastError() : 0;
}

void TcpSocket::close()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

int TcpSocket::bind(const std::string& ip, std::uint16_t port)
{
    sockaddr_in addr;
    if (!toAddress(ip, port, addr))
        return 10049;
    // SO_REUSEADDR only for a fixed port, so a restart can bind a port still in TIME_WAIT; port 0
    // needs no reuse.
    if (port != 0) {
        int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    return ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? 0 : lastError();
}

int TcpSocket::connect(const std::string& ip, std::uint16_t port)
{
    sockaddr_in addr;
    if (!toAddress(ip, port, addr))
        return 10049;
    while (::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno == EINTR) {
            // The connect goes on in the background; wait for its outcome.
            bool timedOut = false;
            // A signal during a blocking connect does not stop the attempt. The non-blocking
            // connect then sees EALREADY or EINPROGRESS and waits on the outcome without a time
            // limit.
            return connectWithin(ip, port, -1, timedOut);
        }
        return lastError();
    }
    return 0;
}

int TcpSocket::connectWithin(const std::string& ip, std::uint16_t port, int timeoutMs, bool& timedOut)
{
    // A non-blocking connect waited on with poll does the job of a connect thread.
    timedOut = false;
    sockaddr_in addr;
    if (!toAddress(ip, port, addr))
        return 10049;
    // The socket's own flags are kept and restored on every return after this point, so the socket
    // stays blocking for its other calls.
    int flags = ::fcntl(m_fd, F_GETFL);
    ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    int err = rc == 0 ? 0 : errno;
    // Only these codes mean a connect is still underway. Any other errno, or 0, skips the wait and
    // is returned as it is.
    if (err == EINPROGRESS || err == EINTR || err == EALREADY) {
        pollfd p{m_fd, POLLOUT, 0};
        int n = pollRetrying(&p, 1, timeoutMs);
        if (n == 0) {
            timedOut = true;
            ::fcntl(m_fd, F_SETFL, flags);
            // The attempt is left underway in the kernel; the caller decides whether to close the
            // socket.
            return kTimedOut;
        }
        socklen_t len = sizeof err;
        err = n < 0 ? errno : 0;
        // Writability alone does not mean success: SO_ERROR holds the connect's real outcome, 0 or
        // an errno such as ECONNREFUSED.
        if (n > 0 && ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            err = errno;
    }
    ::fcntl(m_fd, F_SETFL, flags);
    return err == 0 ? 0 : socketErrorFromErrno(err);
}

int TcpSocket::listen(int backlog)
{
    return ::listen(m_fd, backlog) == 0 ? 0 : lastError();
}

int TcpSocket::accept(TcpSocket& accepted)
{
    for (;;) {
        // The previous descriptor of accepted is closed only once a new one exists, so a failed
        // accept leaves accepted as it was.
        int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            accepted.close();
            accepted.m_fd = fd;
            return 0;
        }
        if (errno != EINTR)
            return lastError();
    }
}

int TcpSocket::waitReadable(int timeoutMs, bool& ready) const
{
    pollfd p{m_fd, POLLIN, 0};
    int n = pollRetrying(&p, 1, timeoutMs);
    ready = n > 0;
    return n < 0 ? lastError() : 0;
}

int TcpSocket::waitEither(const TcpSocket& a, const TcpSocket& b, int timeoutMs, int& which)
{
    pollfd p[2] = {{a.m_fd, POLLIN, 0}, {b.m_fd, POLLIN, 0}};
    int n = pollRetrying(p, 2, timeoutMs);
    // When both sockets are ready, a comes first. revents also counts POLLHUP and POLLERR, so a
    // closed peer also wakes the wait.
    which = n <= 0 ? -1 : (p[0].revents != 0 ? 0 : 1);
    return n < 0 ? lastError() : 0;
}

int TcpSocket::receive(char* buffer, std::size_t size, std::size_t& received)
{
    received = 0;
    for (;;) {
        // Blocks until data or a close arrives; it may return fewer than size bytes.
        ssize_t n = ::recv(m_fd, buffer, size, 0);
        if (n >= 0) {
            received = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR)
            return lastError();
    }
}

SplicePipe::SplicePipe(SplicePipe&& other) noexcept
    : m_fds{std::exchange(other.m_fds[0], -1), std::exchange(other.m_fds[1], -1)},
      m_capacity(std::exchange(other.m_capacity, 0))
{
}

SplicePipe& SplicePipe::operator=(SplicePipe&& other) noexcept
{
    if (this != &other) {
        close();
        m_fds[0] = std::exchange(other.m_fds[0], -1);
        m_fds[1] = std::exchange(other.m_fds[1], -1);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

bool SplicePipe::open(std::size_t capacity)
{
    close();
    if (::pipe2(m_fds, O_CLOEXEC) != 0) {
        m_fds[0] = m_fds[1] = -1;
        return false;
    }
    // The system may give less than asked for (a per-user limit); the default still works.
    const int given = ::fcntl(m_fds[1], F_SETPIPE_SZ, static_cast<int>(capacity));
    // F_SETPIPE_SZ returns the size it set, or -1 when refused; the fallback is the usual default
    // pipe size.
    m_capacity = given > 0 ? static_cast<std::size_t>(given) : 65536;
    return true;
}

void SplicePipe::close()
{
    for (int& fd : m_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    m_capacity = 0;
}

// n must not exceed what already waits in the pipe: read on an empty pipe whose write end is open
// waits. A 0 return means the write end is gone and is reported as EIO.
int SplicePipe::drain(char* buffer, std::size_t n)
{
    while (n > 0) {
        ssize_t got = ::read(m_fds[0], buffer, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return socketErrorFromErrno(got < 0 ? errno : EIO);
        buffer += got;
        n -= static_cast<std::size_t>(got);
    }
    return 0;
}

int TcpSocket::spliceToPipe(SplicePipe& pipe, std::size_t size, std::size_t& moved)
{
    moved = 0;
    for (;;) {
        // SPLICE_F_NONBLOCK covers only the pipe, so a full pipe returns an error code instead of
        // waiting, while the socket side still blocks.
        ssize_t n = ::splice(m_fd, nullptr, pipe.writeEnd(), nullptr, size, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (n >= 0) {
            moved = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR)
            return lastError();
    }
}

int TcpSocket::send(const char* data, std::size_t size, std::size_t& sent)
{
    sent = 0;
    for (;;) {
        // MSG_NOSIGNAL: a peer that went away gives an error code, not SIGPIPE.
        ssize_t n = ::send(m_fd, data, size, MSG_NOSIGNAL);
        // A partial send is normal; the caller resends from data + sent.
        if (n >= 0) {
            sent = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR)
            return lastError();
    }
}

bool TcpSocket::peerHasClosed() const
{
    if (m_fd < 0)
        return false;
    pollfd p{m_fd, POLLIN, 0};
    // A zero timeout makes this only a look. Without pending input there is nothing to tell, so
    // the answer is false.
    if (::poll(&p, 1, 0) <= 0)
        return false;
    char byte;
    // Peeking leaves any waiting byte for receive. Only an orderly end (0) counts as closed; data
    // (1) or an error (-1) gives false.
    return ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

Endpoint TcpSocket::localEndpoint() const
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return fromAddress(addr);
}

Endpoint TcpSocket::peerEndpoint() const
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ::getpeername(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return fromAddress(addr);
}

} // namespace platform::net
