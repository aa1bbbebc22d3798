/*
 * Sets up and undoes per-test filesystem state: TempDir makes and removes a private directory, and
 * CurrentDir switches the working directory and restores it. Both destructors pass an error_code,
 * so a failed removal or restore does not throw.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir()
{
    // mkdtemp overwrites the six trailing X characters in place, which is why the string's own
    // buffer is passed and then kept as the path.
    std::string pattern = (fs::temp_directory_path() / "quenby-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

fs::path TempDir::write(const std::string& name, const std::string& contents) const
{
    const fs::path file = m_path / name;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << contents;
    return file;
}

// The previous directory is captured before the switch so the destructor can go back to it.
CurrentDir::CurrentDir(const fs::path& dir) : m_previous(fs::current_path())
{
    fs::current_path(dir);
}

CurrentDir::~CurrentDir()
{
    std::error_code ec;
    fs::current_path(m_previous, ec);
}

} // namespace testsupport
