/*
 * Tests the alias-based database layer (TDatabase, TQuery, TTable, AliasParam) on SQLite, MySQL
 * and Firebird. For each parameterised test, SetUp creates an empty database for its backend,
 * writes an alias file with an ERP section, installs it through AliasFileScope and opens ERP. For
 * MySQL, a CATALOGUE alias on an existing database creates the scratch database and drops it in
 * TearDown. Server backends are skipped when their environment variables are missing. The tests
 * cover field access in any case, master/detail following, line splitting of text fields,
 * multi-statement refusal, alias changes, reconnection, login errors and alias location lines.
 */
#include "db/AliasDatabase.h"
#include "db/FbDatabase.h"
#include "tests/db/AliasTestSupport.h"
#include "tests/db/FbTestSupport.h"
#include "tests/support/Servers.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace db;
using aliastest::AliasFileScope;

namespace {

enum class Backend { Sqlite, MySql, Firebird };

// Gives the suffix gtest appends to each instantiated test's name; the last return is reached only
// for a value outside the enum.
std::string backendName(const testing::TestParamInfo<Backend>& info)
{
    switch (info.param) {
    case Backend::Sqlite:
        return "Sqlite";
    case Backend::MySql:
        return "MySql";
    case Backend::Firebird:
        return "Firebird";
    }
    return "?";
}

// Each test gets an empty database on one backend, reached through the alias ERP.
class AliasDatabaseTest : public testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        // The body of the [ERP] alias; each backend case fills it in.
        std::string section;
        switch (GetParam()) {
        case Backend::Sqlite: {
            const std::string path = (temp / "erp.db").string();
            sqlite3* raw = nullptr;
            // Opening creates the file, so the alias points at an existing empty database.
            ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
            sqlite3_close(raw);
            section = "DRIVER=SQLITE\nDATABASE NAME=" + path + "\n";
            textType = "TEXT";
            break;
        }
        case Backend::MySql: {
            std::string host, port, database;
            // requireServerEnv also fills the user and password members that the alias login uses
            // later. They stay empty for SQLite.
            if (!testsupport::requireServerEnv("QUENBY_MYSQL_HOST", host) ||
                !testsupport::requireServerEnv("QUENBY_MYSQL_PORT", port) ||
                !testsupport::requireServerEnv("QUENBY_MYSQL_DATABASE", database) ||
                !testsupport::requireServerEnv("QUENBY_MYSQL_USER", user) ||
                !testsupport::requireServerEnv("QUENBY_MYSQL_PASSWORD", password))
                GTEST_SKIP();
            // The pid and a per-process counter give each test its own database, for example
            // quenby_test_4242_1 and then quenby_test_4242_2.
            static int counter = 0;
            mysqlDatabase = "quenby_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
            const std::string server = "SERVER NAME=" + host + "\nPORT=" + port + "\n";
            // A CATALOGUE-only file is installed first, so the catalogue can connect before the
            // scratch database exists.
            writeAliases("[CATALOGUE]\nDRIVER=MYSQL\n" + server + "DATABASE NAME=" + database + "\n");
            catalogue.AliasName = "CATALOGUE";
            catalogue.Params = {"USER NAME=" + user, "PASSWORD=" + password};
            catalogue.Open();
            TQuery create;
            create.Database = &catalogue;
            create.SQL = {"CREATE DATABASE " + mysqlDatabase};
            create.ExecSQL();
            section = "DRIVER=MYSQL\n" + server + "DATABASE NAME=" + mysqlDatabase + "\n";
            // The rewritten file keeps CATALOGUE next to ERP, so the catalogue stays described for
            // TearDown and for the reconnect test.
            extraAliases = "[CATALOGUE]\nDRIVER=MYSQL\n" + server + "DATABASE NAME=" + database + "\n";
            textType = "MEDIUMTEXT";
            break;
        }
        case Backend::Firebird: {
            std::string server, dataDir;
            if (!testsupport::requireServerEnv("QUENBY_FB_SERVER", server) ||
                !testsupport::requireServerEnv("QUENBY_FB_DATA_DIR", dataDir) ||
                !testsupport::requireServerEnv("QUENBY_FB_USER", user) ||
                !testsupport::requireServerEnv("QUENBY_FB_PASSWORD", password))
                GTEST_SKIP();
            // Held as a member, so the scratch directory lasts as long as the test.
            fbDir = std::make_unique<fbtest::ScratchDir>(dataDir);
            // The Firebird location has the form server:path.
            const std::string name = server + ":" + fbDir->file("erp.fdb");
            TFbDatabase created;
            created.CreateDatabase("CREATE DATABASE '" + name + "' USER '" + user + "' PASSWORD '" + password +
                                   "' DEFAULT CHARACTER SET UTF8");
            section = "DRIVER=FIREBIRD\nSERVER NAME=" + name + "\nCHARSET=UTF8\n";
            textType = "BLOB SUB_TYPE TEXT";
            break;
        }
        }
        // extraAliases is empty except on MySQL.
        writeAliases("[ERP]\n" + section + extraAliases);
        database.AliasName = "ERP";
        database.DatabaseName = "SISMULT";
        database.Params = {"USERNAME=" + user, "PASSWORD=" + password};
        database.Open();
        ASSERT_TRUE(database.Connected());
    }

    // The scratch database is dropped only if it was created and the catalogue is still connected;
    // a skipped SetUp leaves mysqlDatabase empty.
    void TearDown() override
    {
        database.Close();
        if (!mysqlDatabase.empty() && catalogue.Connected()) {
            TQuery drop;
            drop.Database = &catalogue;
            drop.SQL = {"DROP DATABASE " + mysqlDatabase};
            drop.ExecSQL();
        }
    }

    // The old scope is released before the new one is made, so two scopes never exist at once.
    void writeAliases(const std::string& text)
    {
        aliasFile = temp.write("aliases.conf", text).string();
        scope.reset();
        scope = std::make_unique<AliasFileScope>(aliasFile);
    }

    // A string literal's body: quotes doubled; MySQL also reads backslashes as escapes by default.
    std::string literal(const std::string& text) const
    {
        // For example, it's becomes it''s everywhere. On MySQL, C:\A also becomes C:\\A.
        std::string escaped;
        for (char c : text) {
            if (c == '\'')
                escaped += "''";
            else if (c == '\\' && GetParam() == Backend::MySql)
                escaped += "\\\\";
            else
                escaped += c;
        }
        return escaped;
    }

    // ExecSQL is for statements that return no rows; Open refuses those (see
    // SeveralStatementsInOneTextRunNone).
    void exec(const std::string& sql)
    {
        TQuery query;
        query.Database = &database;
        query.SQL = {sql};
        query.ExecSQL();
    }

    testsupport::TempDir temp;
    std::string aliasFile;
    std::unique_ptr<AliasFileScope> scope;
    std::unique_ptr<fbtest::ScratchDir> fbDir;
    std::string user, password, textType, mysqlDatabase, extraAliases;
    TDatabase catalogue;
    TDatabase database;
};

