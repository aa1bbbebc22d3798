#pragma once

// The script-checking screen's connections and runner, wired by the screen's own wiring but
// without the screen: for driving the catalogue run in tests and in the benchmark.

#include "db/AliasDatabase.h"
#include "db/FbDatabase.h"
#include "scripts/CatalogueRun.h"
#include "scripts/SqlScript.h"

#include <string>

namespace scriptstest {

struct AguardeComponents
{
    db::TDatabase Database1;
    db::TQuery Query2, Query3;
    db::TTable Table2;
    db::TFbDatabase FbDatabase1;
    db::TFbTransaction FbTransaction1, FbTransaction2;
    db::TFbQuery FbQuery1;
    scripts::TSqlScript SqlScript1;
    std::string ProgramKey;

    // The catalogue behind alias "Check"; the ERP databases opened with the given login.
    AguardeComponents(const std::string& user = "ROOT", const std::string& password = "580417")
    {
        scripts::wireScriptCheckingComponents({Database1, parts(), FbTransaction2}, user, password);
    }

    scripts::CatalogueRunParts parts()
    {
        return {Query2, Query3, Table2, FbDatabase1, FbTransaction1, FbQuery1, SqlScript1, ProgramKey};
    }
};

} // namespace scriptstest
