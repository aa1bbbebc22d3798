#pragma once

#include "platform/gui/Form.h"
#include "platform/gui/Timer.h"

#include <QPointer>

#include <cstdint>

class QLabel;
class QPushButton;
class QStatusBar;

// The main screen. Created first as the application's main form and shown by the main
// loop; on its first showing it reads the confirmation screen's outcome.
class Tfrmquenbyupdate : public platform::Form
{
    Q_OBJECT
public:
    explicit Tfrmquenbyupdate(QWidget* owner = nullptr);

    // The confirmation screen whose Tag this screen reads when first shown; it frees it
    // when the user confirmed.
    void setConfirmationForm(platform::Form* form) { m_confirmation = form; }

    QString WinRarBaseDir;
    std::int32_t CurrentFileSize = 0;

    QStatusBar* StatusBar1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button3 = nullptr;
    platform::Timer* Timer2 = nullptr;

    // How many times discovery ran; it never runs without a confirmation.
    int discoveryRuns() const { return m_discoveryRuns; }

protected:
    void FormShow() override;

private:
    void Timer2Timer();
    void runDiscovery();

    QPointer<platform::Form> m_confirmation;
    bool m_shown = false;
    int m_discoveryRuns = 0;
};
