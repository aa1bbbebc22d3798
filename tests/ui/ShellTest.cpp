/*
 * Drives the program's screens in-process with Qt test input. The confirmation screen (TForm1),
 * the failure-record screen (TForm2) and the main screen each run their own modal loop, so each is
 * found by object name through whenWindowShows and clicked from that callback. ProgramEntry runs
 * the whole entry point, runQuenbyUpdate, in a temporary current directory. Beforehand it writes a
 * Wine registry and replaces the shell-open handler with a recorder, and during the run it notes
 * whether the main screen appeared and how many discovery runs it had. Other tests check ListFiles
 * ordering, the main loop's handling of an escaped exception and the screens' gradient painting.
 */
#include "platform/gui/Shell.h"
#include "mainscreen/untfrmquenbyupdate.h"
#include "platform/gui/Application.h"
#include "shell/Program.h"
#include "shell/Unit1.h"
#include "shell/Unit2.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempDir.h"
#include "tests/support/WinePrefix.h"
#include "tests/ui/WindowDriver.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

using testsupport::whenWindowShows;

TEST(ConfirmationScreen, ContinueNeedsBothBoxes)
{
    TForm1 form;
    form.show();
    struct Step
    {
        QCheckBox* box;
        bool enabledAfter;
    };
    // Each step clicks one box and gives the continue button's state afterwards: box 1 on gives
    // off; box 2 on gives on; box 1 off gives off; box 1 on gives on; box 2 off gives off.
    const Step steps[] = {
        {form.CheckBox1, false}, // one box only
        {form.CheckBox2, true},  // both
        {form.CheckBox1, false}, // unticking either disables again
        {form.CheckBox1, true},  {form.CheckBox2, false},
    };
    // With both boxes clear, continue starts disabled.
    EXPECT_FALSE(form.BitBtn1->isEnabled());
    for (const Step& s : steps) {
        QTest::mouseClick(s.box, Qt::LeftButton);
        EXPECT_EQ(form.BitBtn1->isEnabled(), s.enabledAfter);
    }
    // The labels beside the boxes do not toggle them.
    const bool before = form.CheckBox1->isChecked();
    QTest::mouseClick(form.Label1, Qt::LeftButton);
    EXPECT_EQ(form.CheckBox1->isChecked(), before);
}

