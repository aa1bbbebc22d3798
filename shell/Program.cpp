#include "shell/Program.h"

#include "mainscreen/untfrmquenbyupdate.h"
#include "platform/gui/Application.h"
#include "shell/Unit1.h"

#include <QPointer>

#include <memory>

namespace {

// Leaves the application without a main form and frees what the entry created, also when an
// error from the main screen's first showing is on its way to the last-chance handler.
class EntryCleanup
{
public:
    EntryCleanup(platform::Application& app, QPointer<TForm1>& form1) : m_app(app), m_form1(form1) {}
    ~EntryCleanup()
    {
        delete m_form1.data();
        m_app.setMainForm(nullptr);
    }
    EntryCleanup(const EntryCleanup&) = delete;
    EntryCleanup& operator=(const EntryCleanup&) = delete;

private:
    platform::Application& m_app;
    QPointer<TForm1>& m_form1;
};

} // namespace

int runQuenbyUpdate(platform::Application& app)
{
    app.setTitle(QStringLiteral("QuenbyUpdate"));

    auto mainForm = std::make_unique<Tfrmquenbyupdate>();
    app.setMainForm(mainForm.get());

    // The main screen frees Form1 after a confirmation; otherwise it lives to the end.
    QPointer<TForm1> form1 = new TForm1();
    const EntryCleanup cleanup(app, form1);
    mainForm->setConfirmationForm(form1);
    form1->showModal();

    if (!form1 || form1->Tag != 1)
        app.terminate();

    // The main screen's first showing (discovery) happens inside run() but before the main
    // loop's error box: what escapes it leaves here for main's last-chance handler.
    return app.run();
}
