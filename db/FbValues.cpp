/*
 * Turns the raw column buffers that the Firebird client fills into text. columnText picks a
 * conversion by SQL type, reading scaled integers, floats, dates, CHAR and VARCHAR data and whole
 * blobs, and reports through its numeric flag whether the column was a number. TFbField keeps that
 * text and flag, and AsInteger parses the text back, rounding only for numeric columns. Blob
 * reading opens and closes its own blob handle in the cursor's transaction or the statement's own.
 */
#include "db/FbInternal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

namespace db::detail {
namespace {

// Applies a decimal scale to an integer: 12345 with scale -2 gives 123.45, 5 with scale -3 is
// padded to 0005 and becomes 0.005, and a positive scale appends zeros, so 7 with scale 2 is 700
// while 0 stays 0.
std::string scaledText(std::int64_t value, int scale)
{
    if (scale >= 0) {
        std::string text = std::to_string(value);
        if (value != 0)
            text.append(static_cast<std::size_t>(scale), '0');
        return text;
    }
    const bool negative = value < 0;
    // Magnitude as unsigned so that the lowest value does not overflow.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    const auto places = static_cast<std::size_t>(-scale);
    if (digits.size() <= places)
        digits.insert(0, places - digits.size() + 1, '0');
    digits.insert(digits.size() - places, 1, '.');
    return negative ? "-" + digits : digits;
}

std::string doubleText(double value)
{
    char buffer[64];
    // %.15g keeps up to fifteen significant digits and drops trailing zeros, so 2.50 prints as
    // 2.5.
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

std::string dateText(const std::tm& t, bool date, bool time)
{
    char buffer[64];
    // std::tm counts years from 1900 and months from 0, hence the offsets.
    if (date && time)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec);
    else if (date)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    else
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return buffer;
}

constexpr int kCharsetUtf8 = 4;

// Counts characters by their lead bytes, the ones not of the form 10xxxxxx. At the start of
// character number characters+1 it cuts the text there, but only if everything from that point on
// is spaces. With characters 2, 'ab' followed by six spaces becomes 'ab', while text whose extra
// part holds anything else is kept whole.
std::string cutUtf8Padding(std::string text, std::size_t characters)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80 && count++ == characters) {
            if (text.find_first_not_of(' ', i) == std::string::npos)
                text.resize(i);
            break;
        }
    }
    return text;
}

struct BlobHandle
{
    std::uint32_t handle = 0;
    // Closes a blob that an error left open; the status of that close is discarded.
    ~BlobHandle()
    {
        if (handle) {
            StatusVector sv;
            fbApi().isc_close_blob(sv.get(), &handle);
        }
    }
};

} // namespace

std::string varyingText(const char* data, short capacity)
{
    short length = 0;
    // memcpy reads the two-byte length prefix without depending on the buffer's alignment.
    std::memcpy(&length, data, sizeof length);
    // The buffer holds capacity bytes after the length: never read past them.
    length = std::clamp<short>(length, 0, std::max<short>(0, capacity));
    return std::string(data + 2, static_cast<std::size_t>(length));
}

std::string StatementCore::readBlob(const ISC_QUAD& id)
{
    const auto& api = fbApi();
    TFbDatabase& db = *m_preparedDatabase;
    ServerCall sv(db);
    BlobHandle blob;
    ISC_QUAD blobId = id;
    // A blob is read in the transaction of the open cursor when there is one, else in the
    // statement's own.
    TFbTransaction& tr = m_cursorTransaction ? *m_cursorTransaction : transaction();
    api.isc_open_blob2(sv.get(), &db.m_handle, &tr.m_handle, &blob.handle, &blobId, 0, nullptr);
    sv.check();
    std::string text;
    char segment[32768];
    for (;;) {
        unsigned short length = 0;
        const ISC_STATUS code = api.isc_get_segment(sv.get(), &blob.handle, &length, sizeof segment, segment);
        if (code == isc_segstr_eof)
            break;
        // isc_segment means the segment was longer than the buffer and only part of it came back;
        // that part is kept, and the loop reads the rest.
        if (code != 0 && code != isc_segment)
            sv.check();
        text.append(segment, length);
    }
    // The close gets its own status and timeout. Zeroing the handle afterwards keeps BlobHandle
    // from closing it a second time, and a failed close is reported, unlike in the destructor.
    ServerCall closeStatus(db);
    api.isc_close_blob(closeStatus.get(), &blob.handle);
    blob.handle = 0;
    closeStatus.check();
    return text;
}

