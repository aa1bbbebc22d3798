#pragma once

#include <string>
#include <string_view>

namespace update {

// The settings of atualiza.cfg: host, port, transfer mode and password selector.
struct UpdateConfig
{
    bool fileRead = false;        // false: the file does not exist and the defaults stand
    std::string host;             // line 1, unchanged
    int port = 21;                // line 2
    char modeFlag = 'N';          // 'S' passive, 'N' active (line 3); applied only when fileRead
    std::string passwordSelector; // line 4; non-empty selects senha_ftp2

    bool passive() const { return !fileRead || modeFlag == 'S'; }
    const char* passwordColumn() const { return passwordSelector.empty() ? "senha_ftp" : "senha_ftp2"; }
};

// The decimal integer conversion the port line goes through: blanks before the number and a
// sign are allowed; anything else raises EConvertError "'<text>' is not a valid integer value".
int toInteger(std::string_view text);

// Reads the file at path (normally the bare "atualiza.cfg"); the defaults host and port 21 and
// passive mode when it does not exist. Raises EConvertError for a port that is not a number
// and EInOutError for a file that exists but cannot be read.
UpdateConfig readUpdateConfig(const std::string& path, const std::string& defaultHost);

} // namespace update
