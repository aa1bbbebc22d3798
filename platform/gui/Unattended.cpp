/*
 * Lets a run proceed with nobody at the keyboard, configured from the environment. With
 * QUENBY_UNATTENDED set, message boxes and address opens are appended to that log file instead of
 * being shown or opened. With QUENBY_UNATTENDED_CLICKS set, Clicker watches windows as they appear
 * and clicks the named buttons in them.
 */
#include "platform/gui/Unattended.h"

#include "platform/gui/MessageBox.h"
#include "platform/gui/Shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace platform {

namespace {

void appendLine(const QString& logFile, const QString& kind, QString text)
{
    // Backslashes are doubled first so that the escapes added next stay distinct from backslashes
    // in the text. Each entry stays on one line: "a", a line break, then "b" is logged as a\nb.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    QFile file(logFile);
    // The file is opened for each entry in append mode; an entry is dropped if the file cannot be
    // opened.
    if (file.open(QIODevice::Append | QIODevice::WriteOnly))
        file.write((kind + QLatin1Char('\t') + text + QLatin1Char('\n')).toUtf8());
}

class Clicker : public QObject
{
public:
    // The spec is window:button,button entries separated by semicolons, e.g.
    // "ErrorBox:ok;Form1:next,finish". An entry without a colon or with an empty window name is
    // ignored, and a repeated window name replaces the earlier one.
    Clicker(QObject* parent, const QString& spec) : QObject(parent)
    {
        for (const QString& window : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const qsizetype colon = window.indexOf(QLatin1Char(':'));
            if (colon > 0)
                m_clicks.insert(window.left(colon), window.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts));
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isWindow() || !m_clicks.contains(widget->objectName()))
            return false;
        // Once per window name: the clicks are the user's answer to its first showing.
        const QStringList buttons = m_clicks.take(widget->objectName());
        QPointer<QWidget> target(widget);
        // Posted with zero delay so the clicks happen after the Show event has been handled. They
        // go in order and stop if a click destroys the window.
        QTimer::singleShot(0, this, [target, buttons] {
            for (const QString& name : buttons) {
                if (!target)
                    return;
                if (auto* button = target->findChild<QAbstractButton*>(name))
                    button->click();
            }
        });
        return false;
    }

private:
    QHash<QString, QStringList> m_clicks;
};

} // namespace

void installUnattendedFromEnvironment(QApplication* app)
{
    const QString logFile = qEnvironmentVariable("QUENBY_UNATTENDED");
    if (!logFile.isEmpty()) {
        setMessageHandler([logFile](MessageKind kind, const QString&, const QString& text) {
            appendLine(logFile, kind == MessageKind::Error ? QStringLiteral("error") : QStringLiteral("information"),
                       text);
        });
        setShellOpenHandler([logFile](const QString& address) {
            appendLine(logFile, QStringLiteral("open"), address);
            // Reports success so the program goes on as if the address had opened.
            return true;
        });
    }
    const QString clicks = qEnvironmentVariable("QUENBY_UNATTENDED_CLICKS");
    if (!clicks.isEmpty())
        app->installEventFilter(new Clicker(app, clicks));
}

} // namespace platform
