/*
 * Text helpers the script runner uses on statements it executes. They cover case-insensitive
 * comparison, splitting a statement into words with quoted values kept whole, indexing that
 * tolerates short statements, quote stripping and strict integer parsing.
 */
#include "scripts/SqlScriptText.h"

#include "scripts/SqlScript.h"

#include <charconv>

namespace scripts {

bool sameText(std::string_view a, std::string_view b)
{
    return upperAscii(a) == upperAscii(b);
}

// An unclosed quote runs to the end of the text, blanks included, as one token. Text right after a
// closing quote starts a new token, so 'a'b gives 'a' and b, and CONNECT 'x y' USER bob gives four
// tokens.
std::vector<std::string> statementTokens(std::string_view sql)
{
    std::vector<std::string> tokens;
    std::string token;
    char quote = 0;
    auto flush = [&] {
        if (!token.empty())
            tokens.push_back(std::move(token));
        token.clear();
    };
    for (char c : sql) {
        if (quote == 0 && isBlankChar(c)) {
            flush();
            continue;
        }
        token += c;
        if (quote == 0 && (c == '\'' || c == '"')) {
            quote = c;
        } else if (quote != 0 && c == quote) {
            quote = 0;
            flush();
        }
    }
    flush();
    return tokens;
}

std::string tokenAt(const std::vector<std::string>& tokens, std::size_t index)
{
    return index < tokens.size() ? tokens[index] : std::string();
}

std::string stripQuotes(const std::string& value)
{
    if (value.empty() || (value.front() != '\'' && value.front() != '"'))
        return value;
    // A lone quote character becomes empty text.
    if (value.size() < 2)
        return std::string();
    return value.substr(1, value.size() - 2);
}

int toInteger(std::string_view text)
{
    const std::string_view digits = trimBlanks(text);
    std::string_view number = digits;
    // The plus sign is dropped because from_chars accepts only a minus sign. "+-5" keeps its plus,
    // so it fails instead of reading -5.
    if (number.size() > 1 && number.front() == '+' && number[1] != '-')
        number.remove_prefix(1);
    int value = 0;
    const char* end = number.data() + number.size();
    const auto result = std::from_chars(number.data(), end, value);
    // Empty text, an out-of-range value and trailing characters all raise; "12x" fails at the x.
    if (number.empty() || result.ec != std::errc() || result.ptr != end)
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

} // namespace scripts
