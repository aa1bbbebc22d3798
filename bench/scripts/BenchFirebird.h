#pragma once

// What the script benchmarks share: the test server's settings, a scratch directory the server
// can write, fresh database copies and the arguments.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace benchfb {

struct Server
{
    std::string name;
    std::string user;
    std::string password;
    std::string dataDir;
};

inline std::string env(const char* name)
{
    const char* v = std::getenv(name);
    if (!v || !*v)
        throw std::runtime_error(std::string(name) + " is not set: start tests/support/servers/firebird.sh first");
    return v;
}

// The QUENBY_* settings that tests/support/servers/firebird.sh exports.
inline Server serverFromEnv()
{
    return {env("QUENBY_FB_SERVER"), env("QUENBY_FB_USER"), env("QUENBY_FB_PASSWORD"), env("QUENBY_FB_DATA_DIR")};
}

// A directory under the server's data directory, open to the server's own user, removed at the end.
class ScratchDir
{
public:
    ScratchDir(const Server& server, const std::string& prefix)
    {
        std::string pattern = (std::filesystem::path(server.dataDir) / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a directory in " + server.dataDir);
        m_path = pattern;
        chmod(m_path.c_str(), 0777);
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline void copyFresh(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    // The server runs as its own user and must be able to write the copy.
    chmod(to.c_str(), 0666);
}

// Runs a program (looked up in PATH) to its end and returns the seconds it took; a program
// that cannot start or does not exit with 0 raises, naming what failed.
inline double runTimed(std::vector<std::string> args, const std::string& what)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(what + " failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline int arg(int argc, char** argv, int index, int fallback)
{
    return index < argc ? std::max(1, std::atoi(argv[index])) : fallback;
}

} // namespace benchfb
