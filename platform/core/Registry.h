#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

// The registry of the Wine-style prefix ($WINEPREFIX): HKEY_LOCAL_MACHINE is the text file
// system.reg, HKEY_CURRENT_USER is user.reg. Read only.
enum class RegistryRoot { LocalMachine, CurrentUser };

// A value as the program reads it: strings (plain and expandable, not expanded) and binary
// data as text, double words as signed 32-bit integers.
using RegistryValue = std::variant<std::string, std::int32_t>;

// Windows registry value types, as the file's hex(N) names them.
enum RegistryType : int {
    regNone = 0,
    regSz = 1,
    regExpandSz = 2,
    regBinary = 3,
    regDword = 4,
    regDwordBigEndian = 5,
    regLink = 6,
    regMultiSz = 7,
    regQword = 11,
};

struct RegistryFileValue
{
    int type = regNone;
    // Strings written as "..." or str(N):"...": the text, UTF-8. Everything else: the bytes.
    std::string data;
    bool quoted = false;
};

// One registry file of the prefix, parsed whole.
class RegistryFile
{
public:
    // Raises EOSError with code 1009 (registry database corrupt) for text that is not a
    // registry file: missing header, a value outside a key, a line that does not parse.
    static RegistryFile parse(std::string_view text);

    // The file's "#arch=win64" line: the prefix is a 64-bit Windows.
    bool is64Bit() const { return m_win64; }
    // Key paths are relative to the file's root, '\'-separated, compared without regard to
    // ASCII case. A key exists when it has a section or a section lies below it.
    bool hasKey(std::string_view path) const;
    // Value names compare without regard to ASCII case; "" is the key's default value.
    const RegistryFileValue* value(std::string_view keyPath, std::string_view name) const;

private:
    bool m_win64 = false;
    std::map<std::string, std::map<std::string, RegistryFileValue>> m_keys;
};

// A key path in canonical form: no leading, trailing or doubled separators.
std::string canonicalKeyPath(std::string_view path);

// The key that the program, a 32-bit application, reaches under HKEY_LOCAL_MACHINE: in a
// 64-bit prefix "Software\..." is redirected to "Software\Wow6432Node\...".
std::string localMachineView32(std::string_view keyPath, bool win64);

// Reads a value the way the program's own 32-bit view sees it. Raises EOSError: with the
// failing open's code when the key cannot be opened (2 for a missing key or file, 5 for a
// file that cannot be read, 1009 for a corrupt file), and 1012 when the value is missing or
// of a type the program does not read.
RegistryValue ReadRegistryValue(RegistryRoot root, std::string_view keyPath, std::string_view valueName);

// The value as text: strings as they are, integers in decimal.
std::string registryValueText(const RegistryValue& value);

} // namespace platform
