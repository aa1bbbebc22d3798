/*
 * Runs the update from the main screen. It reads the server settings, logs in to the FTP server
 * with a password read from the database, then walks the product lines in table order: it lists
 * each green line's remote directory, marks every entry in that line's tree, downloads entries
 * whose dates differ and starts the archive replacement when something arrived. An UpdateSession,
 * kept as a named child of the screen, holds the flags shared between the run, the abort path and
 * the timer that polls the extractors. A failure found by that timer after the run has ended still
 * rewrites the status.
 */
#include "installation/InstallationValues.h"
#include "mainscreen/untfrmquenbyupdate.h"
#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/ProcessExit.h"
#include "platform/gui/MessageBox.h"
#include "scripts/uAguarde.h"
#include "update/UpdateConfig.h"
#include "update/UpdateErrors.h"
#include "update/UpdateRules.h"
#include "update/UpdateSession.h"

#include <QProgressBar>
#include <QPushButton>

#include <array>
#include <filesystem>

namespace {

using update::UpdateSession;

// Tree node state images: green for entries that are current or only shown, 3 while a transfer
// runs, red for a difference, an unreadable line or a failure.
constexpr int StateGreen = 1;
constexpr int StateTransfer = 3;
constexpr int StateRed = 4;

// kFailedScripts is shown only when the script screen reports failure through Tag 1; the others
// follow session.runFailed.
const char* const kFailedRetry = "Atualização finalizada com erros, feche os aplicativos e tente denovo.";
const char* const kFailedScripts = "Atualização finalizada com erros, necessário contactar Darvell Sistemas.";
const char* const kSuccess = "Atualização finalizada com sucesso.";

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Clears the run's flag however the run ends.
struct RunningFlag
{
    // The destructor clears the flag even when RunAborted or another exception leaves RunUpdate,
    // so poll can tell whether a late failure belongs to a finished run.
    explicit RunningFlag(UpdateSession& s) : session(s) { session.running = true; }
    ~RunningFlag() { session.running = false; }
    UpdateSession& session;
};

// The marker label, listing memo and tree of one product line.
struct LineWidgets
{
    TLabel* marker;
    TMemo* memo;
    TTreeView* tree;
};

// The downloaded file gets the remote date so that remoteFileDiffers finds the two equal to the
// minute next time; when the date has no file-time form, nothing is stamped.
void stampWithRemoteDate(const std::string& name, platform::TDateTime date)
{
    // A failure only means the next run fetches the entry again.
    if (const auto stamp = platform::toFileTime(date)) {
        // The error_code overload reports failure here instead of throwing out of the download
        // pass.
        std::error_code ec;
        std::filesystem::last_write_time(platform::toNativePath(name), *stamp, ec);
    }
}

} // namespace

namespace update {

UpdateSession::UpdateSession(Tfrmquenbyupdate* form)
    : QObject(form), numberFormat(numberFormatFromEnvironment()), m_form(form)
{
    // of() finds the session again by this object name.
    setObjectName(QStringLiteral("updateSession"));
    // Messages from the replacer are shown in a message box.
    replacer.ShowMessage = [](const std::string& text) { platform::showMessage(q(text)); };
    watchTimer = new platform::Timer(this, 250);
    // The timer stays off until watch() enables it.
    watchTimer->OnTimer = [this] { poll(); };
}

UpdateSession& UpdateSession::of(Tfrmquenbyupdate* form)
{
    // Only direct children are searched; the new session is parented to the form through
    // QObject(form), so Qt deletes it with the screen and every later call returns the same
    // object.
    if (auto* s = form->findChild<UpdateSession*>(QStringLiteral("updateSession"), Qt::FindDirectChildrenOnly))
        return *s;
    return *new UpdateSession(form);
}

void UpdateSession::watch()
{
    // Enables polling only while extractors are pending; poll turns it off again, so repeated
    // calls only keep it on.
    if (replacer.pending())
        watchTimer->setEnabled(true);
}

void UpdateSession::poll()
{
    bool failed = false;
    // Every result of this poll is looked at; a single failure marks the whole poll as failed.
    for (const auto& f : replacer.poll())
        failed = failed || f.failed;
    // Once nothing is pending, the timer stops until the next watch().
    if (!replacer.pending())
        watchTimer->setEnabled(false);
    // A failure found after the run ended changes its verdict.
    if (failed && !running)
        m_form->lblstatus->setCaption(QString::fromUtf8(kFailedRetry));
}

} // namespace update

void Tfrmquenbyupdate::batualizarClick()
{
    // The button stays disabled after an abort, since the screen is closing then.
    Button1->setEnabled(false);
    try {
        RunUpdate();
    } catch (const update::RunAborted&) {
        // "&Sair" during a transfer: the screen is closing; end the session and stop here.
        if (ftpupdate.Connected())
            ftpupdate.Disconnect();
        return;
    }
    Button1->setEnabled(true);
}

