/*
 * Freezes a process and offers a loopback port that never answers, for deadline tests.
 * FrozenProcess forks a helper that stops the target with SIGSTOP, then waits on a pipe until the
 * parent closes its end or `limit` passes, and then sends SIGCONT. The destructor closes that pipe
 * and reaps the helper. frozen() reads the target's state from /proc.
 */
#include "tests/db/PeerFaults.h"

#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace peerfaults {
namespace {

// The state letter sits two characters after the last ')', so a command name that itself contains
// ')' is skipped. It returns '?' when the file is unreadable or too short.
char processState(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

} // namespace

FrozenProcess::FrozenProcess(pid_t pid, std::chrono::milliseconds limit) : m_pid(pid)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    m_child = fork();
    if (m_child == 0) {
        close(fds[1]);
        kill(pid, SIGSTOP);
        pollfd wait{fds[0], POLLIN, 0};
        // Returns when the parent closes the write end (hang-up) or after limit milliseconds,
        // whichever comes first.
        poll(&wait, 1, static_cast<int>(limit.count()));
        kill(pid, SIGCONT);
        _exit(0);
    }
    close(fds[0]);
    m_release = fds[1];
    // The stop lands asynchronously in the helper, so poll for up to 5 s. The constructor returns
    // even if the stop never shows, and callers check frozen().
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!frozen() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
}

FrozenProcess::~FrozenProcess()
{
    close(m_release);
    int status = 0;
    // Waiting here means the helper has already sent SIGCONT when the destructor returns.
    waitpid(m_child, &status, 0);
}

bool FrozenProcess::frozen() const
{
    return processState(m_pid) == 'T';
}

SilentPort::SilentPort()
{
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_fd, 8);
    socklen_t length = sizeof address;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
}

SilentPort::~SilentPort()
{
    close(m_fd);
}

} // namespace peerfaults
