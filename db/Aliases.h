#pragma once

// The alias registry: named database connections read from a plain-text file (format in
// db/README.md). The file is only ever read.

#include <stdexcept>
#include <string>
#include <vector>

namespace db {

// The one error class of the alias registry and its drivers.
class EDatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A malformed alias file; the message names the file and the line.
class EAliasFileError : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

// An alias that the file does not define.
class EUnknownAlias : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

enum class AliasDriver { Firebird, MySql, Sqlite };

struct AliasEntry
{
    std::string name;
    AliasDriver driver = AliasDriver::Firebird;
    // NAME=value lines in file order, DRIVER included.
    std::vector<std::string> params;
    int line = 0; // line of the section header
};

class AliasRegistry
{
public:
    // $QUENBY_ALIASES when set and not empty, else /etc/quenbyupdate/aliases.conf.
    static std::string defaultPath();
    // Reads a file; a missing file is an empty registry, a malformed one raises EAliasFileError.
    static AliasRegistry load(const std::string& path);
    // fileName only names the source in error messages.
    static AliasRegistry parse(const std::string& text, const std::string& fileName);

    // Alias names compare without regard to ASCII case; nullptr when not defined.
    const AliasEntry* find(const std::string& alias) const;
    const std::vector<AliasEntry>& entries() const { return m_entries; }

private:
    std::vector<AliasEntry> m_entries;
};

// The default session over the alias file at AliasRegistry::defaultPath(), read on every call so
// that the file can change while the program runs.
class TSession
{
public:
    // Replaces list with the alias's NAME=value lines; raises EUnknownAlias for an alias that is
    // not defined and EAliasFileError for a malformed file.
    void GetAliasParams(const std::string& alias, std::vector<std::string>& list) const;
};

TSession& Session();

// The location of a database from its alias parameters: the last line that starts with key and
// "=" (for "SERVER NAME" also a "DATABASE NAME=" line) gives up to 100 characters of its value.
// Empty for an empty alias or key and for an alias that is not defined. A malformed alias file
// still raises EAliasFileError: it is not the same as an alias left unconfigured.
std::string AliasParam(const std::string& alias, const std::string& key);

} // namespace db
