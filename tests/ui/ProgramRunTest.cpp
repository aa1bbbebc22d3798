// The real program, run as a user starts it: what escapes the main screen's first showing ends
// the process with the error box and exit code 1.
#include "tests/support/PrintCase.h"
#include "tests/support/TempDir.h"
#include "tests/support/WinePrefix.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>

namespace {

// One run of the real program. layout prepares the install directory and the Wine prefix before
// the start, and clicks is handed to the program as its scripted answer. exitCode and boxes are
// what the run must end with.
struct Case
{
    const char* name;
    std::function<void(const testsupport::TempDir& install, testsupport::WinePrefix& prefix)> layout;
    const char* clicks; // the user's answer on the confirmation screen
    int exitCode;
    QStringList boxes; // message box log: kind, tab, text
};
QUENBY_PRINT_CASE_BY_NAME(Case)

const char* const confirm = "Form1:CheckBox1,CheckBox2,BitBtn1";
const char* const decline = "Form1:Button3";

void withRegistry(testsupport::WinePrefix& prefix)
{
    prefix.writeSystemReg(testsupport::WinePrefix::systemReg(false, "C:\\Program Files"));
}

// A launcher database that answers but has no EMPRESAS table.
void launcherWithoutEmpresas(const testsupport::TempDir& install)
{
    // The database lives inside the install directory, so each case gets its own and it goes away
    // with the TempDir.
    const std::string path = (install / "multi.db").string();
    sqlite3* handle = nullptr;
    sqlite3_open(path.c_str(), &handle);
    // A table other than EMPRESAS leaves a valid database that opens, so the failure comes from
    // the missing table and not from a missing file. The sqlite return codes are not checked here.
    sqlite3_exec(handle, "CREATE TABLE OUTRA (X INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_close(handle);
    // The alias file names the database by absolute path; Grupex.exe holds only a two-byte stub.
    install.write("aliases.conf", "[MULTLANOVIRA]\nDRIVER=SQLITE\nDATABASE NAME=" + path + "\n");
    install.write("Grupex.exe", "MZ");
}

class ProgramRun : public ::testing::TestWithParam<Case>
{
};

TEST_P(ProgramRun, EndsWithItsExitCodeAndBoxes)
{
    const Case& c = GetParam();
    testsupport::TempDir install;
    testsupport::TempDir wine;
    testsupport::WinePrefix prefix(wine.path());
    c.layout(install, prefix);
    const QString log = QString::fromStdString((install / "boxes.log").string());

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program build its windows with no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("WINEPREFIX"), QString::fromStdString(wine.path().string()));
    env.insert(QStringLiteral("QUENBY_ALIASES"), QString::fromStdString((install / "aliases.conf").string()));
    // The box log is placed in the install directory; its path is read back after the run.
    env.insert(QStringLiteral("QUENBY_UNATTENDED"), log);
    env.insert(QStringLiteral("QUENBY_UNATTENDED_CLICKS"), QString::fromLatin1(c.clicks));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QString::fromStdString(install.path().string()));
    program.start(QStringLiteral(QUENBY_PROGRAM), {});
    // Two-minute limit. ASSERT ends the test here because the exit status and the log mean nothing
    // for a process still running.
    ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.exitCode) << program.readAllStandardError().toStdString();

    QFile file(log);
    QStringList boxes;
    // No log file reads as an empty list, which is what the Declined case expects.
    if (file.open(QIODevice::ReadOnly))
        boxes = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(boxes, c.boxes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramRun,
    ::testing::Values(
        Case{"LauncherWithoutEmpresasTable",
             [](const testsupport::TempDir& install, testsupport::WinePrefix& prefix) {
                 // Registry, WinRAR and the launcher database are all present, so the run gets as
                 // far as the EMPRESAS query.
                 withRegistry(prefix);
                 prefix.installWinRar("Program Files");
                 launcherWithoutEmpresas(install);
             },
             confirm,
             1,
             {QStringLiteral("error\tno such table: EMPRESAS")}},
        // The registry is read before the confirmation is looked at.
        Case{"RegistryMissingEvenWhenDeclined",
             [](const testsupport::TempDir&, testsupport::WinePrefix&) {},
             decline,
             1,
             {QStringLiteral("error\tThe system cannot find the file specified.")}},
        Case{"RegistryCorrupt",
             [](const testsupport::TempDir&, testsupport::WinePrefix& prefix) { prefix.writeSystemReg("garbage\n"); },
             confirm,
             1,
             {QStringLiteral("error\tThe configuration registry database is corrupt.")}},
        Case{"Declined",
             [](const testsupport::TempDir&, testsupport::WinePrefix& prefix) { withRegistry(prefix); },
             decline,
             0,
             {}},
        Case{"WinRarMissingOpensTheDownload",
             [](const testsupport::TempDir&, testsupport::WinePrefix& prefix) { withRegistry(prefix); },
             confirm,
             0,
             {QStringLiteral("information\tFavor fazer a instalação do Winrar Primeiro. Voce será redirecionado "
                             "para o download."),
              QStringLiteral("open\thttp://www.darvell.com.br/winrar.exe")}}));

} // namespace
