/*
 * Lays out a simulated installation for the discovery tests. SetUpTestSuite creates a set of
 * Firebird ERP databases once per server and shares them; a file lock and a ready marker make
 * parallel test processes wait for the first one. Per test, SetUp builds a Windows-style prefix
 * with a registry and an archiver, a working directory holding aliases.conf, and a shell handler
 * that records addresses. Helpers then write launchers (SQLite or Firebird), executables and INI
 * files before showMainScreen builds the form. TearDown destroys the form before it clears the
 * handler and the directories.
 */
#include "tests/discovery/InstallationFixture.h"

#include "db/Driver.h"
#include "db/FbDatabase.h"
#include "platform/gui/Shell.h"
#include "tests/db/FbTestSupport.h"
#include "tests/support/Servers.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace discoverytest {

namespace {

// Lives from SetUpTestSuite to TearDownTestSuite, and only when every server variable was set.
struct Suite
{
    fbtest::FbServer server;
    // The ERP databases: made once per server and only read, shared by every test process.
    std::filesystem::path erpDir;
    // What a test creates for itself.
    std::unique_ptr<fbtest::ScratchDir> scratch;
};
// Null when the server variables are missing, and SetUp then leaves the test inactive.
Suite* suite = nullptr;

// Commits after each statement, so a table created by one statement exists for the INSERTs that
// follow. The default dialect is 1.
void createFbDatabase(const std::string& location, const std::vector<std::string>& statements, int dialect = 1)
{
    db::TFbDatabase database;
    db::TFbTransaction tr;
    database.SQLDialect = dialect;
    database.CreateDatabase("CREATE DATABASE '" + location + "' USER '" + suite->server.user + "' PASSWORD '" +
                            suite->server.password + "'");
    database.DefaultTransaction = &tr;
    tr.DefaultDatabase = &database;
    for (const std::string& sql : statements) {
        database.ExecuteImmediate(tr, sql);
        tr.Commit();
    }
    database.Close();
}

// Text values go through quoteDoubled, and NUMERO is written as a bare number.
std::vector<std::string> empresasStatements(const std::vector<Company>& rows)
{
    std::vector<std::string> statements;
    for (const Company& row : rows)
        statements.push_back("INSERT INTO EMPRESAS (NUMERO, DIR_SIST, EXECUTA, CAM_PRI) VALUES (" +
                             std::to_string(row.numero) + ", " + db::detail::quoteDoubled(row.dirSist) + ", " +
                             db::detail::quoteDoubled(row.executa) + ", " + db::detail::quoteDoubled(row.camPri) + ")");
    return statements;
}

// Alias name and database file. sumida.fdb is never created, so SUMIDA points at a missing file.
const char* const suiteAliases[][2] = {
    {"FABRICA", "fabrica.fdb"}, {"MATRIZ1", "matriz1.fdb"},     {"MATRIZ2", "matriz2.fdb"},
    {"FOLHA", "folha.fdb"},     {"FILIAL", "filial.fdb"},       {"FILIALRZ", "filialrz.fdb"},
    {"LOJANAO", "lojanao.fdb"}, {"MINUSCULA", "minuscula.fdb"}, {"SUMIDA", "sumida.fdb"},
};

} // namespace

