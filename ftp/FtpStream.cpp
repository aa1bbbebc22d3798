#include "ftp/FtpStream.h"

#include "ftp/FtpErrors.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace ftp {

namespace {

[[noreturn]] void fileError(const std::string& what, const std::string& path, int err)
{
    throw EFtpFileError(what + " \"" + path + "\". " + std::strerror(err));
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
        std::fseek(m_file.get(), 0, SEEK_END);
        m_position = std::ftell(m_file.get());
    }
}

void TFileStream::Write(const char* data, std::size_t size)
{
    if (!m_file)
        fileError("Cannot write to file", m_path, EBADF);
    if (size && std::fwrite(data, 1, size, m_file.get()) != size)
        fileError("Cannot write to file", m_path, errno);
    m_position += static_cast<std::int64_t>(size);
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

} // namespace ftp
