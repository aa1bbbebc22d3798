/*
 * Builds RAR 4 or RAR 5 archives in memory whose entries are all stored uncompressed, for tests
 * that need archive input. writeRar picks the writer; each one emits the signature, a leading
 * block, one header per entry followed by its raw data, and a closing block. Headers are framed by
 * block4 or block5, which work out header sizes and CRCs. crc32 uses a lookup table built once on
 * first use. put16 and put32 write little-endian fixed-width fields, and putVint writes RAR 5's
 * variable-length integers.
 */
#include "tests/support/RarWriter.h"

#include <array>
#include <stdexcept>

namespace testsupport {

namespace {

const std::array<std::uint32_t, 256>& crcTable()
{
    // The table is filled by the lambda only on the first call, by shifting each byte value
    // through eight rounds, and later calls reuse it.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

// Low byte first, so 0x1234 becomes 0x34 then 0x12. Bits above 16 are dropped.
void put16(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t v)
{
    // Writes the low half first, which keeps the whole value little-endian.
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Variable-length integer of RAR 5: seven bits per byte, low first, high bit = more follows.
void putVint(std::string& out, std::uint64_t v)
{
    // do-while writes one byte even for zero. For example, 300 gives 0xAC (low seven bits 0x2C
    // plus the continuation bit) and then 0x02.
    do {
        std::uint8_t b = v & 0x7F;
        v >>= 7;
        if (v != 0)
            b |= 0x80;
        out += static_cast<char>(b);
    } while (v != 0);
}

std::string vint(std::uint64_t v)
{
    std::string s;
    putVint(s, v);
    return s;
}

// Converts to local time and packs years since 1980, month, day, hour and minute at bits 25, 21,
// 16, 11 and 5. Seconds are halved, so second 59 is stored as 29.
std::uint32_t dosTime(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    if (tm.tm_year < 80)
        return (1 << 21) | (1 << 16); // 1 January 1980, the earliest a DOS stamp holds
    return static_cast<std::uint32_t>(((tm.tm_year - 80) << 25) | ((tm.tm_mon + 1) << 21) | (tm.tm_mday << 16) |
                                      (tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

constexpr std::uint32_t S_IFDIR_ = 0040000;
constexpr std::uint32_t S_IFREG_ = 0100000;
constexpr std::uint32_t S_IFLNK_ = 0120000;

// Only the permission bits 07777 of e.mode are kept. Symlinks always get 0777, and files fall
// through to the regular-file type.
std::uint32_t unixMode(const RarEntry& e)
{
    switch (e.kind) {
    case RarEntry::Kind::Directory:
        return S_IFDIR_ | (e.mode & 07777);
    case RarEntry::Kind::Symlink:
        return S_IFLNK_ | 0777;
    case RarEntry::Kind::File:
        break;
    }
    return S_IFREG_ | (e.mode & 07777);
}

// RAR 4: fixed little-endian block headers whose CRC is the low half of a CRC-32 over the
// header from its type byte on.
std::string block4(std::uint8_t type, std::uint16_t flags, const std::string& rest)
{
    std::string body;
    body += static_cast<char>(type);
    put16(body, flags);
    // Header size = 2 CRC bytes + 3 type and flag bytes already in body + 2 for this field + rest.
    // A 6-byte rest gives 13.
    put16(body, static_cast<std::uint32_t>(2 + body.size() + 2 + rest.size()));
    body += rest;
    std::string out;
    // The CRC is taken after the size field is in place, and only its low 16 bits are stored.
    put16(out, crc32(body.data(), body.size()) & 0xFFFF);
    return out + body;
}

std::string writeRar4(const std::vector<RarEntry>& entries)
{
    std::string out("Rar!\x1A\x07\x00", 7);
    out += block4(0x73, 0, std::string(6, '\0'));
    for (const RarEntry& e : entries) {
        // Directories never carry data even when e.data is set. Symlinks write e.data as their
        // content.
        const std::string& data = e.kind == RarEntry::Kind::Directory ? std::string() : e.data;
        // Both sizes are written as 32-bit fields, so larger data is refused.
        if (data.size() > 0xFFFFFFFFu)
            throw std::invalid_argument("entry too large for this writer");
        std::uint16_t flags = 0x8000; // data follows the header
        if (e.kind == RarEntry::Kind::Directory)
            flags |= 0x00E0;
        std::string rest;
        put32(rest, static_cast<std::uint32_t>(data.size())); // packed size
        put32(rest, static_cast<std::uint32_t>(data.size())); // unpacked size
        rest += static_cast<char>(3);                         // made on Unix: attributes are a mode
        put32(rest, crc32(data.data(), data.size()));
        put32(rest, dosTime(e.mtime));
        rest += static_cast<char>(29);   // version needed: 2.9
        rest += static_cast<char>(0x30); // method: store
        put16(rest, static_cast<std::uint32_t>(e.name.size()));
        put32(rest, unixMode(e));
        rest += e.name;
        out += block4(0x74, flags, rest);
        out += data;
    }
    // Closing block with an empty rest.
    out += block4(0x7B, 0x4000, std::string());
    return out;
}

// RAR 5: CRC-32 of everything from the header-size field on, sizes as vints.
std::string block5(std::uint64_t type, std::uint64_t flags, const std::string& typeFields, const std::string& extra,
                   std::uint64_t dataSize)
{
    std::string body = vint(type);
    // The extra-area flag follows whether extra is non-empty. The data size is written only when
    // the caller sets 0x2.
    if (!extra.empty())
        flags |= 0x1;
    putVint(body, flags);
    if (flags & 0x1)
        putVint(body, extra.size());
    if (flags & 0x2)
        putVint(body, dataSize);
    body += typeFields;
    body += extra;
    // The size vint counts body only, not itself or the CRC, but the CRC covers the size vint and
    // body.
    std::string sized = vint(body.size()) + body;
    std::string out;
    put32(out, crc32(sized.data(), sized.size()));
    return out + sized;
}

std::string writeRar5(const std::vector<RarEntry>& entries)
{
    std::string out("Rar!\x1A\x07\x01\x00", 8);
    out += block5(1, 0, vint(0), {}, 0);
    for (const RarEntry& e : entries) {
        const bool dir = e.kind == RarEntry::Kind::Directory;
        // Only regular files carry data; directories and symlinks have a data size of zero.
        const std::string data = e.kind == RarEntry::Kind::File ? e.data : std::string();
        std::uint64_t fileFlags = 0x2 | 0x4; // modification time and data CRC present
        if (dir)
            fileFlags |= 0x1;
        std::string f;
        putVint(f, fileFlags);
        putVint(f, data.size());
        putVint(f, unixMode(e));
        // mtime is truncated to 32 bits.
        put32(f, static_cast<std::uint32_t>(e.mtime));
        put32(f, crc32(data.data(), data.size()));
        putVint(f, 0); // compression: version 0, method store
        putVint(f, 1); // made on Unix
        putVint(f, e.name.size());
        f += e.name;
        std::string extra;
        if (e.kind == RarEntry::Kind::Symlink) {
            // File system redirection record: type 1 is a Unix symbolic link.
            std::string rec = vint(5) + vint(1) + vint(0) + vint(e.data.size()) + e.data;
            extra = vint(rec.size()) + rec;
        }
        // 0x2 is always passed, so a zero data size is still written.
        out += block5(2, 0x2, f, extra, data.size());
        out += data;
    }
    out += block5(5, 0, vint(0), {}, 0);
    return out;
}

} // namespace

std::uint32_t crc32(const void* data, std::size_t size, std::uint32_t crc)
{
    const auto& table = crcTable();
    const auto* p = static_cast<const unsigned char*>(data);
    // Inverting before and after lets an earlier result passed as crc continue the checksum over
    // further bytes.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string writeRar(RarVersion version, const std::vector<RarEntry>& entries)
{
    // Every version other than Rar4 gives RAR 5.
    return version == RarVersion::Rar4 ? writeRar4(entries) : writeRar5(entries);
}

} // namespace testsupport
