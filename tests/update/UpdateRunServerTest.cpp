// The update run against pyftpdlib serving the remote tree, with archives from our RAR writer
// and the real extractor standing where WinRAR stands.
#include "installation/InstallationValues.h"
#include "platform/core/Files.h"
#include "tests/update/RunFixture.h"
#include "update/UpdateSession.h"

#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace updatetest {
namespace {

// One pyftpdlib for the suite, serving a directory the tests fill, with the build's account.
class PyFtpServer
{
public:
    // Runs the helper script's start command with the state directory, the served root and the
    // build's FTP account, then scans its output for a line beginning with the export key and
    // reads the port from it. Success needs both a zero status from pclose and a nonzero port, so
    // a script that exits cleanly without printing the port still counts as a failed start.
    bool start(const fs::path& state, const fs::path& root)
    {
        // The state path is stored before launching so stop() can address the same directory even
        // when the start fails partway.
        m_state = state;
        const std::string cmd = "bash '" QUENBY_SOURCE_DIR "/tests/support/servers/pyftpdlib.sh' start '" +
                                state.string() + "' --root '" + root.string() + "' --user '" +
                                installation::ftpAccountName + "' --pass '" + kFtpPassword + "'";
        FILE* out = ::popen(cmd.c_str(), "r");
        if (!out)
            return false;
        char line[512];
        // Every output line is read until the script closes its output; if the key appears more
        // than once, the last value wins.
        while (std::fgets(line, sizeof line, out)) {
            const std::string s = line;
            const std::string key = "export QUENBY_PYFTPD_PORT=";
            // rfind with position 0 is a prefix test that matches only at the start of the line;
            // the trailing newline left after the number is where stoi stops.
            if (s.rfind(key, 0) == 0)
                port = static_cast<std::uint16_t>(std::stoi(s.substr(key.size())));
        }
        return ::pclose(out) == 0 && port != 0;
    }
    // Without a prior start the state path is empty and nothing runs; the stop command's output is
    // discarded and its status ignored.
    void stop()
    {
        if (!m_state.empty())
            std::system(("bash '" QUENBY_SOURCE_DIR "/tests/support/servers/pyftpdlib.sh' stop '" + m_state.string() +
                         "' >/dev/null 2>&1")
                            .c_str());
    }
    // Zero means no server: it is the initial value, and SetUpTestSuite also forces it back to
    // zero after any failed start.
    std::uint16_t port = 0;

private:
    fs::path m_state;
};

// Created in SetUpTestSuite and deleted in TearDownTestSuite, so one server and one served
// directory are shared by every test and by both parameter values.
testsupport::TempDir* g_serverDir = nullptr;
PyFtpServer* g_server = nullptr;

// The bool parameter goes to writeConfig as the transfer mode; the instantiation names true
// "passive" and false "active".
class UpdateRunServerTest : public RunFixture, public ::testing::WithParamInterface<bool>
{
protected:
    // The served tree lives in root and the script's own files in state, both under one temporary
    // directory; a failed start is not fatal here, and each test decides what to do in SetUp.
    static void SetUpTestSuite()
    {
        g_serverDir = new testsupport::TempDir;
        fs::create_directories(g_serverDir->path() / "root");
        g_server = new PyFtpServer;
        if (!g_server->start(g_serverDir->path() / "state", g_serverDir->path() / "root"))
            g_server->port = 0;
    }
    static void TearDownTestSuite()
    {
        // The server is stopped while its state directory still exists, because the stop command
        // is given that path.
        g_server->stop();
        delete g_server;
        delete g_serverDir;
    }

    void SetUp() override
    {
        RunFixture::SetUp();
        // With no server, the test fails when the CI variable is exactly "true" and is skipped
        // otherwise; FAIL() returns from SetUp, so the skip is only reached outside CI.
        if (g_server->port == 0) {
            if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true")
                FAIL() << "pyftpdlib could not be started";
            GTEST_SKIP() << "pyftpdlib could not be started";
        }
        // Two days ago, at 10:20:17: the listing shows the minute.
        remoteTime = (std::time(nullptr) - 2 * 86400) / 86400 * 86400 + 10 * 3600 + 20 * 60 + 17;
        // Must follow the remoteTime assignment, because put stamps each remote file with that
        // time.
        buildTree();
        writeConfig(g_server->port, GetParam());
        // Every preinstalled executable holds "old <name>", so a test can tell a replaced file
        // from a kept one and recognise the .old backup.
        std::ofstream(inst() / "Grupex.exe") << "old grupex";
        for (const char* exe : {"Loja/BalcaoLoja.exe", "Erp/Balcao.exe", "Folha/Holerite.exe"}) {
            fs::create_directories((drive() / exe).parent_path());
            std::ofstream(drive() / exe) << "old " << fs::path(exe).filename().string();
        }
        mark(0);
        mark(1, "C:\\Loja\\BalcaoLoja.exe");
        mark(2, "C:\\Erp\\Balcao.exe");
        mark(4, "C:\\Folha\\Holerite.exe");
    }