TEST_P(AliasDatabaseTest, CompanyScanReadsRowsInServerOrder)
{
    // The column names are in mixed case, so FieldByName is exercised in other cases than the ones
    // used here.
    exec("CREATE TABLE EMPRESAS (NUMERO INTEGER, dir_sist VARCHAR(100), executa VARCHAR(40), cam_pri VARCHAR(40))");
    exec("INSERT INTO EMPRESAS VALUES (20, '" + literal("C:\\LANOVIRA\\FILIAL") + "', 'Filial.exe', 'FILIAL01')");
    // The trailing backslash sits just before the closing quote; on MySQL, left unescaped, it
    // would escape that quote.
    exec("INSERT INTO EMPRESAS VALUES (3, '" + literal("C:\\LANOVIRA\\MATRIZ\\") + "', 'Matriz.exe', 'MATRIZ')");
    // A NULL is read back as an empty string (row 7 below).
    exec("INSERT INTO EMPRESAS VALUES (7, NULL, 'Folha.exe', 'FOLHA')");

    TQuery query;
    query.Database = &database;
    query.SQL.clear();
    query.SQL.push_back("SELECT * FROM EMPRESAS ORDER BY NUMERO");
    query.Open();
    EXPECT_EQ(query.RecordCount(), 3);
    struct Row
    {
        int numero;
        const char* dir;
        const char* alias;
    };
    // Inserted as 20, 3, 7; the ORDER BY must return 3, 7, 20.
    const Row rows[] = {
        {3, "C:\\LANOVIRA\\MATRIZ\\", "MATRIZ"}, {7, "", "FOLHA"}, {20, "C:\\LANOVIRA\\FILIAL", "FILIAL01"}};
    for (const Row& row : rows) {
        ASSERT_FALSE(query.Eof());
        EXPECT_EQ(query.FieldByName("NUMERO").AsInteger(), row.numero);
        EXPECT_EQ(query.FieldByName("numero").AsString(), std::to_string(row.numero));
        EXPECT_EQ(query.FieldByName("dir_sist").AsString(), row.dir);
        EXPECT_EQ(query.FieldByName("CAM_PRI").AsString(), row.alias);
        query.Next();
    }
    EXPECT_TRUE(query.Eof());
    EXPECT_EQ(query.FieldByName("cam_pri").AsString(), "FILIAL01") << "the last row stays current";
    EXPECT_THROW(query.FieldByName("nothing"), EDatabaseError);
    // The current row is still 20, whose executa value Filial.exe does not convert to an integer.
    EXPECT_THROW(query.FieldByName("executa").AsInteger(), EDatabaseError);
    query.Close();
    // After Close the query reads as empty: Eof is true and the count is 0.
    EXPECT_TRUE(query.Eof());
    EXPECT_EQ(query.RecordCount(), 0);

    query.SQL = {"SELECT * FROM EMPRESAS WHERE NUMERO > 100"};
    query.Open();
    EXPECT_EQ(query.RecordCount(), 0);
    EXPECT_TRUE(query.Eof());
    // With no rows, an existing column reads as an empty string or 0 instead of throwing.
    EXPECT_EQ(query.FieldByName("cam_pri").AsString(), "");
    EXPECT_EQ(query.FieldByName("NUMERO").AsInteger(), 0);

    query.SQL = {"SELECT * FROM NO_SUCH_TABLE"};
    // A failed Open leaves the query inactive.
    EXPECT_THROW(query.Open(), EDatabaseError);
    EXPECT_FALSE(query.Active());
}

