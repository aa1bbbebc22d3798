#pragma once

#include "ftp/FtpList.h"

#include <string>

namespace testsupport {

// Runs one of the line parsers on a fresh item holding the line.
inline ftp::TFtpListItem parseListLine(void (*parser)(ftp::TFtpListItem&), const std::string& line)
{
    ftp::TFtpListItem item;
    item.RawLine = line;
    parser(item);
    return item;
}

} // namespace testsupport
