/*
 * Polls every 5 ms for a visible top-level widget with the given object name and hands it to the
 * action once. The timer is a child of context, so it goes away with it.
 */
#include "tests/ui/WindowDriver.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace testsupport {

void whenWindowShows(QObject* context, const QString& objectName, std::function<void(QWidget*)> action)
{
    auto* poll = new QTimer(context);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, objectName, action = std::move(action)] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == objectName && w->isVisible()) {
                // The timer is stopped before action runs. An action that enters a nested loop,
                // such as a click that shows a modal screen, therefore cannot see the timer fire
                // again for the same window.
                poll->stop();
                poll->deleteLater();
                action(w);
                return;
            }
        }
    });
    poll->start();
}

} // namespace testsupport
