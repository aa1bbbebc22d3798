/*
 * Reads values from Wine's text registry files under the prefix. ReadRegistryValue picks
 * system.reg or user.reg by root and reads the file whole. It parses the file into a RegistryFile,
 * maps the key into the 32-bit view of a win64 local-machine registry, and converts the stored
 * value by its type. RegistryFile keeps keys and value names ASCII-lowered in ordered maps, so
 * lookups ignore case and hasKey can scan subkeys by prefix. A malformed line raises EOSError with
 * the corrupt-database code; a missing file or key raises file-not-found, and a missing or
 * unreadable value raises cant-read.
 */
#include "platform/core/Registry.h"

#include "platform/core/Errors.h"
#include "platform/core/Paths.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

namespace platform {

namespace {

// Only ASCII letters are lowered, so names that differ only in non-ASCII case stay distinct.
std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Every parse failure reports the corrupt-registry code through this one throw.
[[noreturn]] void corrupt()
{
    throw EOSError(errorBadDb);
}

// Encodes one code point as 1 to 4 UTF-8 bytes, e.g. 0xE9 gives C3 A9.
void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads escaped text up to an unescaped terminator; pos ends just past it. The file writes
// '\\', '\"', C letter escapes, octal \ooo and \xHHHH for characters outside ASCII.
std::string unescapeUntil(std::string_view line, std::size_t& pos, char terminator)
{
    std::string out;
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == terminator)
            return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the end of the line is corrupt, as is a line that ends before the
        // terminator.
        if (pos >= line.size())
            corrupt();
        const char e = line[pos++];
        switch (e) {
        case 'a':
            out += '\a';
            break;
        case 'b':
            out += '\b';
            break;
        case 'e':
            out += '\x1b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'v':
            out += '\v';
            break;
        case 'x': {
            std::uint32_t cp = 0;
            int digits = 0;
            // At most four hex digits are taken, so \x00e9 gives U+00E9, while \x00e9f leaves the
            // 'f' as text.
            while (digits < 4 && pos < line.size() && hexDigit(line[pos]) >= 0) {
                cp = cp * 16 + static_cast<std::uint32_t>(hexDigit(line[pos++]));
                ++digits;
            }
            // \x without any digit keeps the letter x.
            if (digits == 0)
                out += 'x';
            else
                appendUtf8(out, cp);
            break;
        }
        default:
            // Up to three octal digits are read: \101 gives 'A', and \0 gives a NUL byte.
            if (e >= '0' && e <= '7') {
                std::uint32_t cp = static_cast<std::uint32_t>(e - '0');
                for (int digits = 1; digits < 3 && pos < line.size() && line[pos] >= '0' && line[pos] <= '7'; ++digits)
                    cp = cp * 8 + static_cast<std::uint32_t>(line[pos++] - '0');
                appendUtf8(out, cp);
            } else {
                out += e;
            }
        }
    }
    corrupt();
}

bool onlyBlanks(std::string_view rest)
{
    for (char c : rest)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

// "hex:01,02,\" with its continuation lines already joined.
std::string parseHexBytes(std::string_view text)
{
    std::string bytes;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        if (pos >= text.size())
            break;
        const int hi = hexDigit(text[pos]);
        // Each byte needs two hex digits; a lone digit at the end is corrupt.
        const int lo = pos + 1 < text.size() ? hexDigit(text[pos + 1]) : -1;
        if (hi < 0 || lo < 0)
            corrupt();
        bytes += static_cast<char>(hi * 16 + lo);
        pos += 2;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        // A comma is required between bytes, and a trailing comma is accepted.
        if (pos < text.size()) {
            if (text[pos] != ',')
                corrupt();
            ++pos;
        }
    }
    return bytes;
}

// The type number of "hex(N):" or "str(N):", hexadecimal as the file writes it.
// A DWORD: above 7fffffff it wraps to a negative number, a type the program does not read.
int parseTypeNumber(std::string_view data, std::size_t& pos)
{
    std::uint32_t type = 0;
    int digits = 0;
    while (pos < data.size() && hexDigit(data[pos]) >= 0 && digits < 8) {
        type = type * 16 + static_cast<std::uint32_t>(hexDigit(data[pos++]));
        ++digits;
    }
    // The digits must be followed by "):", after which pos is at the data, e.g. hex(7):... gives
    // type 7.
    if (digits == 0 || pos + 1 >= data.size() || data[pos] != ')' || data[pos + 1] != ':')
        corrupt();
    pos += 2;
    return static_cast<int>(type);
}

