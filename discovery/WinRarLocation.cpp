/*
 * Finds the directory below which WinRAR's program lies. It tries the registry's Program Files
 * directory first, then that directory with its "(x86)" part cut off, and otherwise returns the
 * registry value unchanged.
 */
#include "discovery/WinRarLocation.h"

#include "platform/core/Paths.h"
#include "platform/core/Registry.h"
#include "platform/core/Text.h"

std::string winRarProgram(const std::string& baseDir)
{
    return baseDir + "\\winrar\\winrar.exe";
}

std::string chooseWinRarBaseDir(const std::string& programFilesDir)
{
    if (platform::fileExists(winRarProgram(programFilesDir)))
        return programFilesDir;
    // Upper-casing touches ASCII letters only, so the position holds in the original text.
    const std::size_t x86 = platform::upperAscii(programFilesDir).find("(X86)");
    if (x86 != std::string::npos) {
        // Example: for "C:\Program Files (x86)" the match is at 17, and the prefix "C:\Program
        // Files " loses its trailing space to become "C:\Program Files".
        const std::string nativeDir = platform::trimmed(programFilesDir.substr(0, x86), " ");
        if (platform::fileExists(winRarProgram(nativeDir)))
            return nativeDir;
    }
    // When neither directory holds WinRAR, the caller gets the registry value as it was, not an
    // empty string.
    return programFilesDir;
}

std::string LocateWinRar()
{
    const platform::RegistryValue dir = platform::ReadRegistryValue(
        platform::RegistryRoot::LocalMachine, "\\Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir");
    return chooseWinRarBaseDir(platform::registryValueText(dir));
}
