/*
 * Handles the FTP client's progress and status events for the update form, writing the texts from
 * progressTexts to its labels and gauge. WorkBegin resets the per-transfer fields of the
 * UpdateSession. Work records each count and refreshes the display at most every kRefreshInterval.
 * WorkEnd shows the final counter from the last recorded count. The close button either asks a
 * running transfer to abort, which Work carries out by throwing RunAborted after processing
 * messages, or disconnects an idle client; FormClose waits for pending extractors before freeing
 * the wait dialog.
 */
#include "mainscreen/untfrmquenbyupdate.h"
#include "platform/gui/Application.h"
#include "scripts/uAguarde.h"
#include "update/UpdateSession.h"

#include <QProgressBar>

#include <chrono>

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The display is refreshed at most this often (in days): the client reports every 32 KiB
// block, and painting and message handling for each of them took more time than the transfer.
constexpr platform::TDateTime kRefreshInterval = 50.0 / platform::MSecsPerDay;

} // namespace

void Tfrmquenbyupdate::ftpupdateWorkBegin(ftp::TObject*, ftp::TWorkMode, std::int64_t)
{
    auto& session = update::UpdateSession::of(this);
    TransferStart = platform::now();
    session.progress.transferRate = 0;
    session.lastWorkCount = 0;
    // -1 marks that nothing has been shown yet, so the first Work event always refreshes the
    // display.
    session.lastShown = -1;
}

void Tfrmquenbyupdate::ftpupdateWork(ftp::TObject*, ftp::TWorkMode, std::int64_t AWorkCount)
{
    auto& session = update::UpdateSession::of(this);
    // The count is stored before the throttle check, so WorkEnd sees the latest figure even when
    // this event is not shown.
    session.lastWorkCount = AWorkCount;
    const platform::TDateTime now = platform::now();
    // The now >= lastShown test lets a clock that moved backwards force a refresh instead of
    // freezing the display.
    if (session.lastShown >= 0 && now - session.lastShown < kRefreshInterval && now >= session.lastShown)
        return;
    session.lastShown = now;
    const update::ProgressTexts t =
        update::progressTexts(CurrentFileSize, AWorkCount, now - TransferStart, session.progress, session.numberFormat);
    lblcontador->setCaption(q(t.counter));
    lblstatus->setCaption(q(t.status));
    // processMessages may run bfecharClick, which only sets abortRequested; the throw here is what
    // ends the transfer, and it skips the gauge update.
    platform::processMessages();
    if (session.abortRequested)
        throw update::RunAborted{};
    Gauge1->setProgress(t.gauge);
}

void Tfrmquenbyupdate::ftpupdateWorkEnd(ftp::TObject*, ftp::TWorkMode AWorkMode)
{
    auto& session = update::UpdateSession::of(this);
    lblstatus->setCaption(AWorkMode == ftp::wmRead ? QStringLiteral("Download!!") : QStringLiteral("Upload!!"));
    lblcontador->setCaption(q(update::endCounterText(CurrentFileSize, session.lastWorkCount, session.numberFormat)));
}

void Tfrmquenbyupdate::ftpupdateStatus(ftp::TObject*, ftp::TConnectionStatus AStatus, const std::string& AStatusText)
{
    QString text;
    switch (AStatus) {
    case ftp::hsResolving:
        text = QStringLiteral("Resolvendo..");
        break;
    case ftp::hsConnecting:
        text = QStringLiteral("Conectando..");
        break;
    case ftp::hsConnected:
        text = QStringLiteral("Conectado ao Servidor FTP! Aguarde..");
        break;
    case ftp::hsDisconnecting:
        text = QStringLiteral("Desconectando..");
        break;
    case ftp::hsDisconnected:
        text = QStringLiteral("Desconectado!");
        Gauge1->setProgress(0);
        Gauge1->setMaxValue(100);
        ProgressBar1->hide();
        Gauge1->show();
        Gauge1->setForeColor(clYellow);
        Gauge1->repaint();
        break;
    case ftp::hsStatusText:
        text = q(AStatusText);
        break;
    case ftp::ftpTransfer:
        text = QStringLiteral("Transferindo..");
        break;
    case ftp::ftpReady:
        text = QStringLiteral("Lendo...");
        break;
    case ftp::ftpAborted:
        text = QStringLiteral("Abortado!");
        break;
    }
    StatusBar1->setPanelText(0, text);
    repaint();
}

void Tfrmquenbyupdate::bfecharClick()
{
    auto& session = update::UpdateSession::of(this);
    if (session.running) {
        // Pressed from inside a transfer: the progress handler ends it once this returns.
        session.abortRequested = true;
    } else if (ftpupdate.Connected()) {
        ftpupdate.Disconnect();
    }
    close();
}

void Tfrmquenbyupdate::FormClose()
{
    // Extractors still running are waited for, so no executable stays missing once the
    // program has ended.
    update::UpdateSession::of(this).replacer.finishAll(std::chrono::seconds(60));
    delete aguarde;
    aguarde = nullptr;
}
