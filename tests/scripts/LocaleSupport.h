#pragma once

#include "tests/support/EnvVar.h"

#include <string>

namespace scriptstest {

// Makes a UTF-8 locale ("pt_BR.UTF-8" ...) available without installing it on the system: it is
// generated once into a directory of the build tree, which LOCPATH then points at. "C" and
// "POSIX" need nothing. Returns false (with a test failure) when localedef cannot make it.
bool prepareLocale(const std::string& name);

// Sets LC_ALL to the locale for the life of the object and restores the previous value.
class UserLocale
{
public:
    explicit UserLocale(const std::string& name) : m_env("LC_ALL", name) {}

private:
    testsupport::ScopedEnv m_env;
};

} // namespace scriptstest
