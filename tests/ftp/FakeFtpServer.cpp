/*
 * Runs the scripted FTP server used by the client tests. The constructor listens on a loopback
 * port the system picks, then starts a thread that accepts one control connection and runs the
 * script on a Session. The Session helpers read commands line by line, record each one under the
 * server's mutex, and answer. They can also open passive or active data connections and misbehave
 * on purpose. An exception in the script, a timeout included, is stored as the failure text.
 * received() and failure() join the thread first, so they see the script's final state.
 */
#include "tests/ftp/FakeFtpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

// Every wait on the client uses this limit in milliseconds, so a client that never acts makes the
// script fail after ten seconds instead of hanging.
constexpr int kWaitMs = 10000;

// Setting fd to -1 makes a second close of the same member do nothing; run closes every Session
// descriptor this way.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void waitReadable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    // A return of 0 is a timeout and a negative return is a poll error; both end the script
    // through the exception.
    if (::poll(&p, 1, kWaitMs) <= 0)
        throw std::runtime_error("fake server: timed out waiting for the client");
}

int listenLocal(std::uint16_t& port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 4) != 0)
        throw std::runtime_error("fake server: cannot listen");
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

int acceptOne(int listener)
{
    // Waiting first keeps accept from blocking beyond kWaitMs.
    waitReadable(listener);
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0)
        throw std::runtime_error("fake server: accept failed");
    return fd;
}

void sendAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the buffer, so the loop carries on from the first unsent
        // byte. MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            throw std::runtime_error("fake server: send failed");
        done += static_cast<std::size_t>(n);
    }
}

void resetFd(int& fd)
{
    // Lingering with a zero timeout makes the close send RST instead of the usual FIN, so the
    // client sees a reset connection.
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    closeFd(fd);
}

} // namespace

// Each byte is 7 times its position plus one for every 251 bytes, modulo 256: byte 1 is 7, and
// byte 251 is 1758 mod 256 = 222. The extra term keeps the sequence from repeating every 256
// bytes, so a shift of exactly 256 shows too.
std::string patternBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

FakeFtpServer::FakeFtpServer(Script script) : m_script(std::move(script))
{
    // Listening starts before the thread does, so port() is valid as soon as the constructor
    // returns, and a client may connect at once.
    m_listener = listenLocal(m_port);
    m_thread = std::thread([this] { run(); });
}

FakeFtpServer::~FakeFtpServer()
{
    // Joining lets a running script finish. If no client ever connects, the join waits until the
    // accept times out.
    if (m_thread.joinable())
        m_thread.join();
    closeFd(m_listener);
}

void FakeFtpServer::run()
{
    Session session;
    session.m_server = this;
    try {
        // Only one client is accepted; a later connection is never served.
        session.m_control = acceptOne(m_listener);
        m_script(session);
        // Let the client finish reading before the connection goes away.
        pollfd p{session.m_control, POLLIN, 0};
        // The wait ends early when the client sends or closes, otherwise after 200 ms. It is
        // skipped when the script has already closed the control connection.
        if (session.m_control >= 0)
            ::poll(&p, 1, 200);
    } catch (const std::exception& e) {
        std::lock_guard lock(m_mutex);
        // The first exception ends the script, and its text becomes the failure.
        m_failure = e.what();
    }
    // Descriptors are closed whether or not the script failed; closeFd leaves alone those the
    // script already closed.
    closeFd(session.m_data);
    closeFd(session.m_dataListener);
    closeFd(session.m_control);
}

