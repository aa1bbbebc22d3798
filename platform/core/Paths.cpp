/*
 * Maps Windows-style paths onto the native file system under the Wine prefix, and offers existence
 * checks and masked directory listings on top of that mapping. toNativePath turns backslashes into
 * slashes, replaces a drive letter with the prefix's dosdevices entry, and resolves each component
 * case-insensitively against what already exists. pathExists, fileExists and findFiles all go
 * through it.
 */
#include "platform/core/Paths.h"

#include "platform/core/Wildcard.h"

#include <cctype>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

// The unsigned char cast keeps negative char values, which tolower does not accept, out of the
// call.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Only the first two characters count, so "C:", "c:foo" and "C:\x" all qualify.
bool isDriveSpec(std::string_view p)
{
    return p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
}

// Finds the entry of dir whose name equals part without regard to case.
std::string matchCaseInsensitive(const fs::path& dir, const std::string& part)
{
    std::error_code ec;
    if (fs::exists(dir / part, ec))
        return part;
    const std::string wanted = lower(part);
    // An empty dir stands for a relative path's first component and is searched in the current
    // directory; an unreadable dir ends the loop, and the part is kept as written.
    for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (lower(name) == wanted)
            return name;
    }
    return part;
}

} // namespace

fs::path winePrefix()
{
    // An unset or empty WINEPREFIX falls through to $HOME/.wine, and without HOME to /root/.wine.
    if (const char* p = std::getenv("WINEPREFIX"); p && *p)
        return fs::path(p);
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/root") / ".wine";
}

fs::path toNativePath(std::string_view path)
{
    std::string text(path);
    for (char& c : text)
        if (c == '\\')
            c = '/';

    fs::path result;
    std::string_view rest = text;
    if (isDriveSpec(rest)) {
        // The drive is lowered, so "C:\Temp" and "c:\Temp" reach the same <prefix>/dosdevices/c:
        // entry.
        std::string drive = lower(rest.substr(0, 2));
        result = winePrefix() / "dosdevices" / drive;
        rest.remove_prefix(2);
        while (!rest.empty() && rest.front() == '/')
            rest.remove_prefix(1);
    } else if (!rest.empty() && rest.front() == '/') {
        result = "/";
        rest.remove_prefix(1);
    }

    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        std::string part(rest.substr(0, slash));
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
        if (part.empty() || part == ".")
            continue;
        // ".." is appended as it is, neither matched nor collapsed, so the file system resolves
        // it.
        if (part == "..") {
            result /= part;
            continue;
        }
        result /= matchCaseInsensitive(result, part);
    }
    return result;
}

bool pathExists(std::string_view path)
{
    std::error_code ec;
    return fs::exists(toNativePath(path), ec);
}

bool fileExists(std::string_view path)
{
    std::error_code ec;
    const fs::path native = toNativePath(path);
    return fs::exists(native, ec) && !fs::is_directory(native, ec);
}

std::vector<DirEntry> findFiles(std::string_view mask)
{
    std::string text(mask);
    for (char& c : text)
        if (c == '\\')
            c = '/';
    // "dir/mask", "C:mask" or a bare mask searched in the current directory.
    std::string dirPart;
    std::string namePattern = text;
    // The last slash splits directory from pattern: "dir/a*.txt" gives "dir/" and "a*.txt", while
    // "C:*.exe" gives "C:" and "*.exe".
    if (const std::size_t slash = text.find_last_of('/'); slash != std::string::npos) {
        dirPart = text.substr(0, slash + 1);
        namePattern = text.substr(slash + 1);
    } else if (isDriveSpec(text)) {
        dirPart = text.substr(0, 2);
        namePattern = text.substr(2);
    }

    std::vector<DirEntry> entries;
    std::error_code ec;
    const fs::path dir = dirPart.empty() ? fs::path(".") : toNativePath(dirPart);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!wildcardMatch(namePattern, name))
            continue;
        // An entry whose type cannot be read is listed as no directory rather than dropped.
        std::error_code typeError;
        entries.push_back({std::move(name), it->is_directory(typeError)});
    }
    return entries;
}

} // namespace platform
