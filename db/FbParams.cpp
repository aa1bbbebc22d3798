/*
 * Turns name=value lines into Firebird parameter blocks: a version byte followed by one entry per
 * non-blank line. Each name is looked up in a table that gives its tag and value kind, and the
 * kind decides how the entry is laid out. Names are matched case-insensitively after an optional
 * isc_dpb_ or isc_tpb_ prefix is dropped. hasParam compares names the same way, so callers can
 * check for a setting before building the block.
 */
#include "db/FbParams.h"

#include "db/FbError.h"

#include <ibase.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace db::detail {
namespace {

// How a value is encoded: Text as a length byte plus its bytes, Number as a four-byte
// little-endian integer, Flag as the tag alone (plus a zero length byte in the DPB).
enum class Kind { Text, Number, Flag };

// One table row: the lowercase name without prefix, the tag byte written into the block, and the
// value kind.
struct ParamName
{
    std::string_view name;
    unsigned char tag;
    Kind kind;
};

// The attach parameters that make sense to a caller; the rest of the DPB is the client's business.
constexpr ParamName kDpbNames[] = {
    {"user_name", isc_dpb_user_name, Kind::Text},
    {"password", isc_dpb_password, Kind::Text},
    {"password_enc", isc_dpb_password_enc, Kind::Text},
    {"sql_role_name", isc_dpb_sql_role_name, Kind::Text},
    // A role given as "user_role" (what CONNECT ... ROLE produces) is the SQL role.
    {"user_role", isc_dpb_sql_role_name, Kind::Text},
    {"lc_ctype", isc_dpb_lc_ctype, Kind::Text},
    {"lc_messages", isc_dpb_lc_messages, Kind::Text},
    {"sys_user_name", isc_dpb_sys_user_name, Kind::Text},
    {"working_directory", isc_dpb_working_directory, Kind::Text},
    {"set_db_charset", isc_dpb_set_db_charset, Kind::Text},
    {"process_name", isc_dpb_process_name, Kind::Text},
    {"host_name", isc_dpb_host_name, Kind::Text},
    {"os_user", isc_dpb_os_user, Kind::Text},
    {"auth_plugin_list", isc_dpb_auth_plugin_list, Kind::Text},
    {"config", isc_dpb_config, Kind::Text},
    {"num_buffers", isc_dpb_num_buffers, Kind::Number},
    {"page_size", isc_dpb_page_size, Kind::Number},
    {"sql_dialect", isc_dpb_sql_dialect, Kind::Number},
    {"set_db_sql_dialect", isc_dpb_set_db_sql_dialect, Kind::Number},
    {"set_page_buffers", isc_dpb_set_page_buffers, Kind::Number},
    {"sweep_interval", isc_dpb_sweep_interval, Kind::Number},
    {"force_write", isc_dpb_force_write, Kind::Number},
    {"no_reserve", isc_dpb_no_reserve, Kind::Number},
    {"set_db_readonly", isc_dpb_set_db_readonly, Kind::Number},
    {"connect_timeout", isc_dpb_connect_timeout, Kind::Number},
    {"dummy_packet_interval", isc_dpb_dummy_packet_interval, Kind::Number},
    {"process_id", isc_dpb_process_id, Kind::Number},
    {"no_garbage_collect", isc_dpb_no_garbage_collect, Kind::Flag},
    {"no_db_triggers", isc_dpb_no_db_triggers, Kind::Flag},
    {"utf8_filename", isc_dpb_utf8_filename, Kind::Flag},
    {"activate_shadow", isc_dpb_activate_shadow, Kind::Flag},
    {"delete_shadow", isc_dpb_delete_shadow, Kind::Flag},
    {"damaged", isc_dpb_damaged, Kind::Flag},
    {"nolinger", isc_dpb_nolinger, Kind::Flag},
};

// Transaction options are mostly flags that the TPB carries as a bare tag; lock_read and
// lock_write take a table name as text.
constexpr ParamName kTpbNames[] = {
    {"consistency", isc_tpb_consistency, Kind::Flag},
    {"concurrency", isc_tpb_concurrency, Kind::Flag},
    {"shared", isc_tpb_shared, Kind::Flag},
    {"protected", isc_tpb_protected, Kind::Flag},
    {"exclusive", isc_tpb_exclusive, Kind::Flag},
    {"wait", isc_tpb_wait, Kind::Flag},
    {"nowait", isc_tpb_nowait, Kind::Flag},
    {"read", isc_tpb_read, Kind::Flag},
    {"write", isc_tpb_write, Kind::Flag},
    {"lock_read", isc_tpb_lock_read, Kind::Text},
    {"lock_write", isc_tpb_lock_write, Kind::Text},
    {"verb_time", isc_tpb_verb_time, Kind::Flag},
    {"commit_time", isc_tpb_commit_time, Kind::Flag},
    {"ignore_limbo", isc_tpb_ignore_limbo, Kind::Flag},
    {"read_committed", isc_tpb_read_committed, Kind::Flag},
    {"autocommit", isc_tpb_autocommit, Kind::Flag},
    {"rec_version", isc_tpb_rec_version, Kind::Flag},
    {"no_rec_version", isc_tpb_no_rec_version, Kind::Flag},
    {"restart_requests", isc_tpb_restart_requests, Kind::Flag},
    {"no_auto_undo", isc_tpb_no_auto_undo, Kind::Flag},
    // Firebird's way of running without the transaction-level savepoint (undo log).
    {"no_savepoint", isc_tpb_no_auto_undo, Kind::Flag},
    {"lock_timeout", isc_tpb_lock_timeout, Kind::Number},
};

// ASCII-only lowercasing: bytes outside A-Z, non-ASCII ones included, pass through unchanged, so
// the table lookup stays byte-exact.
std::string lower(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return result;
}

// Strips every byte up to and including the space character, so tabs, carriage returns and other
// control bytes count as blanks at either end.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

// Names and values are split at the first '=', so a value may itself contain '='. Only the name is
// trimmed: a Text value keeps any spaces written after the '=', and a line without '=' gives an
// empty value.
template <std::size_t N>
std::string buildBlock(const std::vector<std::string>& params, const ParamName (&names)[N], std::string_view prefix,
                       unsigned char version, bool flagsHaveLength)
{
    std::string block(1, static_cast<char>(version));
    for (const std::string& line : params) {
        // Blank lines are skipped rather than rejected.
        if (trimmed(line).empty())
            continue;
        std::size_t eq = line.find('=');
        std::string name = lower(trimmed(std::string_view(line).substr(0, eq)));
        bool hasValue = eq != std::string::npos;
        std::string value = hasValue ? line.substr(eq + 1) : std::string();
        // One prefix is dropped, so "isc_dpb_password" and "password" select the same entry.
        if (name.starts_with(prefix))
            name.erase(0, prefix.size());
        auto found =
            std::find_if(std::begin(names), std::end(names), [&](const ParamName& p) { return p.name == name; });
        // Names not in the table are rejected, never passed through, so every tag in the block
        // comes from the table.
        if (found == std::end(names))
            throw EFbError("Unknown parameter: " + std::string(trimmed(line)));
        block += static_cast<char>(found->tag);
        switch (found->kind) {
        case Kind::Text:
            // The length travels in one byte, so 255 is the longest value that fits.
            if (value.size() > 255)
                throw EFbError("Parameter value too long: " + name);
            block += static_cast<char>(value.size());
            block += value;
            break;
        case Kind::Number: {
            std::string_view digits = trimmed(value);
            std::int32_t number = 0;
            // from_chars accepts an optional minus sign and decimal digits only; a leading plus,
            // inner spaces, trailing characters or a value outside the int32 range all fail the
            // check below.
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
            if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
                throw EFbError("Parameter " + name + " needs a number: " + value);
            block += static_cast<char>(4);
            // Negative numbers go out as their two's-complement bytes, least significant first:
            // 2048 gives the length 4, then 00 08 00 00.
            auto u = static_cast<std::uint32_t>(number);
            for (int i = 0; i < 4; ++i)
                block += static_cast<char>((u >> (8 * i)) & 0xff);
            break;
        }
        case Kind::Flag:
            // DPB flags carry a zero length byte; TPB flags are the tag alone.
            if (flagsHaveLength)
                block += static_cast<char>(0);
            break;
        }
    }
    return block;
}

} // namespace

// Strips both prefixes and lowercases the text before '=', so name must be given in lowercase
// without a prefix. Aliases such as user_role are not mapped to the name they stand for.
bool hasParam(const std::vector<std::string>& params, const std::string& name)
{
    for (const std::string& line : params) {
        std::string given = lower(trimmed(std::string_view(line).substr(0, line.find('='))));
        for (std::string_view prefix : {"isc_dpb_", "isc_tpb_"})
            if (given.starts_with(prefix))
                given.erase(0, prefix.size());
        if (given == name)
            return true;
    }
    return false;
}

std::string buildDpb(const std::vector<std::string>& params)
{
    return buildBlock(params, kDpbNames, "isc_dpb_", isc_dpb_version1, true);
}

std::string buildTpb(const std::vector<std::string>& params)
{
    std::string block = buildBlock(params, kTpbNames, "isc_tpb_", isc_tpb_version3, false);
    // A block holding only the version byte, from empty params or all-blank lines, becomes the
    // empty string.
    return block.size() == 1 ? std::string() : block;
}

} // namespace db::detail
