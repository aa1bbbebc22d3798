/*
 * Runs the Qt application as a program with one main form. The constructor hooks in the
 * environment-driven screenshot and unattended helpers, run shows the main form and enters the
 * event loop, and notify catches exceptions from every event handler. Errors raised while the main
 * form is first shown are held in m_errorBeforeLoop and raised again by run; later ones go to the
 * standard error box.
 */
#include "platform/gui/Application.h"

#include "platform/gui/MessageBox.h"
#include "platform/gui/Screenshots.h"
#include "platform/gui/Unattended.h"

#include <QTimer>
#include <QWidget>

#include <exception>
#include <stdexcept>
#include <utility>

namespace platform {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // The loop ends only when the main form is closed or destroyed, or through terminate, not when
    // some other last window closes.
    setQuitOnLastWindowClosed(false);
    installScreenshotsFromEnvironment(this);
    installUnattendedFromEnvironment(this);
}

Application* Application::instance()
{
    return qobject_cast<Application*>(QCoreApplication::instance());
}

void Application::setTitle(const QString& title)
{
    m_title = title;
    setApplicationName(title);
    setApplicationDisplayName(QString());
}

void Application::setMainForm(QWidget* form)
{
    m_mainForm = form;
}

void Application::terminate()
{
    // Posted with zero delay, so the quit takes effect when the event loop next processes events,
    // not inside the caller.
    QTimer::singleShot(0, this, &QCoreApplication::quit);
}

int Application::run()
{
    if (m_mainForm) {
        // Destroying the main form ends the loop even when no close event reached it.
        connect(m_mainForm, &QObject::destroyed, this, &QCoreApplication::quit);
        m_beforeLoop = true;
        m_mainForm->show();
        m_beforeLoop = false;
        // Not unwound through Qt's frames: notify kept it, and it leaves from here.
        if (m_errorBeforeLoop)
            std::rethrow_exception(std::exchange(m_errorBeforeLoop, nullptr));
    }
    return exec();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // Closing the main form ends the main loop, as on the original platform.
    if (receiver == m_mainForm && event->type() == QEvent::Close) {
        const bool handled = QApplication::notify(receiver, event);
        // A close handler that ignores the event keeps the form open and the loop running.
        if (event->isAccepted())
            quit();
        return handled;
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (m_beforeLoop) {
            // Only the first error of the first showing is kept; later ones are dropped.
            if (!m_errorBeforeLoop)
                m_errorBeforeLoop = std::current_exception();
        } else {
            showErrorBox(exceptionText(std::current_exception()));
        }
        // Reports the event as handled so that processing goes on past the failed handler.
        return true;
    }
}

void processMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QString exceptionText(const std::exception_ptr& error)
{
    try {
        // Rethrowing is how the stored exception's type is examined; anything not derived from
        // std::exception gets the fixed text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

} // namespace platform
