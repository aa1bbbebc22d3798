/*
 * Builds, per test, a script catalogue in MariaDB or SQLite plus Firebird ERP databases, all
 * reached through an alias file named by QUENBY_ALIASES. SetUp creates the catalogue's scripts
 * table. Tests then add databases and scripts, and run rewrites the alias file before calling
 * scripts::runCatalogue on the fixture's members. versionOf, logOf and errorOf inspect the ERP
 * databases afterwards. TearDown drops the MariaDB schema, removes the Firebird directory and
 * restores the variable.
 */
#include "tests/scripts/CatalogueFixture.h"

#include "db/Driver.h"
#include "tests/support/Servers.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace scriptstest {

namespace fs = std::filesystem;
using db::detail::quoteDoubled;

std::string kindName(CatalogueKind kind)
{
    return kind == CatalogueKind::MariaDb ? "MariaDb" : "Sqlite";
}

void CatalogueFixture::SetUp()
{
    using testsupport::requireServerEnv;
    // Any missing Firebird setting skips the test before anything is created.
    if (!requireServerEnv("QUENBY_FB_SERVER", fbServer) || !requireServerEnv("QUENBY_FB_DATA_DIR", fbDataDir) ||
        !requireServerEnv("QUENBY_FB_USER", fbUser) || !requireServerEnv("QUENBY_FB_PASSWORD", fbPassword))
        GTEST_SKIP();
    std::string pattern = (fs::path(fbDataDir) / "catalogue-XXXXXX").string();
    // mkdtemp replaces XXXXXX with a unique suffix and creates the directory. It is made
    // world-writable because the databases in it are created through the Firebird server.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    fbDir = pattern;
    chmod(fbDir.c_str(), 0777);

    std::string section;
    if (GetParam() == CatalogueKind::MariaDb) {
        std::string host, port, user, password, database;
        if (!requireServerEnv("QUENBY_MYSQL_HOST", host) || !requireServerEnv("QUENBY_MYSQL_PORT", port) ||
            !requireServerEnv("QUENBY_MYSQL_USER", user) || !requireServerEnv("QUENBY_MYSQL_PASSWORD", password) ||
            !requireServerEnv("QUENBY_MYSQL_DATABASE", database))
            GTEST_SKIP();
        // A schema of the test's own, made through the shared one.
        static int counter = 0;
        // The process id plus a counter keeps schemas apart across test processes and across tests
        // in one process.
        catalogueSchema = "quenby_test_cat_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
        const std::string login = "USER NAME=" + user + "\nPASSWORD=" + password + "\n";
        catalogueLogin = {"USER NAME=" + user, "PASSWORD=" + password};
        // Setup reaches the shared database, used to create and drop the schema. Check is the
        // catalogue the code under test reads.
        aliasSections.push_back("[Setup]\nDRIVER=MYSQL\nSERVER NAME=" + host + "\nPORT=" + port +
                                "\nDATABASE NAME=" + database + "\n" + login);
        aliasSections.push_back("[Check]\nDRIVER=MYSQL\nSERVER NAME=" + host + "\nPORT=" + port +
                                "\nDATABASE NAME=" + catalogueSchema + "\n" + login);
        // The alias file must exist before Setup can be opened by name.
        writeAliases();
        db::TDatabase setup;
        setup.AliasName = "Setup";
        setup.Open();
        db::TQuery create;
        create.Database = &setup;
        create.SQL = {"CREATE DATABASE " + catalogueSchema + " CHARACTER SET utf8mb4"};
        create.ExecSQL();
    } else {
        const fs::path file = localDir / "catalogue.db";
        std::ofstream(file).close(); // an empty file is an empty SQLite database
        aliasSections.push_back("[Check]\nDRIVER=SQLITE\nDATABASE NAME=" + file.string() + "\n");
        writeAliases();
    }
    // The key (programa, versao) makes adding the same script version twice fail.
    catalogueExec("CREATE TABLE scripts (programa VARCHAR(20) NOT NULL, versao VARCHAR(10) NOT NULL, "
                  "texto TEXT NOT NULL, liberado CHAR(1), data DATE, PRIMARY KEY (programa, versao))");

    Database1.Open();
}

void CatalogueFixture::TearDown()
{
    FbDatabase1.Close();
    // Only the MariaDB branch sets a schema name. A drop failure is reported, not thrown, so the
    // rest of the cleanup still runs.
    if (!catalogueSchema.empty()) {
        try {
            db::TDatabase setup;
            setup.AliasName = "Setup";
            setup.Open();
            db::TQuery drop;
            drop.Database = &setup;
            drop.SQL = {"DROP DATABASE " + catalogueSchema};
            drop.ExecSQL();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "dropping the test catalogue: " << e.what();
        }
    }
    if (previousAliases)
        setenv("QUENBY_ALIASES", previousAliases->c_str(), 1);
    else
        unsetenv("QUENBY_ALIASES");
    // This also runs when SetUp skipped after creating the directory; the error_code overload
    // keeps a failed removal from throwing.
    if (!fbDir.empty()) {
        std::error_code ec;
        fs::remove_all(fbDir, ec);
    }
}

void CatalogueFixture::writeAliases()
{
    // Rewrites the whole file from aliasSections, so a section added later is seen only after the
    // next call.
    std::ofstream out(localDir / "aliases.conf", std::ios::trunc);
    for (const std::string& section : aliasSections)
        out << section << "\n";
    out.close();
    // The old value is captured only on the first call, so TearDown restores what was set before
    // the test.
    if (!previousAliases) {
        const char* old = std::getenv("QUENBY_ALIASES");
        previousAliases = old ? old : "";
    }
    setenv("QUENBY_ALIASES", (localDir / "aliases.conf").c_str(), 1);
}

