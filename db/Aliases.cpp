/*
 * Reads the alias file into named sections, each with a driver and its "name=value" lines, and
 * finds a section by name without regard to ASCII case. load checks the file's state and reads it
 * whole. parse rejects content that looks like UTF-16, UTF-32 or binary, then walks the lines.
 * Each format fault is reported through EAliasFileError, giving the file name and the line number.
 * TSession::GetAliasParams and AliasParam load the file again on each call; AliasParam picks one
 * key's value out of an alias's lines.
 */
#include "db/Aliases.h"

#include "platform/core/Text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

namespace db {
namespace {

using platform::trimmed;
using platform::upperAscii;

[[noreturn]] void malformed(const std::string& fileName, int line, const std::string& what)
{
    // Line numbers count every physical line from 1, blank lines and comment lines included.
    throw EAliasFileError("Alias file " + fileName + ", line " + std::to_string(line) + ": " + what);
}

// What a file that is not 8-bit text looks like, for the error; nothing for text. Editors on
// Windows save "Unicode" as UTF-16, which would otherwise read as lines full of NUL bytes.
std::optional<std::string> nonTextEncoding(std::string_view text)
{
    const auto startsWith = [&](std::string_view prefix) { return text.starts_with(prefix); };
    using namespace std::string_view_literals;
    // The first mark begins with the bytes of the third, so the longer marks are tested first; in
    // the other order UTF-32 little-endian would be reported as UTF-16.
    if (startsWith("\xFF\xFE\0\0"sv))
        return "UTF-32 text (little-endian, with byte-order mark)";
    if (startsWith("\0\0\xFE\xFF"sv))
        return "UTF-32 text (big-endian, with byte-order mark)";
    if (startsWith("\xFF\xFE"sv))
        return "UTF-16 text (little-endian, with byte-order mark)";
    if (startsWith("\xFE\xFF"sv))
        return "UTF-16 text (big-endian, with byte-order mark)";

    // Only the first 4096 bytes are examined; a trailing odd byte of the sample is left out of the
    // pair counts.
    const std::string_view sample = text.substr(0, 4096);
    // UTF-16 without a mark: the high byte of nearly every character is zero, always on the same side.
    const std::size_t pairs = sample.size() / 2;
    std::size_t zeroEven = 0;
    std::size_t zeroOdd = 0;
    for (std::size_t i = 0; i < pairs * 2; i += 2) {
        zeroEven += sample[i] == '\0';
        zeroOdd += sample[i + 1] == '\0';
    }
    // With 100 pairs, little-endian needs at least 60 zero bytes at odd offsets and at most 10 at
    // even ones. pairs >= 2 keeps a one- or two-byte file from deciding.
    if (pairs >= 2 && zeroOdd * 10 >= pairs * 6 && zeroEven * 10 <= pairs)
        return "UTF-16 text (little-endian, without byte-order mark)";
    if (pairs >= 2 && zeroEven * 10 >= pairs * 6 && zeroOdd * 10 <= pairs)
        return "UTF-16 text (big-endian, without byte-order mark)";

    // Text has the odd control character at most; one in twenty bytes is something else.
    std::size_t control = 0;
    for (const char c : sample) {
        const auto u = static_cast<unsigned char>(c);
        control += (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != '\v') || u == 0x7F;
    }
    // Tab, LF, CR, FF and VT are not counted; NUL and DEL are. A full 4096-byte sample is binary
    // from 205 counted bytes on, since 205 * 20 > 4096.
    if (!sample.empty() && control * 20 > sample.size())
        return "a binary file, not text";
    return std::nullopt;
}

} // namespace

std::string AliasRegistry::defaultPath()
{
    const char* env = std::getenv("QUENBY_ALIASES");
    // An empty variable counts as unset.
    if (env && *env)
        return env;
    return "/etc/quenbyupdate/aliases.conf";
}

AliasRegistry AliasRegistry::load(const std::string& path)
{
    // Only a file that is not there means "no aliases"; one that is there but cannot be read
    // must not pass for an installation without aliases.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // The type is tested before the error, so a missing file yields an empty registry rather than
    // an exception.
    if (status.type() == std::filesystem::file_type::not_found)
        return {};
    if (error)
        throw EAliasFileError("Alias file " + path + " cannot be read: " + error.message());
    if (std::filesystem::is_directory(status))
        throw EAliasFileError("Alias file " + path + " cannot be read: it is a directory");
    // Binary mode passes the bytes to parse unchanged, which the encoding checks need.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EAliasFileError("Alias file " + path + " cannot be read: " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw EAliasFileError("Alias file " + path + " cannot be read");
    return parse(text.str(), path);
}

AliasRegistry AliasRegistry::parse(const std::string& text, const std::string& fileName)
{
    AliasRegistry registry;
    if (const auto encoding = nonTextEncoding(text))
        throw EAliasFileError("Alias file " + fileName + " looks like " + *encoding +
                              "; save it as plain text (UTF-8 or ANSI)");
    // Editors on the customers' machines save UTF-8 with a byte-order mark.
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    // The encoding check runs on the raw text; a UTF-8 mark is then stripped once, at the start
    // only.
    std::istringstream in(text.starts_with(bom) ? text.substr(bom.size()) : text);
    std::string raw;
    int number = 0;
    AliasEntry* current = nullptr;
    bool currentHasDriver = false;
    // Runs at each new header and at the end of the file, so a section without DRIVER is reported
    // at its header's line.
    auto finishSection = [&] {
        if (current && !currentHasDriver)
            malformed(fileName, current->line, "alias " + current->name + " has no DRIVER line");
    };
    while (std::getline(in, raw)) {
        ++number;
        // A value cut at a NUL would name another file than the one written.
        if (raw.find('\0') != std::string::npos)
            malformed(fileName, number, "NUL byte in the line (damaged file?)");
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[') {
            if (line.back() != ']')
                malformed(fileName, number, "section header without ']': " + line);
            const std::string name = trimmed(line.substr(1, line.size() - 2));
            if (name.empty())
                malformed(fileName, number, "section without an alias name");
            // find ignores ASCII case, so [Check] and [CHECK] count as the same alias.
            if (registry.find(name))
                malformed(fileName, number, "alias " + name + " is defined twice");
            finishSection();
            // Firebird is only the initial value; finishSection still demands an explicit DRIVER
            // line.
            registry.m_entries.push_back(AliasEntry{name, AliasDriver::Firebird, {}, number});
            // The pointer stays valid because the vector grows only here, and at that point
            // current is replaced.
            current = &registry.m_entries.back();
            currentHasDriver = false;
            continue;
        }
        // Split at the first '=', so a value may itself contain '='.
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            malformed(fileName, number, "line without '=': " + line);
        if (!current)
            malformed(fileName, number, "parameter line before any [alias] section: " + line);
        const std::string name = trimmed(line.substr(0, eq));
        const std::string value = trimmed(line.substr(eq + 1));
        if (name.empty())
            malformed(fileName, number, "parameter without a name: " + line);
        // A later DRIVER line overrides an earlier one. The DRIVER line is also kept among the
        // params.
        if (upperAscii(name) == "DRIVER") {
            const std::string driver = upperAscii(value);
            if (driver == "FIREBIRD")
                current->driver = AliasDriver::Firebird;
            else if (driver == "MYSQL")
                current->driver = AliasDriver::MySql;
            else if (driver == "SQLITE")
                current->driver = AliasDriver::Sqlite;
            else
                malformed(fileName, number, "unknown driver '" + value + "' (FIREBIRD, MYSQL or SQLITE)");
            currentHasDriver = true;
        }
        // Stored with both sides trimmed, so readers can compare names without trimming.
        current->params.push_back(name + "=" + value);
    }
    finishSection();
    return registry;
}

const AliasEntry* AliasRegistry::find(const std::string& alias) const
{
    const std::string wanted = upperAscii(alias);
    for (const AliasEntry& entry : m_entries)
        if (upperAscii(entry.name) == wanted)
            return &entry;
    return nullptr;
}

void TSession::GetAliasParams(const std::string& alias, std::vector<std::string>& list) const
{
    const std::string path = AliasRegistry::defaultPath();
    const AliasRegistry registry = AliasRegistry::load(path);
    const AliasEntry* entry = registry.find(alias);
    if (!entry)
        throw EUnknownAlias("Alias " + alias + " not found in " + path);
    list = entry->params;
}

TSession& Session()
{
    // Created on the first call and shared by every caller afterwards.
    static TSession session;
    return session;
}

std::string AliasParam(const std::string& alias, const std::string& key)
{
    // Only an unknown alias reads as empty; a damaged or unreadable file still raises
    // EAliasFileError.
    if (alias.empty() || key.empty())
        return {};
    std::vector<std::string> params;
    try {
        Session().GetAliasParams(alias, params);
    } catch (const EUnknownAlias&) {
        return {};
    }
    const std::string prefix = key + "=";
    const std::string databaseName = "DATABASE NAME=";
    std::string result;
    for (const std::string& line : params) {
        // The key must match the stored name exactly, ASCII case included. The last matching line
        // wins and values are cut to 100 characters. For SERVER NAME, DATABASE NAME lines count
        // too, so whichever of the two comes later is returned.
        if (key == "SERVER NAME" && line.starts_with(databaseName))
            result = line.substr(databaseName.size(), 100);
        else if (line.starts_with(prefix))
            result = line.substr(prefix.size(), 100);
    }
    return result;
}

} // namespace db
