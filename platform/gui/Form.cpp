/*
 * Provides the base screen. The constructor sets up a fixed-size dialog frame with only a title
 * and a close button. showEvent calls FormShow for shows the program causes, and showModal centres
 * the form and runs QDialog's own loop.
 */
#include "platform/gui/Form.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace platform {

Form::Form(QWidget* owner) : QDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setModal(false);
    setSizeGripEnabled(false);
}

void Form::setClientSize(int width, int height)
{
    setFixedSize(width, height);
}

void Form::centreOnDesktop()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Uses the current size, so the client size must be set first; with no primary screen the
        // form stays where it is.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

int Form::showModal()
{
    centreOnDesktop();
    return exec();
}

void Form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as the window system restoring the window, do not call FormShow.
    if (!event->spontaneous())
        FormShow();
}

void Form::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace platform
