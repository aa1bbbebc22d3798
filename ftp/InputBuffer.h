#pragma once

#include "ftp/FtpTypes.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ftp {

// Bytes received and not yet consumed, in arrival order.
class InputBuffer
{
public:
    std::size_t size() const { return m_end - m_begin; }
    bool empty() const { return m_end == m_begin; }
    std::string_view view() const { return {m_data.get() + m_begin, size()}; }
    // Room for at least n more bytes at the end; commit() what was written there.
    char* reserveTail(std::size_t n);
    void commit(std::size_t n) { m_end += n; }
    void consume(std::size_t n);
    void clear() { m_begin = m_end = 0; }

private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity = 0;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};

enum class LineScan { Line, NeedMore, TooLong };

// Looks for the next LF-terminated line in the buffered bytes. On Line, lineLength is the
// line without its LF (and without a CR before it) and consumed the bytes to drop. TooLong
// when the line, counting a CR before its LF, or the bytes buffered without an LF exceed
// maxLength.
LineScan scanLine(std::string_view buffered, std::size_t maxLength, std::size_t& lineLength, std::size_t& consumed);

struct TakenLine
{
    std::string text;
    std::size_t consumed = 0; // bytes to drop from the buffer
};

// The next line of the buffered bytes, or nothing when more bytes are needed. An over-long
// line raises EMaxLineLengthExceeded, or with maSplit gives its first maxLength bytes.
std::optional<TakenLine> takeLine(std::string_view buffered, std::size_t maxLength, TMaxLineAction action);

} // namespace ftp
