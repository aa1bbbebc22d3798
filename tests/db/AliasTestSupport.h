#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace aliastest {

// Points the default session at a file for the life of the object.
class AliasFileScope
{
public:
    explicit AliasFileScope(const std::string& path)
    {
        if (const char* old = std::getenv("QUENBY_ALIASES"))
            m_old = old;
        setenv("QUENBY_ALIASES", path.c_str(), 1);
    }
    ~AliasFileScope()
    {
        if (m_old)
            setenv("QUENBY_ALIASES", m_old->c_str(), 1);
        else
            unsetenv("QUENBY_ALIASES");
    }
    AliasFileScope(const AliasFileScope&) = delete;
    AliasFileScope& operator=(const AliasFileScope&) = delete;

private:
    std::optional<std::string> m_old;
};

} // namespace aliastest
