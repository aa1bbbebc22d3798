/*
 * Brings each checked ERP database up to date from the script catalogue. runCatalogue walks the
 * entries, points the database component at each entry's alias, and hands each one to an EntryRun.
 * Each EntryRun makes sure VERSAO exists and reads its version, then counts and lists the pending
 * catalogue rows through Query3 and Query2. It fetches each script's text through Table2, which
 * follows Query2, and runs it with SqlScript1. FbQuery1, on its own transaction, handles the
 * version bookkeeping, and SqlScript1 runs on FbTransaction1. wireScriptCheckingComponents must
 * have connected these components first, and the parse-error hook routes splitter errors to the
 * EntryRun in progress.
 */
#include "scripts/CatalogueRun.h"

#include "db/Driver.h"
#include "platform/core/DateTime.h"
#include "platform/core/Text.h"
#include "scripts/FailureRecord.h"

#include <optional>
#include <stdexcept>
#include <utility>

namespace scripts {

// Counts the VERSAO column of a relation VERSAO in the system tables; 0 means the version table is
// absent.
const char* const versionProbeSql =
    "SELECT COUNT(*) CT FROM RDB$RELATION_FIELDS where RDB$FIELD_NAME='VERSAO' AND RDB$RELATION_NAME='VERSAO'";
const char* const createVersionTableSql = "CREATE TABLE VERSAO (VERSAO VARCHAR(10));";
const char* const insertFirstVersionSql = "insert into versao (versao) values ('0');";
const char* const currentVersionSql = "select versao from versao";

namespace {

// Indexed by the position of the check list in CheckLists, so list 1 gives "F-".
const std::array<const char*, 4> entryPrefixes = {"M-", "F-", "B-", "P-"};
const std::string savedCaption = "SCRIPT EM EXECUÇÃO SALVO: ";
const std::string notSavedCaption = "SCRIPT EM EXECUÇÃO NÃO SALVO: ";

// Compares versao as quoted text: with VERSAO at '0', as first inserted, every released row
// sorting after '0' is pending.
std::string pendingCondition(const std::string& programKey, const std::string& currentVersion)
{
    return "programa=" + db::detail::quoteDoubled(programKey) + " and versao>" +
           db::detail::quoteDoubled(currentVersion) + " and liberado='S' order by versao";
}

std::string joinedLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty())
            text += '\n';
        text += line;
    }
    return text;
}

db::TFbTransaction& transactionOf(db::TFbQuery& query, db::TFbDatabase& database)
{
    // FbQuery1 is wired to FbTransaction2, so version bookkeeping commits and rolls back apart
    // from FbTransaction1, which SqlScript1 runs on.
    db::TFbTransaction* transaction = query.Transaction ? query.Transaction : database.DefaultTransaction;
    if (!transaction)
        throw db::EFbError("Transaction not assigned");
    return *transaction;
}

// The run over one database entry.
class EntryRun
{
public:
    EntryRun(const std::string& entry, CatalogueRunParts& parts, CatalogueRunScreen& screen)
        : m_entry(entry), m_parts(parts), m_screen(screen)
    {}

    // Returns true when a script failed.
    bool run();
    void splittingError(const std::string& message, const std::string& statement, int lineIndex);
    // After an error outside the scripts: records what did run, closes the database.
    void abandon();

private:
    // A reference: the entry string must outlive the EntryRun, as runCatalogue's loop variable
    // does.
    const std::string& m_entry;
    CatalogueRunParts& m_parts;
    CatalogueRunScreen& m_screen;
    // A statement the splitter rejected: the runner stops there without an error, but the rest
    // of the script did not run, so the script has failed all the same.
    std::optional<std::string> m_splittingError;
    // The version of the last script run (also a failed one): what VERSAO must say.
    std::optional<std::string> m_lastRun;
    // Set once VERSAO has been updated, so abandon does not write it a second time.
    bool m_versionRecorded = false;

    db::TFbTransaction& probeTransaction() { return transactionOf(m_parts.FbQuery1, m_parts.FbDatabase1); }
    void ensureVersionTable();
    std::string currentVersion();
    void execute(const std::string& sql);
    void recordVersion(const std::string& version);
    void scriptFailed(const std::string& message);
};