TEST(ConfirmationScreen, LayoutCaptions)
{
    TForm1 form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Atualização"));
    EXPECT_EQ(form.size(), QSize(905, 610));
    EXPECT_EQ(form.BitBtn1->text(), QStringLiteral("&Continuar  "));
    EXPECT_EQ(form.Button3->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(form.BitBtn1->geometry(), QRect(629, 567, 139, 38));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Todos Aplicativos locais foram fechados"));
    EXPECT_EQ(form.Label3->text(), QStringLiteral("Em todos os terminais os Sistemas foram fechados"));
}

TEST(ListFiles, SortsWithoutRegardToCaseAndSkipsDotNames)
{
    testsupport::TempDir dir;
    dir.write("b.txt", "");
    dir.write("A.txt", "");
    dir.write(".hidden", "");
    std::filesystem::create_directory(dir.path() / "c_dir");
    // ListFiles reads the current directory, hence CurrentDir.
    testsupport::CurrentDir cd(dir.path());
    QStringList list;
    ListFiles(QStringLiteral("*.*"), list);
    // A.txt comes before b.txt only when case is ignored. .hidden is left out, and the directory
    // c_dir is listed like a file.
    EXPECT_EQ(list, (QStringList{QStringLiteral("A.txt"), QStringLiteral("b.txt"), QStringLiteral("c_dir")}));
}

// The whole entry, from the application's point of view.
class ProgramEntry : public ::testing::Test
{
protected:
    // The main screen reads the registry on its first showing, confirmed or not; a browser
    // is never started from a test.
    ProgramEntry()
    {
        m_prefix.writeSystemReg(testsupport::WinePrefix::systemReg(false, "C:\\Program Files"));
        // Records every address the program asks the shell to open and reports success, so nothing
        // is launched.
        platform::setShellOpenHandler([this](const QString& address) {
            m_opened << address;
            return true;
        });
    }
    // Clears the handler so that no later test writes into this fixture's list once the fixture is
    // gone.
    ~ProgramEntry() override { platform::setShellOpenHandler({}); }

    int runProgram()
    {
        testsupport::CurrentDir cd(m_dir.path());
        // The main screen outlives the loop only inside runQuenbyUpdate; note its state as it closes.
        whenWindowShows(&m_context, QStringLiteral("frmquenbyupdate"), [this](QWidget* w) {
            m_mainShown = true;
            // Read while the window is up, because the screen is gone once runQuenbyUpdate
            // returns.
            m_discoveryRuns = static_cast<Tfrmquenbyupdate*>(w)->discoveryRuns();
            // Set only where the main screen is expected to appear. The close is queued, so it
            // runs from the event loop after this callback returns.
            if (m_closeMainScreen)
                QTimer::singleShot(0, w, &QWidget::close);
        });
        return runQuenbyUpdate(*platform::Application::instance());
    }

    QObject m_context;
    testsupport::TempDir m_dir;
    testsupport::TempDir m_wineDir;
    testsupport::WinePrefix m_prefix{m_wineDir.path()};
    QStringList m_opened;
    testsupport::MessageRecorder m_messages;
    bool m_mainShown = false;
    bool m_closeMainScreen = false;
    // Stays -1 until the main screen is seen, which tells a run that never showed it apart from
    // one with zero discovery runs.
    int m_discoveryRuns = -1;
};

TEST_F(ProgramEntry, SairEndsWithoutDiscovery)
{
    whenWindowShows(&m_context, QStringLiteral("Form1"),
                    [](QWidget* w) { QTest::mouseClick(static_cast<TForm1*>(w)->Button3, Qt::LeftButton); });
    EXPECT_EQ(runProgram(), 0);
    // NE 1 holds both when the main screen never appeared (-1) and when it appeared without
    // running discovery (0).
    EXPECT_NE(m_discoveryRuns, 1);
}

TEST_F(ProgramEntry, ConfirmationLetsTheMainScreenRunDiscovery)
{
    m_closeMainScreen = true;
    whenWindowShows(&m_context, QStringLiteral("Form1"), [](QWidget* w) {
        auto* form = static_cast<TForm1*>(w);
        QTest::mouseClick(form->CheckBox1, Qt::LeftButton);
        QTest::mouseClick(form->CheckBox2, Qt::LeftButton);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    });
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(m_mainShown);
    EXPECT_EQ(m_discoveryRuns, 1);
}

TEST_F(ProgramEntry, FailureRecordShowsErrorScreenNamingTheFirstAndEnds)
{
    // Two failure records that differ in case, plus an unrelated file. Ignoring case, "_07-" sorts
    // before "_08-", so the lower-case name is the one the screen must show; other.txt does not
    // match.
    m_dir.write("SCRIPT_ERRO_DT_08-03-2024_HR_10-00-00 M-B.TXT", "");
    m_dir.write("script_erro_dt_07-03-2024_HR_14-05-09 B-FABRICA.TXT", "");
    m_dir.write("other.txt", "");
    QString shownText;
    whenWindowShows(&m_context, QStringLiteral("Form2"), [&shownText](QWidget* w) {
        auto* form = static_cast<TForm2*>(w);
        shownText = form->Label1->text();
        QTest::mouseClick(form->Button3, Qt::LeftButton);
    });
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(shownText,
              QStringLiteral("SCRIPT EM EXECUÇÃO SALVO: script_erro_dt_07-03-2024_HR_14-05-09 B-FABRICA.TXT"));
    EXPECT_NE(m_discoveryRuns, 1);
}

TEST_F(ProgramEntry, FailureRecordDirectoryCountsToo)
{
    // A directory with the failure prefix counts too, since ListFiles also lists directories.
    std::filesystem::create_directory(m_dir.path() / "SCRIPT_ERRO_X");
    QString shownText;
    whenWindowShows(&m_context, QStringLiteral("Form2"), [&shownText](QWidget* w) {
        shownText = static_cast<TForm2*>(w)->Label1->text();
        w->close(); // the close box does what the button does
    });
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(shownText, QStringLiteral("SCRIPT EM EXECUÇÃO SALVO: SCRIPT_ERRO_X"));
}

TEST(MainLoop, EscapedExceptionGoesToTheErrorBoxAndTheProgramGoesOn)
{
    testsupport::MessageRecorder messages;
    QObject target;
    bool after = false;
    // The first timer throws out of the event loop. The second, 20 ms later, proves the loop kept
    // running after the error box was recorded.
    QTimer::singleShot(0, &target, [] { throw std::runtime_error("falhou"); });
    QTimer::singleShot(20, &target, [&after] {
        after = true;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    EXPECT_TRUE(after);
    // ASSERT so that front() below is never called on an empty list.
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().front().kind, platform::MessageKind::Error);
    EXPECT_EQ(messages.messages().front().text, QStringLiteral("falhou"));
    EXPECT_EQ(messages.messages().front().caption, QStringLiteral("QuenbyUpdate"));
}

TEST(Screens, PaintTheirGradientUnderEverything)
{
    TForm1 form1;
    TForm2 form2;
    struct Case
    {
        QWidget* screen;
        QColor left; // first band: the begin colour
    };
    const Case cases[] = {{&form1, QColor(0, 128, 0)}, {&form2, QColor(128, 0, 0)}};
    for (const Case& c : cases) {
        const QImage image = c.screen->grab().toImage();
        // Samples the left edge at mid-height, where the first band must equal the begin colour
        // exactly.
        EXPECT_EQ(image.pixelColor(0, image.height() / 2).rgb(), c.left.rgb()) << c.screen->objectName().toStdString();
        // The right edge lies near the button face colour (240, 240, 240).
        const QColor right = image.pixelColor(image.width() - 1, 3);
        EXPECT_GT(right.green(), 200) << c.screen->objectName().toStdString();
    }
}
