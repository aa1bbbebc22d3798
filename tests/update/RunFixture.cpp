/*
 * Sets up each update test in a temporary directory: a prefix whose C: drive holds the real
 * extractor, an installation folder that becomes the working directory, an SQLite catalogue
 * reached through an aliases file, and the main screen with its script-checking screen opened on
 * that catalogue. SetUp must run before any helper. The environment variables and the exit hook it
 * installs are process-wide, so TearDown undoes them after the form is gone. clickUpdate turns a
 * requested program exit into a return value by catching what the installed hook throws.
 */
#include "tests/update/RunFixture.h"

#include "platform/core/Files.h"
#include "platform/core/ProcessExit.h"
#include "scripts/uAguarde.h"
#include "tests/support/WinePrefix.h"
#include "update/UpdateSession.h"

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <utime.h>

namespace updatetest {

// Reads the whole file as raw bytes through the stream buffer.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void setMtime(const fs::path& p, std::time_t t)
{
    // Access and modification times are both set to t.
    const struct utimbuf times
    {
        t, t
    };
    ::utime(p.c_str(), &times);
}

std::time_t mtimeOf(const fs::path& p)
{
    struct stat st
    {
    };
    ::stat(p.c_str(), &st);
    return st.st_mtime;
}

// The archive holds the executable under the given name plus a second, text entry.
std::string rar(const std::string& exeName, const std::string& contents)
{
    return testsupport::writeRar(testsupport::RarVersion::Rar5, {testsupport::RarEntry{exeName, contents},
                                                                 testsupport::RarEntry{"notas.txt", "notes"}});
}

namespace {

// Encodes a password the way the catalogue stores it here: a leading digit for k, then each byte
// raised by 3*k as unsigned char. For example, k = 2 turns "ab" into "2gh".
std::string scramble(const std::string& clear, int k)
{
    std::string out(1, static_cast<char>('0' + k));
    for (const char c : clear)
        out += static_cast<char>(static_cast<unsigned char>(c) + 3 * k);
    return out;
}

// Fills both password columns, each with a different password and key, so the two columns never
// hold the same text.
void createCatalogue(const fs::path& file)
{
    sqlite3* db = nullptr;
    // On failure, ASSERT only leaves this helper, not the test.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const std::string sql = "create table principal (senha_ftp varchar(40), senha_ftp2 varchar(40));"
                            "insert into principal values ('" +
                            scramble(kFtpPassword, 2) + "', '" + scramble("other-" + kFtpPassword, 1) + "');";
    char* error = nullptr;
    // error is left null when exec succeeds, hence the fallback to an empty text.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

} // namespace

void RunFixture::SetUp()
{
    fs::create_directories(drive() / "Program Files/winrar");
    fs::create_directories(inst());
    // The built extractor takes the place of the extractor executable at its usual path on the
    // prefix's drive.
    fs::copy_file(QUENBY_EXTRACT_PATH, drive() / "Program Files/winrar/WinRAR.exe");
    ::setenv("WINEPREFIX", (tmp / "prefix").c_str(), 1);
    // The registry names C:\Program Files as the program folder, the same base that WinRarBaseDir
    // is given below.
    std::ofstream(tmp / "prefix/system.reg") << testsupport::WinePrefix::systemReg(false, "C:\\Program Files");
    createCatalogue(tmp / "catalogue.db");
    std::ofstream(tmp / "aliases.conf") << "[Check]\nDRIVER=SQLITE\nDATABASE NAME=" << (tmp / "catalogue.db").string()
                                        << "\n";
    ::setenv("QUENBY_ALIASES", (tmp / "aliases.conf").c_str(), 1);
    // Program exit becomes a throw, so a run that would end the process unwinds back to
    // clickUpdate instead.
    platform::setExitHook([](int code) { throw ExitRequested{code}; });
    // Relative names such as atualiza.cfg resolve inside the installation folder from here on.
    cwd = std::make_unique<testsupport::CurrentDir>(inst());
    messages = std::make_unique<testsupport::MessageRecorder>();

    form = std::make_unique<Tfrmquenbyupdate>();
    form->WinRarBaseDir = QStringLiteral("C:\\Program Files");
    form->aguarde =
        new Taguarde(form.get(), {form->CheckListBox1, form->CheckListBox2, form->CheckListBox3, form->CheckListBox4});
    form->aguarde->Database1.Open();
}

void RunFixture::TearDown()
{
    // Extractors are awaited while the form, and the session found through it, still exist. Only
    // after that is the form destroyed and the hooks and variables cleared.
    finishExtractors();
    form.reset();
    messages.reset();
    cwd.reset();
    platform::setExitHook({});
    platform::setDeleteHook({});
    platform::setSleepHook({});
    ::unsetenv("WINEPREFIX");
    ::unsetenv("QUENBY_ALIASES");
}

void RunFixture::writeConfig(std::uint16_t port, bool passive, const std::string& selector)
{
    // Four CRLF lines: host, port, passive flag (empty keeps passive, FALSE turns it off) and the
    // password-column selector.
    std::ofstream(inst() / "atualiza.cfg") << "127.0.0.1\r\n"
                                           << port << "\r\n"
                                           << (passive ? "" : "FALSE") << "\r\n"
                                           << selector << "\r\n";
}

void RunFixture::mark(int line, const std::string& exePath)
{
    TLabel* markers[] = {form->Label7, form->Label8, form->Label9, form->Label14, form->Label16};
    markers[line]->setCaption(QString::fromStdString((line == 0 ? "Grupex.exe" : exePath) + " - Será atualizado"));
    markers[line]->setFontColor(clGreen);
}

void RunFixture::extractorScript(const std::string& body)
{
    const fs::path p = drive() / "Program Files/winrar/WinRAR.exe";
    // The copied binary is removed first, so the script is written to a new file; owner_all then
    // makes it executable.
    fs::remove(p);
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
}

int RunFixture::clickUpdate()
{
    try {
        // A normal return gives -1. Exceptions other than ExitRequested reach the test.
        form->batualizarClick();
    } catch (const ExitRequested& e) {
        return e.code;
    }
    return -1;
}

void RunFixture::finishExtractors()
{
    // Without a form there is no session to wait on; the wait is bounded at 30 seconds.
    if (form)
        update::UpdateSession::of(form.get()).replacer.finishAll(std::chrono::seconds(30));
}

TTreeView* RunFixture::tree(int line) const
{
    // Line index 0..4 maps to TreeView1..TreeView5.
    TTreeView* trees[] = {form->TreeView1, form->TreeView2, form->TreeView3, form->TreeView4, form->TreeView5};
    return trees[line];
}

// Collects the StateIndex of every node in that line's tree, in node order.
std::vector<int> RunFixture::states(int line) const
{
    std::vector<int> out;
    for (int i = 0; i < tree(line)->Count(); ++i)
        out.push_back(tree(line)->StateIndex(i));
    return out;
}

} // namespace updatetest
