#pragma once

// A Wine-style prefix for a test: drive C: under dosdevices, a system.reg, WinRAR laid out
// where a test wants it. $WINEPREFIX points at it for the life of the object.

#include "tests/support/EnvVar.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace testsupport {

class WinePrefix
{
public:
    explicit WinePrefix(std::filesystem::path dir) : m_dir(std::move(dir)), m_env("WINEPREFIX", m_dir.string())
    {
        std::filesystem::create_directories(driveC());
    }
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    const std::filesystem::path& dir() const { return m_dir; }
    std::filesystem::path driveC() const { return m_dir / "dosdevices" / "c:"; }

    void writeSystemReg(const std::string& text) const { write(m_dir / "system.reg", text); }

    // A system.reg as Wine writes it, with ProgramFilesDir in the program's 32-bit view: in
    // a 64-bit prefix the native key holds "C:\Program Files" and the Wow6432Node key the
    // given value.
    static std::string systemReg(bool win64, const std::string& programFilesDir)
    {
        std::string escaped;
        for (char c : programFilesDir) {
            if (c == '\\' || c == '"')
                escaped += '\\';
            escaped += c;
        }
        std::string text = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n";
        text += win64 ? "#arch=win64\n\n" : "#arch=win32\n\n";
        if (win64) {
            text += "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1700000000\n#time=1da0000000000000\n"
                    "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n\n";
            text += "[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1700000000\n"
                    "\"ProgramFilesDir\"=\"" +
                    escaped + "\"\n";
        } else {
            text += "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1700000000\n"
                    "\"ProgramFilesDir\"=\"" +
                    escaped + "\"\n";
        }
        return text;
    }

    // Writes <C:>/<programFilesName>/<folder>/<program> (native names as given).
    void installWinRar(const std::string& programFilesName, const std::string& folder = "winrar",
                       const std::string& program = "WinRAR.exe") const
    {
        write(driveC() / programFilesName / folder / program, "MZ");
    }

    static void write(const std::filesystem::path& file, const std::string& text)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

private:
    std::filesystem::path m_dir;
    ScopedEnv m_env;
};

} // namespace testsupport
