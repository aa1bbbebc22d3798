/*
 * Reads a required server setting from the environment; when it is unset or empty, the current
 * test fails under CI=true and is skipped otherwise, and false is returned.
 */
#include "tests/support/Servers.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace testsupport {

bool requireServerEnv(const char* name, std::string& value)
{
    const char* v = std::getenv(name);
    if (v && *v) {
        value = v;
        return true;
    }
    // GTEST_SKIP returns from the function it appears in, so the skip sits in a lambda to let this
    // function still return false.
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true")
        ADD_FAILURE() << name << " is not set: the test script did not start the server this test needs";
    else
        [name] { GTEST_SKIP() << "server not started (" << name << " unset); run setup/test.sh"; }();
    return false;
}

} // namespace testsupport
