#include "shell/Program.h"

#include "mainscreen/untfrmquenbyupdate.h"
#include "platform/gui/Application.h"
#include "shell/Unit1.h"

#include <QPointer>

#include <memory>

int runQuenbyUpdate(platform::Application& app)
{
    app.setTitle(QStringLiteral("QuenbyUpdate"));

    auto mainForm = std::make_unique<Tfrmquenbyupdate>();
    app.setMainForm(mainForm.get());

    // The main screen frees Form1 after a confirmation; otherwise it lives to the end.
    QPointer<TForm1> form1 = new TForm1();
    mainForm->setConfirmationForm(form1);
    form1->showModal();

    if (!form1 || form1->Tag != 1)
        app.terminate();

    const int code = app.run();
    delete form1.data();
    app.setMainForm(nullptr);
    return code;
}
