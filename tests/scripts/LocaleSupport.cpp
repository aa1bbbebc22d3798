#include "tests/scripts/LocaleSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace scriptstest {

namespace fs = std::filesystem;

bool prepareLocale(const std::string& name)
{
    if (name == "C" || name == "POSIX")
        return true;
    const fs::path dir = QUENBY_TEST_LOCALES_DIR;
    setenv("LOCPATH", dir.c_str(), 1);
    const fs::path target = dir / name;
    if (fs::exists(target / "LC_TIME"))
        return true;
    // Test programs run side by side: each builds in a directory of its own and moves it into
    // place, so nobody reads a half-written locale.
    fs::create_directories(dir);
    std::string pattern = (dir / ".new-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "cannot create a directory in " << dir;
        return false;
    }
    const fs::path scratch = fs::path(pattern) / name;
    const std::string source = name.substr(0, name.find('.'));
    const std::string command = "localedef -i " + source + " -f UTF-8 '" + scratch.string() + "' >/dev/null 2>&1";
    // localedef warns (exit 1) on some sources but still writes the locale; the file is what counts.
    [[maybe_unused]] const int status = std::system(command.c_str());
    std::error_code ec;
    if (fs::exists(scratch / "LC_TIME"))
        fs::rename(scratch, target, ec);
    fs::remove_all(pattern, ec);
    if (!fs::exists(target / "LC_TIME")) {
        ADD_FAILURE() << "localedef could not make " << name << " (is the locales package installed?)";
        return false;
    }
    return true;
}

} // namespace scriptstest