    // Files written under this path are what the server lists, with no upload step.
    fs::path remote() const { return g_serverDir->path() / "root"; }

    // Each remote file gets the same fixed mtime, so every run sees identical listing dates; the
    // second run in the first test relies on this to fetch nothing.
    void put(const std::string& path, const std::string& contents)
    {
        fs::create_directories((remote() / path).parent_path());
        std::ofstream(remote() / path, std::ios::binary) << contents;
        setMtime(remote() / path, remoteTime);
    }

    void buildTree()
    {
        // The root outlives each test, so anything an earlier test added, such as the refused
        // folder or the hostile names, is removed first.
        fs::remove_all(remote());
        fs::create_directories(remote());
        // Each archive holds one executable whose text is "new ..." (or "factory"); the tests read
        // those texts back after extraction to see which archive reached which target.
        put("textil/multempresa/Grupex.rar", rar("Grupex.exe", "new grupex"));
        put("textil/multempresa/NFe", "never fetched in this line");
        put("textil/multempresa/leia.txt", "fetched");
        fs::create_directories(remote() / "textil/multempresa/Arquivos_dlls");
        put("textil/matriz/BalcaoLoja.rar", rar("BalcaoLoja.exe", "new BalcaoLoja.exe"));
        put("lanovira/filiais/Balcao.rar", rar("Balcao.exe", "new Balcao.exe"));
        put("lanovira/fabrica/BalcaoF.rar", rar("Balcao.exe", "factory"));
        put("lanovira/folha/Holerite.rar", rar("Holerite.exe", "new Holerite.exe"));
    }

    // Every node green, but NFe of the multi-company line: it differs (it is never fetched
    // there) and the first pass shows that.
    void expectAllGreen()
    {
        // In these state vectors 1 marks an entry as matching and 4 as differing; only NFe
        // differs.
        EXPECT_EQ(states(0), (std::vector<int>{1, 1, 4, 1})); // Arquivos_dlls, Grupex.rar, NFe, leia.txt
        for (int line : {1, 2, 4})
            EXPECT_EQ(states(line), std::vector<int>{1}) << "line " << line;
        EXPECT_EQ(tree(3)->Count(), 0);
    }

