/*
 * Keeps received bytes in one heap block, with the unread part running from m_begin to m_end, and
 * cuts LF-terminated lines from them. Callers write into reserveTail, commit what arrived, take
 * lines from view() with takeLine, then consume the bytes it reports.
 */
#include "ftp/InputBuffer.h"

#include "ftp/FtpErrors.h"

#include <cstring>

namespace ftp {

char* InputBuffer::reserveTail(std::size_t n)
{
    if (m_capacity - m_end >= n)
        return m_data.get() + m_end;
    std::size_t used = size();
    // If the block is big enough, the unread bytes slide to its front. Otherwise it doubles from
    // 4096: for example, 4000 bytes used plus 200 needed gives 8192. Either way, earlier view()
    // results stop pointing at the data.
    if (m_capacity >= used + n && m_begin > 0) {
        std::memmove(m_data.get(), m_data.get() + m_begin, used);
    } else {
        std::size_t capacity = m_capacity ? m_capacity : 4096;
        while (capacity < used + n)
            capacity *= 2;
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        if (used)
            std::memcpy(grown.get(), m_data.get() + m_begin, used);
        m_data = std::move(grown);
        m_capacity = capacity;
    }
    m_begin = 0;
    m_end = used;
    return m_data.get() + m_end;
}

void InputBuffer::consume(std::size_t n)
{
    m_begin += n < size() ? n : size();
    if (m_begin == m_end)
        m_begin = m_end = 0;
}

LineScan scanLine(std::string_view buffered, std::size_t maxLength, std::size_t& lineLength, std::size_t& consumed)
{
    std::size_t lf = buffered.find('\n');
    if (lf == std::string_view::npos)
        return buffered.size() > maxLength ? LineScan::TooLong : LineScan::NeedMore;
    // With maxLength 4, "abcd\n" is a line but "abcd\r\n" is TooLong, since the CR counts.
    if (lf > maxLength)
        return LineScan::TooLong;
    lineLength = lf > 0 && buffered[lf - 1] == '\r' ? lf - 1 : lf;
    consumed = lf + 1;
    return LineScan::Line;
}

std::optional<TakenLine> takeLine(std::string_view buffered, std::size_t maxLength, TMaxLineAction action)
{
    std::size_t length = 0;
    std::size_t used = 0;
    switch (scanLine(buffered, maxLength, length, used)) {
    case LineScan::Line:
        return TakenLine{std::string(buffered.substr(0, length)), used};
    case LineScan::TooLong:
        if (action == maException)
            throw EMaxLineLengthExceeded();
        // maSplit consumes exactly maxLength bytes; the rest of the line stays buffered for the
        // next call.
        return TakenLine{std::string(buffered.substr(0, maxLength)), maxLength};
    case LineScan::NeedMore:
        break;
    }
    return std::nullopt;
}

} // namespace ftp