TEST_P(AliasDatabaseTest, DetailTableFollowsItsMasterRow)
{
    // textType is the long-text type chosen for this backend in SetUp.
    exec("CREATE TABLE scripts (programa VARCHAR(20) NOT NULL, versao VARCHAR(10) NOT NULL, texto " + textType +
         " NOT NULL, liberado CHAR(1))");
    struct Script
    {
        const char* programa;
        const char* versao;
        const char* texto;
        const char* liberado;
    };
    // Only three rows pass the master filter: version 3 is not released, and VAZEVARIDA is another
    // program.
    const Script scripts[] = {
        {"TEXTILMATRIZ", "9", "ALTER TABLE A ADD B INTEGER;\r\nCOMMIT;\r\n", "S"},
        {"TEXTILMATRIZ", "10", "CREATE TABLE X (Y INTEGER);\r\n", "S"},
        {"TEXTILMATRIZ", "2", "UPDATE T SET V = 'it''s';\r\n\r\n-- done", "S"},
        {"TEXTILMATRIZ", "3", "not released", "N"},
        {"VAZEVARIDA", "2", "other program", "S"},
    };
    for (const Script& s : scripts)
        exec(std::string("INSERT INTO scripts VALUES ('") + s.programa + "', '" + s.versao + "', '" + literal(s.texto) +
             "', '" + s.liberado + "')");

    TQuery master;
    master.Database = &database;
    master.SQL = {"select programa,versao from scripts where programa='TEXTILMATRIZ' and versao>'1' and "
                  "liberado='S' order by versao"};
    TTable detail;
    detail.Database = &database;
    detail.TableName = "scripts";
    // Each detail row is matched on both key fields against the master's current programa and
    // versao.
    detail.IndexFieldNames = "programa;versao";
    detail.MasterFields = "programa;versao";
    detail.MasterSource = &master;

    master.Open();
    ASSERT_EQ(master.RecordCount(), 3);
    detail.Open();
    // Versions compare as text on the server: "10" < "2" < "9".
    const std::vector<std::vector<std::string>> expected = {
        {"CREATE TABLE X (Y INTEGER);"},
        {"UPDATE T SET V = 'it''s';", "", "-- done"},
        {"ALTER TABLE A ADD B INTEGER;", "COMMIT;"},
    };
    const char* versions[] = {"10", "2", "9"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_FALSE(master.Eof());
        EXPECT_EQ(master.FieldByName("versao").AsString(), versions[i]);
        // Each master row has exactly one matching detail row.
        ASSERT_EQ(detail.RecordCount(), 1) << versions[i];
        EXPECT_EQ(detail.FieldByName("versao").AsString(), versions[i]);
        // AsLines splits on CRLF. A trailing CRLF adds no empty line, while an empty line in the
        // middle is kept.
        EXPECT_EQ(detail.FieldByName("texto").AsLines(), expected[i]);
        master.Next(); // the open detail follows without being reopened
    }
    EXPECT_TRUE(master.Eof());
    // Once the master is past its end, the detail still shows the master's last row.
    EXPECT_EQ(detail.FieldByName("versao").AsString(), "9");

    // Open and close per row, as the script update does.
    detail.Close();
    // After First and a fresh Open, the detail matches the master's first row, version 10.
    master.First();
    detail.Open();
    EXPECT_EQ(detail.FieldByName("versao").AsString(), "10");
    detail.Close();
    EXPECT_FALSE(detail.Active());

    // No master row: no detail row.
    master.SQL = {"select programa,versao from scripts where programa='NONE'"};
    // The same master object is reopened with new SQL that matches nothing.
    master.Open();
    detail.Open();
    EXPECT_EQ(detail.RecordCount(), 0);
    EXPECT_TRUE(detail.FieldByName("texto").AsLines().empty());
    master.Close();
    // Once the master is closed, the detail has no rows.
    EXPECT_EQ(detail.RecordCount(), 0);
}