    // Midnight two days back plus 37217 seconds, e.g. now = 200000 gives (200000 - 172800) / 86400
    // * 86400 = 0, then 37217.
    std::time_t remoteTime = 0;
};

// The exact captions lblstatus shows when a run ends, compared character for character.
const QString kSuccess = QString::fromUtf8("Atualização finalizada com sucesso.");
const QString kFailed = QString::fromUtf8("Atualização finalizada com erros, feche os aplicativos e tente denovo.");

TEST_P(UpdateRunServerTest, FullRunThenASecondRunThatDownloadsNothing)
{
    // -1 is what every run that reaches its end returns in these tests; the last test sees 2 when
    // the login fails.
    ASSERT_EQ(clickUpdate(), -1);
    // Extraction finishes after clickUpdate returns (the failing-extractor test sees the caption
    // change later), so results are checked only after this call.
    finishExtractors();
    EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join('|').toStdString();
    EXPECT_EQ(form->lblstatus->Caption(), kSuccess);
    EXPECT_EQ(form->lblcontador->Caption(), QString());
    EXPECT_EQ(form->Label3->Caption(), QString());
    expectAllGreen();

    for (const char* name : {"Grupex.rar", "leia.txt", "BalcaoLoja.rar", "Balcao.rar", "Holerite.rar"}) {
        ASSERT_TRUE(fs::exists(inst() / name)) << name;
        // Compared in minutes because the listing gives only hour and minute: remoteTime's 17
        // seconds are lost, e.g. 37217 / 60 and 37200 / 60 are both 620.
        EXPECT_EQ(mtimeOf(inst() / name) / 60, remoteTime / 60) << name;
    }
    EXPECT_FALSE(fs::exists(inst() / "NFe"));
    EXPECT_FALSE(fs::exists(inst() / "Arquivos_dlls"));
    EXPECT_FALSE(fs::exists(inst() / "BalcaoF.rar")); // factory line not marked

    EXPECT_EQ(readFile(inst() / "Grupex.exe"), "new grupex");
    EXPECT_EQ(readFile(inst() / "Grupex.old"), "old grupex");
    EXPECT_EQ(readFile(inst() / "leia.txt"), "fetched");
    EXPECT_EQ(readFile(inst() / "notas.txt"), "notes"); // 'e' takes every file of Grupex.rar
    for (const std::string exe : {"Loja/BalcaoLoja", "Erp/Balcao", "Folha/Holerite"}) {
        const std::string name = fs::path(exe).filename().string();
        EXPECT_EQ(readFile(drive() / (exe + ".exe")), "new " + name + ".exe");
        EXPECT_EQ(readFile(drive() / (exe + ".old")), "old " + name + ".exe");
        // Extraction into the drive targets writes only executables, so no other archive member
        // lands beside them.
        EXPECT_FALSE(fs::exists(drive() / fs::path(exe).parent_path() / "notas.txt")); // *.exe only
    }

    // Second run: same dates, nothing fetched (a changed local copy stays), nothing replaced.
    std::ofstream(inst() / "Balcao.rar") << "kept";
    // Setting the mtime back to remoteTime makes the altered local copy look current, so the
    // second run keeps "kept" instead of fetching again.
    setMtime(inst() / "Balcao.rar", remoteTime);
    // With the backup removed, any replacement in the second run would create a new .old and fail
    // the check below.
    fs::remove(inst() / "Grupex.old");
    ASSERT_EQ(clickUpdate(), -1);
    // Nothing is pending right after the click, so this run needs no finishExtractors.
    EXPECT_FALSE(update::UpdateSession::of(form.get()).replacer.pending());
    EXPECT_EQ(form->lblstatus->Caption(), kSuccess);
    expectAllGreen();
    EXPECT_EQ(readFile(inst() / "Balcao.rar"), "kept");
    EXPECT_FALSE(fs::exists(inst() / "Grupex.old"));
    EXPECT_TRUE(messages->texts().isEmpty());
}

TEST_P(UpdateRunServerTest, RetrRefusedFailsTheRunAndLaterLinesReplaceNothing)
{
    // A folder is listed like an entry; the server refuses to send it.
    fs::create_directories(remote() / "textil/matriz/Pasta");
    ASSERT_EQ(clickUpdate(), -1);
    finishExtractors();
    ASSERT_EQ(messages->texts().size(), 1);
    EXPECT_EQ(form->lblstatus->Caption(), kFailed);
    const auto matriz = states(1);
    EXPECT_EQ(std::count(matriz.begin(), matriz.end(), 4), 1);
    EXPECT_EQ(readFile(inst() / "Grupex.exe"), "new grupex"); // the line before still replaced
    EXPECT_EQ(readFile(drive() / "Loja/BalcaoLoja.exe"), "old BalcaoLoja.exe");
    EXPECT_EQ(readFile(drive() / "Folha/Holerite.exe"), "old Holerite.exe");
    EXPECT_TRUE(fs::exists(inst() / "Holerite.rar")); // later lines still download
    EXPECT_FALSE(fs::exists(drive() / "Folha/Holerite.old"));
}

TEST_P(UpdateRunServerTest, HostileNamesAreNeverWritten)
{
    // On the server these are plain file names, one holding backslashes and dots and the other a
    // drive prefix; neither may become a path on the client.
    put("lanovira/filiais/..\\escape.rar", "x");
    put("lanovira/filiais/C:evil.rar", "x");
    ASSERT_EQ(clickUpdate(), -1);
    finishExtractors();
    const QStringList texts = messages->texts();
    // One message per bad name; only the first message's prefix is fixed, so the escape name may
    // be in either.
    ASSERT_EQ(texts.size(), 2) << texts.join('|').toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("..\\escape.rar")) ||
                texts[1].contains(QStringLiteral("..\\escape.rar")));
    EXPECT_TRUE(texts[0].startsWith(QString::fromUtf8("Nome de arquivo inválido na listagem de lanovira/filiais")));
    const auto filiais = states(2);
    EXPECT_EQ(std::count(filiais.begin(), filiais.end(), 4), 2);
    EXPECT_EQ(form->lblstatus->Caption(), kFailed);
    // escape.rar in tmp is where the backslash name would land if it were read as a relative path;
    // neither it nor any name holding "evil" may be written.
    EXPECT_FALSE(fs::exists(tmp / "escape.rar"));
    for (const auto& e : fs::directory_iterator(inst()))
        EXPECT_EQ(e.path().filename().string().find("evil"), std::string::npos) << e.path();
    // The line with bad names fails, so its executable is not replaced.
    EXPECT_EQ(readFile(drive() / "Erp/Balcao.exe"), "old Balcao.exe");
}