RegistryFileValue parseData(std::string_view data)
{
    RegistryFileValue value;
    std::size_t pos = 0;
    // A str(N) prefix keeps the text form but overrides the type, so a quoted value can carry
    // another type number.
    if (data.starts_with('"') || data.starts_with("str(")) {
        value.type = regSz;
        if (data.starts_with("str(")) {
            pos = 4;
            value.type = parseTypeNumber(data, pos);
        }
        if (pos >= data.size() || data[pos] != '"')
            corrupt();
        ++pos;
        value.data = unescapeUntil(data, pos, '"');
        // quoted marks text that is already UTF-8, as opposed to hex bytes, which
        // ReadRegistryValue reads as UTF-16.
        value.quoted = true;
        if (!onlyBlanks(data.substr(pos)))
            corrupt();
    } else if (data.starts_with("dword:")) {
        const std::string_view digits = data.substr(6);
        std::uint32_t number = 0;
        std::size_t count = 0;
        // More than eight hex digits are corrupt; dword:00000010 stores the bytes 10 00 00 00, low
        // byte first.
        for (; count < digits.size() && hexDigit(digits[count]) >= 0; ++count) {
            if (count == 8)
                corrupt();
            number = number * 16 + static_cast<std::uint32_t>(hexDigit(digits[count]));
        }
        if (count == 0 || !onlyBlanks(digits.substr(count)))
            corrupt();
        value.type = regDword;
        for (int i = 0; i < 4; ++i)
            value.data += static_cast<char>((number >> (8 * i)) & 0xFF);
    } else if (data.starts_with("hex:")) {
        value.type = regBinary;
        value.data = parseHexBytes(data.substr(4));
    } else if (data.starts_with("hex(")) {
        pos = 4;
        value.type = parseTypeNumber(data, pos);
        value.data = parseHexBytes(data.substr(pos));
    } else {
        corrupt();
    }
    return value;
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // start can equal the size, so text that ends in a newline yields a final empty line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == text.size())
            break;
        start = end + 1;
    }
    return lines;
}

std::string utf16ToUtf8(std::string_view bytes)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t unit = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (unit == 0)
            break; // the terminating NUL the string is stored with
        // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x1F600.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            const std::uint32_t low =
                static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // A lone surrogate is encoded as it stands.
        appendUtf8(out, unit);
    }
    return out;
}

std::string readRegistryFile(const std::filesystem::path& file)
{
    std::error_code ec;
    // A directory or a missing path counts as a missing file.
    if (!std::filesystem::is_regular_file(file, ec))
        throw EOSError(errorFileNotFound);
    std::ifstream in(file, std::ios::binary);
    // errno tells why the open failed; anything other than ENOENT is reported as access denied.
    if (!in)
        throw EOSError(errno == ENOENT ? errorFileNotFound : errorAccessDenied);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw EOSError(errorAccessDenied);
    return text.str();
}

} // namespace

std::string canonicalKeyPath(std::string_view path)
{
    std::string out;
    std::size_t pos = 0;
    // Empty components are dropped, so "\Software\\X\" becomes "Software\X".
    while (pos < path.size()) {
        std::size_t end = path.find('\\', pos);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > pos) {
            if (!out.empty())
                out += '\\';
            out += path.substr(pos, end - pos);
        }
        pos = end + 1;
    }
    return out;
}

std::string localMachineView32(std::string_view keyPath, bool win64)
{
    std::string path = canonicalKeyPath(keyPath);
    if (!win64)
        return path;
    const std::size_t first = path.find('\\');
    // Only keys under Software, in any case, are redirected, and a path that already names
    // Wow6432Node is kept; "Software\Foo" becomes "Software\Wow6432Node\Foo".
    const std::string head = lowerAscii(path.substr(0, first));
    if (head != "software")
        return path;
    const std::string rest = first == std::string::npos ? std::string() : path.substr(first + 1);
    if (lowerAscii(rest.substr(0, rest.find('\\'))) == "wow6432node")
        return path;
    return path.substr(0, first == std::string::npos ? path.size() : first) + "\\Wow6432Node" +
           (rest.empty() ? std::string() : "\\" + rest);
}

