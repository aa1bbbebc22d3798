#pragma once

#include <string>

namespace scriptstest {

// Generates the named UTF-8 locales ("pt_BR", "en_US" ...) once per test program, into a private
// directory that LOCPATH then points at, so that no system locale has to be installed. Returns
// false (with a test failure) when the locale sources are missing.
bool prepareLocales();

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
