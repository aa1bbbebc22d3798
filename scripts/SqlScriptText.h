#pragma once

// Small text helpers of the script runner, beside the splitter's own (trimBlanks, upperAscii).

#include "scripts/SqlScriptParserText.h"

#include <string>
#include <string_view>
#include <vector>

namespace scripts {

bool sameText(std::string_view a, std::string_view b);
// Words of a statement as written: separated by blanks and line breaks outside quotes; a
// closing quote also ends a word.
std::vector<std::string> statementTokens(std::string_view sql);
// The token at index, or empty text when the statement is shorter.
std::string tokenAt(const std::vector<std::string>& tokens, std::size_t index);
// A value that begins with ' or " loses its first and last characters.
std::string stripQuotes(const std::string& value);
// A whole decimal number (sign allowed, blanks around ignored); otherwise EConvertError.
int toInteger(std::string_view text);

} // namespace scripts
