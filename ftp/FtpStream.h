#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace ftp {

// Destination of a transfer: written in order as blocks arrive.
class TStream
{
public:
    virtual ~TStream() = default;
    virtual void Write(const char* data, std::size_t size) = 0;
    virtual std::int64_t Position() const = 0;
    virtual std::int64_t Size() const = 0;
    virtual void SetSize(std::int64_t size) = 0;
    // Takes n bytes waiting in a pipe straight into the destination, so they never pass
    // through our memory. False, with the bytes left in the pipe, where it cannot.
    virtual bool WriteFromPipe(int /*pipeFd*/, std::size_t /*n*/) { return false; }
};

class TMemoryStream : public TStream
{
public:
    void Write(const char* data, std::size_t size) override { m_data.append(data, size); }
    std::int64_t Position() const override { return static_cast<std::int64_t>(m_data.size()); }
    std::int64_t Size() const override { return static_cast<std::int64_t>(m_data.size()); }
    void SetSize(std::int64_t size) override { m_data.resize(static_cast<std::size_t>(size)); }
    const std::string& Text() const { return m_data; }

private:
    std::string m_data;
};

// A local file, created anew or opened for appending at its end.
class TFileStream : public TStream
{
public:
    enum Mode { Create, Append };
    TFileStream(const std::string& path, Mode mode);
    // Takes over a file opened for writing.
    TFileStream(const std::string& path, std::FILE* file);

    void Write(const char* data, std::size_t size) override;
    bool WriteFromPipe(int pipeFd, std::size_t n) override;
    std::int64_t Position() const override { return m_position; }
    std::int64_t Size() const override;
    void SetSize(std::int64_t size) override;
    // Flushes and closes; reports a failed flush (disk full) as an error.
    void Close();

private:
    struct Closer
    {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::string m_path;
    std::unique_ptr<std::FILE, Closer> m_file;
    std::int64_t m_position = 0;
    bool m_appending = false;
};

// A file written under a temporary name beside its destination, which Commit() replaces;
// without Commit() the temporary file is removed and the destination stays as it was.
// Temporary files that earlier, interrupted downloads left for the same destination are
// removed when a new one begins.
class TReplacingFileStream : public TStream
{
public:
    explicit TReplacingFileStream(const std::string& destination);
    ~TReplacingFileStream() override;
    TReplacingFileStream(const TReplacingFileStream&) = delete;
    TReplacingFileStream& operator=(const TReplacingFileStream&) = delete;

    void Write(const char* data, std::size_t size) override { m_file->Write(data, size); }
    bool WriteFromPipe(int pipeFd, std::size_t n) override { return m_file->WriteFromPipe(pipeFd, n); }
    std::int64_t Position() const override { return m_file->Position(); }
    std::int64_t Size() const override { return m_file->Size(); }
    void SetSize(std::int64_t size) override { m_file->SetSize(size); }
    // Closes the temporary file and renames it over the destination.
    void Commit();
    const std::string& TemporaryPath() const { return m_temporary; }

private:
    std::string m_destination;
    std::string m_temporary;
    std::unique_ptr<TFileStream> m_file;
    bool m_committed = false;
};

} // namespace ftp
