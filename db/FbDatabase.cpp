/*
 * Attaches, detaches, creates and drops a Firebird database, reads its counters and runs
 * unprepared statements. m_handle is the attachment and zero means closed; ReadCounters,
 * DropDatabase and ExecuteImmediate refuse a closed object through requireConnected. Before a
 * detach or drop, endTransactions ends every transaction in m_registry and unprepares every
 * statement, since open handles would keep the detach from succeeding. Calls on an open attachment
 * go through detail::ServerCall, while Open and CreateDatabase use a plain StatusVector, and
 * parseDatabaseInfo decodes the reply that ReadCounters asks for.
 */
#include "db/FbDatabase.h"

#include "db/FbInternal.h"
#include "db/FbParams.h"

#include <algorithm>

namespace db {

using detail::fbApi;
using detail::StatusVector;

// The registry exists for the whole life of the object, so endTransactions reads it without a null
// check.
TFbDatabase::TFbDatabase() : m_registry(std::make_unique<detail::Registry>()) {}

TFbDatabase::~TFbDatabase()
{
    try {
        // Work still pending when the object goes away was abandoned, not finished.
        closeEndingTransactions(false);
    } catch (const EFbError&) {
        // A dead connection cannot be closed more cleanly than this.
    }
}

bool TFbDatabase::Connected() const
{
    return m_handle != 0;
}

std::uint32_t TFbDatabase::handle() const
{
    return m_handle;
}

void TFbDatabase::requireConnected() const
{
    if (!m_handle)
        throw EFbError("Database not connected");
}

void TFbDatabase::Open()
{
    if (m_handle) {
        // An empty m_attachedName on an open handle means CreateDatabase made it; its name is
        // unknown, so any DatabaseName is accepted.
        if (m_attachedName.empty() || m_attachedName == DatabaseName)
            return;
        throw EFbError("Cannot open " + DatabaseName + ": the connection is still open on " + m_attachedName);
    }
    if (DatabaseName.empty())
        throw EFbError("Database name is empty");
    if (SQLDialect != 1 && SQLDialect != 3)
        throw EFbError("Unsupported SQL dialect " + std::to_string(SQLDialect));
    // Works on a copy so that Params stays as the caller set it.
    std::vector<std::string> params = Params;
    if (ConnectTimeout.count() > 0 && !detail::hasParam(params, "connect_timeout"))
        params.push_back("connect_timeout=" + std::to_string(ConnectTimeout.count()));
    const std::string dpb = detail::buildDpb(params);
    const auto& api = fbApi();
    StatusVector sv;
    const auto start = std::chrono::steady_clock::now();
    api.isc_attach_database(sv.get(), 0, DatabaseName.c_str(), &m_handle, static_cast<short>(dpb.size()), dpb.data());
    if (sv.status[1]) {
        // Cleared so that Connected reports false after any failed attach.
        m_handle = 0;
        // The client words a timed-out handshake as a rejection; say what really happened.
        if (ConnectTimeout.count() > 0 && std::chrono::steady_clock::now() - start >= ConnectTimeout) {
            try {
                // Called only to obtain the EFbError the client status describes, so that its text
                // and codes can be wrapped.
                sv.check();
            } catch (const EFbError& e) {
                throw EFbError("The database server did not answer within " + std::to_string(ConnectTimeout.count()) +
                                   " s while connecting to " + DatabaseName + ".\n" + e.what(),
                               e.sqlCode(), e.errorCode());
            }
        }
        sv.check();
    }
    // Set only after a successful attach, so a later Open with another name is refused.
    m_attachedName = DatabaseName;
}

void TFbDatabase::Close()
{
    closeEndingTransactions(true);
}

std::optional<EFbError> TFbDatabase::endTransactions(bool commit)
{
    std::optional<EFbError> commitFailure;
    // Whatever is still open here would keep the detach (or drop) from succeeding.
    while (!m_registry->transactions.empty()) {
        TFbTransaction* transaction = m_registry->transactions.back();
        try {
            if (commit)
                transaction->Commit();
            else
                transaction->Rollback();
        } catch (const EFbError& e) {
            if (commit && !commitFailure)
                commitFailure = e;
            try {
                // A failed commit can leave the transaction active; rolling it back keeps it from
                // blocking the detach.
                if (transaction->InTransaction())
                    transaction->Rollback();
            } catch (const EFbError&) {
                transaction->forget();
            }
        }
    }
    // Statements are unprepared after their transactions end, back first in the same way.
    while (!m_registry->statements.empty())
        m_registry->statements.back()->unprepare();
    return commitFailure;
}

void TFbDatabase::closeEndingTransactions(bool commit)
{
    if (!m_handle)
        return;
    const std::optional<EFbError> commitFailure = endTransactions(commit);
    // The detach runs even after a failed commit, and m_handle is cleared before either error is
    // raised, so the object ends closed either way; a commit failure is raised instead of the
    // detach status.
    detail::ServerCall sv(*this);
    fbApi().isc_detach_database(sv.get(), &m_handle);
    m_handle = 0;
    // Work that could not be committed is lost: the caller must hear of it, not find a clean close.
    if (commitFailure)
        throw *commitFailure;
    sv.check();
}

void TFbDatabase::CreateDatabase(const std::string& statement)
{
    if (m_handle)
        throw EFbError("Database already connected");
    const auto& api = fbApi();
    StatusVector sv;
    std::uint32_t transaction = 0;
    // With a zero attachment handle, executing CREATE DATABASE creates the database and fills
    // m_handle with the new attachment.
    api.isc_dsql_execute_immediate(sv.get(), &m_handle, &transaction, 0, statement.c_str(),
                                   static_cast<unsigned short>(SQLDialect), nullptr);
    if (sv.status[1]) {
        m_handle = 0;
        sv.check();
    }
    m_attachedName.clear();
}

void TFbDatabase::DropDatabase()
{
    requireConnected();
    // Dropping discards pending work, so everything is rolled back; endTransactions returns no
    // failure in rollback mode.
    endTransactions(false);
    detail::ServerCall sv(*this);
    fbApi().isc_drop_database(sv.get(), &m_handle);
    // A failed drop raises before m_handle is cleared, so the object stays attached.
    sv.check();
    m_handle = 0;
}

namespace detail {
namespace {

// Info replies are little-endian whatever the platform; counters past 2^31 come as 8 bytes, which
// isc_vax_integer cannot read.
std::uint64_t littleEndian(const char* p, std::size_t length)
{
    std::uint64_t value = 0;
    // Reads from the last byte down: bytes 0x10 0x27 give 0x2710, which is 10000.
    for (std::size_t i = length; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(p[i]);
    return value;
}

std::int64_t signedValue(const char* p, std::size_t length)
{
    if (length == 0 || length > 8)
        throw EFbError("Malformed database information");
    const std::uint64_t value = littleEndian(p, length);
    // For length 2, sign is 0x8000: bytes 0xFE 0xFF give 0xFFFE, which has the sign bit and ORed
    // with ~0xFFFF becomes -2. Eight bytes need no extension, and there sign << 1 would shift the
    // bit out.
    const std::uint64_t sign = std::uint64_t{1} << (8 * length - 1);
    // Sign-extend the shorter forms.
    return length == 8 || !(value & sign) ? static_cast<std::int64_t>(value)
                                          : static_cast<std::int64_t>(value | ~((sign << 1) - 1));
}

} // namespace

bool parseDatabaseInfo(const char* buffer, std::size_t size, FbDatabaseCounters& counters)
{
    // Reset first so that items missing from the reply stay 0.
    counters = FbDatabaseCounters();
    std::size_t pos = 0;
    while (pos < size) {
        const char item = buffer[pos++];
        // False means the reply is complete; true means the client truncated it and ReadCounters
        // should retry with a larger buffer.
        if (item == isc_info_end)
            return false;
        if (item == isc_info_truncated)
            return true;
        // Each item is a one-byte code, a two-byte little-endian length and that many bytes; a
        // length that runs past size raises instead of reading beyond the buffer.
        if (pos + 2 > size)
            throw EFbError("Malformed database information");
        const auto length = static_cast<std::size_t>(littleEndian(&buffer[pos], 2));
        pos += 2;
        if (pos + length > size)
            throw EFbError("Malformed database information");
        const char* value = &buffer[pos];
        if (item == isc_info_read_seq_count || item == isc_info_read_idx_count) {
            // Pairs of relation id (2 bytes) and count (4 bytes), summed over all tables.
            std::int64_t sum = 0;
            // Length 12 gives two pairs with counts at offsets 2 and 8; a trailing piece shorter
            // than 6 bytes is ignored.
            for (std::size_t i = 0; i + 6 <= length; i += 6)
                sum += signedValue(value + i + 2, 4);
            (item == isc_info_read_seq_count ? counters.sequentialReads : counters.indexedReads) = sum;
        } else {
            std::int64_t* target = nullptr;
            switch (item) {
            case isc_info_num_buffers:
                target = &counters.pageBuffers;
                break;
            case isc_info_reads:
                target = &counters.reads;
                break;
            case isc_info_writes:
                target = &counters.writes;
                break;
            case isc_info_fetches:
                target = &counters.fetches;
                break;
            case isc_info_current_memory:
                target = &counters.currentMemory;
                break;
            // Items that are not asked for are skipped by their length.
            default:
                break;
            }
            if (target)
                *target = signedValue(value, length);
        }
        pos += length;
    }
    // Running off the buffer without isc_info_end counts as complete.
    return false;
}

} // namespace detail

FbDatabaseCounters TFbDatabase::ReadCounters()
{
    requireConnected();
    const auto& api = fbApi();
    const char items[] = {isc_info_num_buffers,    isc_info_reads,          isc_info_writes,         isc_info_fetches,
                          isc_info_current_memory, isc_info_read_seq_count, isc_info_read_idx_count, isc_info_end};
    // Starts at 16384 bytes; a truncated reply grows it to min(32768, 32767) = 32767, and
    // truncation at that size raises.
    std::vector<char> buffer(16 * 1024);
    for (;;) {
        detail::ServerCall sv(*this);
        api.isc_database_info(sv.get(), &m_handle, sizeof items, items, static_cast<short>(buffer.size()),
                              buffer.data());
        sv.check();
        FbDatabaseCounters counters;
        if (!detail::parseDatabaseInfo(buffer.data(), buffer.size(), counters))
            return counters;
        // The client takes the buffer length as a short.
        constexpr std::size_t largest = 32767;
        if (buffer.size() >= largest)
            throw EFbError("Database information too large");
        buffer.resize(std::min(buffer.size() * 2, largest));
    }
}

void TFbDatabase::ExecuteImmediate(TFbTransaction& transaction, const std::string& sql)
{
    requireConnected();
    // Starts an inactive transaction, giving it this database only when it has no DefaultDatabase
    // of its own.
    if (!transaction.InTransaction()) {
        if (!transaction.DefaultDatabase)
            transaction.DefaultDatabase = this;
        transaction.StartTransaction();
    }
    // Holds whether the transaction was already active or was just started on another
    // DefaultDatabase.
    if (transaction.m_activeDatabase != this)
        throw EFbError("Transaction belongs to another database");
    detail::ServerCall sv(*this);
    fbApi().isc_dsql_execute_immediate(sv.get(), &m_handle, &transaction.m_handle, 0, sql.c_str(),
                                       static_cast<unsigned short>(SQLDialect), nullptr);
    sv.check();
}

void TFbDatabase::BatchExecuteImmediate(TFbTransaction& transaction, const std::vector<std::string>& statements)
{
    // The first statement that raises stops the loop; the earlier ones stay executed but
    // uncommitted in the transaction.
    for (const std::string& sql : statements)
        ExecuteImmediate(transaction, sql);
}

} // namespace db
