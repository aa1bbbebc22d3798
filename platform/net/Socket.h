#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::net {

struct Endpoint
{
    std::string ip; // dotted IPv4
    std::uint16_t port = 0;
};

// True for four dot-separated decimal numbers, each 0 to 255.
bool isDottedIPv4(const std::string& text);

// Looks a name up and gives its first IPv4 address. Returns 0 or a Windows Sockets code
// (kHostNotFound when the name has no IPv4 address).
int resolveIPv4(const std::string& host, std::string& ip);

// One blocking IPv4 TCP socket. Every call that can fail returns 0 or a Windows Sockets
// error code; the caller turns codes into its own exceptions. Move-only; closes itself.
class TcpSocket
{
public:
    TcpSocket() = default;
    ~TcpSocket() { close(); }
    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    int open();
    bool isOpen() const { return m_fd >= 0; }
    void close();

    // An empty ip binds to any address; port 0 lets the system choose.
    int bind(const std::string& ip, std::uint16_t port);
    int connect(const std::string& ip, std::uint16_t port);
    // Connects, giving up after timeoutMs (negative: no limit); timedOut tells the two failures apart.
    int connectWithin(const std::string& ip, std::uint16_t port, int timeoutMs, bool& timedOut);
    int listen(int backlog);
    int accept(TcpSocket& accepted);

    // Waits until the socket is readable (or, listening, has a connection to accept).
    // A negative timeoutMs waits without limit, 0 only looks. ready is false when the time ran out.
    int waitReadable(int timeoutMs, bool& ready) const;
    // Waits for the first of two sockets to become readable; which is 0 or 1, -1 on time-out.
    static int waitEither(const TcpSocket& a, const TcpSocket& b, int timeoutMs, int& which);

    // received 0 means the peer has closed.
    int receive(char* buffer, std::size_t size, std::size_t& received);
    int send(const char* data, std::size_t size, std::size_t& sent);
    // Moves up to size waiting bytes into a pipe inside the kernel, without copying them
    // through our memory; moved 0 means the peer has closed, kWouldBlock that nothing waits.
    int spliceToPipe(int pipeFd, std::size_t size, std::size_t& moved);
    // True when the peer has closed and nothing is left to read; never blocks.
    bool peerHasClosed() const;

    Endpoint localEndpoint() const;
    Endpoint peerEndpoint() const;

private:
    int m_fd = -1;
};

} // namespace platform::net
