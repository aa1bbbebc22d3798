#pragma once

#include <functional>

namespace platform {

// Ends the process at once with the exit code, as Halt does: no further event handling.
// Tests replace the ending with a hook that throws, so the test program survives.
[[noreturn]] void exitProcess(int code);

using ExitHook = std::function<void(int code)>;
void setExitHook(ExitHook hook);

} // namespace platform
