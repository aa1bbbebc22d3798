// The first text line of a PASV reply, as any server could send it.
#include "ftp/FtpErrors.h"
#include "ftp/FtpReply.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string line(reinterpret_cast<const char*>(data), size);
    try {
        ftp::PassiveAddress address = ftp::parsePassiveReply(line);
        // Three dots joined the first four parts, whatever they held.
        std::size_t dots = 0;
        for (char c : address.host)
            dots += c == '.';
        if (dots < 3)
            __builtin_trap();
    } catch (const ftp::ENetException&) {
    }
    return 0;
}
