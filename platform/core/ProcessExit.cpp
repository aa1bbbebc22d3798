/*
 * Runs any hook first, then flushes C streams and calls _Exit; only a throwing hook keeps the
 * process alive.
 */
#include "platform/core/ProcessExit.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

ExitHook& exitHook()
{
    static ExitHook hook;
    return hook;
}

} // namespace

void exitProcess(int code)
{
    if (exitHook())
        exitHook()(code);
    std::fflush(nullptr);
    std::_Exit(code);
}

void setExitHook(ExitHook hook)
{
    exitHook() = std::move(hook);
}

} // namespace platform
