#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ftp {

struct TCommandReply
{
    int NumericCode = 0;
    std::string TextCode;
    std::vector<std::string> Text;
};

// Removes spaces and control characters at both ends.
std::string trimText(std::string_view text);

// Caps on one reply: its non-blank lines, and the bytes of every line read for it (blank
// lines before and inside it included, each with its line end).
struct ReplyLimits
{
    std::size_t maxLines = SIZE_MAX;
    std::size_t maxBytes = SIZE_MAX;
};

// Reads one reply from a source of raw lines (each without its LF): skips blank lines,
// follows "nnn-" continuations to their end line, and parses the code and text. Raises
// EMaxReplySizeExceeded past a limit.
TCommandReply readReply(const std::function<std::string()>& readLine, const ReplyLimits& limits = {});

// Builds the reply record from its trimmed, non-empty lines.
TCommandReply parseReply(const std::vector<std::string>& lines);

// True when the code passes the list (an empty list passes everything). Codes compare as
// 16-bit values.
bool replyCodeAccepted(int code, const std::vector<int>& accepted);

// The message of a refused reply: every text line followed by CR LF.
std::string replyMessage(const TCommandReply& reply);

// Address and port named by a PASV reply's first text line. Raises EConvertError when the
// port parts are not integers and EProtocolReplyError when they give no valid port.
struct PassiveAddress
{
    std::string host;
    std::uint16_t port = 0;
};
PassiveAddress parsePassiveReply(const std::string& firstLine);

// The size in a SIZE reply, or -1 when the code is not 213 or the rest is no 32-bit integer.
std::int32_t parseSizeReply(const TCommandReply& reply);

// Decimal integer with an optional sign and leading blanks, nothing after the digits.
std::optional<std::int64_t> parseInteger(std::string_view text);

// Splits received text into lines: CR LF, CR and LF each end a line, and a final terminator
// adds no empty line. Every other byte, NUL included, stays in its line.
std::vector<std::string> splitTextLines(std::string_view text);
// The number of lines splitTextLines would give.
std::size_t countTextLines(std::string_view text);

} // namespace ftp