RegistryFile RegistryFile::parse(std::string_view text)
{
    // A UTF-8 byte-order mark is dropped so that the header line is recognised.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    const std::vector<std::string_view> lines = splitLines(text);
    RegistryFile file;
    std::size_t i = 0;
    while (i < lines.size() && onlyBlanks(lines[i]))
        ++i;
    // The first non-blank line must be the header; anything else, or an empty text, is corrupt.
    if (i == lines.size() || !lines[i].starts_with("WINE REGISTRY Version "))
        corrupt();
    ++i;

    std::map<std::string, RegistryFileValue>* key = nullptr;
    for (; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (onlyBlanks(line) || line.starts_with(';'))
            continue;
        // Only the exact lines #arch=win64 and #arch=win32 change the architecture, and the last
        // such line wins; other # lines are ignored.
        if (line.starts_with('#')) {
            if (line == "#arch=win64")
                file.m_win64 = true;
            else if (line == "#arch=win32")
                file.m_win64 = false;
            continue;
        }
        if (line.starts_with('[')) {
            std::size_t pos = 1;
            const std::string path = canonicalKeyPath(unescapeUntil(line, pos, ']'));
            // A repeated key header reopens the same map, so its values merge.
            key = &file.m_keys[lowerAscii(path)];
            continue;
        }
        if (!line.starts_with('"') && !line.starts_with('@'))
            corrupt();
        // A value line before any key header is corrupt.
        if (!key)
            corrupt();
        std::string name;
        std::size_t pos = 1;
        // @ names the default value, which is stored under the empty name.
        if (line.starts_with('"'))
            name = unescapeUntil(line, pos, '"');
        if (pos >= line.size() || line[pos] != '=')
            corrupt();
        std::string data(line.substr(pos + 1));
        // Binary data goes on over lines that end in a backslash.
        if (data.starts_with("hex")) {
            // Each continuation line is joined with its leading blanks removed; a backslash on the
            // last line of the text is corrupt.
            while (data.ends_with('\\')) {
                data.pop_back();
                if (++i >= lines.size())
                    corrupt();
                std::string_view next = lines[i];
                while (!next.empty() && (next.front() == ' ' || next.front() == '\t'))
                    next.remove_prefix(1);
                data += next;
            }
        }
        (*key)[lowerAscii(name)] = parseData(data);
    }
    return file;
}

bool RegistryFile::hasKey(std::string_view path) const
{
    const std::string wanted = lowerAscii(canonicalKeyPath(path));
    // The empty path is the root and always exists.
    if (wanted.empty())
        return true;
    // The key itself, or a subkey: names continuing with characters below '\' sort between.
    for (auto it = m_keys.lower_bound(wanted); it != m_keys.end() && it->first.starts_with(wanted); ++it)
        if (it->first.size() == wanted.size() || it->first[wanted.size()] == '\\')
            return true;
    return false;
}

const RegistryFileValue* RegistryFile::value(std::string_view keyPath, std::string_view name) const
{
    const auto key = m_keys.find(lowerAscii(canonicalKeyPath(keyPath)));
    if (key == m_keys.end())
        return nullptr;
    // Value names are matched after ASCII lowering, as they were stored.
    const auto value = key->second.find(lowerAscii(name));
    return value == key->second.end() ? nullptr : &value->second;
}

RegistryValue ReadRegistryValue(RegistryRoot root, std::string_view keyPath, std::string_view valueName)
{
    const std::filesystem::path file = winePrefix() / (root == RegistryRoot::LocalMachine ? "system.reg" : "user.reg");
    const RegistryFile registry = RegistryFile::parse(readRegistryFile(file));
    // Only the local-machine file gets the 32-bit redirection, and only when its #arch line says
    // win64.
    const std::string path = root == RegistryRoot::LocalMachine ? localMachineView32(keyPath, registry.is64Bit())
                                                                : canonicalKeyPath(keyPath);
    // A missing key and a missing value are told apart by error code: file-not-found versus
    // cant-read.
    if (!registry.hasKey(path))
        throw EOSError(errorFileNotFound);

    const RegistryFileValue* value = registry.value(path, valueName);
    if (!value)
        throw EOSError(errorCantRead);
    switch (value->type) {
    case regSz:
    case regExpandSz:
        // Quoted text is returned as written; hex bytes are read as UTF-16 little-endian up to the
        // first NUL.
        return value->quoted ? value->data : utf16ToUtf8(value->data);
    case regDword:
        // A DWORD must be four unquoted bytes, assembled low byte first, so ff ff ff ff reads as
        // -1.
        if (value->quoted || value->data.size() != 4)
            break;
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(static_cast<unsigned char>(value->data[0])) |
            (static_cast<std::uint32_t>(static_cast<unsigned char>(value->data[1])) << 8) |
            (static_cast<std::uint32_t>(static_cast<unsigned char>(value->data[2])) << 16) |
            (static_cast<std::uint32_t>(static_cast<unsigned char>(value->data[3])) << 24));
    case regBinary:
        // Binary data comes back as raw bytes; a quoted value of that type is refused.
        if (value->quoted)
            break;
        return value->data;
    default:
        break;
    }
    // Any other type, or a mismatch above, is unreadable.
    throw EOSError(errorCantRead);
}

std::string registryValueText(const RegistryValue& value)
{
    // Integers are rendered in decimal, e.g. -1 as "-1".
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    return std::to_string(std::get<std::int32_t>(value));
}

} // namespace platform
