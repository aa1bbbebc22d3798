#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace updatetest {

// Compiles a locale (e.g. "pt_BR", "UTF-8") into dir from the system's locale sources, so tests
// can use it through LOCPATH without it being generated system-wide. False when it cannot.
inline bool buildLocale(const std::filesystem::path& dir, const std::string& name, const std::string& charset)
{
    const std::string cmd = "localedef -i " + name + " -f " + charset + " '" + (dir / (name + "." + charset)).string() +
                            "' >/dev/null 2>&1";
    std::system(cmd.c_str());
    return std::filesystem::exists(dir / (name + "." + charset));
}

} // namespace updatetest