// Each bookkeeping statement is committed at once, so VERSAO changes do not wait for the scripts.
void EntryRun::execute(const std::string& sql)
{
    m_parts.FbQuery1.SQL = {sql};
    m_parts.FbQuery1.ExecSQL();
    probeTransaction().Commit();
}

void EntryRun::ensureVersionTable()
{
    db::TFbQuery& query = m_parts.FbQuery1;
    query.SQL = {versionProbeSql};
    query.Open();
    // Rolling back before the DDL ends the transaction the probe opened, so the create and the
    // insert each run and commit on their own.
    if (query.FieldByName("CT").AsInteger() == 0) {
        probeTransaction().Rollback();
        execute(createVersionTableSql);
        execute(insertFirstVersionSql);
    }
    // On the path where the table exists, the probe is still open and its transaction is still
    // running; this ends both.
    if (query.Active())
        probeTransaction().Rollback();
}

std::string EntryRun::currentVersion()
{
    db::TFbQuery& query = m_parts.FbQuery1;
    query.SQL = {currentVersionSql};
    query.Open();
    // An empty VERSAO table gives an empty version, and every released script then counts as
    // pending.
    std::string version = query.Eof() ? std::string() : query.FieldByName("versao").AsString();
    query.Close();
    probeTransaction().Rollback();
    return version;
}

void EntryRun::recordVersion(const std::string& version)
{
    execute(updateVersionSql(version));
    m_versionRecorded = true;
}

bool EntryRun::run()
{
    CatalogueRunParts& p = m_parts;
    // A script that changes a table and then writes to it must see its own committed definition.
    if (!p.FbTransaction1.InTransaction())
        p.FbTransaction1.Params = {"read_committed", "rec_version"};
    p.FbDatabase1.Open();
    ensureVersionTable();
    const std::string version = currentVersion();

    p.Query3.SQL = {pendingCountSql(p.ProgramKey, version)};
    p.Query3.Open();
    // Only scales the progress bar; the list below may hold a different number, which
    // progressPosition clamps.
    const int pending = p.Query3.FieldByName("ct").AsInteger();
    p.Query3.Close();

    p.Query2.SQL = {pendingListSql(p.ProgramKey, version)};
    p.Query2.Open();

    m_screen.setProgressMax(100);
    int n = 0;
    bool failed = false;
    bool seen = false;
    // Stops at the first failure. The row is not advanced then, so Query2 still stands on the
    // failed script.
    while (!p.Query2.Eof() && !failed) {
        m_splittingError.reset();
        // Table2 is Query2's detail on "programa;versao", so opening it gives the catalogue row of
        // the current script only.
        p.Table2.Open();
        seen = true;
        if (p.Table2.Eof())
            throw std::runtime_error("O script " + p.Query2.FieldByName("versao").AsString() +
                                     " não foi encontrado no catálogo");
        p.SqlScript1.SetScript(p.Table2.FieldByName("texto").AsLines());
        p.Table2.Close();
        try {
            RunScript(p.SqlScript1);
            // The splitter reports through the hook instead of throwing, so a rejected statement
            // counts as a failure only here.
            if (m_splittingError) {
                failed = true;
                scriptFailed(*m_splittingError);
            }
        } catch (const std::exception& e) {
            failed = true;
            scriptFailed(e.what());
        }
        // Kept even for a failed script, so abandon can record how far this database got if
        // something later throws.
        m_lastRun = p.Query2.FieldByName("versao").AsString();
        try {
            // Commits what the script did before the next script runs, in place of the blanked
            // COMMIT WORK lines.
            p.FbTransaction1.Commit();
        } catch (const std::exception&) {
            // Nothing pending (no transaction active) is the usual reason; what ran is kept.
        }
        ++n;
        m_screen.setProgress(progressPosition(n, pending));
        if (!failed)
            p.Query2.Next();
    }
    m_screen.setProgress(100);
    // With no pending script, VERSAO stays untouched. After a failure, the recorded version is the
    // failed script's, because Next was skipped.
    if (seen)
        recordVersion(p.Query2.FieldByName("versao").AsString());
    p.Query2.Close();
    p.FbDatabase1.Close();
    return failed;
}

