#pragma once

#include "platform/core/DateTime.h"
#include "platform/gui/Timer.h"
#include "update/ArchiveReplacement.h"
#include "update/ProgressText.h"

#include <QObject>

#include <cstdint>

class Tfrmquenbyupdate;

namespace update {

// Thrown out of the progress handler when "&Sair" was pressed during a transfer: it ends the
// transfer and the run, and nothing after it is written or replaced.
struct RunAborted
{
};

// What the update run keeps between its handlers and beyond one run (the extractors it
// watches). A child of the main screen, so it lives exactly as long as the screen.
class UpdateSession : public QObject
{
    Q_OBJECT
public:
    explicit UpdateSession(Tfrmquenbyupdate* form);

    // The main screen's session, created on first use.
    static UpdateSession& of(Tfrmquenbyupdate* form);

    bool running = false;
    bool runFailed = false;
    bool abortRequested = false;
    std::int64_t lastWorkCount = 0;
    // When the progress was last shown; negative before the first report of a transfer.
    platform::TDateTime lastShown = -1;
    ProgressState progress;
    NumberFormat numberFormat;
    ArchiveReplacer replacer;
    platform::Timer* watchTimer = nullptr;

    // Starts watching the extractors started by the replacer.
    void watch();

private:
    void poll();
    Tfrmquenbyupdate* m_form;
};

} // namespace update
