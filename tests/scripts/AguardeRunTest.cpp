#include "tests/scripts/CatalogueFixture.h"

#include "scripts/uAguarde.h"
#include "shell/Unit2.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempDir.h"
#include "tests/support/WinePrefix.h"
#include "tests/ui/WindowDriver.h"
#include "widgets/StdControls.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

namespace scriptstest {
namespace {

namespace fs = std::filesystem;
using testsupport::whenWindowShows;

// The real screen, given the main screen's four check lists, shown modally as the update run
// shows it at its end.
class AguardeRun : public CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        aguarde = std::make_unique<Taguarde>(nullptr, Taguarde::CheckLists{&lists[0], &lists[1], &lists[2], &lists[3]});
        // The test server's catalogue login stands in for the installation's.
        aguarde->Database1.Params = catalogueLogin;
    }

    void check(int list, const QString& alias, bool checked)
    {
        lists[list].setChecked(lists[list].AddItem(alias), checked);
    }

    void showAguarde()
    {
        writeAliases();
        aguarde->Database1.Open(); // discovery opens the catalogue connection
        aguarde->showModal();
    }

    std::array<TCheckListBox, 4> lists;
    std::unique_ptr<Taguarde> aguarde;
    testsupport::TempDir workDir;
    testsupport::CurrentDir inWorkDir{workDir.path()};
    testsupport::MessageRecorder messageBoxes;
    QObject context;
};

TEST_P(AguardeRun, NoCheckedDatabaseClosesAtOnceWithTagUnchanged)
{
    addErpDatabase("MATRIZ", holding("0"));
    addScript("TEXTILMATRIZ", "1", logLine("1"));
    check(0, QStringLiteral("MATRIZ"), false);
    showAguarde();
    EXPECT_FALSE(aguarde->isVisible());
    EXPECT_EQ(aguarde->Tag, 0);
    EXPECT_EQ(versionOf("MATRIZ"), "0");
    EXPECT_TRUE(messageBoxes.texts().isEmpty());
}

// A failed script: the error screen, owned by aguarde, names the record; Tag is 1; the other
// checked database is still updated; and the next start of the program refuses to go on.
TEST_P(AguardeRun, FailedScriptShowsTheErrorScreenAndBlocksTheNextStart)
{
    addErpDatabase("MATRIZ", holding("0"));
    addErpDatabase("FOLHA", holding("0"));
    addScript("TEXTILMATRIZ", "1", logLine("a") + "\r\nINSERT INTO NADA (X) VALUES (1);");
    addScript("VAZEVARIDA", "1", logLine("1"));
    check(0, QStringLiteral("OUTRA"), false);
    check(0, QStringLiteral("MATRIZ"), true);
    check(3, QStringLiteral("FOLHA"), true);
    QString caption;
    bool ownedByAguarde = false;
    whenWindowShows(&context, QStringLiteral("Form2"), [&](QWidget* w) {
        auto* form2 = static_cast<TForm2*>(w);
        caption = form2->Label1->text();
        ownedByAguarde = form2->parent() == aguarde.get();
        QTest::mouseClick(form2->Button3, Qt::LeftButton);
    });
    showAguarde();

    EXPECT_FALSE(aguarde->isVisible());
    EXPECT_EQ(aguarde->Tag, 1);
    EXPECT_TRUE(aguarde->ProgramKey.empty());
    EXPECT_EQ(aguarde->pb1->value(), 100);
    const QStringList records =
        QDir(QString::fromStdString(workDir.path().string())).entryList({QStringLiteral("SCRIPT_ERRO*")}, QDir::Files);
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(records[0].endsWith(QStringLiteral(" M-MATRIZ.TXT"))) << records[0].toStdString();
    EXPECT_EQ(caption, QStringLiteral("SCRIPT EM EXECUÇÃO SALVO: ") + records[0]);
    EXPECT_TRUE(ownedByAguarde);
    EXPECT_EQ(aguarde->findChildren<TForm2*>().size(), 0) << "the error screen is freed when it closes";
    EXPECT_EQ(logOf("MATRIZ"), "a");
    EXPECT_EQ(versionOf("MATRIZ"), "1");
    EXPECT_EQ(logOf("FOLHA"), "1");
    EXPECT_TRUE(messageBoxes.texts().isEmpty()) << messageBoxes.texts().join('|').toStdString();

    // The program itself, started in that directory with nobody at the keyboard: each window is
    // photographed and closed, so the run ends by itself.
    const fs::path shots = workDir / "shots";
    // The installation it starts in: a Windows registry saying where the programs lie.
    testsupport::WinePrefix prefix(workDir / "prefix");
    prefix.writeSystemReg(testsupport::WinePrefix::systemReg(true, "C:\\Program Files (x86)"));
    QProcess program;
    program.setWorkingDirectory(QString::fromStdString(workDir.path().string()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUENBY_SCREENSHOTS"), QString::fromStdString(shots.string()));
    env.insert(QStringLiteral("QUENBY_SCREENSHOTS_CLOSE"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QUENBY_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const QStringList shown =
        QDir(QString::fromStdString(shots.string())).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("01-Form1.png"), QStringLiteral("02-Form2.png")}));
}

INSTANTIATE_TEST_SUITE_P(Catalogues, AguardeRun, ::testing::Values(CatalogueKind::MariaDb, CatalogueKind::Sqlite),
                         [](const auto& info) { return kindName(info.param); });

} // namespace
} // namespace scriptstest