void EntryRun::splittingError(const std::string& message, const std::string& statement, int lineIndex)
{
    // The splitter's line position: the line the statement starts on, counted from 1.
    m_splittingError = message + " (linha " + std::to_string(lineIndex) + "):\n" + statement;
}

void EntryRun::abandon()
{
    CatalogueRunParts& p = m_parts;
    // Needs a connection and a script that ran whose version is not yet recorded. Rolling back
    // first keeps the update out of a half-finished probe transaction.
    if (m_lastRun && !m_versionRecorded && p.FbDatabase1.Connected()) {
        try {
            if (probeTransaction().InTransaction())
                probeTransaction().Rollback();
            recordVersion(*m_lastRun);
        } catch (const std::exception&) {
            // The error being reported already says this database was left behind.
        }
    }
    // The datasets close before the database, so the next entry finds them closed.
    p.Table2.Close();
    p.Query2.Close();
    p.Query3.Close();
    try {
        p.FbDatabase1.Close();
    } catch (const std::exception&) {
        // Detached all the same; the next entry opens afresh.
    }
}

void EntryRun::scriptFailed(const std::string& message)
{
    // The runner's script is the one with its COMMIT WORK lines blanked, so the record holds what
    // actually ran, below the failure header.
    std::vector<std::string> record = m_parts.SqlScript1.Script();
    prependFailureHeader(record, message);
    m_parts.SqlScript1.SetScript(record);
    // The name takes the current time and the entry, so records from different runs and databases
    // do not collide.
    const std::string name = failureRecordName(platform::now(), m_entry);
    try {
        saveFailureRecord(name, record);
        m_screen.showErrorScreen(savedCaption + name);
    } catch (const EFailureRecordError& e) {
        // The record is the maker's only copy of what failed: show all of it instead.
        m_screen.showErrorScreen(notSavedCaption + name + " - " + e.reason());
        m_screen.showMessage("Não foi possível salvar o script em execução em " + name + ": " + e.reason() +
                             "\n\nAvise a Darvell Sistemas com o texto abaixo.\n\n" + joinedLines(record));
    }
    // Holds for a second before the run moves on.
    m_screen.pause(1000);
}

} // namespace

// The struct is passed by value, but its members are references, so the wiring reaches the
// screen's own components.
void wireScriptCheckingComponents(ScriptCheckingComponents c, const std::string& erpUser,
                                  const std::string& erpPassword)
{
    c.Database1.AliasName = "Check";
    c.Database1.DatabaseName = "Sistema_my";
    c.Database1.LoginPrompt = false;
    c.run.Query2.Database = &c.Database1;
    c.run.Query3.Database = &c.Database1;
    c.run.Table2.Database = &c.Database1;
    c.run.Table2.TableName = "scripts";
    c.run.Table2.IndexFieldNames = "programa;versao";
    c.run.Table2.MasterFields = "programa;versao";
    // Master-detail: Table2's rows follow the current row of Query2 on program and version.
    c.run.Table2.MasterSource = &c.run.Query2;

    db::TFbDatabase& erp = c.run.FbDatabase1;
    erp.Params = {"user_name=" + erpUser, "password=" + erpPassword};
    erp.LoginPrompt = false;
    erp.SQLDialect = 1;
    // One transaction serves as the database default and as the runner's transaction, while
    // FbQuery1 gets FbTransaction2.
    erp.DefaultTransaction = &c.run.FbTransaction1;
    c.run.FbTransaction1.DefaultDatabase = &erp;
    c.FbTransaction2.DefaultDatabase = &erp;
    c.run.FbQuery1.Database = &erp;
    c.run.FbQuery1.Transaction = &c.FbTransaction2;
    c.run.SqlScript1.SetDatabase(&erp);
    c.run.SqlScript1.Transaction = &c.run.FbTransaction1;
    c.run.SqlScript1.SetTerminator(";");
}

std::vector<std::string> buildEntryList(const CheckLists& lists)
{
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < lists.size(); ++i)
        for (const CheckListItem& item : lists[i])
            if (item.checked)
                entries.push_back(entryPrefixes[i] + item.text);
    return entries;
}

