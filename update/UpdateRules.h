#pragma once

#include "ftp/FtpList.h"
#include "platform/core/DateTime.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The update run's rules that need no screen: the product lines, date comparison, names,
// listing pairing and the extractor's command lines.
namespace update {

enum class LineKind { MultiCompany = 0, Headquarters = 1, Branches = 2, Factory = 3, Payroll = 4 };

struct ProductLine
{
    LineKind kind;
    const char* label;       // for messages and tests
    const char* remotePath;  // the directory from the login directory, for messages
    const char* dirs[2];     // CWD steps from the login directory
    int cdupBefore;          // CDUPs sent before this line's CWDs
    const char* archive;     // in the current directory
    const char* backupName;  // beside the executable
    const char* commandText; // after WinRarBaseDir
    bool downloadsItemNames; // the multi-company line takes item names, the others the raw line's last token
};

// The five lines in walking order.
const std::vector<ProductLine>& productLines();

// The last blank-separated token of a raw listing line, trimmed of control characters and blanks.
std::string lastListingToken(std::string_view line);

// "dd/mm/yyyy HH:mm" of a date-time; separators as in the text, the two sides of a comparison alike.
std::string minuteText(platform::TDateTime value);

// True when the local file's modification time and the remote date differ to the minute.
// A missing local file counts as dated today at 00:00. "Arquivos_dlls" never differs.
bool remoteFileDiffers(const std::string& localName, platform::TDateTime remoteDate);

// A name that may be written in the installation directory: not empty, not "." or "..", no
// '/', '\\', drive letter, control character or character Windows forbids in names.
bool isSafeDownloadName(std::string_view name);

// A blank line or the "total N" line a Unix listing starts with: shown, never downloaded.
bool isSummaryLine(std::string_view rawLine);

// Raw listing lines paired with the parsed items that came from them.
struct ListingEntry
{
    std::string rawLine;
    const ftp::TFtpListItem* item = nullptr; // null for summary and unreadable lines
    int itemIndex = -1;                      // its index in the listing
};

struct PairedListing
{
    std::vector<ListingEntry> entries;
    // The first line that is neither a summary line nor gave an item; empty when there is none.
    std::optional<std::string> firstUnreadableLine;
};

// Pairs by RawLine, in order; never indexes past the items.
PairedListing pairListing(const std::vector<std::string>& rawLines, const ftp::TFtpListItems& items);

// The directory part of a path with its trailing separator, as the standard path split gives it.
std::string directoryPart(std::string_view path);

struct Replacement
{
    std::string executable; // as the program writes it (Windows or native form)
    std::string backup;
    std::string archive;
    std::string commandLine;
};

// What the archive replacement of a line works on. exePath is the marker's path (ignored for
// the multi-company line, whose executable is Grupex.exe in the current directory).
Replacement replacementFor(const ProductLine& line, const std::string& winRarBaseDir, const std::string& exePath);

// The marker's caption up to " - Será".
std::string executablePathFromMarker(std::string_view caption);

} // namespace update
