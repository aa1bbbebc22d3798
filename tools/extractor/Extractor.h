#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The stand-in for WinRAR's command-line extraction, over libarchive.
namespace extractor {

// Exit codes, numbered as WinRAR numbers its own so callers written for it read them alike.
enum ExitCode : int {
    Success = 0,
    Warning = 1,     // some entries were refused (unsafe names or links); the others were written
    FatalError = 2,  // the archive is damaged or of a kind that cannot be read
    CrcError = 3,    // an entry's data failed its check; that entry was not written
    WriteError = 5,  // a file could not be written or renamed into place
    OpenError = 6,   // the archive could not be opened
    UserError = 7,   // the command line is not understood
    CreateError = 9, // a directory could not be created
    NoFilesMatched = 10,
};

struct Command
{
    bool keepPaths = false; // 'x' keeps stored directories, 'e' drops them
    bool overwrite = false; // -o+; without it an existing file is left alone
    std::string archive;    // as given: Windows or native form
    std::vector<std::string> masks;
    std::string destination; // as given; empty means the current directory
};

// Reads "e|x [-o+|-o-|-y] archive [masks...] [destination\]"; nothing when it cannot.
// The destination is the last argument that ends in '\' or '/'; one that ends in '"' is taken
// as a destination too, because the C runtime turns a quoted "C:\dir\" into C:\dir".
std::optional<Command> parseCommand(const std::vector<std::string>& args, std::string& error);

// True when the stored name matches one of the masks (all names match when there are none).
bool matchesMasks(const std::vector<std::string>& masks, const std::string& storedPath);

// Extracts; messages go to err. Returns one of ExitCode.
int extract(const Command& command, std::ostream& err);

// parseCommand then extract.
int run(const std::vector<std::string>& args, std::ostream& err);

} // namespace extractor