void InstallationTest::SetUpTestSuite()
{
    fbtest::FbServer server;
    for (auto [name, field] :
         {std::pair{"QUENBY_FB_SERVER", &server.server}, std::pair{"QUENBY_FB_DATA_DIR", &server.dataDir},
          std::pair{"QUENBY_FB_USER", &server.user}, std::pair{"QUENBY_FB_PASSWORD", &server.password}}) {
        // Any missing or empty variable returns early and leaves suite null.
        const char* value = std::getenv(name);
        if (!value || !*value)
            return; // each test reports the missing server
        *field = value;
    }
    suite = new Suite{server, std::filesystem::path(server.dataDir) / "discovery-erp-1", {}};

    // Test processes run side by side: the first one makes the databases, under a lock.
    std::filesystem::create_directories(suite->erpDir);
    // Widens the directory's mode to every user, past the umask.
    chmod(suite->erpDir.c_str(), 0777);
    const int lock = open((suite->erpDir / "lock").c_str(), O_CREAT | O_RDWR, 0600);
    if (lock < 0)
        throw std::runtime_error("cannot open the lock of " + suite->erpDir.string());
    // Blocks until the process that holds the lock finishes. Unlock closes the descriptor,
    // releasing the lock on every return and throw.
    flock(lock, LOCK_EX);
    struct Unlock
    {
        int fd;
        ~Unlock() { close(fd); }
    } unlock{lock};
    // The marker is written only after every database exists, so its presence means the set is
    // complete.
    if (std::filesystem::exists(suite->erpDir / "ready"))
        return;
    // Removes half-made files first, since CREATE DATABASE would fail on an existing file.
    for (const auto& alias : suiteAliases)
        std::filesystem::remove(suite->erpDir / alias[1]); // left by a process that did not finish
    createFbDatabase(fbLocation("fabrica.fdb"),
                     {"CREATE TABLE SHIMA_ECON (ID INTEGER)", "CREATE TABLE ORDEM_SST (NUMERO INTEGER)"});
    createFbDatabase(fbLocation("matriz1.fdb"), {"CREATE TABLE ORDEM_SST (NUMERO INTEGER)"});
    createFbDatabase(fbLocation("matriz2.fdb"), {"CREATE TABLE ORDEM_SST (NUMERO INTEGER, DATA DATE)"});
    createFbDatabase(fbLocation("folha.fdb"), {"CREATE TABLE MES_VALE (MES INTEGER)"});
    createFbDatabase(fbLocation("filial.fdb"), {"CREATE TABLE CLIENTES (CODIGO INTEGER)"});
    createFbDatabase(fbLocation("filialrz.fdb"), {"CREATE TABLE REDUCAO_Z (NUMERO INTEGER)"});
    createFbDatabase(fbLocation("lojanao.fdb"), {"CREATE TABLE REDUCAO_Z (DATA DATE)"});
    // Quoted identifiers need dialect 3.
    createFbDatabase(fbLocation("minuscula.fdb"), {"CREATE TABLE ORDEM_SST (\"numero\" INTEGER)"}, 3);
    // Written last, so other processes skip creation only once every database above exists.
    std::ofstream(suite->erpDir / "ready") << "";
}

void InstallationTest::TearDownTestSuite()
{
    // Also frees the scratch directory that firebirdLauncher may have created.
    delete suite;
    suite = nullptr;
}

// Builds the server-qualified location, e.g. server "host" gives "host:<data
// dir>/discovery-erp-1/fabrica.fdb".
std::string InstallationTest::fbLocation(const std::string& file)
{
    return suite->server.server + ":" + (suite->erpDir / file).string();
}

// m_serversReady becomes true only when both variables are present and the suite was set up.
// Otherwise nothing is prepared.
void InstallationTest::SetUp()
{
    std::string fb;
    if (!testsupport::requireServerEnv("QUENBY_FB_SERVER", fb) ||
        !testsupport::requireServerEnv("QUENBY_MYSQL_PORT", m_mysqlPort) || !suite)
        return;
    m_serversReady = true;
    m_prefix.emplace(m_wineDir.path());
    // The default layout has a registry built with true, and the archiver installed under "Program
    // Files".
    m_prefix->writeSystemReg(testsupport::WinePrefix::systemReg(true, "C:\\Program Files (x86)"));
    m_prefix->installWinRar("Program Files");
    m_cwd.emplace(m_dir.path());
    m_aliases.emplace((m_dir.path() / "aliases.conf").string());
    // Records every address instead of opening it, and reports success.
    platform::setShellOpenHandler([this](const QString& address) {
        m_opened << address;
        return true;
    });
}

void InstallationTest::TearDown()
{
    // The form goes first, while the handler and the directories it may use still exist.
    m_form.reset();
    platform::setShellOpenHandler({});
    m_aliases.reset();
    m_cwd.reset();
    m_prefix.reset();
}

std::string InstallationTest::checkAliasSection() const
{
    return "[Check]\nDRIVER=MYSQL\nSERVER NAME=127.0.0.1\nPORT=" + m_mysqlPort + "\nDATABASE NAME=lanovira_check\n\n";
}

// The check section comes first, then each suite alias as a Firebird section, then the caller's
// sections.
void InstallationTest::writeAliases(const std::string& extraSections)
{
    std::string text = checkAliasSection();
    for (const auto& alias : suiteAliases)
        text += std::string("[") + alias[0] + "]\nDRIVER=FIREBIRD\nSERVER NAME=" + fbLocation(alias[1]) + "\n\n";
    text += extraSections;
    m_dir.write("aliases.conf", text);
}

