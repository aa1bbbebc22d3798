#pragma once

#include <string>

namespace testsupport {

// Reads a server setting that the test script exported (host, port, user ...). When it is
// missing, the test is skipped when run by hand and fails under CI (CI=true): there a
// missing server is a fault of the run.
// Use: std::string port; if (!requireServerEnv("QUENBY_FB_PORT", port)) return;
bool requireServerEnv(const char* name, std::string& value);

} // namespace testsupport
