/*
 * Turns a Windows command line into a running child process. resolveWindowsCommandLine finds the
 * program among the leading words and splits the rest with splitWindowsArguments.
 * startWindowsCommandLine then chooses between running the program directly and running it through
 * wine, and startProgram spawns it with posix_spawn. ChildProcess keeps the pid and caches the
 * status once waitpid reports it, so poll and wait can be repeated, and its destructor reaps a
 * running child on a detached thread.
 */
#include "platform/core/Process.h"

#include "platform/core/Paths.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

extern char** environ;

namespace platform {

namespace fs = std::filesystem;

std::vector<std::string> splitWindowsArguments(std::string_view text)
{
    std::vector<std::string> args;
    std::size_t i = 0;
    const std::size_t n = text.size();
    for (;;) {
        while (i < n && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        bool quoted = false;
        while (i < n) {
            const char c = text[i];
            // A run of backslashes is counted whole, since its meaning depends on whether a quote
            // follows: three then a quote give one backslash and a literal quote, four give two
            // and the quote toggles.
            if (c == '\\') {
                std::size_t count = 0;
                while (i < n && text[i] == '\\') {
                    ++count;
                    ++i;
                }
                if (i < n && text[i] == '"') {
                    arg.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(count, '\\');
                }
                continue;
            }
            if (c == '"') {
                // Inside quotes, a doubled quote yields one literal quote and quoting stays on;
                // outside quotes, each quote only toggles.
                if (quoted && i + 1 < n && text[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            // Quotes only toggle state, so a"b c"d is one argument, ab cd.
            if (!quoted && (c == ' ' || c == '\t'))
                break;
            arg += c;
            ++i;
        }
        // An argument is pushed even when empty, so "" alone gives one empty argument.
        args.push_back(std::move(arg));
    }
    return args;
}

namespace {

// The dot must come after the last separator: "dir.v2\prog" has no extension, while "prog.exe" has
// one.
bool hasExtension(std::string_view candidate)
{
    const std::size_t sep = candidate.find_last_of("\\/");
    const std::size_t dot = candidate.rfind('.');
    return dot != std::string_view::npos && (sep == std::string_view::npos || dot > sep);
}

std::optional<fs::path> existingProgram(std::string candidate)
{
    if (candidate.empty())
        return std::nullopt;
    // "notepad" is tried as "notepad.exe"; a name that has an extension is tried only as written.
    if (!hasExtension(candidate))
        candidate += ".exe";
    const fs::path native = toNativePath(candidate);
    std::error_code ec;
    if (fs::is_regular_file(native, ec))
        return native;
    return std::nullopt;
}

bool isWindowsExecutable(const fs::path& program)
{
    std::ifstream in(program, std::ios::binary);
    char magic[2] = {};
    // A file shorter than two bytes fails the read and counts as no Windows program.
    return in.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

std::optional<fs::path> findOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to /usr/bin:/bin, and an empty entry means the current directory.
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string dir(rest.substr(0, colon));
        rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
        const fs::path p = fs::path(dir.empty() ? "." : dir) / name;
        if (::access(p.c_str(), X_OK) == 0)
            return p;
    }
    return std::nullopt;
}

} // namespace

std::optional<ResolvedCommand> resolveWindowsCommandLine(std::string_view commandLine)
{
    std::size_t start = 0;
    while (start < commandLine.size() && (commandLine[start] == ' ' || commandLine[start] == '\t'))
        ++start;
    const std::string_view line = commandLine.substr(start);
    if (line.empty())
        return std::nullopt;
    if (line.front() == '"') {
        // An unclosed quote takes the rest of the line as the program, with no arguments.
        const std::size_t close = line.find('"', 1);
        const std::string text(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        const auto program = existingProgram(text);
        if (!program)
            return std::nullopt;
        const std::string_view rest = close == std::string_view::npos ? std::string_view() : line.substr(close + 1);
        return ResolvedCommand{text, *program, splitWindowsArguments(rest)};
    }
    // end moves one past each blank, so the next find reaches the following blank; the last
    // candidate is the whole line.
    for (std::size_t end = 0;;) {
        end = line.find_first_of(" \t", end);
        const std::string text(line.substr(0, end));
        if (const auto program = existingProgram(text)) {
            const std::string_view rest = end == std::string_view::npos ? std::string_view() : line.substr(end);
            return ResolvedCommand{text, *program, splitWindowsArguments(rest)};
        }
        if (end == std::string_view::npos)
            return std::nullopt;
        ++end;
    }
}

ChildProcess::~ChildProcess()
{
    // A known status means the child was already reaped; a child that has just ended is reaped by
    // poll.
    if (m_status)
        return;
    if (poll())
        return;
    // Still running: a detached waiter collects its end so it never stays a zombie.
    std::thread([pid = m_pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

namespace {

ExitStatus fromWaitStatus(int status)
{
    if (WIFEXITED(status))
        return {true, WEXITSTATUS(status)};
    return {false, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

} // namespace

std::optional<ExitStatus> ChildProcess::poll()
{
    if (m_status)
        return m_status;
    int status = 0;
    pid_t r;
    // EINTR is retried; WNOHANG returns 0 while the child runs, which leaves m_status empty.
    while ((r = ::waitpid(m_pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r == m_pid)
        m_status = fromWaitStatus(status);
    else if (r < 0)
        m_status = ExitStatus{false, 0}; // already collected elsewhere; nothing more to learn
    return m_status;
}

ExitStatus ChildProcess::wait()
{
    if (m_status)
        return *m_status;
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // A failed waitpid, e.g. for a child reaped elsewhere, is recorded as a non-exit with code 0.
    m_status = r == m_pid ? fromWaitStatus(status) : ExitStatus{false, 0};
    return *m_status;
}

std::unique_ptr<ChildProcess> startProgram(const fs::path& program, const std::vector<std::string>& argv)
{
    std::vector<char*> cargv;
    cargv.reserve(argv.size() + 1);
    // posix_spawn takes non-const pointers, so the strings are cast; argv must outlive the call.
    for (const std::string& a : argv)
        cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    pid_t pid = 0;
    // No PATH search happens here, so program must be a path; a failure to start comes back as the
    // return value, not through errno.
    const int err = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, cargv.data(), environ);
    if (err != 0)
        throw EProcessError("Cannot start " + program.string() + std::string(": ") + std::strerror(err));
    return std::make_unique<ChildProcess>(pid);
}

std::unique_ptr<ChildProcess> startWindowsCommandLine(std::string_view commandLine)
{
    const auto resolved = resolveWindowsCommandLine(commandLine);
    if (!resolved)
        throw EProcessError("Cannot find the program of " + std::string(commandLine));
    std::vector<std::string> argv;
    fs::path program = resolved->program;
    // For a Windows program, argv becomes wine, the native path, then the arguments; a native
    // program keeps its name as written in the command line as argv[0].
    if (isWindowsExecutable(program)) {
        const auto wine = findOnPath("wine");
        if (!wine)
            throw EProcessError(program.string() + " is a Windows program and wine is not installed");
        argv.push_back("wine");
        argv.push_back(program.string());
        program = *wine;
    } else {
        argv.push_back(resolved->programText);
    }
    argv.insert(argv.end(), resolved->arguments.begin(), resolved->arguments.end());
    return startProgram(program, argv);
}

} // namespace platform