// With withTable false, only an OUTRA table is created and rows are ignored, so EMPRESAS is
// missing.
std::string InstallationTest::sqliteLauncher(const std::string& name, const std::vector<Company>& rows, bool withTable)
{
    const std::string path = (m_dir.path() / "launchers" / name).string();
    std::filesystem::create_directories(m_dir.path() / "launchers");
    sqlite3* handle = nullptr;
    if (sqlite3_open(path.c_str(), &handle) != SQLITE_OK)
        throw std::runtime_error("cannot create " + path);
    // Closes the handle even when a statement throws.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> owner(handle, &sqlite3_close);
    std::vector<std::string> statements = {withTable ? "CREATE TABLE EMPRESAS (NUMERO INTEGER, DIR_SIST TEXT, "
                                                       "EXECUTA TEXT, CAM_PRI TEXT)"
                                                     : "CREATE TABLE OUTRA (X INTEGER)"};
    if (withTable)
        for (std::string& insert : empresasStatements(rows))
            statements.push_back(std::move(insert));
    for (const std::string& sql : statements)
        if (sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(handle));
    return path;
}

std::string InstallationTest::firebirdLauncher(const std::string& name, const std::vector<Company>& rows)
{
    // The scratch directory is created on first use and kept for the rest of the suite.
    if (!suite->scratch)
        suite->scratch = std::make_unique<fbtest::ScratchDir>(suite->server.dataDir);
    const std::string location = suite->server.server + ":" + suite->scratch->file(name);
    std::vector<std::string> statements = {"CREATE TABLE EMPRESAS (NUMERO INTEGER, DIR_SIST VARCHAR(100), "
                                           "EXECUTA VARCHAR(40), CAM_PRI VARCHAR(40))"};
    for (std::string& insert : empresasStatements(rows))
        statements.push_back(std::move(insert));
    createFbDatabase(location, statements);
    return location;
}

void InstallationTest::installExecutable(const std::string& windowsPath)
{
    // Expects a path starting with a drive: "C:\Folha\Folha.exe" becomes "Folha/Folha.exe" under
    // drive C, with content "MZ".
    std::string relative = windowsPath.substr(3); // below "C:\"
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    testsupport::WinePrefix::write(m_prefix->driveC() / relative, "MZ");
}

void InstallationTest::installFile(const std::string& name, const std::string& contents)
{
    m_dir.write(name, contents);
}

Tfrmquenbyupdate& InstallationTest::showMainScreen(bool confirmed)
{
    m_form = std::make_unique<Tfrmquenbyupdate>();
    // The main form owns the confirmation form, and its Tag carries the user's answer: 1 confirms,
    // 0 declines.
    auto* confirmation = new platform::Form(m_form.get());
    confirmation->Tag = confirmed ? 1 : 0;
    m_form->setConfirmationForm(confirmation);
    m_form->show();
    return *m_form;
}

void InstallationTest::singleStore(const std::string& alias)
{
    installFile("Balcao.exe");
    // Two leading spaces, then the alias padded to 30 characters, so "IGNORADO" always starts at
    // the same column, e.g. "  FILIAL" plus 22 spaces.
    std::string field = "  " + alias;
    field.resize(30, ' ');
    installFile("Balcao.INI", "[BALCAO]ALIAS=" + field + "IGNORADO\r\nSEGUNDA=LINHA\r\n");
}

std::string InstallationTest::sqliteSection(const std::string& alias, const std::string& path)
{
    return "[" + alias + "]\nDRIVER=SQLITE\nDATABASE NAME=" + path + "\n\n";
}

QStringList InstallationTest::messages() const
{
    QStringList out;
    for (const auto& message : m_messages.messages())
        out << (message.kind == platform::MessageKind::Error ? QStringLiteral("error: ") : QString()) + message.text;
    return out;
}

QStringList InstallationTest::items(const TCheckListBox* list)
{
    QStringList out;
    for (int i = 0; i < list->Count(); ++i)
        out << list->Items(i) + (list->Checked(i) ? QStringLiteral(" [x]") : QString());
    return out;
}

QString InstallationTest::marker(const TLabel* label)
{
    // Colours other than green and red show as "other".
    const QString colour = label->FontColor() == clGreen ? QStringLiteral("green")
                           : label->FontColor() == clRed ? QStringLiteral("red")
                                                         : QStringLiteral("other");
    return label->Caption() + QStringLiteral(" (") + colour + QStringLiteral(")");
}

} // namespace discoverytest
