/*
 * Checks the Taguarde form: its text unscrambling and SQL quoting helpers, the properties and
 * links of its components as created, and two live database paths. The MySQL test needs
 * QUENBY_MYSQL_PORT and is skipped or failed as requireServerEnv decides; the column probe reuses
 * the Firebird server fixture. Each test builds its own form, passing check lists only where the
 * test reads them.
 */
#include "db/FbDatabase.h"
#include "scripts/uAguarde.h"
#include "tests/db/AliasTestSupport.h"
#include "tests/db/FbTestSupport.h"
#include "tests/support/Servers.h"
#include "tests/support/TempDir.h"
#include "widgets/StdControls.h"

#include <QProgressBar>

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

// Four null check lists, for tests that never touch them.
Taguarde::CheckLists noLists()
{
    return {nullptr, nullptr, nullptr, nullptr};
}

// From the cases: the first character is a digit k, or counts as 0 when not a digit, and each
// later byte is lowered by 3*k modulo 256; "2jkl" drops each letter by 6 to give "def".
TEST(Aguarde, UnscrambleText)
{
    struct Case
    {
        std::string stored;
        std::string clear;
    };
    const Case cases[] = {
        {"", ""},
        {"7", ""},                     // one character: nothing after the digit
        {"0abc", "abc"},               // k = 0
        {"Xabc", "abc"},               // not a digit: k = 0 too
        {"1txhqe|fdw4", "quenbycat1"}, // the built-in catalogue login
        {"1Fdw7orjr0Txhqe|04;", "Cat4logo-Quenby-18"},
        {"2jkl", "def"},             // each character lowered by 3*k
        {"3\x01\x09"s, "\xF8\x00"s}, // below zero wraps modulo 256
        {"9\xFF", "\xE4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Taguarde::UnscrambleText(c.stored), c.clear) << c.stored;
}

// Each single quote is doubled, so a value keeps to one SQL string literal.
TEST(Aguarde, SqlValuesHaveTheirQuotesDoubled)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"NUMERO", "NUMERO"}, {"O'BRIEN", "O''BRIEN"}, {"''", "''''"}, {"X' OR '1'='1", "X'' OR ''1''=''1"}};
    for (const auto& [value, quoted] : cases)
        EXPECT_EQ(sqlQuoted(value), quoted) << value;
}

