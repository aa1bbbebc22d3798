#pragma once

// The script-checking screen's connections and runner, wired as the screen wires them but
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
        Database1.AliasName = "Check";
        Database1.DatabaseName = "Sistema_my";
        Query2.Database = &Database1;
        Query3.Database = &Database1;
        Table2.Database = &Database1;
        Table2.TableName = "scripts";
        Table2.IndexFieldNames = "programa;versao";
        Table2.MasterFields = "programa;versao";
        Table2.MasterSource = &Query2;
        FbDatabase1.Params = {"user_name=" + user, "password=" + password};
        FbDatabase1.SQLDialect = 1;
        FbDatabase1.DefaultTransaction = &FbTransaction1;
        FbTransaction1.DefaultDatabase = &FbDatabase1;
        FbTransaction2.DefaultDatabase = &FbDatabase1;
        FbQuery1.Database = &FbDatabase1;
        FbQuery1.Transaction = &FbTransaction2;
        SqlScript1.SetDatabase(&FbDatabase1);
        SqlScript1.Transaction = &FbTransaction1;
    }

    scripts::CatalogueRunParts parts()
    {
        return {Query2, Query3, Table2, FbDatabase1, FbTransaction1, FbQuery1, SqlScript1, ProgramKey};
    }
};

} // namespace scriptstest
