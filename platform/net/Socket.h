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

// A kernel pipe that carries received bytes on to a file without passing through our memory.
// Move-only; closes itself.
class SplicePipe
{
public:
    SplicePipe() = default;
    ~SplicePipe() { close(); }
    SplicePipe(SplicePipe&& other) noexcept;
    SplicePipe& operator=(SplicePipe&& other) noexcept;
    SplicePipe(const SplicePipe&) = delete;
    SplicePipe& operator=(const SplicePipe&) = delete;

    // Creates the pipe and asks for room for about capacity bytes; false when the system
    // gives no pipe.
    bool open(std::size_t capacity);
    void close();
    int readEnd() const { return m_fds[0]; }
    int writeEnd() const { return m_fds[1]; }
    // What one call may move in.
    std::size_t capacity() const { return m_capacity; }
    // Takes n bytes that wait in the pipe into buffer. Returns 0 or a Windows Sockets code.
    int drain(char* buffer, std::size_t n);

private:
    int m_fds[2] = {-1, -1};
    std::size_t m_capacity = 0;
};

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
    // through our memory; moved 0 means the peer has closed. With nothing to read it waits
    // without limit, as receive does: call it once waitReadable says there is something.
    int spliceToPipe(SplicePipe& pipe, std::size_t size, std::size_t& moved);
    // True when the peer has closed and nothing is left to read; never blocks.
    bool peerHasClosed() const;

    Endpoint localEndpoint() const;
    Endpoint peerEndpoint() const;

private:
    int m_fd = -1;
};

} // namespace platform::net
