#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The Wine-style prefix that holds the drive letters and the registry:
// $WINEPREFIX, else ~/.wine.
std::filesystem::path winePrefix();

// Turns a path as the program writes it (Windows form with '\' and drive letters, or a
// native Linux path) into a native path. "C:\x" maps to <prefix>/dosdevices/c:/x.
// Each component that does not exist as written is matched without regard to letter case
// against the entries of its directory, as Windows would; components that match nothing
// are kept as written, so the result can name a file that is yet to be created.
std::filesystem::path toNativePath(std::string_view path);

// True when the path (in either form) names an existing file or directory.
bool pathExists(std::string_view path);

// True when the path (in either form) names an existing file; a directory is no file.
bool fileExists(std::string_view path);

struct DirEntry
{
    std::string name;
    bool isDirectory = false;
};

// Directory search with a Windows mask ("dir\SCRIPT_ERRO*.*", "*.exe"): every entry kind
// matches, in the order the file system gives. A directory that cannot be read yields
// nothing.
std::vector<DirEntry> findFiles(std::string_view mask);

} // namespace platform
