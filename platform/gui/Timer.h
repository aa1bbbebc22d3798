#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace platform {

// A message-driven timer with an Enabled switch: it fires every Interval ms while
// enabled; the program's handlers disable it first, which makes it one-shot.
class Timer : public QObject
{
    Q_OBJECT
public:
    explicit Timer(QObject* owner, int intervalMs = 1000);

    void setEnabled(bool enabled);
    bool enabled() const { return m_timer.isActive(); }
    void setInterval(int ms) { m_timer.setInterval(ms); }
    int interval() const { return m_timer.interval(); }

    std::function<void()> OnTimer;

private:
    QTimer m_timer;
};

} // namespace platform
