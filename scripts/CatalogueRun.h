#pragma once

// The script update of the checked ERP databases: for each one, the released catalogue scripts
// newer than the version its VERSAO table records are run in version order, and the version of
// the last one run is recorded. The script-checking screen drives it from its timer; the screen's
// part is only what the user sees (progress, error screen, messages).

#include "db/AliasDatabase.h"
#include "db/FbDatabase.h"
#include "scripts/SqlScript.h"

#include <array>
#include <string>
#include <vector>

namespace scripts {

struct CheckListItem
{
    std::string text;
    bool checked = false;
};

// The database check lists in their order: matriz ("M-"), filiais ("F-"), fabrica ("B-"),
// folha ("P-").
using CheckLists = std::array<std::vector<CheckListItem>, 4>;

// One entry per checked item, prefix and alias, list by list, top to bottom.
std::vector<std::string> buildEntryList(const CheckLists& lists);

// The catalogue's program key from the entry's first letter; every letter other than M, B and P
// stands for the branches' databases.
std::string programKeyFor(const std::string& entry);

extern const char* const versionProbeSql;
extern const char* const createVersionTableSql;
extern const char* const insertFirstVersionSql;
extern const char* const currentVersionSql;
// The released scripts of a program key whose version is greater, as text, than the given one.
// Values are enclosed in single quotes, their own quotes doubled.
std::string pendingCountSql(const std::string& programKey, const std::string& currentVersion);
std::string pendingListSql(const std::string& programKey, const std::string& currentVersion);
std::string updateVersionSql(const std::string& version);

// Each line holding COMMIT WORK in any letter case becomes a single blank, the rest of the line
// with it: the script transaction is committed by the run after each script instead.
void blankCommitWork(std::vector<std::string>& lines);
// Blanks the COMMIT WORK lines of the runner's script and runs it.
void RunScript(TSqlScript& runner);

// The bar position after n of count scripts: 100 / count * n rounded to the nearest integer,
// ties to even, kept within 0..100 (the catalogue may list more scripts than it counted).
int progressPosition(int n, int count);

// The components of the script-checking screen that a run works with.
struct CatalogueRunParts
{
    db::TQuery& Query2;
    db::TQuery& Query3;
    db::TTable& Table2;
    db::TFbDatabase& FbDatabase1;
    db::TFbTransaction& FbTransaction1;
    db::TFbQuery& FbQuery1;
    TSqlScript& SqlScript1;
    std::string& ProgramKey;
};

// Connects the catalogue and ERP components as the script-checking screen carries them: the
// catalogue on alias "Check" with Table2 following Query2 on "programa;versao"; the ERP database
// in dialect 1 with FbTransaction1 as its default and the runner's, FbQuery1 on FbTransaction2.
struct ScriptCheckingComponents
{
    db::TDatabase& Database1;
    CatalogueRunParts run;
    db::TFbTransaction& FbTransaction2;
};
void wireScriptCheckingComponents(ScriptCheckingComponents components, const std::string& erpUser = "ROOT",
                                  const std::string& erpPassword = "580417");

// What the user sees of a run.
class CatalogueRunScreen
{
public:
    virtual ~CatalogueRunScreen() = default;
    virtual void setProgressMax(int max) = 0;
    // Moves the bar and repaints it at once.
    virtual void setProgress(int position) = 0;
    // The error screen, modally, with this text at its foot.
    virtual void showErrorScreen(const std::string& caption) = 0;
    virtual void showMessage(const std::string& text) = 0;
    virtual void pause(int milliseconds) = 0;
};

// Runs the pending scripts of every entry. Returns true when the run failed somewhere: a script
// failed (its failure record written and the error screen shown), or a database could not be
// opened, probed or given its version table, or the catalogue could not be read for it (the
// error shown with the entry; that database closed and the next entry worked on).
bool runCatalogue(const std::vector<std::string>& entries, CatalogueRunParts& parts, CatalogueRunScreen& screen);

} // namespace scripts