TEST_P(AliasDatabaseTest, TextLinesSurviveTheRoundTrip)
{
    exec("CREATE TABLE notes (id INTEGER, texto " + textType + ")");
    struct Case
    {
        std::string text;
        std::vector<std::string> lines;
    };
    // A lone CR is not a separator, a bare LF is, and "\r\n" alone gives one empty line. Accented
    // UTF-8 text must survive unchanged.
    const Case cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\r\n\r\ntwo", {"one", "", "two"}},
        {"unix\nlines\n", {"unix", "lines"}},
        {"cr\ralone", {"cr\ralone"}},
        {"\r\n", {""}},
        {"ação\r\nçedilha", {"ação", "çedilha"}},
    };
    // The ids keep the case order, so ORDER BY id reads the cases back in sequence.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        exec("INSERT INTO notes VALUES (" + std::to_string(i) + ", '" + literal(cases[i].text) + "')");
    TQuery query;
    query.Database = &database;
    query.SQL = {"SELECT texto FROM notes ORDER BY id"};
    query.Open();
    for (const Case& c : cases) {
        ASSERT_FALSE(query.Eof());
        EXPECT_EQ(query.FieldByName("texto").AsLines(), c.lines) << c.text;
        query.Next();
    }
}

// Every driver refuses a text of several statements as a whole instead of running part of it.
TEST_P(AliasDatabaseTest, SeveralStatementsInOneTextRunNone)
{
    exec("CREATE TABLE several (id INTEGER)");
    // The second text puts a valid insert before garbage; the count of 0 below shows nothing ran,
    // not even the valid part.
    const char* texts[] = {
        "INSERT INTO several VALUES (1); INSERT INTO several VALUES (2)",
        "INSERT INTO several VALUES (1); garbage",
    };
    for (const char* text : texts) {
        EXPECT_THROW(exec(text), EDatabaseError) << text;
        TQuery query;
        query.Database = &database;
        query.SQL = {std::string("SELECT COUNT(*) AS ct FROM several; DELETE FROM several")};
        EXPECT_THROW(query.Open(), EDatabaseError);
        query.SQL = {"SELECT COUNT(*) AS ct FROM several"};
        query.Open();
        EXPECT_EQ(query.FieldByName("ct").AsInteger(), 0) << text;
    }
    // A trailing semicolon followed by whitespace still counts as one statement.
    exec("INSERT INTO several VALUES (3);  \n");

    // Open wants rows: a statement without them is an error, never an empty result.
    TQuery query;
    query.Database = &database;
    // This insert goes through Open, which must throw because the statement returns no rows.
    query.SQL = {"INSERT INTO several VALUES (4)"};
    EXPECT_THROW(query.Open(), EDatabaseError);
    EXPECT_FALSE(query.Active());
    query.SQL = {"SELECT COUNT(*) AS ct FROM several"};
    query.Open();
    // MySQL can only tell once the statement has run.
    EXPECT_EQ(query.FieldByName("ct").AsInteger(), GetParam() == Backend::MySql ? 2 : 1);
}

