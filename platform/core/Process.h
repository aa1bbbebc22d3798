#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

// Starting a program from a Windows command line, as WinExec does, on this system.
namespace platform {

class EProcessError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Splits argument text by the Windows C runtime's rules: blanks and tabs separate outside
// quotes; 2n backslashes before a quote give n backslashes and the quote opens or closes;
// 2n+1 give n backslashes and a literal quote; "" inside quotes is a literal quote; other
// backslashes are literal.
std::vector<std::string> splitWindowsArguments(std::string_view text);

struct ResolvedCommand
{
    std::string programText;            // the program as it was found, in the command line's form
    std::filesystem::path program;      // native path
    std::vector<std::string> arguments; // argv[1..]
};

// Finds the program of a command line as Windows does: a quoted first part names it; otherwise
// each blank in turn ends a candidate ("C:\Program", then "C:\Program Files\winrar\WinRAR.exe"),
// ".exe" is added to a candidate without an extension, and the first existing file wins.
// Nothing when no candidate exists.
std::optional<ResolvedCommand> resolveWindowsCommandLine(std::string_view commandLine);

// How a child ended.
struct ExitStatus
{
    bool exited = false; // false: ended by a signal
    int code = 0;        // exit code, or the signal number
    bool success() const { return exited && code == 0; }
};

// A started program. It is never waited for unless asked; whoever drops it without having
// collected its end leaves a reaper behind, so no zombie stays.
class ChildProcess
{
public:
    explicit ChildProcess(pid_t pid) : m_pid(pid) {}
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // The end, once the child has ended; never blocks.
    std::optional<ExitStatus> poll();
    // Blocks until the child ends.
    ExitStatus wait();

private:
    pid_t m_pid;
    std::optional<ExitStatus> m_status;
};

// Starts the command line without a shell and without waiting. A Windows executable (a file
// beginning with "MZ") runs through `wine` when that is on PATH. Raises EProcessError when no
// program is found or it cannot be started.
std::unique_ptr<ChildProcess> startWindowsCommandLine(std::string_view commandLine);

// Starts a native program with the given argv (argv[0] is the program's own name).
std::unique_ptr<ChildProcess> startProgram(const std::filesystem::path& program, const std::vector<std::string>& argv);

} // namespace platform