std::vector<std::string> FakeFtpServer::received()
{
    if (m_thread.joinable())
        m_thread.join();
    // After the join no script line can still arrive, and the lock pairs with the pushes in
    // readLine.
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::string FakeFtpServer::failure()
{
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard lock(m_mutex);
    return m_failure;
}

void FakeFtpServer::Session::send(const std::string& text)
{
    sendAll(m_control, text);
}

std::string FakeFtpServer::Session::readLine()
{
    for (;;) {
        // Complete lines are taken from m_pending first; the loop waits for more bytes only when
        // m_pending holds no LF.
        if (auto lf = m_pending.find('\n'); lf != std::string::npos) {
            std::string line = m_pending.substr(0, lf);
            m_pending.erase(0, lf + 1);
            // A CR before the LF is dropped, so CR LF and bare LF endings give the same text.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::lock_guard lock(m_server->m_mutex);
            m_server->m_received.push_back(line);
            // The argument of the latest PORT command is kept for connectToPort.
            if (line.rfind("PORT ", 0) == 0)
                m_lastPort = line.substr(5);
            return line;
        }
        waitReadable(m_control);
        char buf[4096];
        ssize_t n = ::recv(m_control, buf, sizeof buf, 0);
        // A closed or failed connection yields an empty string, which a blank line from the client
        // also gives. Any partial line left in m_pending is never returned.
        if (n <= 0)
            return {};
        m_pending.append(buf, static_cast<std::size_t>(n));
    }
}

void FakeFtpServer::Session::expect(const std::string& prefix, const std::string& reply)
{
    std::string line = readLine();
    // The command only has to start with prefix and its arguments are not checked, so "USER"
    // matches "USER user".
    if (line.rfind(prefix, 0) != 0)
        throw std::runtime_error("fake server: expected " + prefix + ", got '" + line + "'");
    send(reply);
}

void FakeFtpServer::Session::closeControl()
{
    closeFd(m_control);
}

void FakeFtpServer::Session::resetControl()
{
    resetFd(m_control);
}

void FakeFtpServer::Session::answerPasv(bool parentheses, const std::string& host)
{
    std::uint16_t port = 0;
    m_dataListener = listenLocal(port);
    // The port is written as its high and low bytes: port 50000 becomes 195,80.
    std::string address = host + "," + std::to_string(port / 256) + "," + std::to_string(port % 256);
    send(parentheses ? "227 Entering Passive Mode (" + address + ").\r\n"
                     : "227 Entering Passive Mode " + address + "\r\n");
}

void FakeFtpServer::Session::acceptData()
{
    m_data = acceptOne(m_dataListener);
    // The data listener closes after one accept, so each passive reply serves a single connection.
    closeFd(m_dataListener);
}

void FakeFtpServer::Session::connectToPort()
{
    unsigned a, b, c, d, p1, p2;
    if (std::sscanf(m_lastPort.c_str(), "%u,%u,%u,%u,%u,%u", &a, &b, &c, &d, &p1, &p2) != 6)
        throw std::runtime_error("fake server: bad PORT '" + m_lastPort + "'");
    // Only a first part of 127 is accepted, so the server connects nowhere but this machine.
    if (a != 127)
        throw std::runtime_error("fake server: PORT names an address off this machine");
    m_data = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl((a << 24) | (b << 16) | (c << 8) | d);
    addr.sin_port = htons(static_cast<std::uint16_t>(p1 * 256 + p2));
    if (::connect(m_data, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("fake server: cannot connect to the PORT address");
}

void FakeFtpServer::Session::sendData(const std::string& bytes)
{
    sendAll(m_data, bytes);
}

void FakeFtpServer::Session::closeData()
{
    closeFd(m_data);
}

void FakeFtpServer::Session::resetData()
{
    resetFd(m_data);
}

void FakeFtpServer::Session::flood(const std::string& chunk, std::size_t total, bool onData)
{
    // Large pieces keep a long flood quick.
    std::string piece;
    // The chunk is repeated until the piece holds at least 65536 bytes.
    while (piece.size() < 65536)
        piece += chunk;
    // Whole pieces go out until the running count reaches total, so the number of sends is total
    // divided by the piece size, rounded up. A failed send means the client has left and ends the
    // flood quietly.
    for (std::size_t sent = 0; sent < total; sent += piece.size()) {
        if (::send(onData ? m_data : m_control, piece.data(), piece.size(), MSG_NOSIGNAL) <= 0)
            return;
    }
}

void FakeFtpServer::Session::trickle(const std::string& bytes, int pauseMs)
{
    for (char c : bytes) {
        if (::send(m_control, &c, 1, MSG_NOSIGNAL) <= 0)
            return;
        // Each byte goes out in a send of its own, with the pause after it.
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
}

void FakeFtpServer::Session::answerPasvWith(std::uint16_t port)
{
    // Unlike answerPasv, this opens no listener, so the client's data connect goes to whatever
    // holds that port.
    send("227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + "," + std::to_string(port % 256) +
         ").\r\n");
}

void FakeFtpServer::Session::waitForClose()
{
    char buf[4096];
    for (;;) {
        // Each wait has the kWaitMs limit, so a client that stays connected makes the script fail
        // with a timeout.
        waitReadable(m_control);
        if (::recv(m_control, buf, sizeof buf, 0) <= 0)
            return;
    }
}

} // namespace testsupport