std::string StatementCore::columnText(const XSQLVAR& var, bool& numeric)
{
    const auto& api = fbApi();
    const char* data = var.sqldata;
    numeric = false;
    // The low bit of sqltype only marks the column as nullable, so it is masked off before
    // choosing a conversion.
    switch (var.sqltype & ~1) {
    case SQL_TEXT: {
        std::string text(data, static_cast<std::size_t>(var.sqllen));
        // CHAR(n) in UTF8 comes padded to 4n bytes; keep n characters as declared.
        if ((var.sqlsubtype & 0xff) == kCharsetUtf8)
            text = cutUtf8Padding(std::move(text), static_cast<std::size_t>(var.sqllen / 4));
        return text;
    }
    case SQL_VARYING:
        return varyingText(data, var.sqllen);
    case SQL_SHORT: {
        numeric = true;
        ISC_SHORT v;
        std::memcpy(&v, data, sizeof v);
        return scaledText(v, var.sqlscale);
    }
    case SQL_LONG: {
        numeric = true;
        ISC_LONG v;
        std::memcpy(&v, data, sizeof v);
        return scaledText(v, var.sqlscale);
    }
    case SQL_INT64: {
        numeric = true;
        ISC_INT64 v;
        std::memcpy(&v, data, sizeof v);
        return scaledText(v, var.sqlscale);
    }
    case SQL_FLOAT: {
        numeric = true;
        float v;
        std::memcpy(&v, data, sizeof v);
        return doubleText(v);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        numeric = true;
        double v;
        std::memcpy(&v, data, sizeof v);
        return doubleText(v);
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP v;
        std::memcpy(&v, data, sizeof v);
        std::tm t{};
        api.isc_decode_timestamp(&v, &t);
        return dateText(t, true, true);
    }
    case SQL_TYPE_DATE: {
        ISC_DATE v;
        std::memcpy(&v, data, sizeof v);
        std::tm t{};
        api.isc_decode_sql_date(&v, &t);
        return dateText(t, true, false);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME v;
        std::memcpy(&v, data, sizeof v);
        std::tm t{};
        api.isc_decode_sql_time(&v, &t);
        return dateText(t, false, true);
    }
    case SQL_BOOLEAN:
        // Any nonzero byte reads as True.
        return *data ? "True" : "False";
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        // Blob contents come back whole, as text.
        return readBlob(id);
    }
    default:
        throw EFbError("Unsupported column type " + std::to_string(var.sqltype & ~1) + " in column " +
                       std::string(var.aliasname, static_cast<std::size_t>(std::max<short>(0, var.aliasname_length))));
    }
}

} // namespace db::detail

namespace db {

std::string TFbField::AsString() const
{
    return m_value.value_or(std::string());
}

// NULL gives 0, as does text made only of spaces. An exact integer must fit in int. Otherwise a
// numeric column is parsed as a double and rounded with nearbyint under the current rounding mode,
// so 12.4 gives 12. A non-numeric column with text such as 'abc' or '1.5' throws.
int TFbField::AsInteger() const
{
    if (!m_value)
        return 0;
    std::string_view text = *m_value;
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty())
        return 0;
    std::int64_t whole = 0;
    // from_chars must consume the whole text: '12x', '1.5' or a value beyond int64 fails here and
    // goes on to the fallbacks.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), whole);
    if (ec == std::errc() && end == text.data() + text.size()) {
        if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max())
            throw EFbError("Value " + std::string(text) + " of field " + m_name + " is out of integer range");
        return static_cast<int>(whole);
    }
    if (m_numeric) {
        const double value = std::strtod(std::string(text).c_str(), nullptr);
        const double rounded = std::nearbyint(value);
        if (rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max())
            return static_cast<int>(rounded);
        throw EFbError("Value " + std::string(text) + " of field " + m_name + " is out of integer range");
    }
    throw EFbError("'" + std::string(text) + "' is not a valid integer value");
}

} // namespace db
