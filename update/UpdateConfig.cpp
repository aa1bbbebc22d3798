/*
 * Reads the four-line update settings file and converts its port line with toInteger.
 * readUpdateConfig starts from the default host and returns the defaults untouched when the file
 * cannot be found; otherwise it fills every field from the lines, and any missing line counts as
 * empty.
 */
#include "update/UpdateConfig.h"

#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "update/UpdateErrors.h"

#include <cerrno>
#include <climits>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace update {

int toInteger(std::string_view text)
{
    const auto fail = [&] {
        return EConvertError(std::string("'").append(text).append("' is not a valid integer value"));
    };
    std::size_t i = 0;
    // Only spaces are skipped, and only before the sign; tabs or trailing blanks are rejected as
    // non-digits.
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size())
        throw fail();
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            throw fail();
        value = value * 10 + (text[i] - '0');
        // Accumulation stops past INT_MAX + 1, the magnitude of INT_MIN, so "-2147483648" is
        // accepted and the long long cannot overflow.
        if (value > static_cast<long long>(INT_MAX) + 1)
            throw fail();
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        throw fail();
    return static_cast<int>(value);
}

UpdateConfig readUpdateConfig(const std::string& path, const std::string& defaultHost)
{
    UpdateConfig cfg;
    cfg.host = defaultHost;
    const std::string native = platform::toNativePath(path).string();
    struct stat st
    {
    };
    // Any stat failure, not just a missing file, is treated as absence and returns the defaults.
    if (::stat(native.c_str(), &st) != 0)
        return cfg;
    if (S_ISDIR(st.st_mode))
        throw EInOutError(EISDIR);
    std::ifstream in(native, std::ios::binary);
    if (!in)
        throw EInOutError(errno ? errno : EIO);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad())
        throw EInOutError(EIO);
    std::string text = buffer.str();
    // Ctrl-Z ends the readable text, as it does for a text file opened this way on Windows.
    if (const auto eof = text.find('\x1A'); eof != std::string::npos)
        text.resize(eof);

    // Lines after the fourth are ignored; a missing line stays empty, and an empty port line then
    // fails in toInteger.
    std::string lines[4];
    std::size_t pos = 0;
    for (std::string& line : lines) {
        if (pos >= text.size())
            break;
        const std::size_t lf = text.find('\n', pos);
        line = text.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos);
        // The CR is stripped only from lines ended by LF, so a last line without a newline keeps a
        // trailing CR.
        if (lf != std::string::npos && !line.empty() && line.back() == '\r')
            line.pop_back();
        pos = lf == std::string::npos ? text.size() : lf + 1;
    }
    cfg.fileRead = true;
    cfg.host = lines[0];
    cfg.port = toInteger(lines[1]);
    // Any third line other than FALSE, in any letter case, selects passive mode.
    cfg.modeFlag = platform::upperAscii(lines[2]) == "FALSE" ? 'N' : 'S';
    cfg.passwordSelector = lines[3];
    return cfg;
}

} // namespace update
