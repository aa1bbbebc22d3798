#pragma once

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
    explicit UserLocale(const std::string& name);
    ~UserLocale();
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;

private:
    bool m_had = false;
    std::string m_previous;
};

} // namespace scriptstest
