/*
 * Routes every message box through one process-wide handler slot held by currentHandler. When the
 * slot is empty, show builds a modal QMessageBox captioned with the application title.
 */
#include "platform/gui/MessageBox.h"

#include "platform/gui/Application.h"

#include <QMessageBox>

namespace platform {

namespace {

MessageHandler& currentHandler()
{
    static MessageHandler handler;
    return handler;
}

QString caption()
{
    if (auto* app = Application::instance())
        return app->title();
    // Falls back to the Qt application name when the application object is not an Application.
    return QCoreApplication::applicationName();
}

void show(MessageKind kind, const QString& text)
{
    if (const MessageHandler& handler = currentHandler()) {
        handler(kind, caption(), text);
        return;
    }
    QMessageBox box(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon, caption(), text,
                    QMessageBox::Ok);
    // The unattended clicker matches its window names against these object names, and screenshot
    // files are named after them.
    box.setObjectName(kind == MessageKind::Error ? QStringLiteral("ErrorBox") : QStringLiteral("MessageBox"));
    box.exec();
}

} // namespace

void setMessageHandler(MessageHandler handler)
{
    currentHandler() = std::move(handler);
}

void resetMessageHandler()
{
    currentHandler() = nullptr;
}

void showMessage(const QString& text)
{
    show(MessageKind::Information, text);
}

void showErrorBox(const QString& text)
{
    show(MessageKind::Error, text);
}

} // namespace platform
