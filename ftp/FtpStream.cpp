#include "ftp/FtpStream.h"

#include "ftp/FtpErrors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace ftp {

namespace {

[[noreturn]] void fileError(const std::string& what, const std::string& path, int err)
{
    throw EFtpFileError(what + " \"" + path + "\". " + std::strerror(err));
}

// A temporary file is the destination's name, a dot, this many lowercase hex digits and the
// suffix.
constexpr std::size_t kTagDigits = 8;
constexpr std::string_view kPartSuffix = ".part";

bool isTemporaryOf(std::string_view name, std::string_view destinationName)
{
    if (name.size() != destinationName.size() + 1 + kTagDigits + kPartSuffix.size() ||
        !name.starts_with(destinationName) || !name.ends_with(kPartSuffix) || name[destinationName.size()] != '.')
        return false;
    const std::string_view tag = name.substr(destinationName.size() + 1, kTagDigits);
    return std::all_of(tag.begin(), tag.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Temporary files of earlier downloads to the same destination that never ended (the program
// killed, the power gone) would otherwise stay beside it for good.
void removeLeftovers(const std::string& destination)
{
    namespace fs = std::filesystem;
    const fs::path path(destination);
    const std::string name = path.filename().string();
    if (name.empty())
        return; // a directory path: nothing of ours to clear
    const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code ec;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (isTemporaryOf(it->path().filename().string(), name) &&
            it->symlink_status(typeError).type() == fs::file_type::regular)
            fs::remove(it->path(), typeError);
    }
}

} // namespace

TFileStream::TFileStream(const std::string& path, Mode mode) : m_path(path)
{
    m_file.reset(std::fopen(path.c_str(), mode == Create ? "wb" : "ab"));
    if (!m_file)
        fileError("Cannot create file", path, errno);
    // Blocks arrive in 32 KiB pieces; a buffer of the same size keeps writes whole.
    std::setvbuf(m_file.get(), nullptr, _IOFBF, 32768);
    if (mode == Append) {
        m_appending = true;
        std::fseek(m_file.get(), 0, SEEK_END);
        m_position = std::ftell(m_file.get());
    }
}

TFileStream::TFileStream(const std::string& path, std::FILE* file) : m_path(path), m_file(file)
{
    std::setvbuf(m_file.get(), nullptr, _IOFBF, 32768);
}

void TFileStream::Write(const char* data, std::size_t size)
{
    if (!m_file)
        fileError("Cannot write to file", m_path, EBADF);
    if (size && std::fwrite(data, 1, size, m_file.get()) != size)
        fileError("Cannot write to file", m_path, errno);
    m_position += static_cast<std::int64_t>(size);
}

bool TFileStream::WriteFromPipe(int pipeFd, std::size_t n)
{
    // The kernel refuses to splice into a file opened for appending.
    if (!m_file || m_appending)
        return false;
    if (std::fflush(m_file.get()) != 0)
        fileError("Cannot write to file", m_path, errno);
    const int fd = ::fileno(m_file.get());
    std::size_t left = n;
    while (left > 0) {
        ssize_t moved = ::splice(pipeFd, nullptr, fd, nullptr, left, SPLICE_F_MOVE);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0 && errno == EINVAL && left == n)
            return false; // a file system without splice: the caller writes the bytes itself
        if (moved <= 0)
            fileError("Cannot write to file", m_path, moved < 0 ? errno : EIO);
        left -= static_cast<std::size_t>(moved);
        m_position += moved;
    }
    return true;
}

std::int64_t TFileStream::Size() const
{
    if (!m_file)
        return m_position;
    std::fflush(m_file.get());
    struct stat st
    {
    };
    return ::fstat(::fileno(m_file.get()), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : m_position;
}

void TFileStream::SetSize(std::int64_t size)
{
    if (m_file) {
        std::fflush(m_file.get());
        if (::ftruncate(::fileno(m_file.get()), static_cast<off_t>(size)) != 0)
            fileError("Cannot write to file", m_path, errno);
    }
}

void TFileStream::Close()
{
    if (!m_file)
        return;
    std::FILE* f = m_file.release();
    bool flushed = std::fflush(f) == 0;
    int err = errno;
    bool closed = std::fclose(f) == 0;
    if (!flushed || !closed)
        fileError("Cannot write to file", m_path, flushed ? errno : err);
}

TReplacingFileStream::TReplacingFileStream(const std::string& destination) : m_destination(destination)
{
    // Beside the destination, so the final rename stays on one file system and is atomic.
    struct stat old
    {
    };
    const bool replacing = ::stat(destination.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    removeLeftovers(destination);
    std::random_device random;
    static const char kHex[] = "0123456789abcdef";
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        std::string suffix = ".";
        for (unsigned bits = random(), i = 0; i < kTagDigits; ++i, bits >>= 4)
            suffix += kHex[bits & 0xf];
        m_temporary = destination + suffix + std::string(kPartSuffix);
        fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 100))
            fileError("Cannot create file", destination, errno);
    }
    // The new file keeps the permissions of the one it replaces, as rewriting it in place would.
    if (replacing)
        (void)::fchmod(fd, old.st_mode & 07777);
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        int err = errno;
        ::close(fd);
        ::unlink(m_temporary.c_str());
        fileError("Cannot create file", destination, err);
    }
    m_file = std::make_unique<TFileStream>(m_temporary, file);
}

TReplacingFileStream::~TReplacingFileStream()
{
    if (!m_committed) {
        m_file.reset();
        ::unlink(m_temporary.c_str());
    }
}

void TReplacingFileStream::Commit()
{
    m_file->Close();
    if (::rename(m_temporary.c_str(), m_destination.c_str()) != 0)
        fileError("Cannot replace file", m_destination, errno);
    m_committed = true;
}

} // namespace ftp
