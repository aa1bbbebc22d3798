/*
 * Tests the discovery that the update screen runs when it is shown. Each test lays out an
 * installation through InstallationTest, shows the form, and then checks the messages, the marker
 * labels (caption plus colour), the check-list items, whether the run stopped and how many
 * discovery runs happened. Two tests cover installations that reach the ready state. A
 * parameterized table of Case rows covers failures and edge cases, each row pairing a layout with
 * its expected effects. Every test returns at once when SetUp found no servers.
 */
#include "scripts/uAguarde.h"
#include "tests/discovery/InstallationFixture.h"
#include "tests/support/PrintCase.h"

#include <QPushButton>

#include <functional>

using discoverytest::Company;
using discoverytest::InstallationTest;

namespace {

// The status bar text of the ready screen.
const QString readyText = QStringLiteral("Clique em Atualizar agora ou pressione <ENTER>.");
const QString notFound = QStringLiteral("Não encontrado (red)");
// The marker of a line that found nothing: five spaces in red, in the format that marker() builds.
const QString blank = QString(5, QLatin1Char(' ')) + QStringLiteral(" (red)"); // the design's five blanks

// The expected marker for a file that was found, e.g. "Grupex.exe - Será atualizado (green)".
QString toBeUpdated(const QString& path)
{
    return path + QStringLiteral(" - Será atualizado (green)");
}

// Checks the state shared by every run that reached ready: not stopped, button enabled and
// focused, the catalogue connection open, the Firebird connection closed and the confirmation form
// released.
void expectReady(const InstallationTest& t)
{
    Tfrmquenbyupdate& form = *t.m_form;
    EXPECT_FALSE(t.stopped());
    EXPECT_EQ(form.StatusBar1->PanelText(0), readyText);
    EXPECT_TRUE(form.Button1->isEnabled());
    // Focused and a dialog's auto-default button: Enter presses it.
    EXPECT_EQ(form.focusWidget(), form.Button1);
    EXPECT_TRUE(form.Button1->autoDefault());
    // ASSERT in a void helper returns only from this helper, so the caller's later checks still
    // run.
    ASSERT_NE(form.aguarde, nullptr);
    EXPECT_TRUE(form.aguarde->Database1.Connected());
    EXPECT_FALSE(form.aguarde->FbDatabase1.Connected());
    EXPECT_EQ(form.CurrentFileSize, 0);
    EXPECT_EQ(form.confirmationForm(), nullptr); // freed
}

TEST_F(InstallationTest, MultiCompanyShapeReachesReady)
{
    // Without the servers, SetUp leaves m_serversReady false and the test checks nothing.
    if (!m_serversReady)
        return;
    installFile("Grupex.exe");
    // Rows inserted out of order: the scan goes by NUMERO.
    const std::vector<Company> companies = {
        {3, "C:\\Lanovira\\Matriz2", "Textil.exe", "MATRIZ2"}, {1, "C:\\Lanovira\\Matriz", "Textil.exe", "MATRIZ1"},
        {2, "C:\\Lanovira\\Filial\\", "Loja.exe", "FILIAL"},   {4, "C:\\Lanovira\\Fabrica", "Fabrica.exe", "FABRICA"},
        {5, "C:\\Lanovira\\Loja", "Loja.exe", "LOJANAO"},      {6, "C:\\Lanovira\\RZ", "Loja.exe", "FILIALRZ"},
    };
    // Joins the directory and executable with one backslash: "C:\Lanovira\Filial\" already ends in
    // one, so it gives "C:\Lanovira\Filial\Loja.exe".
    for (const Company& c : companies)
        installExecutable(c.dirSist + (c.dirSist.ends_with('\\') ? "" : "\\") + c.executa);
    installExecutable("C:\\Folha\\Folha.exe");
    // The payroll launcher is a Firebird database here. Its location becomes SERVER NAME of the
    // MULTFOLHA section, next to the SQLite MULTLANOVIRA section.
    const std::string payroll = firebirdLauncher("multfolha_ready.fdb", {{1, "C:\\Folha", "Folha.exe", "FOLHA"}});
    writeAliases(sqliteSection("MULTLANOVIRA", sqliteLauncher("multi.db", companies)) +
                 "[MULTFOLHA]\nDRIVER=FIREBIRD\nSERVER NAME=" + payroll + "\n\n");

    Tfrmquenbyupdate& form = showMainScreen();

    // An empty list means no message box of any kind appeared.
    EXPECT_EQ(messages(), QStringList());
    expectReady(*this);
    // SetUp installs the archiver under "Program Files", and that base directory is what the form
    // finds.
    EXPECT_EQ(form.WinRarBaseDir, QStringLiteral("C:\\Program Files"));
    EXPECT_EQ(marker(form.Label7), toBeUpdated(QStringLiteral("Grupex.exe")));
    // Only the first company of a kind in NUMERO order gives its executable to the marker.
    EXPECT_EQ(marker(form.Label8), toBeUpdated(QStringLiteral("C:\\Lanovira\\Matriz\\Textil.exe")));
    EXPECT_EQ(marker(form.Label9), toBeUpdated(QStringLiteral("C:\\Lanovira\\Filial\\Loja.exe")));
    EXPECT_EQ(marker(form.Label14), toBeUpdated(QStringLiteral("C:\\Lanovira\\Fabrica\\Fabrica.exe")));
    EXPECT_EQ(marker(form.Label16), toBeUpdated(QStringLiteral("C:\\Folha\\Folha.exe")));
    // NUMERO 1 (MATRIZ1) comes before NUMERO 3 (MATRIZ2), although the rows were inserted the
    // other way round.
    EXPECT_EQ(items(form.CheckListBox1), (QStringList{"MATRIZ1 [x]", "MATRIZ2 [x]"}));
    // FILIALRZ has REDUCAO_Z without DATA; LOJANAO, with it, is not offered.
    EXPECT_EQ(items(form.CheckListBox2), (QStringList{"FILIAL [x]", "FILIALRZ [x]"}));
    // Both factory and headquarters marks: the first probe wins.
    EXPECT_EQ(items(form.CheckListBox3), (QStringList{"FABRICA [x]"}));
    // The payroll company comes from the Firebird launcher.
    EXPECT_EQ(items(form.CheckListBox4), (QStringList{"FOLHA [x]"}));
    // The form's own connection is closed again once discovery ends.
    EXPECT_FALSE(form.Database1.Connected());
    // A single discovery run, even with two launchers.
    EXPECT_EQ(form.discoveryRuns(), 1);
    // A picture of the ready screen when asked for one.
    if (const QString file = qEnvironmentVariable("QUENBY_READY_SCREENSHOT"); !file.isEmpty())
        form.grab().save(file);
}

// A single store without a multi-company launcher: Balcao.exe and Balcao.INI name FILIAL, and only
// a SQLite payroll launcher is present.
TEST_F(InstallationTest, SingleStoreShapeReachesReady)
{
    if (!m_serversReady)
        return;
    // Balcao.INI carries the alias FILIAL in its fixed-width field.
    singleStore("FILIAL");
    installExecutable("C:\\Folha\\Folha.exe");
    installExecutable("C:\\Lanovira\\Matriz\\Textil.exe");
    writeAliases(
        sqliteSection("MULTFOLHA", sqliteLauncher("folha.db", {{2, "C:\\Lanovira\\Matriz", "Textil.exe", "MATRIZ1"},
                                                               {1, "C:\\Folha", "Folha.exe", "FOLHA"}})));

    Tfrmquenbyupdate& form = showMainScreen();

    EXPECT_EQ(messages(), QStringList());
    expectReady(*this);
    // Without a multi-company launcher, the store line marks Balcao.exe itself.
    EXPECT_EQ(marker(form.Label9), toBeUpdated(QStringLiteral("Balcao.exe")));
    // Databases found through the payroll launcher are listed, but their lines keep "Não encontrado".
    for (TLabel* label : {form.Label7, form.Label8, form.Label14, form.Label16})
        EXPECT_EQ(marker(label), notFound) << label->objectName().toStdString();
    EXPECT_EQ(items(form.CheckListBox1), (QStringList{"MATRIZ1 [x]"}));
    EXPECT_EQ(items(form.CheckListBox2), (QStringList{"FILIAL [x]"}));
    // No database here has the factory tables, so the list stays empty.
    EXPECT_EQ(items(form.CheckListBox3), QStringList());
    EXPECT_EQ(items(form.CheckListBox4), (QStringList{"FOLHA [x]"}));
}

// One row of the failure table, or an edge case: how the installation is laid out, and
// what discovery shows and does.
struct Case
{
    // Shown in test names and traces.
    const char* name;
    // Builds the installation before the form is shown.
    std::function<void(InstallationTest&)> layout;
    // Expected in order. Error-kind messages carry "error: ", and "{sumida.fdb}" is replaced with
    // the real location.
    QStringList messages;
    bool stopped;
    bool button1Enabled = true;
    QStringList branches = {}; // CheckListBox2
    QString label9 = {};       // empty: not checked
    // The Tag of the confirmation form: false means the user declined.
    bool confirmed = true;
    QStringList opened = {}; // addresses given to the desktop's handler
    int runs = 1;            // discovery runs only after a confirmation and a readable registry
};
QUENBY_PRINT_CASE_BY_NAME(Case)

class DiscoveryOutcomes : public InstallationTest, public ::testing::WithParamInterface<Case>
{
};

// Lays out the row's installation, shows the form with the row's confirmation, and compares every
// effect the row names.
TEST_P(DiscoveryOutcomes, ShowTheirMessageWithTheirEffect)
{
    if (!m_serversReady)
        return;
    const Case& c = GetParam();
    c.layout(*this);
    Tfrmquenbyupdate& form = showMainScreen(c.confirmed);

    QStringList expected = c.messages;
    // The Firebird location depends on the server and its data directory, so it is filled in at
    // run time.
    expected.replaceInStrings(QStringLiteral("{sumida.fdb}"), QString::fromStdString(fbLocation("sumida.fdb")));
    EXPECT_EQ(messages(), expected);
    EXPECT_EQ(stopped(), c.stopped);
    EXPECT_EQ(form.Button1->isEnabled(), c.button1Enabled);
    EXPECT_EQ(items(form.CheckListBox2), c.branches);
    // Only rows that name a marker check Label9.
    if (!c.label9.isEmpty()) {
        EXPECT_EQ(marker(form.Label9), c.label9);
    }
    EXPECT_EQ(m_opened, c.opened);
    EXPECT_EQ(form.discoveryRuns(), c.runs);
    // A declined confirmation never creates the waiting form.
    if (!c.confirmed) {
        EXPECT_EQ(form.aguarde, nullptr);
    }
    // The ready checks apply only when the run went on and no error box was shown.
    if (!c.stopped && messages().filter(QStringLiteral("error: ")).isEmpty()) {
        expectReady(*this);
    }
}

// Leaves out Grupex.exe when grupex is false, and gives a launcher without EMPRESAS when table is
// false. It installs no company executables itself.
void multiCompany(InstallationTest& t, const std::vector<Company>& rows, bool grupex = true, bool table = true)
{
    if (grupex)
        t.installFile("Grupex.exe");
    t.writeAliases(InstallationTest::sqliteSection("MULTLANOVIRA", t.sqliteLauncher("multi.db", rows, table)));
}

const QString winRarMessage =
    QStringLiteral("Favor fazer a instalação do Winrar Primeiro. Voce será redirecionado para o download.");
const QString grupexMessage = QStringLiteral("Quando há mult-empresa instalado a atualização tem que estar junto com "
                                             "o arquivo \"Grupex.exe\". Verifique");
const QString balcaoMessage = QStringLiteral(
    "Quando não há mult-empresa instalado a atualização tem que estar junto com o sistema da loja \"Balcao.exe\" e "
    "com o arquivo \"Balcao.INI\". Verifique");

// Fields are positional: name, layout, messages, stopped, button1Enabled, branches, label9,
// confirmed, opened, runs. The first row declines, so it expects no message and zero runs.
INSTANTIATE_TEST_SUITE_P(
    Table, DiscoveryOutcomes,
    ::testing::Values(
        Case{
            "DeclinedDoesNothing", [](InstallationTest& t) { t.writeAliases(); }, {}, true, true, {}, {}, false, {}, 0},
        Case{"WinRarMissing",
             [](InstallationTest& t) {
                 // Replaces the registry that SetUp wrote with one in which the archiver is not
                 // found. The expected effect is the message plus one address handed to the shell
                 // handler.
                 t.m_prefix->writeSystemReg(testsupport::WinePrefix::systemReg(false, "C:\\Programas"));
                 t.singleStore("FILIAL");
                 t.writeAliases();
             },
             {winRarMessage},
             true,
             true,
             {},
             {},
             true,
             {QStringLiteral("http://www.darvell.com.br/winrar.exe")}},
        Case{"GrupexMissing", [](InstallationTest& t) { multiCompany(t, {}, false); }, {grupexMessage}, true, false},
        Case{"MultiCompanyWithoutCompanies",
             [](InstallationTest& t) { multiCompany(t, {}); },
             {QStringLiteral("Não encontrado empresas no mult-empresa para atualizar.")},
             true},
        Case{"CompanyExecutableMissing",
             [](InstallationTest& t) {
                 // The company row exists, but its executable is never installed.
                 multiCompany(t, {{1, "C:\\Lanovira\\Matriz", "Textil.exe", "MATRIZ1"}});
             },
             {QStringLiteral("Arquivo C:\\Lanovira\\Matriz\\Textil.exe não encontrado para fazer atualização.")},
             true},
        Case{"EmptyDirSistIsTheRootOfTheDrive",
             [](InstallationTest& t) {
                 // The form joins an empty DIR_SIST to the executable, giving "\Nada-quenby.exe"
                 // at the root of the drive.
                 multiCompany(t, {{1, "", "Nada-quenby.exe", "MATRIZ1"}});
             },
             {QStringLiteral("Arquivo \\Nada-quenby.exe não encontrado para fazer atualização.")},
             true},
        Case{"BalcaoExeMissing",
             [](InstallationTest& t) {
                 // The INI is present without Balcao.exe, and no multi-company launcher exists.
                 t.installFile("Balcao.INI", "[BALCAO]ALIAS=FILIAL\r\n");
                 t.writeAliases();
             },
             {balcaoMessage},
             true,
             false},
        Case{"BalcaoIniMissing",
             [](InstallationTest& t) {
                 // Balcao.exe is present without its INI.
                 t.installFile("Balcao.exe");
                 t.writeAliases();
             },
             {balcaoMessage},
             true,
             false},
        Case{"PayrollLauncherWithoutCompaniesGoesOn",
             [](InstallationTest& t) {
                 // An empty payroll launcher only warns, and the store is still listed and marked.
                 t.singleStore("FILIAL");
                 t.writeAliases(InstallationTest::sqliteSection("MULTFOLHA", t.sqliteLauncher("folha.db", {})));
             },
             {QStringLiteral("Não encontrado empresas no mult-folha para atualizar.")},
             false,
             true,
             {"FILIAL [x]"},
             toBeUpdated(QStringLiteral("Balcao.exe"))},
        Case{"AliasWithoutServerName",
             [](InstallationTest& t) {
                 // The executable exists, but NAOEXISTE is not among the aliases written to
                 // aliases.conf.
                 t.installExecutable("C:\\Lanovira\\X\\Textil.exe");
                 multiCompany(t, {{1, "C:\\Lanovira\\X", "Textil.exe", "NAOEXISTE"}});
             },
             {QStringLiteral("Alias NAOEXISTE do BDE não encontrado.")},
             true},
        Case{"ShortBalcaoIniLineGivesAnEmptyAlias",
             [](InstallationTest& t) {
                 t.installFile("Balcao.exe");
                 // The line is shorter than the fixed-width alias field, so the alias read is
                 // empty, and the message has two spaces where the name goes.
                 t.installFile("Balcao.INI", "CURTA\r\n");
                 t.writeAliases();
             },
             {QStringLiteral("Alias  do BDE não encontrado.")},
             true},
        Case{"CatalogueUnreachable",
             [](InstallationTest& t) {
                 t.singleStore("FILIAL");
                 // The check alias points at loopback port 1, where the catalogue cannot be
                 // reached.
                 t.m_mysqlPort = "1";
                 t.writeAliases();
             },
             {QStringLiteral("Conexão com o MYSQL da internet não localizado.")},
             true},
        Case{"ErpDatabaseCannotBeOpenedGoesOn",
             [](InstallationTest& t) {
                 // SUMIDA is in the alias table, but SetUpTestSuite never creates sumida.fdb. The
                 // run goes on with a blank marker.
                 t.singleStore("SUMIDA");
                 t.writeAliases();
             },
             {QStringLiteral("Alias SUMIDA encontrado, mas arquivo apontado por ele {sumida.fdb} não foi encontrado ou "
                             "inválido.")},
             false,
             true,
             {"SUMIDA"},
             blank},
        Case{"NotOfferedDatabaseIsNotListed",
             [](InstallationTest& t) {
                 // lojanao.fdb has REDUCAO_Z with a DATA column, which keeps it off the branch
                 // list.
                 t.singleStore("LOJANAO");
                 t.writeAliases();
             },
             {},
             false,
             true,
             {},
             blank},
        Case{"LowerCaseColumnIsNotFound",
             [](InstallationTest& t) {
                 // minuscula.fdb's ORDEM_SST has only the quoted lower-case "numero" column, and
                 // the database ends up among the branches.
                 t.singleStore("MINUSCULA");
                 t.writeAliases();
             },
             {},
             false,
             true,
             {"MINUSCULA [x]"},
             toBeUpdated(QStringLiteral("Balcao.exe"))},
        // Unguarded: the error leaves the first showing (here, to the main loop's error box).
        Case{"LauncherWithoutEmpresasTable",
             [](InstallationTest& t) { multiCompany(t, {}, true, false); },
             {QStringLiteral("error: no such table: EMPRESAS")},
             false},
        Case{"RegistryError",
             [](InstallationTest& t) {
                 // Without system.reg the registry read fails, so discovery never runs.
                 std::filesystem::remove(t.m_prefix->dir() / "system.reg");
                 t.writeAliases();
             },
             {QStringLiteral("error: The system cannot find the file specified.")},
             false,
             true,
             {},
             {},
             true,
             {},
             0}));

} // namespace
