/*
 * Wraps a QTimer whose timeouts call OnTimer when it is set; enabling starts the timer and
 * disabling stops it.
 */
#include "platform/gui/Timer.h"

namespace platform {

Timer::Timer(QObject* owner, int intervalMs) : QObject(owner)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (OnTimer)
            OnTimer();
    });
}

void Timer::setEnabled(bool enabled)
{
    // Enabling a timer that is already running restarts its interval from now.
    if (enabled)
        m_timer.start();
    else
        m_timer.stop();
}

} // namespace platform
