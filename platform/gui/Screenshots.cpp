/*
 * Saves each top-level window as a PNG shortly after it first appears. The filter is installed on
 * the application, so it sees every object's Show event and remembers each window it schedules.
 * After 600 ms it grabs the window into the directory, numbering files in the order they are
 * taken, and then optionally closes it.
 */
#include "platform/gui/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace platform {

namespace {

class ScreenshotTaker : public QObject
{
public:
    ScreenshotTaker(QObject* parent, QString dir, bool closeAfter)
        : QObject(parent), m_dir(std::move(dir)), m_closeAfter(closeAfter)
    {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* widget = qobject_cast<QWidget*>(watched);
            // Each window is taken once only, even if it is hidden and shown again.
            if (widget && widget->isWindow() && !m_seen.contains(widget)) {
                m_seen.append(widget);
                QPointer<QWidget> target(widget);
                // The QPointer lets take skip a window that is deleted before the delay ends.
                QTimer::singleShot(600, this, [this, target] { take(target); });
            }
        }
        // Returning false lets the Show event go on to the window.
        return false;
    }

private:
    void take(const QPointer<QWidget>& target)
    {
        if (!target)
            return;
        QString name = target->objectName().isEmpty() ? QString::fromLatin1(target->metaObject()->className())
                                                      : target->objectName();
        const QString file =
            QDir(m_dir).filePath(QStringLiteral("%1-%2.png").arg(++m_count, 2, 10, QLatin1Char('0')).arg(name));
        target->grab().save(file);
        // A window that was already closed during the delay is left alone.
        if (m_closeAfter && target->isVisible())
            target->close();
    }

    QString m_dir;
    bool m_closeAfter;
    int m_count = 0;
    QList<QWidget*> m_seen;
};

} // namespace

void installScreenshotsFromEnvironment(QApplication* app)
{
    const QString dir = qEnvironmentVariable("QUENBY_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    app->installEventFilter(new ScreenshotTaker(app, dir, qEnvironmentVariableIsSet("QUENBY_SCREENSHOTS_CLOSE")));
}

} // namespace platform
