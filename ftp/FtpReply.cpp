/*
 * Reads and interprets replies on the FTP control connection. readReply pulls raw lines from the
 * caller's reader, skips blank ones, gathers a multi-line reply up to its closing line while
 * checking the limits, and hands the lines to parseReply, which splits off code and text. The
 * other helpers interpret particular replies (accepted codes, PASV address, SIZE value), using
 * parseInteger for their numbers. splitTextLines and countTextLines share one line walker.
 */
#include "ftp/FtpReply.h"

#include "ftp/FtpErrors.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace ftp {

namespace {

// Every byte up to and including space counts as blank, so tabs, CR and other control characters
// are trimmed too.
bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

} // namespace

std::string trimText(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

TCommandReply readReply(const std::function<std::string()>& readLine, const ReplyLimits& limits)
{
    std::size_t bytes = 0;
    std::size_t count = 0;
    // Each raw line adds its length plus one for its LF to bytes before any check, blank lines
    // included; only non-blank lines count toward maxLines, and blank lines are read past without
    // being returned.
    auto nextLine = [&] {
        for (;;) {
            std::string raw = readLine();
            bytes += raw.size() + 1;
            if (bytes > limits.maxBytes)
                throw replyTooLarge(limits.maxBytes, "bytes");
            std::string line = trimText(raw);
            if (!line.empty()) {
                if (++count > limits.maxLines)
                    throw replyTooLarge(limits.maxLines, "lines");
                return line;
            }
        }
    };
    std::vector<std::string> lines{nextLine()};
    // A fourth character '-' opens a multi-line reply: for "230-Welcome" the end marker is "230 ",
    // and lines are read until one starts with it, compared without case, or is shorter than four
    // characters.
    if (lines[0].size() > 3 && lines[0][3] == '-') {
        const std::string endMarker = lines[0].substr(0, 3) + " ";
        for (;;) {
            lines.push_back(nextLine());
            const std::string& line = lines.back();
            if (line.size() < 4 || startsWithNoCase(line, endMarker))
                break;
        }
    }
    return parseReply(lines);
}

TCommandReply parseReply(const std::vector<std::string>& lines)
{
    TCommandReply reply;
    if (lines.empty())
        return reply;
    // The first four characters, trimmed, give the code: "230-Welcome" yields "230-" and then
    // "230". A code that parseInteger rejects, or one outside int, leaves NumericCode at 0.
    std::string code = trimText(std::string_view(lines[0]).substr(0, 4));
    if (code.size() == 4 && code.back() == '-')
        code.pop_back();
    reply.TextCode = code;
    auto value = parseInteger(code);
    reply.NumericCode = value && *value >= INT32_MIN && *value <= INT32_MAX ? static_cast<int>(*value) : 0;
    // Every line, continuation lines included, keeps only what follows its fourth character; a
    // line of four or fewer characters gives an empty text line.
    for (const auto& line : lines)
        reply.Text.push_back(line.size() > 4 ? line.substr(4) : std::string());
    return reply;
}

bool replyCodeAccepted(int code, const std::vector<int>& accepted)
{
    if (accepted.empty())
        return true;
    // Only the low 16 bits are compared, so 65762 (65536 + 226) matches 226.
    for (int c : accepted)
        if (static_cast<std::int16_t>(c) == static_cast<std::int16_t>(code))
            return true;
    return false;
}

std::string replyMessage(const TCommandReply& reply)
{
    std::string message;
    for (const auto& line : reply.Text)
        message += line + "\r\n";
    return message;
}

PassiveAddress parsePassiveReply(const std::string& firstLine)
{
    std::string text = trimText(firstLine);
    auto open = text.find('(');
    auto close = text.find(')');
    // For example, "227 Entering Passive Mode (192,168,1,2,19,137)" gives "192,168,1,2,19,137".
    // Without both parentheses, the text after the last space is used instead.
    if (open != std::string::npos && close != std::string::npos) {
        // Between the first "(" and the first ")"; a ")" before the "(" leaves nothing.
        text = close > open ? text.substr(open + 1, close - open - 1) : std::string();
    } else if (auto space = text.rfind(' '); space != std::string::npos) {
        text = text.substr(space + 1);
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        auto comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Short lists are padded with empty parts up to six, so an empty port part then fails toInt;
    // parts past the sixth are ignored, and the four host parts are joined with dots as they
    // stand.
    parts.resize(std::max<std::size_t>(parts.size(), 6));
    PassiveAddress result;
    result.host = parts[0] + "." + parts[1] + "." + parts[2] + "." + parts[3];
    // A part beyond 32 bits is no valid integer; this also keeps the port arithmetic in range.
    auto toInt = [](const std::string& part) {
        auto value = parseInteger(part);
        if (!value || *value < INT32_MIN || *value > INT32_MAX)
            throw invalidInteger(part);
        return *value;
    };
    const std::int64_t high = toInt(parts[4]);
    const std::int64_t low = toInt(parts[5]);
    // A port outside 0..65535 would otherwise wrap round to some other port.
    const std::int64_t port = high * 256 + low;
    // With the example above, the port is 19 * 256 + 137 = 5001.
    if (high < 0 || low < 0 || port > 65535)
        throw EProtocolReplyError(227, "Invalid passive reply: " + firstLine + "\r\n");
    result.port = static_cast<std::uint16_t>(port);
    return result;
}

std::int32_t parseSizeReply(const TCommandReply& reply)
{
    if (reply.NumericCode != 213)
        return -1;
    std::string joined;
    // Lines are joined with CR LF, and after trimming only what follows the first space is parsed.
    // So "1024" gives 1024, while text spread over two lines keeps a CR and gives -1.
    for (std::size_t i = 0; i < reply.Text.size(); ++i)
        joined += (i ? "\r\n" : "") + reply.Text[i];
    std::string rest = trimText(joined);
    if (auto space = rest.find(' '); space != std::string::npos)
        rest.erase(0, space + 1);
    auto value = parseInteger(rest);
    if (!value || *value < INT32_MIN || *value > INT32_MAX)
        return -1;
    return static_cast<std::int32_t>(*value);
}

std::optional<std::int64_t> parseInteger(std::string_view text)
{
    // Only spaces are skipped ahead, not tabs, and a lone sign gives nothing.
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == text.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        // Before each digit, value may not exceed (INT64_MAX - 9) / 10, so value * 10 + 9 always
        // fits. The largest magnitude accepted is 9223372036854775799, and negating it cannot
        // overflow.
        if (text[i] < '0' || text[i] > '9' || value > (INT64_MAX - 9) / 10)
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

namespace {

// Calls onLine(begin, end) for every line of the text.
template <typename OnLine> void forEachTextLine(std::string_view text, OnLine onLine)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            onLine(start, text.size());
            break;
        }
        onLine(start, end);
        // A CR directly followed by LF ends one line: "a\r\nb\n" gives "a" and "b", "a\r\r\nb"
        // gives "a", "" and "b", and empty text gives no lines.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
}

} // namespace

std::size_t countTextLines(std::string_view text)
{
    std::size_t count = 0;
    forEachTextLine(text, [&](std::size_t, std::size_t) { ++count; });
    return count;
}

std::vector<std::string> splitTextLines(std::string_view text)
{
    // Sized once: a listing of many short lines would otherwise hold up to twice its lines
    // while the vector grows.
    std::vector<std::string> lines;
    lines.reserve(countTextLines(text));
    forEachTextLine(text,
                    [&](std::size_t begin, std::size_t end) { lines.emplace_back(text.substr(begin, end - begin)); });
    return lines;
}

} // namespace ftp
