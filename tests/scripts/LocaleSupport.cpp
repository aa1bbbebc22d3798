#include "tests/scripts/LocaleSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace scriptstest {

namespace fs = std::filesystem;

bool prepareLocales()
{
    static const bool ready = [] {
        const fs::path dir = fs::temp_directory_path() / ("quenby-locales-" + std::to_string(getpid()));
        fs::create_directories(dir);
        for (const char* name : {"pt_BR", "en_US", "de_DE"}) {
            const std::string command = "localedef -i " + std::string(name) + " -f UTF-8 '" +
                                        (dir / (std::string(name) + ".UTF-8")).string() + "' >/dev/null 2>&1";
            // localedef warns (exit 1) on some sources but still writes the locale.
            if (std::system(command.c_str()) < 0 || !fs::exists(dir / (std::string(name) + ".UTF-8")))
                return false;
        }
        setenv("LOCPATH", dir.c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fs::temp_directory_path() / ("quenby-locales-" + std::to_string(getpid())), ec);
        });
        return true;
    }();
    if (!ready)
        ADD_FAILURE() << "localedef could not generate the test locales (is the locales package installed?)";
    return ready;
}

UserLocale::UserLocale(const std::string& name)
{
    if (const char* previous = std::getenv("LC_ALL")) {
        m_had = true;
        m_previous = previous;
    }
    setenv("LC_ALL", name.c_str(), 1);
}

UserLocale::~UserLocale()
{
    if (m_had)
        setenv("LC_ALL", m_previous.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

} // namespace scriptstest
