#pragma once

#include <QApplication>
#include <QString>

#include <exception>

class QWidget;

namespace platform {

// The application object: title, main form, the main loop's standard error box, and
// the posted quit request. Exceptions that escape an event handler are shown in the
// standard error box and the program goes on, as users of the original expect.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    static Application* instance();

    void setTitle(const QString& title);
    QString title() const { return m_title; }

    // The main form is shown when the main loop starts; closing it ends the loop.
    void setMainForm(QWidget* form);
    QWidget* mainForm() const { return m_mainForm; }

    // Posts a quit request: the main loop ends as soon as it processes messages.
    void terminate();

    // Shows the main form and runs the main loop; returns the process exit code. The main
    // form's first showing happens before the loop: an exception that escapes its show
    // handler is not the loop's to show, it leaves run() for the program's last-chance handler.
    int run();

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QString m_title;
    QWidget* m_mainForm = nullptr;
    // Set while the main form is first shown: errors are kept for run() to raise instead.
    bool m_beforeLoop = false;
    std::exception_ptr m_errorBeforeLoop;
};

// Handles pending window messages, as a long blocking job does to keep the screen alive.
void processMessages();

// Text of an exception as the error boxes show it.
QString exceptionText(const std::exception_ptr& error);

} // namespace platform