bool Tfrmquenbyupdate::RemoteFileDiffers(const std::string& localName, int index)
{
    // index must refer to the listing produced by the last List call, because the item is read
    // from the current DirectoryListing.
    return update::remoteFileDiffers(localName, ftpupdate.DirectoryListing().Items(index).ModifiedDate);
}

std::string Tfrmquenbyupdate::LastListingToken(const std::string& line)
{
    return update::lastListingToken(line);
}

void Tfrmquenbyupdate::RunUpdate()
{
    UpdateSession& session = UpdateSession::of(this);
    RunningFlag runningFlag(session);
    // The session outlives runs, so these flags would otherwise carry over from the previous run.
    session.runFailed = false;
    session.abortRequested = false;

    lblstatus->setCaption(QStringLiteral(" "));
    // The order must match productLines(): lines[li] picks the widgets for table[li].
    const std::array<LineWidgets, 5> lines = {{{Label7, Memo1, TreeView1},
                                               {Label8, Memo2, TreeView2},
                                               {Label9, Memo3, TreeView3},
                                               {Label14, Memo4, TreeView4},
                                               {Label16, Memo5, TreeView5}}};
    for (const LineWidgets& w : lines)
        w.tree->Clear();

    const update::UpdateConfig cfg = update::readUpdateConfig("atualiza.cfg", installation::updateServerHost);
    ftpupdate.Host = cfg.host;
    // An out-of-range port is stored as 0 for now and is rejected just before Connect, so it ends
    // in the same connection-failure message.
    const bool portInRange = cfg.port >= 0 && cfg.port <= 65535;
    ftpupdate.Port = static_cast<std::uint16_t>(portInRange ? cfg.port : 0);
    // Without a config file, passive mode is the default; with one, cfg.passive() decides after
    // the password is read.
    if (!cfg.fileRead)
        ftpupdate.Passive = true;
    ftpupdate.Username = installation::ftpAccountName;

    // The column named by the config holds a scrambled password, which UnscrambleText turns back
    // into the login password.
    const std::string column = cfg.passwordColumn();
    aguarde->Query3.SQL = {std::string("select ") + column + " from principal"};
    aguarde->Query3.Open();
    const std::string stored = aguarde->Query3.FieldByName(column).AsString();
    ftpupdate.Password = Taguarde::UnscrambleText(stored);
    aguarde->Query3.Close();

    if (cfg.fileRead)
        ftpupdate.Passive = cfg.passive();
    // A server that stops answering ends the call instead of freezing the program.
    ftpupdate.ReadTimeout = installation::ftpReadTimeoutMs;

    try {
        // A port that does not fit would otherwise wrap to some other port.
        if (!portInRange)
            throw update::EUpdateError("invalid port");
        // Any failure here, the port check included, shows the message and ends the process with
        // exit code 2, so nothing below runs without a connection.
        ftpupdate.Connect(true);
    } catch (...) {
        platform::showMessage(QString::fromUtf8("Não foi possível estabelecer conexão ftp.\r\rTENTE MAIS TARDE."));
        platform::exitProcess(2);
    }
    // Binary mode keeps the downloaded files byte for byte.
    ftpupdate.SetTransferType(ftp::ftBinary);

    const auto& table = update::productLines();
    for (std::size_t li = 0; li < table.size(); ++li) {
        const update::ProductLine& line = table[li];
        // Directory moves are made for every line, skipped ones too, because each line's
        // cdupBefore and dirs start from where the previous line left the session.
        for (int k = 0; k < line.cdupBefore; ++k)
            ftpupdate.ChangeDirUp();
        for (const char* dir : line.dirs)
            if (dir)
                ftpupdate.ChangeDir(dir);
        const LineWidgets& w = lines[li];
        // Only lines whose marker is green are listed and downloaded.
        if (w.marker->FontColor() != clGreen)
            continue;

        bool lineUpdated = false;
        std::vector<std::string> raw;
        // The raw lines go into the memo, and the pairing below reads them back from the memo's
        // Lines().
        ftpupdate.List(&raw, {}, true);
        w.memo->setLines(raw);
        // The multi-company line replaces Grupex.exe in the current directory, so its marker
        // caption is not read.
        const std::string exePath = line.kind == update::LineKind::MultiCompany
                                        ? std::string()
                                        : update::executablePathFromMarker(w.marker->Caption().toStdString());
        const ftp::TFtpListItems& listing = ftpupdate.DirectoryListing();
        const update::PairedListing paired = update::pairListing(w.memo->Lines(), listing);

        // First pass: every raw line is shown; red what differs, what cannot be read or
        // cannot be written here.
        for (std::size_t i = 0; i < paired.entries.size(); ++i) {
            const update::ListingEntry& e = paired.entries[i];
            const int node = w.tree->AddNode(q(e.rawLine));
            // Summary lines stay green. Lines that gave no item turn red, and so do items whose
            // name is unsafe or whose date differs.
            int state = StateGreen;
            if (!e.item)
                state = update::isSummaryLine(e.rawLine) ? StateGreen : StateRed;
            else if (!update::isSafeDownloadName(e.item->FileName) || RemoteFileDiffers(e.item->FileName, e.itemIndex))
                state = StateRed;
            w.tree->setStateIndex(node, state);
        }
        w.tree->repaint();
        // The error is reported once per line with its first unreadable text; readable entries are
        // still downloaded.
        if (paired.firstUnreadableLine) {
            session.runFailed = true;
            platform::showMessage(q("Não foi possível ler a listagem do diretório " + std::string(line.remotePath) +
                                    std::string(": linha \"") + *paired.firstUnreadableLine + "\"."));
        }

        // Download pass.
        for (std::size_t i = 0; i < paired.entries.size(); ++i) {
            const update::ListingEntry& e = paired.entries[i];
            if (!e.item)
                continue; // a summary line, or one already reported as unreadable
            // Node numbers follow entry order, since the first pass added one node per entry to a
            // tree cleared at the start of the run.
            const int node = static_cast<int>(i);
            // The name asked for may be the raw line's last token rather than the parsed name, yet
            // the date compared is still the paired item's.
            const std::string name = line.downloadsItemNames ? e.item->FileName : update::lastListingToken(e.rawLine);
            Label3->setCaption(q(name));
            // All lines skip "Arquivos_dlls"; the multi-company line also skips "NFe".
            if (line.kind == update::LineKind::MultiCompany && (name == "Arquivos_dlls" || name == "NFe"))
                continue;
            if (name == "Arquivos_dlls")
                continue;
            // A name that could land outside this directory is never asked for nor written.
            if (!update::isSafeDownloadName(name)) {
                w.tree->setStateIndex(node, StateRed);
                w.tree->repaint();
                session.runFailed = true;
                platform::showMessage(q("Nome de arquivo inválido na listagem de " + std::string(line.remotePath) +
                                        ": \"" + name + "\"; o arquivo não foi baixado."));
                continue;
            }
            CurrentFileSize = ftpupdate.Size(name);
            if (!RemoteFileDiffers(name, e.itemIndex))
                continue;
            // Set before the transfer, so a failed download still counts; runFailed then keeps the
            // replacement from running.
            lineUpdated = true;
            try {
                w.tree->setStateIndex(node, StateTransfer);
                w.tree->repaint();
                ftpupdate.Get(name, std::string("./") + name, true, false);
                stampWithRemoteDate(name, e.item->ModifiedDate);
                w.tree->setStateIndex(node, StateGreen);
                w.tree->repaint();
            } catch (const update::RunAborted&) {
                // Rethrown so batualizarClick disconnects and stops; other errors mark the entry
                // red and the loop goes on with the next entry.
                throw;
            } catch (const std::exception& err) {
                w.tree->setStateIndex(node, StateRed);
                w.tree->repaint();
                session.runFailed = true;
                platform::showMessage(QString::fromUtf8(err.what()));
            }
        }

        if (lineUpdated && !session.runFailed && platform::fileExists(line.archive)) {
            const auto r = update::replacementFor(line, WinRarBaseDir.toStdString(), exePath);
            // On success the extractors it started are watched; on failure the run is marked
            // failed.
            if (session.replacer.replace(line, r))
                session.watch();
            else
                session.runFailed = true;
        }
    }
    ftpupdate.Disconnect();

    // The script screen runs only after a clean transfer. Its Tag 1 is copied to the screen's Tag
    // so that the status picks kFailedScripts.
    if (!session.runFailed) {
        aguarde->showModal();
        if (aguarde->Tag == 1) {
            Tag = 1;
            session.runFailed = true;
        }
    }
    // The gauge is reset to 0 of 100 and takes the progress bar's place.
    Gauge1->setProgress(0);
    Gauge1->setMaxValue(100);
    ProgressBar1->hide();
    Gauge1->show();
    Gauge1->repaint();

    if (session.runFailed) {
        lblstatus->setCaption(QString::fromUtf8(Tag == 1 ? kFailedScripts : kFailedRetry));
        // Tag is reset so the next run starts with the retry message as its default.
        Tag = 0;
    } else {
        lblstatus->setCaption(QString::fromUtf8(kSuccess));
    }
    lblcontador->setCaption(QString());
    Label3->setCaption(QString());
}
