#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace testsupport {

// Writes RAR archives of stored (uncompressed) entries, for tests and the demo: no RAR-creating
// program is available, and stored entries are all the extractor needs to be exercised.
enum class RarVersion { Rar4, Rar5 };

struct RarEntry
{
    enum class Kind { File, Directory, Symlink };

    std::string name; // '/' between components; written as the format wants it
    std::string data; // file contents, or the link target of a symlink
    Kind kind = Kind::File;
    std::time_t mtime = 1700000000;
    std::uint32_t mode = 0644; // Unix permission bits
};

// The whole archive as bytes.
std::string writeRar(RarVersion version, const std::vector<RarEntry>& entries);

// CRC-32 (the zip/RAR polynomial) of the bytes, continuing from crc.
std::uint32_t crc32(const void* data, std::size_t size, std::uint32_t crc = 0);

} // namespace testsupport
