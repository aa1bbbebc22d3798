#include "mainscreen/untfrmquenbyupdate.h"

void Tfrmquenbyupdate::FormShow()
{
    if (m_shown)
        return;
    m_shown = true;
    if (!m_confirmation || m_confirmation->Tag == 0) {
        Timer2->setEnabled(true);
        return;
    }
    delete m_confirmation.data();
    ++m_discoveryRuns;
}

void Tfrmquenbyupdate::Timer2Timer()
{
    Timer2->setEnabled(false);
    close();
}