std::string programKeyFor(const std::string& entry)
{
    // An empty entry gives '\0', which falls through to the last key, as "F-" does.
    const char first = entry.empty() ? '\0' : entry[0];
    if (first == 'M')
        return "TEXTILMATRIZ";
    if (first == 'B')
        return "ZEVEZEDIDAZI";
    if (first == 'P')
        return "VAZEVARIDA";
    return "RUVIVEVADIRA";
}

std::string pendingCountSql(const std::string& programKey, const std::string& currentVersion)
{
    return "select count(*) ct from scripts where " + pendingCondition(programKey, currentVersion);
}

std::string pendingListSql(const std::string& programKey, const std::string& currentVersion)
{
    return "select programa,versao from scripts where " + pendingCondition(programKey, currentVersion);
}

std::string updateVersionSql(const std::string& version)
{
    return "update versao set versao=" + db::detail::quoteDoubled(version) + ";";
}

void blankCommitWork(std::vector<std::string>& lines)
{
    for (std::string& line : lines)
        if (platform::upperAscii(line).find("COMMIT WORK") != std::string::npos)
            line.assign(1, ' ');
}

void RunScript(TSqlScript& runner)
{
    std::vector<std::string> lines = runner.Script();
    blankCommitWork(lines);
    runner.SetScript(lines);
    // The runner keeps the blanked text, which scriptFailed reads back for the record.
    runner.Execute();
}

int progressPosition(int n, int count)
{
    if (count <= 0 || n >= count)
        return 100;
    if (n <= 0)
        return 0;
    // Integer arithmetic with banker's rounding: n=3, count=8 gives 300/8=37 with rest 4, and
    // twice the rest equals 8, a tie, so odd 37 becomes 38. n=1, count=8 stays at 12, and n=2,
    // count=3 rounds 66 up to 67.
    const long long scaled = 100LL * n;
    long long position = scaled / count;
    const long long twiceRest = 2 * (scaled % count);
    if (twiceRest > count || (twiceRest == count && position % 2 != 0))
        ++position;
    return static_cast<int>(position);
}

bool runCatalogue(const std::vector<std::string>& entries, CatalogueRunParts& parts, CatalogueRunScreen& screen)
{
    bool failed = false;
    // Splitting errors are taken over for the run's duration.
    EntryRun* current = nullptr;
    // The runner's previous hook is put aside and given back by Restore even when something
    // throws. current is captured by reference, so the hook always reaches the entry in progress.
    TSqlParseErrorEvent previous =
        std::exchange(parts.SqlScript1.OnParseError,
                      [&current](TSqlScript&, const std::string& error, const std::string& sql, int lineIndex) {
                          if (current)
                              current->splittingError(error, sql, lineIndex);
                      });
    struct Restore
    {
        TSqlScript& runner;
        TSqlParseErrorEvent& previous;
        ~Restore() { runner.OnParseError = std::move(previous); }
    } restore{parts.SqlScript1, previous};
    for (const std::string& entry : entries) {
        EntryRun run(entry, parts, screen);
        current = &run;
        try {
            // A connection left open elsewhere would make the open below refuse the new name.
            if (parts.FbDatabase1.Connected())
                parts.FbDatabase1.Close();
            // The alias is the entry past its two-character prefix, at most 100 characters:
            // "M-MATRIZ" gives "MATRIZ".
            const std::string alias = entry.substr(std::min<std::size_t>(2, entry.size()), 100);
            parts.FbDatabase1.DatabaseName = db::AliasParam(alias, "SERVER NAME");
            parts.ProgramKey = programKeyFor(entry);
            // An alias without a server name fails here, before the database is opened.
            if (parts.FbDatabase1.DatabaseName.empty())
                throw std::runtime_error("O alias " + alias + " não está configurado");
            if (run.run())
                failed = true;
        } catch (const std::exception& e) {
            failed = true;
            // One entry's error ends only that entry: its state is recorded and closed, the error
            // is shown, and the loop goes on to the next.
            run.abandon();
            screen.showMessage("Erro ao atualizar os scripts da base " + entry + ":\n" + e.what());
        }
    }
    // Cleared after the last entry, so no program key remains set once the run is over.
    parts.ProgramKey.clear();
    return failed;
}

} // namespace scripts
