#pragma once

#include <string>
#include <vector>

namespace benchrunner {

// A script shaped like the maker's update scripts: table definitions, many inserts, then
// procedures and triggers under SET TERM, ending with a COMMIT so that both tools leave
// the same data behind.
std::vector<std::string> generateScript(int tables, int insertsPerTable, int routines);

} // namespace benchrunner