TEST_P(UpdateRunServerTest, ExecutableThatCannotBeDeleted)
{
    const fs::path locked = drive() / "Erp/Balcao.exe";
    // The hook refuses deletion of the locked path only; every other delete goes ahead.
    platform::setDeleteHook([locked](const fs::path& p) { return p != locked; });
    // The sleep hook does nothing, so any waits the run makes cost no time.
    platform::setSleepHook([](int) {});
    ASSERT_EQ(clickUpdate(), -1);
    finishExtractors();
    EXPECT_EQ(messages->texts(),
              QStringList{QString::fromUtf8("Não foi possível apagar arquivo C:\\Erp\\Balcao.exe.")});
    EXPECT_EQ(form->lblstatus->Caption(), kFailed);
    EXPECT_EQ(readFile(locked), "old Balcao.exe");
    EXPECT_FALSE(fs::exists(inst() / "Balcao.rar")); // fetched again next time
    EXPECT_EQ(readFile(drive() / "Folha/Holerite.exe"), "old Holerite.exe");
}

TEST_P(UpdateRunServerTest, ExtractorThatFailsIsNoticedWithoutBlockingAndTheBackupComesBack)
{
    // The extractor becomes a script that waits 0.2 s and exits with code 2.
    extractorScript("sleep 0.2; exit 2");
    ASSERT_EQ(clickUpdate(), -1);
    EXPECT_EQ(form->lblstatus->Caption(), kSuccess); // the run itself did not wait
    // QTRY polls for up to 20 s while processing events, until the extractor's exit turns the
    // caption to the failure text.
    QTRY_COMPARE_WITH_TIMEOUT(form->lblstatus->Caption(), kFailed, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!update::UpdateSession::of(form.get()).replacer.pending(), 20000);
    // One message per archive extracted, for the four marked lines.
    EXPECT_EQ(messages->texts().size(), 4);
    for (const QString& t : messages->texts())
        EXPECT_TRUE(t.startsWith(QString::fromUtf8("O WinRAR terminou com erro (código 2)"))) << t.toStdString();
    EXPECT_EQ(readFile(inst() / "Grupex.exe"), "old grupex");
    EXPECT_EQ(readFile(drive() / "Erp/Balcao.exe"), "old Balcao.exe");
    EXPECT_FALSE(fs::exists(inst() / "Balcao.rar"));
}

TEST_P(UpdateRunServerTest, ExtractorMissing)
{
    // Without the extractor executable on the fake drive, its launch fails.
    fs::remove(drive() / "Program Files/winrar/WinRAR.exe");
    ASSERT_EQ(clickUpdate(), -1);
    // Only one message: the first failed launch stops the replacements of the later lines, so they
    // start no extractor.
    ASSERT_EQ(messages->texts().size(), 1);
    EXPECT_TRUE(messages->texts()[0].startsWith(QString::fromUtf8("Não foi possível executar o WinRAR (")));
    EXPECT_EQ(form->lblstatus->Caption(), kFailed);
    EXPECT_EQ(readFile(inst() / "Grupex.exe"), "old grupex");
    // The first failure stops the replacements of the later lines.
    EXPECT_EQ(readFile(drive() / "Erp/Balcao.exe"), "old Balcao.exe");
}

TEST_P(UpdateRunServerTest, SecondPasswordColumnIsUsedWhenSelected)
{
    // senha_ftp2 holds another password: the login fails, so the column was read.
    writeConfig(g_server->port, GetParam(), " ");
    // 2 is the return value when the login is refused; the message holds two carriage returns
    // between its sentences.
    EXPECT_EQ(clickUpdate(), 2);
    EXPECT_EQ(messages->texts(),
              QStringList{QString::fromUtf8("Não foi possível estabelecer conexão ftp.\r\rTENTE MAIS TARDE.")});
}

// Each test runs once per transfer mode, named by the lambda.
INSTANTIATE_TEST_SUITE_P(Modes, UpdateRunServerTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "passive" : "active"; });

} // namespace
} // namespace updatetest
