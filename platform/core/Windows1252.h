#pragma once

#include <string>
#include <string_view>

namespace platform {

// UTF-8 text in Windows-1252, the ANSI code page of the installations whose files the maker
// reads. A character the code page lacks becomes "?"; bytes that are not valid UTF-8 are taken
// to be Windows-1252 already and are kept as they are, so no byte of such text is lost.
std::string toWindows1252(std::string_view utf8);

} // namespace platform
