#include "platform/core/Paths.h"

#include "platform/core/Wildcard.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <system_error>

#include <dirent.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isDriveSpec(std::string_view p)
{
    return p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
}

struct DirCloser
{
    void operator()(DIR* dir) const { closedir(dir); }
};

// Finds the entry of dir whose name equals part without regard to case.
std::string matchCaseInsensitive(const fs::path& dir, const std::string& part)
{
    std::error_code ec;
    if (fs::exists(dir / part, ec))
        return part;
    const std::string wanted = lower(part);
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
    std::error_code ignored;
    return findFiles(mask, ignored);
}

std::vector<DirEntry> findFiles(std::string_view mask, std::error_code& error)
{
    error.clear();
    std::string text(mask);
    for (char& c : text)
        if (c == '\\')
            c = '/';
    // "dir/mask", "C:mask" or a bare mask searched in the current directory.
    std::string dirPart;
    std::string namePattern = text;
    if (const std::size_t slash = text.find_last_of('/'); slash != std::string::npos) {
        dirPart = text.substr(0, slash + 1);
        namePattern = text.substr(slash + 1);
    } else if (isDriveSpec(text)) {
        dirPart = text.substr(0, 2);
        namePattern = text.substr(2);
    }

    std::vector<DirEntry> entries;
    const fs::path dir = dirPart.empty() ? fs::path(".") : toNativePath(dirPart);
    // readdir and the directory's own descriptor, not std::filesystem, which passes a directory
    // removed under our feet (the current one, say) off as an empty one.
    std::unique_ptr<DIR, DirCloser> handle(opendir(dir.c_str()));
    if (!handle) {
        error.assign(errno, std::generic_category());
        return entries;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(handle.get());
        if (!entry) {
            struct stat info;
            if (errno != 0)
                error.assign(errno, std::generic_category());
            // glibc reports the end of a removed directory as its normal end; its link count tells.
            else if (fstat(dirfd(handle.get()), &info) == 0 && info.st_nlink == 0)
                error = std::make_error_code(std::errc::no_such_file_or_directory);
            break;
        }
        std::string name = entry->d_name;
        if (name == "." || name == ".." || !wildcardMatch(namePattern, name))
            continue;
        bool isDirectory = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            std::error_code typeError;
            isDirectory = fs::is_directory(dir / name, typeError);
        }
        entries.push_back({std::move(name), isDirectory});
    }
    return entries;
}

} // namespace platform
