#include "scripts/SqlScriptText.h"

#include "scripts/SqlScript.h"

#include <charconv>

namespace scripts {

namespace {

bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

} // namespace

std::string_view trimText(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string upperText(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool sameText(std::string_view a, std::string_view b)
{
    return upperText(a) == upperText(b);
}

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
        if (quote == 0 && isBlank(c)) {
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
    if (value.size() < 2)
        return std::string();
    return value.substr(1, value.size() - 2);
}

int toInteger(std::string_view text)
{
    const std::string_view digits = trimText(text);
    std::string_view number = digits;
    if (number.size() > 1 && number.front() == '+' && number[1] != '-')
        number.remove_prefix(1);
    int value = 0;
    const char* end = number.data() + number.size();
    const auto result = std::from_chars(number.data(), end, value);
    if (number.empty() || result.ec != std::errc() || result.ptr != end)
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

} // namespace scripts
