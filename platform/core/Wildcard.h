#pragma once

#include <string_view>

namespace platform {

// Matches a file name against a search mask the way the Windows directory search does:
// '*' and '?' wildcards, letter case ignored, and a trailing ".*" also matching names
// without a dot ("SCRIPT_ERRO*.*" finds "SCRIPT_ERRO_X" as well as "SCRIPT_ERRO_X.TXT").
bool wildcardMatch(std::string_view mask, std::string_view name);

} // namespace platform