TEST_P(AliasDatabaseTest, ReopeningUnderAnotherAliasRaises)
{
    // Opening again under the same alias changes nothing.
    database.Open(); // same alias: nothing happens
    EXPECT_TRUE(database.Connected());
    database.AliasName = "ELSEWHERE";
    // Changing the alias while connected throws. After Close, ELSEWHERE is not in the file, so
    // Open throws EUnknownAlias.
    EXPECT_THROW(database.Open(), EDatabaseError);
    database.Close();
    EXPECT_THROW(database.Open(), EUnknownAlias);
    database.AliasName = "ERP";
    database.Open();
    EXPECT_TRUE(database.Connected());
}

// The catalogue connection outlives a server-side disconnect (an idle timeout, a restart).
using AliasMySqlTest = AliasDatabaseTest;

TEST_P(AliasMySqlTest, ReconnectsAfterTheServerDroppedTheSession)
{
    TQuery query;
    query.Database = &database;
    query.SQL = {"SELECT CONNECTION_ID() AS id"};
    query.Open();
    const std::string id = query.FieldByName("id").AsString();
    TQuery kill;
    kill.Database = &catalogue;
    // The catalogue connection ends the session of the database connection; the next Open must
    // reconnect and get a new id.
    kill.SQL = {"KILL " + id};
    kill.ExecSQL();
    query.Open();
    EXPECT_NE(query.FieldByName("id").AsString(), id);
}

// SQLite has no login; the servers refuse a wrong password with their own message.
using AliasLoginTest = AliasDatabaseTest;

TEST_P(AliasLoginTest, WrongPasswordIsRefused)
{
    TDatabase other;
    // The alias is written in lower case here, so the lookup has to match alias names without
    // regard to case.
    other.AliasName = "erp";
    other.Params = {"USER NAME=" + user, "PASSWORD=not-the-password"};
    try {
        other.Open();
        FAIL() << "opened with a wrong password";
    } catch (const EDatabaseError& e) {
        const std::string message = e.what();
        // Each server words the refusal differently; MySQL says Access denied, Firebird mentions
        // the user name and password.
        const char* expected = GetParam() == Backend::MySql ? "Access denied" : "user name and password";
        EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
    EXPECT_FALSE(other.Connected());
}

// An alias with both location lines opens the database that AliasParam reports for it.
TEST(AliasLocation, OpensTheDatabaseAliasParamReports)
{
    testsupport::TempDir temp;
    const std::string fdb = (temp / "launcher.fdb").string();
    {
        TFbDatabase created;
        // The block closes the creating connection before the alias opens the file.
        created.CreateDatabase("CREATE DATABASE '" + fdb + "' USER 'ROOT'");
    }
    const std::string sqlite = (temp / "launcher.db").string();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(sqlite.c_str(), &raw), SQLITE_OK);
    sqlite3_close(raw);
    const std::string missing = (temp / "absent").string();
    for (const auto& [driver, path] : {std::pair{"FIREBIRD", fdb}, std::pair{"SQLITE", sqlite}}) {
        // Each line appears alone, then together with a missing path in the other line. AliasParam
        // must report the existing file in every case, whichever line holds it.
        const std::string cases[] = {
            "SERVER NAME=" + path + "\n",
            "DATABASE NAME=" + path + "\n",
            "SERVER NAME=" + missing + "\nDATABASE NAME=" + path + "\n",
            "DATABASE NAME=" + missing + "\nSERVER NAME=" + path + "\n",
        };
        for (const std::string& lines : cases) {
            // The same file name is rewritten for each case, and a new scope installs it.
            const auto file =
                temp.write("aliases.conf", std::string("[LAUNCHER]\nDRIVER=") + driver + "\nUSER NAME=ROOT\n" + lines);
            AliasFileScope scope(file.string());
            ASSERT_EQ(AliasParam("LAUNCHER", "SERVER NAME"), path);
            TDatabase database;
            database.AliasName = "LAUNCHER";
            EXPECT_NO_THROW(database.Open()) << lines;
            EXPECT_TRUE(database.Connected()) << lines;
        }
    }
}

// AliasDatabaseTest runs on all three backends, AliasMySqlTest on MySQL alone, and AliasLoginTest
// on the two servers only.
INSTANTIATE_TEST_SUITE_P(Drivers, AliasDatabaseTest,
                         testing::Values(Backend::Sqlite, Backend::MySql, Backend::Firebird), backendName);
INSTANTIATE_TEST_SUITE_P(Server, AliasMySqlTest, testing::Values(Backend::MySql), backendName);
INSTANTIATE_TEST_SUITE_P(Servers, AliasLoginTest, testing::Values(Backend::MySql, Backend::Firebird), backendName);

} // namespace
