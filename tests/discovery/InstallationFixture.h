#pragma once

// A customer installation laid out for discovery: the program directory (the current
// directory), a Wine prefix with WinRAR and drive C:, launcher databases, an alias file, and
// the ERP databases of every kind on the test Firebird server. The main screen runs its first
// showing on it with message boxes and the browser recorded.

#include "mainscreen/untfrmquenbyupdate.h"
#include "tests/db/AliasTestSupport.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempDir.h"
#include "tests/support/WinePrefix.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace discoverytest {

struct Company
{
    int numero;
    std::string dirSist;
    std::string executa;
    std::string camPri;
};

// The ERP databases of the suite, by alias: "FABRICA" (factory and headquarters marks:
// factory), "MATRIZ1", "MATRIZ2" (headquarters), "FOLHA" (payroll), "FILIAL" (branches, no
// REDUCAO_Z), "FILIALRZ" (REDUCAO_Z without DATA: branches), "LOJANAO" (REDUCAO_Z.DATA: not
// offered), "MINUSCULA" (ORDEM_SST with a lower-case "numero": branches), "SUMIDA" (no file).
class InstallationTest : public ::testing::Test
{
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // "server:path" of a suite database file.
    static std::string fbLocation(const std::string& file);

    // Writes the alias file: Check, the suite's ERP aliases and the given sections.
    void writeAliases(const std::string& extraSections = {});
    std::string checkAliasSection() const;
    // A SQLite launcher database with EMPRESAS holding the rows; its path. withTable false
    // leaves EMPRESAS out.
    std::string sqliteLauncher(const std::string& name, const std::vector<Company>& rows, bool withTable = true);
    // The same on the Firebird server; its "server:path".
    std::string firebirdLauncher(const std::string& name, const std::vector<Company>& rows);
    // Creates the executable a company row names (Windows path, below the prefix's C:).
    void installExecutable(const std::string& windowsPath);
    // A file in the program directory.
    void installFile(const std::string& name, const std::string& contents = "MZ");

    // The single-store shape: Balcao.exe, and Balcao.INI whose first line names the alias at
    // characters 15 to 44.
    void singleStore(const std::string& alias);
    static std::string sqliteSection(const std::string& alias, const std::string& path);

    // Runs the first showing of a main screen; confirmed says what Form1.Tag was.
    Tfrmquenbyupdate& showMainScreen(bool confirmed = true);

    // The texts of the message boxes, an error box's text after "error: ".
    QStringList messages() const;
    // The items of a list, "alias" or "alias [x]" when checked.
    static QStringList items(const TCheckListBox* list);
    static QString marker(const TLabel* label);
    bool stopped() const { return m_form->Timer2->enabled(); }

    bool m_serversReady = false;
    testsupport::TempDir m_dir;
    testsupport::TempDir m_wineDir;
    std::optional<testsupport::WinePrefix> m_prefix;
    std::optional<testsupport::CurrentDir> m_cwd;
    std::optional<aliastest::AliasFileScope> m_aliases;
    testsupport::MessageRecorder m_messages;
    QStringList m_opened;
    std::unique_ptr<Tfrmquenbyupdate> m_form;
    std::string m_mysqlPort;
};

} // namespace discoverytest
