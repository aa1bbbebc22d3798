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

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unistd.h>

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
    const Step steps[] = {
        {form.CheckBox1, false}, // one box only
        {form.CheckBox2, true},  // both
        {form.CheckBox1, false}, // unticking either disables again
        {form.CheckBox1, true},  {form.CheckBox2, false},
    };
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
    testsupport::CurrentDir cd(dir.path());
    QStringList list;
    ListFiles(QStringLiteral("*.*"), list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("A.txt"), QStringLiteral("b.txt"), QStringLiteral("c_dir")}));
}

// A directory that cannot be listed is not the same as one without matches.
TEST(ListFiles, TellsADirectoryThatCannotBeListed)
{
    testsupport::TempDir dir;
    dir.write("inst/SCRIPT_ERRO_A.TXT", "");
    dir.write("plain.txt", "");
    std::filesystem::create_directory(dir.path() / "removed");
    struct Case
    {
        const char* name;
        std::string mask;
        std::errc expected; // std::errc() for none
        QStringList names;
    };
    const std::string base = dir.path().string();
    const Case cases[] = {
        {"matches", base + "\\inst\\SCRIPT_ERRO*.*", std::errc(), {QStringLiteral("SCRIPT_ERRO_A.TXT")}},
        {"no match", base + "/inst/nothing*.*", std::errc(), {}},
        {"missing directory", base + "/missing/SCRIPT_ERRO*.*", std::errc::no_such_file_or_directory, {}},
        {"not a directory", base + "/plain.txt/SCRIPT_ERRO*.*", std::errc::not_a_directory, {}},
        {"removed current directory", "SCRIPT_ERRO*.*", std::errc::no_such_file_or_directory, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::CurrentDir cd(dir.path() / "removed");
        if (std::string(c.name) == "removed current directory")
            std::filesystem::remove(dir.path() / "removed");
        QStringList list;
        std::error_code error = std::make_error_code(std::errc::io_error); // cleared on success
        ListFiles(QString::fromStdString(c.mask), list, error);
        EXPECT_EQ(error, std::make_error_condition(c.expected)) << error.message();
        EXPECT_EQ(list, c.names);
    }
}

// Permission bits do not stop root, so the search runs as an ordinary user for a moment.
TEST(ListFiles, TellsADirectoryWithoutPermission)
{
    testsupport::TempDir dir;
    dir.write("locked/SCRIPT_ERRO_A.TXT", "");
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::none);
    QStringList list;
    std::error_code error;
    {
        // Back to root at the end of the block whatever happens in it.
        struct OrdinaryUser
        {
            bool wasRoot = geteuid() == 0;
            OrdinaryUser()
            {
                if (wasRoot && seteuid(65534) != 0)
                    throw std::runtime_error("seteuid failed");
            }
            ~OrdinaryUser()
            {
                if (wasRoot && seteuid(0) != 0)
                    std::abort();
            }
        } user;
        ListFiles(QString::fromStdString((dir.path() / "locked").string() + "/SCRIPT_ERRO*.*"), list, error);
    }
    std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::owner_all);
    EXPECT_EQ(error, std::errc::permission_denied) << error.message();
    EXPECT_TRUE(list.isEmpty());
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
        platform::setShellOpenHandler([this](const QString& address) {
            m_opened << address;
            return true;
        });
    }
    ~ProgramEntry() override { platform::setShellOpenHandler({}); }

    int runProgram()
    {
        testsupport::CurrentDir cd(m_workDir.empty() ? m_dir.path() : m_workDir);
        if (m_removeWorkDir)
            std::filesystem::remove(m_workDir); // taken away while the program starts in it
        // The main screen outlives the loop only inside runQuenbyUpdate; note its state as it closes.
        whenWindowShows(&m_context, QStringLiteral("frmquenbyupdate"), [this](QWidget* w) {
            m_mainShown = true;
            m_discoveryRuns = static_cast<Tfrmquenbyupdate*>(w)->discoveryRuns();
            if (m_closeMainScreen)
                QTimer::singleShot(0, w, &QWidget::close);
        });
        return runQuenbyUpdate(*platform::Application::instance());
    }

    // A user who ticks both boxes and presses "&Continuar  " as soon as Form1 appears;
    // m_confirmable tells whether the button was enabled then.
    void tryToConfirm()
    {
        m_closeMainScreen = true; // a confirmation that gets through then fails instead of waiting for ever
        whenWindowShows(&m_context, QStringLiteral("Form1"), [this](QWidget* w) {
            auto* form = static_cast<TForm1*>(w);
            QTest::mouseClick(form->CheckBox1, Qt::LeftButton);
            QTest::mouseClick(form->CheckBox2, Qt::LeftButton);
            m_confirmable = form->BitBtn1->isEnabled();
            QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        });
    }

    QObject m_context;
    testsupport::TempDir m_dir;
    testsupport::TempDir m_wineDir;
    testsupport::WinePrefix m_prefix{m_wineDir.path()};
    QStringList m_opened;
    testsupport::MessageRecorder m_messages;
    std::filesystem::path m_workDir; // the program's directory when not m_dir
    bool m_removeWorkDir = false;
    bool m_mainShown = false;
    bool m_closeMainScreen = false;
    std::optional<bool> m_confirmable; // set when tryToConfirm saw Form1
    int m_discoveryRuns = -1;
};

