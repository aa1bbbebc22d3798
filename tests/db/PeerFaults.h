#pragma once

// Peers that stop answering, for the tests of the database layer's deadlines.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>

namespace peerfaults {

// A deadline counts as kept when the wait ended within this multiple of it: the design needs two
// (cancel, then cut the connection), the rest is room for a heavily loaded test machine.
inline constexpr double kDeadlineSlack = 5.0;

// The pid written in a pid file; 0 when there is none. (Inline: fixtures shared with other test
// directories use it without linking the rest.)
inline pid_t pidFromFile(const std::filesystem::path& file)
{
    std::ifstream in(file);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

// Stops a process (SIGSTOP) until this object goes away, at most for `limit`. A child process
// does the stopping and the resuming, so the server comes back even if the test process dies.
class FrozenProcess
{
public:
    FrozenProcess(pid_t pid, std::chrono::milliseconds limit);
    ~FrozenProcess();
    FrozenProcess(const FrozenProcess&) = delete;
    FrozenProcess& operator=(const FrozenProcess&) = delete;
    bool frozen() const;

private:
    pid_t m_pid;
    pid_t m_child = -1;
    int m_release = -1;
};

// A loopback port whose connections the kernel accepts but nobody ever reads or answers.
class SilentPort
{
public:
    SilentPort();
    ~SilentPort();
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Runs what and returns the message of the Error it raised (failing the test when it raised
// nothing) and how many seconds it took.
template <typename Error> std::pair<std::string, double> failureOf(const std::function<void()>& what)
{
    const auto start = std::chrono::steady_clock::now();
    std::string message;
    try {
        what();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        message = e.what();
    }
    return {message, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// The same while the process pid is stopped; it runs again afterwards.
template <typename Error>
std::pair<std::string, double> failureWhileFrozen(pid_t pid, const std::function<void()>& what)
{
    FrozenProcess frozen(pid, std::chrono::seconds(20));
    EXPECT_TRUE(frozen.frozen());
    return failureOf<Error>(what);
}

} // namespace peerfaults
