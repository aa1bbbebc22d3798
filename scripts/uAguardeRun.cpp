/*
 * Runs the update from the notice form. Showing the form enables the timer, and its tick copies
 * the main screen's check lists, builds the entry list and hands the catalogue and ERP components
 * to runCatalogue. AguardeScreen passes the run's progress, error screens, messages and pauses to
 * this form. The form closes itself when the run ends or throws.
 */
#include "scripts/CatalogueRun.h"
#include "scripts/uAguarde.h"

#include "platform/gui/MessageBox.h"
#include "shell/Unit2.h"
#include "widgets/StdControls.h"

#include <QLabel>
#include <QProgressBar>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// What the user sees of the run: the bar, the error screen and the messages.
class AguardeScreen : public scripts::CatalogueRunScreen
{
public:
    explicit AguardeScreen(Taguarde& form) : m_form(form) {}

    void setProgressMax(int max) override { m_form.pb1->setMaximum(max); }
    void setProgress(int position) override
    {
        m_form.pb1->setValue(position);
        // Repainting paints the bar at once instead of waiting for the event loop, which the run
        // keeps busy.
        m_form.pb1->repaint();
    }
    void showErrorScreen(const std::string& caption) override
    {
        auto form2 = std::make_unique<TForm2>(&m_form);
        form2->Label1->setText(QString::fromStdString(caption));
        form2->showModal();
    }
    void showMessage(const std::string& text) override { platform::showMessage(QString::fromStdString(text)); }
    // The sleep blocks the GUI thread for the whole pause.
    void pause(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

private:
    Taguarde& m_form;
};

} // namespace

void Taguarde::FormShow()
{
    Timer1->setEnabled(true);
}

void Taguarde::Timer1Timer()
{
    // The timer is disabled first, so that a modal error screen or message, which runs the event
    // loop, cannot start a second run.
    Timer1->setEnabled(false);
    scripts::CheckLists lists;
    for (std::size_t i = 0; i < checkLists.size(); ++i) {
        // A null list is skipped and leaves its slot of lists empty.
        if (const TCheckListBox* list = checkLists[i]) {
            for (int item = 0; item < list->Count(); ++item)
                lists[i].push_back({list->Items(item).toStdString(), list->Checked(item)});
        }
    }
    const std::vector<std::string> EntryList = scripts::buildEntryList(lists);
    scripts::CatalogueRunParts parts{Query2,         Query3,   Table2,     FbDatabase1,
                                     FbTransaction1, FbQuery1, SqlScript1, ProgramKey};
    AguardeScreen screen(*this);
    // The screen closes whatever happens: the update run waits on its modal showing.
    try {
        if (scripts::runCatalogue(EntryList, parts, screen))
            Tag = 1;
    } catch (const std::exception& e) {
        // A failure also sets Tag to 1 and clears ProgramKey, so no database is left marked as in
        // work.
        Tag = 1;
        ProgramKey.clear();
        platform::showMessage(QString::fromStdString(e.what()));
    }
    close();
}

void Taguarde::RunScript(scripts::TSqlScript& runner)
{
    scripts::RunScript(runner);
}
