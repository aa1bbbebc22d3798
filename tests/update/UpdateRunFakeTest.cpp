// The update run against a scripted server: the exact commands, and replies no real server
// sends on demand (an unreadable listing, a transfer cut short).
#include "tests/ftp/FakeFtpServer.h"
#include "tests/update/RunFixture.h"
#include "update/UpdateSession.h"

#include <QPushButton>
#include <QTimer>

#include <fstream>

#include <map>

namespace updatetest {
namespace {

// The remote side of a fake run: listings keyed by the slash-joined directory, file bodies keyed
// by directory plus name, and an optional cut point for downloads.
struct FakeTree
{
    std::map<std::string, std::string> listings; // "textil/multempresa" -> LIST text
    std::map<std::string, std::string> files;    // "lanovira/filiais/Balcao.rar" -> contents
    std::size_t cutAfter = std::string::npos;    // RETR sends this many bytes, then resets
};

// Joins with '/' and no leading slash, so the root's key is an empty string.
std::string joined(const std::vector<std::string>& parts)
{
    std::string s;
    for (const auto& p : parts)
        s += (s.empty() ? "" : "/") + p;
    return s;
}

// Answers like a small server over the tree; the client's commands are recorded by the fake.
void serve(testsupport::FakeFtpServer::Session& s, const FakeTree& t)
{
    // The greeting is sent before any command is read.
    s.send("220 fake\r\n");
    std::vector<std::string> dir;
    for (;;) {
        const std::string line = s.readLine();
        // An empty line ends serving.
        if (line.empty())
            return;
        const std::string verb = line.substr(0, line.find(' '));
        // The argument is everything after the first space, so names with spaces stay whole.
        const std::string arg = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
        if (verb == "USER") {
            s.send("331 password\r\n");
        } else if (verb == "PASS") {
            s.send("230 in\r\n");
        } else if (verb == "TYPE") {
            s.send("200 type\r\n");
        } else if (verb == "SYST") {
            s.send("215 UNIX Type: L8\r\n");
        } else if (verb == "CWD") {
            // A directory is known if it has a listing or prefixes one (textil is known through
            // textil/multempresa). Otherwise the reply is 550 and the current directory stays.
            auto next = dir;
            next.push_back(arg);
            bool known = false;
            for (const auto& [path, _] : t.listings)
                known = known || path == joined(next) || path.rfind(joined(next) + "/", 0) == 0;
            if (known) {
                dir = next;
                s.send("250 ok\r\n");
            } else {
                s.send("550 No such directory.\r\n");
            }
        } else if (verb == "CDUP") {
            // CDUP at the root stays at the root but still answers 250.
            if (!dir.empty())
                dir.pop_back();
            s.send("250 ok\r\n");
        } else if (verb == "PASV") {
            s.answerPasv();
        } else if (verb == "LIST") {
            s.send("150 listing\r\n");
            s.acceptData();
            // Directories without a listing list as empty.
            const auto it = t.listings.find(joined(dir));
            s.sendData(it == t.listings.end() ? "" : it->second);
            s.closeData();
            s.send("226 done\r\n");
        } else if (verb == "SIZE") {
            // SIZE reports the stored body's byte count.
            const auto it = t.files.find(joined(dir) + "/" + arg);
            s.send(it == t.files.end() ? "550 no\r\n" : "213 " + std::to_string(it->second.size()) + "\r\n");
        } else if (verb == "RETR") {
            const auto it = t.files.find(joined(dir) + "/" + arg);
            if (it == t.files.end()) {
                s.send("550 Can't open file.\r\n");
                continue;
            }
            s.send("150 sending\r\n");
            s.acceptData();
            // When cutAfter is below the body size, the data connection is reset after that many
            // bytes and 426 is sent. The default npos never cuts.
            if (t.cutAfter < it->second.size()) {
                s.sendData(it->second.substr(0, t.cutAfter));
                s.resetData();
                s.send("426 Connection closed; transfer aborted.\r\n");
            } else {
                s.sendData(it->second);
                s.closeData();
                s.send("226 done\r\n");
            }
        } else if (verb == "QUIT") {
            s.send("221 bye\r\n");
            return;
        } else {
            // Any other command answers 502.
            s.send("502 not here\r\n");
        }
    }
}

// Every directory a run visits, each with an empty listing.
FakeTree emptyTree()
{
    FakeTree t;
    for (const char* d :
         {"textil/multempresa", "textil/matriz", "lanovira/filiais", "lanovira/fabrica", "lanovira/folha"})
        t.listings[d] = "";
    return t;
}

class UpdateRunFakeTest : public RunFixture
{
protected:
    std::vector<std::string> run(const FakeTree& tree, int* exitCode = nullptr)
    {
        // The server gets its own copy of the tree, and its port goes into atualiza.cfg with
        // passive on.
        testsupport::FakeFtpServer server([tree](auto& s) { serve(s, tree); });
        writeConfig(server.port(), true);
        const int code = clickUpdate();
        if (exitCode)
            *exitCode = code;
        // The session is closed from the client side before the recorded commands are taken and
        // the server's failure text is checked.
        form->ftpupdate.Disconnect();
        auto received = server.received();
        EXPECT_EQ(server.failure(), "");
        return received;
    }
};

TEST_F(UpdateRunFakeTest, NoLineMarkedStillWalksEveryDirectory)
{
    // The walk order: log in with the senha_ftp password (no selector was written), binary type,
    // SYST, then into each directory and back with CDUP, ending in folha. With no line marked,
    // nothing is listed.
    const auto sent = run(emptyTree());
    const std::vector<std::string> expected = {
        "USER lanovira", "PASS " + kFtpPassword, "TYPE I", "SYST",     "CWD textil",   "CWD multempresa",
        "CDUP",          "CWD matriz",           "CDUP",   "CDUP",     "CWD lanovira", "CWD filiais",
        "CDUP",          "CWD fabrica",          "CDUP",   "CWD folha"};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(form->lblstatus->Caption(), QString::fromUtf8("Atualização finalizada com sucesso."));
    EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join('|').toStdString();
    EXPECT_TRUE(form->Button1->isEnabled());
}

TEST_F(UpdateRunFakeTest, MarkedLineListsAndAsksSizes)
{
    FakeTree t = emptyTree();
    // A 5-byte body, listed after a summary line.
    t.listings["lanovira/filiais"] = "total 4\r\n-rw-r--r--   1 0 0  5 Jan 02  2026 Balcao.rar\r\n";
    t.files["lanovira/filiais/Balcao.rar"] = "dummy";
    mark(2, "C:\\Erp\\Balcao.exe");
    fs::create_directories(drive() / "Erp");
    std::ofstream(drive() / "Erp/Balcao.exe") << "old";
    const auto sent = run(t);
    // For the marked line: list, ask the size, download, then leave.
    const std::vector<std::string> branch = {"CWD filiais",     "PASV", "LIST", "SIZE Balcao.rar", "PASV",
                                             "RETR Balcao.rar", "CDUP"};
    const auto at = std::find(sent.begin(), sent.end(), "CWD filiais");
    ASSERT_NE(at, sent.end());
    EXPECT_EQ(std::vector<std::string>(at, at + static_cast<long>(branch.size())), branch);
    // The summary line is shown, green, and never asked for.
    EXPECT_EQ(states(2), (std::vector<int>{1, 1}));
    // The archive was no RAR: the extractor fails and the executable comes back.
    finishExtractors();
    // Extraction runs after the click returns, hence finishExtractors before reading the
    // executable.
    EXPECT_EQ(readFile(drive() / "Erp/Balcao.exe"), "old");
}

TEST_F(UpdateRunFakeTest, UnreadableListingFailsTheLine)
{
    FakeTree t = emptyTree();
    t.listings["textil/multempresa"] = "this server speaks in riddles\r\n";
    mark(0);
    run(t);
    EXPECT_EQ(messages->texts(),
              QStringList{QString::fromUtf8("Não foi possível ler a listagem do diretório textil/multempresa: linha "
                                            "\"this server speaks in riddles\".")});
    // The line's tree holds one node in state 4, where the successful case above gave 1.
    EXPECT_EQ(states(0), std::vector<int>{4});
    EXPECT_EQ(form->lblstatus->Caption(),
              QString::fromUtf8("Atualização finalizada com erros, feche os aplicativos e tente denovo."));
}

TEST_F(UpdateRunFakeTest, BrokenTransferLeavesNoRemoteDateAndReplacesNothing)
{
    FakeTree t = emptyTree();
    // A 200000-byte archive whose download is cut after 70000 bytes.
    t.listings["lanovira/filiais"] = "-rw-r--r--   1 0 0  200000 Jan 02  2026 Balcao.rar\r\n";
    t.files["lanovira/filiais/Balcao.rar"] = testsupport::patternBytes(200000);
    t.cutAfter = 70000;
    mark(2, "C:\\Erp\\Balcao.exe");
    fs::create_directories(drive() / "Erp");
    std::ofstream(drive() / "Erp/Balcao.exe") << "old";
    run(t);
    ASSERT_EQ(messages->texts().size(), 1);
    EXPECT_EQ(states(2), std::vector<int>{4});
    EXPECT_EQ(form->lblstatus->Caption(),
              QString::fromUtf8("Atualização finalizada com erros, feche os aplicativos e tente denovo."));
    EXPECT_EQ(readFile(drive() / "Erp/Balcao.exe"), "old");
    // No backup exists, so replacement never started.
    EXPECT_FALSE(fs::exists(drive() / "Erp/Balcao.old"));
    // A partial file keeps its own date, so the next run fetches it again.
    if (fs::exists(inst() / "Balcao.rar")) {
        // The partial file must be newer than the listing's fixed date plus a day, so the minute
        // comparison treats it as different.
        EXPECT_GT(mtimeOf(inst() / "Balcao.rar"), std::time_t(1767312000 + 86400));
    }
}

TEST_F(UpdateRunFakeTest, MissingRemoteDirectoryStopsTheRunWithTheServersMessage)
{
    FakeTree t = emptyTree();
    // Without a listing for fabrica, its CWD answers 550.
    t.listings.erase("lanovira/fabrica");
    testsupport::FakeFtpServer server([t](auto& s) { serve(s, t); });
    writeConfig(server.port(), true);
    try {
        // Called directly, since the server's error arrives as an exception other than
        // ExitRequested.
        form->batualizarClick();
        ADD_FAILURE() << "the run went on";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("No such directory"), std::string::npos) << e.what();
    }
    // The button stays disabled and the status blank: the run stopped midway.
    EXPECT_FALSE(form->Button1->isEnabled());
    EXPECT_EQ(form->lblstatus->Caption(), QStringLiteral(" "));
    form->bfecharClick(); // "&Sair" ends the session left open
    EXPECT_FALSE(form->ftpupdate.Connected());
    server.received();
}

TEST_F(UpdateRunFakeTest, SairDuringATransferEndsItAndReplacesNothing)
{
    FakeTree t = emptyTree();
    t.listings["lanovira/filiais"] = "-rw-r--r--   1 0 0  300000 Jan 02  2026 Balcao.rar\r\n";
    t.files["lanovira/filiais/Balcao.rar"] = testsupport::patternBytes(300000);
    mark(2, "C:\\Erp\\Balcao.exe");
    fs::create_directories(drive() / "Erp");
    std::ofstream(drive() / "Erp/Balcao.exe") << "old";
    // The user presses "&Sair" while the archive comes in: the click waits in the queue until
    // the progress handler lets messages run.
    auto original = form->ftpupdate.OnWork;
    bool clicked = false;
    form->ftpupdate.OnWork = [&](ftp::TObject* sender, ftp::TWorkMode mode, std::int64_t count) {
        // Label3 showing Balcao.rar marks the archive's transfer, and the flag queues the click
        // only once.
        if (!clicked && form->Label3->Caption() == QStringLiteral("Balcao.rar")) {
            clicked = true;
            // A zero-delay timer posts the click to the event loop instead of calling it inside
            // the handler.
            QTimer::singleShot(0, form.get(), [&] { form->bfecharClick(); });
        }
        original(sender, mode, count);
    };
    form->show();
    // Shown without a confirmation, the screen would close itself through its timer.
    form->Timer2->setEnabled(false);
    // Errors from the session broken by the close are swallowed inside the fake.
    testsupport::FakeFtpServer server([t](auto& s) {
        try {
            serve(s, t);
        } catch (...) {
        }
    });
    writeConfig(server.port(), true);
    // -1: closing ended the run without ending the program.
    EXPECT_EQ(clickUpdate(), -1);
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->ftpupdate.Connected());
    EXPECT_EQ(readFile(drive() / "Erp/Balcao.exe"), "old");
    EXPECT_FALSE(fs::exists(drive() / "Erp/Balcao.old"));
    EXPECT_FALSE(update::UpdateSession::of(form.get()).replacer.pending());
    if (fs::exists(inst() / "Balcao.rar")) {
        EXPECT_GT(mtimeOf(inst() / "Balcao.rar"), std::time_t(1767312000 + 86400));
    }
    EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join('|').toStdString();
    server.received();
}

TEST_F(UpdateRunFakeTest, ConnectionFailuresEndTheProgramWithCodeTwo)
{
    // A port nothing listens on, and one that does not fit in 16 bits.
    for (const char* port : {"1", "70000"}) {
        // Only host and port are written. Each attempt must reach the exit hook with code 2.
        std::ofstream(inst() / "atualiza.cfg") << "127.0.0.1\n" << port << "\n";
        EXPECT_EQ(clickUpdate(), 2) << port;
    }
    // One message per attempt: the same text twice.
    EXPECT_EQ(messages->texts(),
              QStringList(2, QString::fromUtf8("Não foi possível estabelecer conexão ftp.\r\rTENTE MAIS TARDE.")));
}

TEST_F(UpdateRunFakeTest, PortThatIsNoNumberStopsBeforeConnecting)
{
    // A port of words fails while the config is read, before any connection is tried, and no
    // message is shown.
    std::ofstream(inst() / "atualiza.cfg") << "127.0.0.1\nvinte e um\n";
    try {
        form->batualizarClick();
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "'vinte e um' is not a valid integer value");
    }
    EXPECT_TRUE(messages->texts().isEmpty());
}

} // namespace
} // namespace updatetest
