#pragma once

// Internal: parameter blocks for attaching (DPB) and starting transactions (TPB), built from
// name=value lines.

#include <string>
#include <vector>

namespace db::detail {

// Raises EFbError for an unknown name or a malformed value.
std::string buildDpb(const std::vector<std::string>& params);
// Empty params give an empty block (the client's default transaction behaviour).
std::string buildTpb(const std::vector<std::string>& params);

} // namespace db::detail
