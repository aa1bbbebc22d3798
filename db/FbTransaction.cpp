/*
 * Manages one Firebird transaction on its default database. StartTransaction opens it through
 * isc_start_multiple and registers it with that database. Commit and Rollback first close every
 * statement bound to it, end it on the server and then detach it, while the retaining variants end
 * only a stretch and keep the handle and bindings. A nonzero m_handle is the only marker of an
 * active transaction, and the ending and savepoint calls all require it.
 */
#include "db/FbDatabase.h"

#include "db/FbInternal.h"
#include "db/FbParams.h"

namespace db {

using detail::fbApi;

namespace {

// The client's transaction existence block; its layout is fixed by libfbclient.
struct TransactionExistenceBlock
{
    // Points at the database's own handle field, not a copy of its value.
    std::uint32_t* database;
    int tpbLength;
    const char* tpb;
};

} // namespace

TFbTransaction::TFbTransaction() : m_registry(std::make_unique<detail::Registry>()) {}

TFbTransaction::~TFbTransaction()
{
    if (!m_handle)
        return;
    // A failed rollback still detaches the transaction, so no database or statement is left
    // pointing at a destroyed object; the error is swallowed because a destructor must not throw.
    try {
        Rollback();
    } catch (const EFbError&) {
        forget();
    }
}

bool TFbTransaction::InTransaction() const
{
    return m_handle != 0;
}

std::uint32_t TFbTransaction::handle() const
{
    return m_handle;
}

void TFbTransaction::StartTransaction()
{
    if (m_handle)
        throw EFbError("Transaction is already active");
    if (!DefaultDatabase)
        throw EFbError("Transaction has no database");
    if (!DefaultDatabase->Connected())
        throw EFbError("Database not connected");
    const std::string tpb = detail::buildTpb(Params);
    // An empty parameter block is passed as a null pointer with length 0.
    TransactionExistenceBlock teb{&DefaultDatabase->m_handle, static_cast<int>(tpb.size()),
                                  tpb.empty() ? nullptr : tpb.data()};
    detail::ServerCall sv(*DefaultDatabase);
    fbApi().isc_start_multiple(sv.get(), &m_handle, 1, &teb);
    // On failure the handle is zeroed before check throws, so the object stays inactive and
    // StartTransaction can be called again.
    if (sv.status[1]) {
        m_handle = 0;
        sv.check();
    }
    m_activeDatabase = DefaultDatabase;
    // Registration happens only after the server call succeeded, so the database lists only
    // transactions that really started.
    m_activeDatabase->m_registry->transactions.push_back(this);
}

void TFbTransaction::closeBound()
{
    // The list is not popped here: the loop ends only if closing a statement takes it out of
    // m_registry->statements.
    while (!m_registry->statements.empty()) {
        detail::StatementCore* core = m_registry->statements.back();
        core->closeCursor();
        core->active = false;
    }
}

void TFbTransaction::forget()
{
    // Detaching is purely local with no server call, which is why the destructor can use it after
    // a failed rollback.
    closeBound();
    if (m_activeDatabase)
        detail::Registry::remove(m_activeDatabase->m_registry->transactions, this);
    m_activeDatabase = nullptr;
    m_handle = 0;
}

namespace {

enum class Ending { Commit, Rollback, CommitRetaining, RollbackRetaining };

// The four ways to end (or, retaining, to close a stretch of) a transaction differ only in the
// client call and in whether the transaction and what is bound to it end too.
void endTransaction(const TFbDatabase& database, std::uint32_t& handle, Ending how)
{
    const auto& api = fbApi();
    detail::ServerCall sv(database);
    switch (how) {
    case Ending::Commit:
        api.isc_commit_transaction(sv.get(), &handle);
        break;
    case Ending::Rollback:
        api.isc_rollback_transaction(sv.get(), &handle);
        break;
    case Ending::CommitRetaining:
        api.isc_commit_retaining(sv.get(), &handle);
        break;
    case Ending::RollbackRetaining:
        api.isc_rollback_retaining(sv.get(), &handle);
        break;
    }
    sv.check();
}

} // namespace

void TFbTransaction::Commit()
{
    requireActive();
    // Cursors are closed before the commit is sent; if the server call throws, forget is skipped
    // and the object is not detached.
    closeBound();
    endTransaction(*m_activeDatabase, m_handle, Ending::Commit);
    forget();
}

void TFbTransaction::Rollback()
{
    requireActive();
    closeBound();
    endTransaction(*m_activeDatabase, m_handle, Ending::Rollback);
    forget();
}

void TFbTransaction::CommitRetaining()
{
    requireActive();
    // Nothing is closed and the handle is kept, so open cursors and bindings survive the retaining
    // commit.
    endTransaction(*m_activeDatabase, m_handle, Ending::CommitRetaining);
}

void TFbTransaction::RollbackRetaining()
{
    requireActive();
    endTransaction(*m_activeDatabase, m_handle, Ending::RollbackRetaining);
}

void TFbTransaction::requireActive() const
{
    if (!m_handle)
        throw EFbError("Transaction is not active");
}

// Firebird 3's client has no savepoint calls; the SQL statements do the same in the transaction.
void TFbTransaction::StartSavepoint(const std::string& name)
{
    requireActive();
    // The name goes into the SQL text exactly as given, with no quoting.
    m_activeDatabase->ExecuteImmediate(*this, "SAVEPOINT " + name);
}

void TFbTransaction::ReleaseSavepoint(const std::string& name)
{
    requireActive();
    m_activeDatabase->ExecuteImmediate(*this, "RELEASE SAVEPOINT " + name);
}

void TFbTransaction::RollbackSavepoint(const std::string& name)
{
    requireActive();
    m_activeDatabase->ExecuteImmediate(*this, "ROLLBACK TO SAVEPOINT " + name);
}

} // namespace db