TEST(Aguarde, ScreenAndComponentSettings)
{
    TCheckListBox l1, l2, l3, l4;
    // The four lists passed here must come back unchanged in checkLists.
    Taguarde aguarde(nullptr, {&l1, &l2, &l3, &l4});
    EXPECT_EQ(aguarde.objectName(), QStringLiteral("aguarde"));
    EXPECT_EQ(aguarde.windowTitle(), QStringLiteral("Aviso"));
    EXPECT_EQ(aguarde.size(), QSize(183, 90));
    EXPECT_TRUE(aguarde.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(aguarde.AGUARDE->Caption(), QStringLiteral("Aguarde..."));
    EXPECT_EQ(aguarde.Label1->Caption(), QStringLiteral("Verificando Scripts"));
    EXPECT_EQ(aguarde.pb1->minimum(), 1);
    EXPECT_EQ(aguarde.pb1->value(), 1);
    EXPECT_FALSE(aguarde.Timer1->enabled());
    EXPECT_EQ(aguarde.Timer1->interval(), 100);
    EXPECT_EQ(aguarde.Tag, 0);
    EXPECT_EQ(aguarde.checkLists, (Taguarde::CheckLists{&l1, &l2, &l3, &l4}));

    // The catalogue login, unscrambled from the installation values at creation.
    EXPECT_EQ(aguarde.Database1.AliasName, "Check");
    EXPECT_EQ(aguarde.Database1.DatabaseName, "Sistema_my");
    EXPECT_EQ(aguarde.Database1.Params,
              (std::vector<std::string>{"USER NAME=quenbycat1", "PASSWORD=Cat4logo-Quenby-18"}));
    EXPECT_EQ(aguarde.Query2.Database, &aguarde.Database1);
    EXPECT_EQ(aguarde.Query3.Database, &aguarde.Database1);
    EXPECT_EQ(aguarde.Table2.TableName, "scripts");
    EXPECT_EQ(aguarde.Table2.IndexFieldNames, "programa;versao");
    EXPECT_EQ(aguarde.Table2.MasterFields, "programa;versao");
    EXPECT_EQ(aguarde.Table2.MasterSource, &aguarde.Query2);
    EXPECT_EQ(aguarde.DBMemo1.DataSource, &aguarde.Table2);
    EXPECT_EQ(aguarde.DBMemo1.DataField, "texto");
    EXPECT_TRUE(aguarde.DBMemo1.Lines().empty()); // closed table: no lines

    EXPECT_EQ(aguarde.FbDatabase1.Params, (std::vector<std::string>{"user_name=ROOT", "password=580417"}));
    EXPECT_EQ(aguarde.FbDatabase1.SQLDialect, 1);
    EXPECT_EQ(aguarde.FbDatabase1.DefaultTransaction, &aguarde.FbTransaction1);
    EXPECT_EQ(aguarde.SqlScript1.Database(), &aguarde.FbDatabase1);
    EXPECT_EQ(aguarde.SqlScript1.Transaction, &aguarde.FbTransaction1);
    EXPECT_EQ(aguarde.SqlScript1.Terminator(), ";");
    EXPECT_EQ(aguarde.FbQuery1.Transaction, &aguarde.FbTransaction2);
    EXPECT_EQ(aguarde.QUECON2.Transaction, &aguarde.FbTransaction3);

    // FormCreate empties ProgramKey even when it was set beforehand.
    aguarde.ProgramKey = "TEXTILMATRIZ";
    aguarde.FormCreate();
    EXPECT_EQ(aguarde.ProgramKey, "");
}

TEST(Aguarde, CatalogueOpensWithTheBuiltInLogin)
{
    std::string port;
    if (!testsupport::requireServerEnv("QUENBY_MYSQL_PORT", port))
        return;
    testsupport::TempDir dir;
    // The alias file maps Check, the alias that Database1 names, to the local MySQL server; the
    // scope is set up before the form exists.
    const auto aliases = dir.write("aliases.conf", "[Check]\nDRIVER=MYSQL\nSERVER NAME=127.0.0.1\nPORT=" + port +
                                                       "\nDATABASE NAME=lanovira_check\n");
    const aliastest::AliasFileScope scope(aliases.string());
    Taguarde aguarde(nullptr, noLists());
    aguarde.Database1.Open();
    EXPECT_TRUE(aguarde.Database1.Connected());
    aguarde.Query3.SQL = {"select count(*) ct from scripts"};
    aguarde.Query3.Open();
    // count(*) yields one row whatever the table holds.
    EXPECT_EQ(aguarde.Query3.RecordCount(), 1);
    aguarde.Query3.Close();
    aguarde.Database1.Close();
}

// Reuses the Firebird fixture's connection db, its databaseName and execCommitted.
class ColumnProbe : public fbtest::FbServerTest
{
};

TEST_F(ColumnProbe, ExactTextUpperCasedNamesAndQuotesThatCannotEscape)
{
    // A plain upper-case column plus two quoted ones, one in lower case and one containing a
    // quote.
    execCommitted("CREATE TABLE ORDEM_SST (NUMERO INTEGER, \"minus\" INTEGER, \"O'BRIEN\" INTEGER)");
    // The fixture's connection is closed while the form's own FbDatabase1 uses the database.
    db.Close();
    Taguarde aguarde(nullptr, noLists());
    aguarde.FbDatabase1.DatabaseName = databaseName;
    aguarde.FbDatabase1.Open();

    struct Case
    {
        const char* column;
        const char* table;
        bool exists;
    };
    const Case cases[] = {
        {"NUMERO", "ORDEM_SST", true},
        {"numero", "ordem_sst", true}, // both upper-cased before the query
        {"DATA", "ORDEM_SST", false},
        {"NUMERO", "OUTRA", false},
        {"minus", "ORDEM_SST", false}, // created in lower case by a quoted name
        {"O'BRIEN", "ORDEM_SST", true},
        {"X' OR '1'='1", "ORDEM_SST", false}, // the quote stays inside the literal
        {"", "", false},
    };
    // Each probe must end with FbTransaction3, the transaction of QUECON2, no longer active.
    for (const Case& c : cases) {
        EXPECT_EQ(aguarde.ColumnExists(c.column, c.table), c.exists) << c.column << "." << c.table;
        EXPECT_FALSE(aguarde.FbTransaction3.InTransaction()) << c.column;
    }
    // Mixed-case names show in the statement left in QUECON2 that both are upper-cased and placed
    // inside quoted literals.
    aguarde.ColumnExists("Numero", "Ordem_sst");
    EXPECT_EQ(aguarde.QUECON2.SQL,
              (std::vector<std::string>{"SELECT COUNT(*) CT FROM RDB$RELATION_FIELDS where "
                                        "RDB$FIELD_NAME='NUMERO' AND RDB$RELATION_NAME='ORDEM_SST'"}));
    aguarde.FbDatabase1.Close();
    db.Open(); // for the fixture's own teardown
}

} // namespace
