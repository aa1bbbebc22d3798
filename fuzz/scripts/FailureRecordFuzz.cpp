// Feeds an arbitrary error message and script to the failure record: the six comment lines go
// in front, every line is written in Windows-1252, and nothing of the text may get lost on the
// way. Input: message, a NUL, then the script's text (lines at LF).
#include "platform/core/Windows1252.h"
#include "scripts/FailureRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string message(input.substr(0, nul));
    std::vector<std::string> script;
    if (nul != std::string_view::npos) {
        std::string_view rest = input.substr(nul + 1);
        for (std::size_t lf; (lf = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(lf + 1))
            script.emplace_back(rest.substr(0, lf));
        script.emplace_back(rest);
    }
    std::vector<std::string> record = script;
    scripts::prependFailureHeader(record, message);
    if (record.size() < script.size() + 6 || record[0] != "/* ERRO: " || record[1] != " ")
        std::abort();
    const std::size_t messageLines = record.size() - script.size() - 5;
    if (record[2 + messageLines] != " " || record[3 + messageLines] != ".....  */" || record[4 + messageLines] != " ")
        std::abort();
    std::size_t messageBytes = 0;
    for (std::size_t i = 2; i < 2 + messageLines; ++i) {
        // A message line holds no line break of its own: every line of the record ends in CR LF.
        if (record[i].find_first_of("\r\n") != std::string::npos)
            std::abort();
        messageBytes += record[i].size();
    }
    std::size_t breaks = 0;
    for (const char c : message)
        breaks += c == '\r' || c == '\n';
    // Only line breaks leave the message (a CR LF pair counts as one break of two bytes).
    if (messageBytes + breaks < message.size() || messageBytes > message.size())
        std::abort();
    for (std::size_t i = 0; i < script.size(); ++i)
        if (record[5 + messageLines + i] != script[i])
            std::abort();
    for (const std::string& line : record) {
        const std::string encoded = platform::toWindows1252(line);
        // Each character becomes one byte; a byte that is not UTF-8 stays itself.
        if (encoded.size() > line.size() || (encoded.empty() != line.empty()))
            std::abort();
        // The plain ASCII text is kept in order; "?" may stand for what the code page lacks.
        const auto ascii = [](const std::string& text) {
            std::string kept;
            for (const char c : text)
                if (static_cast<unsigned char>(c) < 0x80 && c != '?')
                    kept += c;
            return kept;
        };
        if (ascii(encoded) != ascii(line))
            std::abort();
    }
    return 0;
}