void CatalogueFixture::catalogueExec(const std::string& sql)
{
    db::TDatabase catalogue;
    catalogue.AliasName = "Check";
    catalogue.Open();
    db::TQuery query;
    query.Database = &catalogue;
    query.SQL = {sql};
    query.ExecSQL();
}

void CatalogueFixture::addErpDatabase(const std::string& alias, const VersionTable& start, bool embedded)
{
    // An embedded database is a local file; otherwise the location is server:path inside the
    // test's Firebird directory.
    const std::string file = embedded ? (localDir / (alias + ".fdb")).string() : (fbDir / (alias + ".fdb")).string();
    const std::string location = embedded ? file : fbServer + ":" + file;
    aliasSections.push_back("[" + alias + "]\nDRIVER=FIREBIRD\nSERVER NAME=" + location + "\n");
    db::TFbDatabase database;
    database.SQLDialect = 1;
    database.CreateDatabase("CREATE DATABASE '" + location + "' USER '" + fbUser + "' PASSWORD '" + fbPassword + "'");
    db::TFbTransaction transaction;
    transaction.DefaultDatabase = &database;
    // LOG always exists. VERSAO exists unless the start state is Missing, and gets a row only when
    // it is Holding. Each statement commits on its own, so each table exists before the next
    // statement uses it.
    std::vector<std::string> statements = {"CREATE TABLE LOG (N INTEGER, V VARCHAR(20))"};
    if (start.state != VersionTable::Missing)
        statements.push_back("CREATE TABLE VERSAO (VERSAO VARCHAR(10))");
    for (const std::string& sql : statements) {
        transaction.StartTransaction();
        database.ExecuteImmediate(transaction, sql);
        transaction.Commit();
    }
    if (start.state == VersionTable::Holding) {
        transaction.StartTransaction();
        database.ExecuteImmediate(transaction,
                                  "INSERT INTO VERSAO (VERSAO) VALUES (" + quoteDoubled(start.version) + ")");
        transaction.Commit();
    }
    database.Close();
}

void CatalogueFixture::addMissingDatabase(const std::string& alias)
{
    // The alias names a file that is never created.
    aliasSections.push_back("[" + alias + "]\nDRIVER=FIREBIRD\nSERVER NAME=" + fbServer + ":" +
                            (fbDir / "does-not-exist.fdb").string() + "\n");
}

void CatalogueFixture::addScript(const std::string& programa, const std::string& versao, const std::string& texto,
                                 const std::string& liberado)
{
    catalogueExec("INSERT INTO scripts (programa, versao, texto, liberado) VALUES (" + quoteDoubled(programa) + ", " +
                  quoteDoubled(versao) + ", " + quoteDoubled(texto) + ", " + quoteDoubled(liberado) + ")");
}

bool CatalogueFixture::run(const std::vector<std::string>& entries)
{
    writeAliases();
    scripts::CatalogueRunParts parts{Query2,         Query3,   Table2,     FbDatabase1,
                                     FbTransaction1, FbQuery1, SqlScript1, ProgramKey};
    return scripts::runCatalogue(entries, parts, screen);
}

std::string CatalogueFixture::locationOf(const std::string& alias) const
{
    // Returns the location as the alias configuration gives it, the same string used when the
    // database was created.
    return db::AliasParam(alias, "SERVER NAME");
}

void CatalogueFixture::openErp(const std::string& alias, db::TFbDatabase& database, db::TFbTransaction& transaction)
{
    database.DatabaseName = locationOf(alias);
    database.Params = {"user_name=" + fbUser, "password=" + fbPassword};
    database.SQLDialect = 1;
    database.DefaultTransaction = &transaction;
    transaction.DefaultDatabase = &database;
    database.Open();
}

std::string CatalogueFixture::errorOf(const std::string& alias, const std::string& sql)
{
    db::TFbDatabase database;
    db::TFbTransaction transaction;
    openErp(alias, database, transaction);
    db::TFbStatement statement;
    statement.Database = &database;
    statement.SetSQL(sql);
    try {
        // Only Prepare runs, so the statement is checked without being executed. If it is
        // accepted, a failure is recorded and an empty string is returned.
        statement.Prepare();
    } catch (const db::EFbError& e) {
        return e.what();
    }
    ADD_FAILURE() << sql << " was accepted";
    return {};
}

std::string CatalogueFixture::scalar(const std::string& alias, const std::string& sql)
{
    db::TFbDatabase database;
    db::TFbTransaction transaction;
    openErp(alias, database, transaction);
    db::TFbQuery query;
    query.Database = &database;
    query.SQL = {sql};
    query.Open();
    std::string text;
    // Joins the first column of every row with commas, so rows a and 1 give "a,1", and no rows
    // give "".
    for (bool first = true; !query.Eof(); query.Next(), first = false)
        text += (first ? "" : ",") + query.Fields(0).AsString();
    query.Close();
    transaction.Rollback();
    return text;
}

std::string CatalogueFixture::versionOf(const std::string& alias)
{
    // Keeps a missing table, an empty table and a stored version apart.
    if (scalar(alias, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VERSAO'") == "0")
        return "<no table>";
    if (scalar(alias, "SELECT COUNT(*) FROM VERSAO") == "0")
        return "<no row>";
    return scalar(alias, "SELECT VERSAO FROM VERSAO");
}

std::string CatalogueFixture::logOf(const std::string& alias)
{
    return scalar(alias, "SELECT V FROM LOG ORDER BY N");
}

std::string logLine(const std::string& mark)
{
    // Each executed line appends N as count plus one, so the first gives 1 and the second 2. logOf
    // therefore lists the marks in execution order.
    return "INSERT INTO LOG (N, V) SELECT COUNT(*) + 1, " + quoteDoubled(mark) + " FROM LOG;";
}

} // namespace scriptstest
