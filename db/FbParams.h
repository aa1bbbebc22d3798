#pragma once

// Internal: parameter blocks for attaching (DPB) and starting transactions (TPB), built from
// name=value lines.

#include <string>
#include <vector>

namespace db::detail {

// Raises EFbError for an unknown name or a malformed value.
std::string buildDpb(const std::vector<std::string>& params);
// True when one of the lines sets the named parameter (compared as buildDpb/buildTpb compare).
bool hasParam(const std::vector<std::string>& params, const std::string& name);
// Empty params give an empty block (the client's default transaction behaviour).
std::string buildTpb(const std::vector<std::string>& params);

} // namespace db::detail