TEST_F(ProgramEntry, SairEndsWithoutDiscovery)
{
    whenWindowShows(&m_context, QStringLiteral("Form1"),
                    [](QWidget* w) { QTest::mouseClick(static_cast<TForm1*>(w)->Button3, Qt::LeftButton); });
    EXPECT_EQ(runProgram(), 0);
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
    std::filesystem::create_directory(m_dir.path() / "SCRIPT_ERRO_X");
    QString shownText;
    whenWindowShows(&m_context, QStringLiteral("Form2"), [&shownText](QWidget* w) {
        shownText = static_cast<TForm2*>(w)->Label1->text();
        w->close(); // the close box does what the button does
    });
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(shownText, QStringLiteral("SCRIPT EM EXECUÇÃO SALVO: SCRIPT_ERRO_X"));
}

// The failure-record check that cannot look in the installation directory must not pass for one
// that found nothing: the confirmation cannot be given, a message says why, and the program ends.
TEST_F(ProgramEntry, UnreadableDirectoryBlocksStartUpWithAMessage)
{
    m_workDir = m_dir.path() / "inst";
    std::filesystem::create_directory(m_workDir);
    m_removeWorkDir = true;
    tryToConfirm();
    bool errorScreen = false;
    whenWindowShows(&m_context, QStringLiteral("Form2"), [&errorScreen](QWidget* w) {
        errorScreen = true;
        w->close();
    });
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(m_confirmable, false);
    EXPECT_FALSE(errorScreen); // no record was found, so none is named
    EXPECT_NE(m_discoveryRuns, 1);
    ASSERT_EQ(m_messages.messages().size(), 1);
    const auto& message = m_messages.messages().front();
    EXPECT_EQ(message.kind, platform::MessageKind::Error);
    EXPECT_EQ(message.caption, QStringLiteral("QuenbyUpdate"));
    EXPECT_TRUE(message.text.startsWith(QStringLiteral(
        "Não foi possível ler a pasta de instalação para procurar registros de erro de script (SCRIPT_ERRO*.*):\n")))
        << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(QString::fromStdString(std::generic_category().message(ENOENT))))
        << message.text.toStdString();
    EXPECT_TRUE(message.text.endsWith(QStringLiteral("A atualização não pode continuar.")));
}

// Where a record is found, the boxes cannot be ticked in the moment before the error screen.
TEST_F(ProgramEntry, FailureRecordLeavesNoMomentToConfirm)
{
    m_dir.write("SCRIPT_ERRO_DT_08-03-2024_HR_10-00-00 M-B.TXT", "");
    tryToConfirm();
    whenWindowShows(&m_context, QStringLiteral("Form2"), [](QWidget* w) { w->close(); });
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(m_confirmable, false);
    EXPECT_NE(m_discoveryRuns, 1);
}

TEST(MainLoop, EscapedExceptionGoesToTheErrorBoxAndTheProgramGoesOn)
{
    testsupport::MessageRecorder messages;
    QObject target;
    bool after = false;
    QTimer::singleShot(0, &target, [] { throw std::runtime_error("falhou"); });
    QTimer::singleShot(20, &target, [&after] {
        after = true;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    EXPECT_TRUE(after);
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
        EXPECT_EQ(image.pixelColor(0, image.height() / 2).rgb(), c.left.rgb()) << c.screen->objectName().toStdString();
        // The right edge lies near the button face colour (240, 240, 240).
        const QColor right = image.pixelColor(image.width() - 1, 3);
        EXPECT_GT(right.green(), 200) << c.screen->objectName().toStdString();
    }
}
