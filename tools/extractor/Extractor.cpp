/*
 * Extracts RAR archives through libarchive, driven by a command line of a command letter,
 * switches, an archive, file masks and an optional destination. run parses the arguments with
 * parseCommand and prints the usage on failure; otherwise it hands the Command to extract, whose
 * Extraction opens the archive and walks its headers. Each entry is filtered by matchesMasks,
 * checked by safeComponents and safeLinkTarget, and given its folders. It is then placed as a
 * link, or as a file written under a hidden temporary name and renamed over the target. The most
 * serious outcome is returned, and a successful run that matched nothing reports that instead.
 */
#include "tools/extractor/Extractor.h"

#include "platform/core/Paths.h"
#include "platform/core/Wildcard.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace extractor {

namespace fs = std::filesystem;

namespace {

// Frees the reader whenever an ArchivePtr goes out of scope, including on run's early returns.
struct ArchiveDeleter
{
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

// A descriptor closed on every path.
class Fd
{
public:
    // Takes ownership of fd; -1, as from a failed mkstemp, means there is nothing to close.
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Hands the descriptor out without closing it, so an explicit close can report its error and
    // the destructor does not close it again.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Leaves -1 behind, so a later reset or the destructor does nothing.
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// ".<name><suffix>" beside the target: the temporary names files are written under.
fs::path hiddenSibling(const fs::path& target, const char* suffix)
{
    // For target out/app.bin and suffix ".link", the result is out/.app.bin.link.
    fs::path p = target;
    p.replace_filename(std::string(".").append(target.filename().string()).append(suffix));
    return p;
}

bool isSwitch(const std::string& a)
{
    // A lone "-" has length one, so it is taken as a name, not a switch.
    return a.size() > 1 && a[0] == '-';
}

std::string withSlashes(std::string s)
{
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

// Splits a stored name into components, or nothing when it could land outside the
// destination: empty, absolute, a drive letter, or a ".." component.
std::optional<std::vector<std::string>> safeComponents(const std::string& stored)
{
    // Backslashes become slashes first, so both kinds of separator split components and the checks
    // below see one form.
    const std::string s = withSlashes(stored);
    if (s.empty() || s[0] == '/' || (s.size() >= 2 && s[1] == ':'))
        return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The <= lets a trailing slash yield a final empty part, which is dropped, so "a/./b//c/"
    // yields a, b and c.
    while (start <= s.size()) {
        const std::size_t slash = s.find('/', start);
        const std::string part = s.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".")
            parts.push_back(part);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    // Names made only of slashes and dots, such as "./", have no component left and are rejected.
    if (parts.empty())
        return std::nullopt;
    return parts;
}

// A link may only point somewhere below the directory it is created in.
bool safeLinkTarget(const std::string& target)
{
    const std::string t = withSlashes(target);
    if (t.empty() || t[0] == '/' || (t.size() >= 2 && t[1] == ':'))
        return false;
    // Any ".." component fails, even in "a/../b", which would stay inside. Single dots and empty
    // parts pass.
    for (std::size_t start = 0;;) {
        const std::size_t slash = t.find('/', start);
        if (t.substr(start, slash == std::string::npos ? std::string::npos : slash - start) == "..")
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

// m_result holds the most serious code so far, and m_matched counts the entries that passed the
// masks. The Command is held by reference and must outlive the object.
class Extraction
{
public:
    Extraction(const Command& c, std::ostream& err) : m_cmd(c), m_err(err) {}

    int run()
    {
        const fs::path archivePath = platform::toNativePath(m_cmd.archive);
        if (!fs::is_regular_file(archivePath)) {
            m_err << "Cannot open " << m_cmd.archive << "\n";
            return OpenError;
        }
        m_dest = platform::toNativePath(m_cmd.destination);
        if (m_dest.empty()) // ".\" and no destination both mean the current directory
            m_dest = ".";
        std::error_code ec;
        // An existing folder gives no error here; the is_directory check catches a destination
        // that exists as something else.
        fs::create_directories(m_dest, ec);
        if (ec || !fs::is_directory(m_dest)) {
            m_err << "Cannot create folder " << m_cmd.destination << "\n";
            return CreateError;
        }

        ArchivePtr a(archive_read_new());
        archive_read_support_format_rar(a.get());
        archive_read_support_format_rar5(a.get());
        // Reads in 64 KiB blocks. A missing or unreadable file counts as an open error, and any
        // other failure as fatal.
        if (archive_read_open_filename(a.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK) {
            m_err << m_cmd.archive << ": " << archive_error_string(a.get()) << "\n";
            const int e = archive_errno(a.get());
            return e == ENOENT || e == EACCES ? OpenError : FatalError;
        }
        for (;;) {
            archive_entry* entry = nullptr;
            const int r = archive_read_next_header(a.get(), &entry);
            if (r == ARCHIVE_EOF)
                break;
            // Headers that only raise a warning are still handled; only worse codes stop the run.
            if (r < ARCHIVE_WARN) {
                m_err << m_cmd.archive << ": " << archive_error_string(a.get()) << "\n";
                return FatalError;
            }
            // A fatal entry stops the run at once. Every other outcome is folded into m_result,
            // and extraction goes on with the next entry.
            const int step = handle(a.get(), entry);
            if (step == FatalError)
                return FatalError;
            note(step);
        }
        // Reported only when nothing else went wrong; refused entries count as matched.
        if (m_result == Success && m_matched == 0) {
            m_err << "No files to extract\n";
            return NoFilesMatched;
        }
        return m_result;
    }

private:
    // Keeps the most serious outcome; every code above Warning is more serious than it.
    void note(int code)
    {
        if (code > m_result)
            m_result = code;
    }

    // Refusals are warnings: the entry is not written and the run goes on.
    int refuse(const std::string& name, const char* why)
    {
        m_err << "Refused " << name << ": " << why << "\n";
        return Warning;
    }

    // The mask check comes before counting, and name safety, hard links and path stripping are
    // checked before any folder is made. Returns one result code per entry.
    int handle(archive* a, archive_entry* entry)
    {
        const char* rawName = archive_entry_pathname(entry);
        // A missing name becomes empty, which safeComponents refuses once the entry passes the
        // masks.
        const std::string stored = rawName ? rawName : "";
        const mode_t type = archive_entry_filetype(entry);
        if (type == AE_IFDIR) {
            // Directories are made as their files need them; 'e' drops them altogether.
            archive_read_data_skip(a);
            return Success;
        }
        if (!matchesMasks(m_cmd.masks, stored)) {
            archive_read_data_skip(a);
            return Success;
        }
        ++m_matched;
        auto parts = safeComponents(stored);
        if (!parts)
            return refuse(stored, "the name points outside the destination");
        if (archive_entry_hardlink(entry) != nullptr)
            return refuse(stored, "hard links are not extracted");
        // Without keepPaths, only the last component is kept, so a/b/c.txt is written as c.txt in
        // the destination.
        if (!m_cmd.keepPaths)
            parts = std::vector<std::string>{parts->back()};

        fs::path dir = m_dest;
        for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
            dir /= (*parts)[i];
            struct stat st
            {
            };
            // lstat does not follow links, so a folder component that is a symlink is refused
            // instead of being followed out of the destination.
            if (::lstat(dir.c_str(), &st) == 0) {
                if (!S_ISDIR(st.st_mode))
                    return refuse(stored, "a folder on its way is a link or a file");
                continue;
            }
            // Folders are made one level at a time, so each level gets the lstat check above.
            if (::mkdir(dir.c_str(), 0755) != 0) {
                m_err << "Cannot create folder " << dir.string() << ": " << std::strerror(errno) << "\n";
                return CreateError;
            }
        }
        const fs::path target = dir / parts->back();
        struct stat st
        {
        };
        // A folder at the target name is an error even without overwrite. An existing file or link
        // is left alone unless overwrite is set, and that skip counts as success.
        const bool exists = ::lstat(target.c_str(), &st) == 0;
        if (exists && S_ISDIR(st.st_mode)) {
            m_err << "Cannot create " << target.string() << ": a folder has that name\n";
            return WriteError;
        }
        if (exists && !m_cmd.overwrite) {
            archive_read_data_skip(a);
            return Success;
        }
        if (type == AE_IFLNK) {
            const char* linkTarget = archive_entry_symlink(entry);
            if (!linkTarget || !safeLinkTarget(linkTarget))
                return refuse(stored, "the link points outside the destination");
            return placeLink(target, linkTarget);
        }
        // Devices, fifos and any other special entries are refused.
        if (type != AE_IFREG)
            return refuse(stored, "not a regular file");
        return placeFile(a, entry, target);
    }

    // mkstemp replaces the six X's with a unique string, so each file gets a fresh hidden
    // temporary beside its target.
    fs::path tempNameFor(const fs::path& target) const { return hiddenSibling(target, ".XXXXXX"); }

    int placeLink(const fs::path& target, const std::string& linkTarget)
    {
        // A fixed temporary name is enough: the directory is ours and the rename is atomic.
        const fs::path temp = hiddenSibling(target, ".link");
        ::unlink(temp.c_str());
        // symlink fails on an existing name, which is why any leftover temporary is unlinked
        // first; the stored link target gets forward slashes.
        if (::symlink(withSlashes(linkTarget).c_str(), temp.c_str()) != 0 || ::rename(temp.c_str(), target.c_str())) {
            m_err << "Cannot create " << target.string() << ": " << std::strerror(errno) << "\n";
            ::unlink(temp.c_str());
            return WriteError;
        }
        return Success;
    }

    // Writes under a temporary name and renames, so a crash never leaves half a file under
    // the real name (a half-written executable would start and fail).
    int placeFile(archive* a, archive_entry* entry, const fs::path& target)
    {
        std::string temp = tempNameFor(target).string();
        // mkstemp writes the chosen name back into the buffer it is given, so temp's own buffer is
        // passed and temp ends up holding the real name. The file is created readable and writable
        // by the owner only.
        Fd fd(::mkstemp(temp.data()));
        if (fd.get() < 0) {
            m_err << "Cannot create " << target.string() << ": " << std::strerror(errno) << "\n";
            return WriteError;
        }
        // Closes and deletes the partial temporary, then passes the given code through.
        auto discard = [&](int code) {
            fd.reset();
            ::unlink(temp.c_str());
            return code;
        };
        std::vector<char> buffer(256 * 1024);
        for (;;) {
            // Zero marks the end of the entry's data. Any negative result is reported as a CRC
            // error.
            const la_ssize_t n = archive_read_data(a, buffer.data(), buffer.size());
            if (n == 0)
                break;
            if (n < 0) {
                m_err << target.filename().string() << ": " << archive_error_string(a) << "\n";
                return discard(CrcError);
            }
            // write may store fewer bytes than asked or be interrupted, so the loop resumes from
            // done until all n bytes are written.
            for (la_ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(fd.get(), buffer.data() + done, static_cast<std::size_t>(n - done));
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    m_err << "Write error in " << target.string() << ": " << std::strerror(errno) << "\n";
                    return discard(WriteError);
                }
                done += w;
            }
        }
        // Keeps the archive's permission bits and adds owner read and write, masking off type and
        // special bits. 0444 becomes 0644, and 0755 stays 0755.
        const mode_t mode = (archive_entry_mode(entry) & 0777) | S_IRUSR | S_IWUSR;
        ::fchmod(fd.get(), mode);
        // fsync pushes the data to disk before the rename exposes it. release hands the descriptor
        // to close, so a failed close is reported and discard does not close it again.
        if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
            m_err << "Write error in " << target.string() << ": " << std::strerror(errno) << "\n";
            return discard(WriteError);
        }
        // Access and modification times both take the stored mtime, set on the temporary name
        // before the rename.
        if (archive_entry_mtime_is_set(entry)) {
            const timespec times[2] = {{archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)},
                                       {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
            ::utimensat(AT_FDCWD, temp.c_str(), times, 0);
        }
        // rename replaces an existing target in one step, so the target name shows either the old
        // file or the complete new one.
        if (::rename(temp.c_str(), target.c_str()) != 0) {
            m_err << "Cannot replace " << target.string() << ": " << std::strerror(errno) << "\n";
            return discard(WriteError);
        }
        return Success;
    }

    const Command& m_cmd;
    std::ostream& m_err;
    fs::path m_dest;
    // Starts at Success and is only raised by note.
    int m_result = Success;
    int m_matched = 0;
};

} // namespace

// The first argument is the command: e drops stored folders and x keeps them. Later arguments
// starting with '-' are switches until "--", and the rest are positional. -y, -ibck and -inul are
// accepted and ignored.
std::optional<Command> parseCommand(const std::vector<std::string>& args, std::string& error)
{
    Command c;
    std::vector<std::string> rest;
    bool switchesEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i == 0) {
            if (a == "e" || a == "E") {
                c.keepPaths = false;
            } else if (a == "x" || a == "X") {
                c.keepPaths = true;
            } else {
                error = std::string("Unknown command: ") + a;
                return std::nullopt;
            }
            continue;
        }
        if (!switchesEnded && isSwitch(a)) {
            if (a == "--")
                switchesEnded = true;
            else if (a == "-o+" || a == "-O+")
                c.overwrite = true;
            else if (a == "-o-" || a == "-O-")
                c.overwrite = false;
            else if (a != "-y" && a != "-Y" && a != "-ibck" && a != "-inul") {
                error = std::string("Unknown switch: ") + a;
                return std::nullopt;
            }
            continue;
        }
        rest.push_back(a);
    }
    // Checked after the loop, which does nothing for empty args.
    if (args.empty()) {
        error = "No command given";
        return std::nullopt;
    }
    if (rest.empty()) {
        error = "No archive given";
        return std::nullopt;
    }
    c.archive = rest.front();
    rest.erase(rest.begin());
    if (!rest.empty()) {
        std::string last = rest.back();
        if (!last.empty() && last.back() == '"')
            last.pop_back();
        else if (last.empty() || (last.back() != '\\' && last.back() != '/'))
            last.clear();
        // A lone quote becomes empty after stripping yet still counts as the destination, which
        // Extraction turns into the current directory.
        if (!last.empty() || rest.back() == "\"") {
            c.destination = last;
            rest.pop_back();
        }
    }
    c.masks = rest;
    return c;
}

bool matchesMasks(const std::vector<std::string>& masks, const std::string& storedPath)
{
    // No masks means every entry matches.
    if (masks.empty())
        return true;
    const std::string path = withSlashes(storedPath);
    const auto slash = path.rfind('/');
    // base is the part after the last slash, for example c.txt for a/b/c.txt.
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    for (const std::string& m : masks) {
        // Mask backslashes become slashes too, so a mask like sub\*.txt is compared with the whole
        // stored path.
        const std::string mask = withSlashes(m);
        // A mask without a folder matches file names in every folder, as WinRAR's do.
        if (mask.find('/') == std::string::npos ? platform::wildcardMatch(mask, base)
                                                : platform::wildcardMatch(mask, path))
            return true;
    }
    return false;
}

int extract(const Command& command, std::ostream& err)
{
    // The Command reference the temporary Extraction keeps stays valid for the whole call.
    return Extraction(command, err).run();
}

int run(const std::vector<std::string>& args, std::ostream& err)
{
    std::string error;
    const auto command = parseCommand(args, error);
    // A parse error prints the message and the usage line and returns UserError without opening
    // any archive.
    if (!command) {
        err << error << "\nusage: WinRAR.exe e|x [-o+|-o-] archive [masks...] [destination\\]\n";
        return UserError;
    }
    return extract(*command, err);
}

} // namespace extractor
