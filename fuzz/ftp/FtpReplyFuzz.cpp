// Bytes as the server could send them on the control connection: cut into lines with the
// length limit, read as replies, and the size reply taken apart.
#include "ftp/FtpErrors.h"
#include "ftp/FtpReply.h"
#include "ftp/InputBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

struct EndOfInput
{
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // First byte: line limit (small limits reach the too-long paths) and the split action.
    const std::size_t maxLength = 4 + (data[0] & 0x7f);
    const bool split = data[0] & 0x80;
    ftp::InputBuffer buffer;
    std::size_t fed = 1;
    auto readLine = [&]() -> std::string {
        for (;;) {
            if (auto line = ftp::takeLine(buffer.view(), maxLength, split ? ftp::maSplit : ftp::maException)) {
                buffer.consume(line->consumed);
                return std::move(line->text);
            }
            if (fed == size)
                throw EndOfInput{};
            // Arrives in pieces of up to 7 bytes, as a slow server would send it.
            std::size_t piece = std::min<std::size_t>(size - fed, 1 + data[fed] % 7);
            std::memcpy(buffer.reserveTail(piece), data + fed, piece);
            buffer.commit(piece);
            fed += piece;
        }
    };
    // Small caps, so the reply limits are reached too.
    const ftp::ReplyLimits limits{2u + (data[0] & 0x0fu), 16u + 8u * (data[0] & 0x3fu)};
    try {
        for (int replies = 0; replies < 64; ++replies) {
            ftp::TCommandReply reply = ftp::readReply(readLine, limits);
            if (reply.Text.size() > limits.maxLines)
                __builtin_trap();
            if (reply.Text.empty() || reply.TextCode.size() > 4)
                __builtin_trap();
            (void)ftp::replyMessage(reply);
            (void)ftp::parseSizeReply(reply);
            (void)ftp::replyCodeAccepted(reply.NumericCode, {125, 150, 154});
        }
    } catch (const EndOfInput&) {
    } catch (const ftp::ENetException&) {
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = ftp::splitTextLines(text);
    // Every byte but the line ends stays in a line.
    std::size_t kept = 0;
    for (const auto& line : lines)
        kept += line.size();
    if (lines.size() != ftp::countTextLines(text) ||
        kept != size - static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n') +
                                                std::count(text.begin(), text.end(), '\r')))
        __builtin_trap();
    return 0;
}
