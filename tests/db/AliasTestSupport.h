#pragma once

#include "tests/support/EnvVar.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace aliastest {

// Points the default session at a file for the life of the object.
class AliasFileScope
{
public:
    explicit AliasFileScope(const std::string& path) : m_env("QUENBY_ALIASES", path) {}

private:
    testsupport::ScopedEnv m_env;
};

} // namespace aliastest
