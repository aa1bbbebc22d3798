#include "mainscreen/untfrmquenbyupdate.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

Tfrmquenbyupdate::Tfrmquenbyupdate(QWidget* owner) : platform::Form(owner)
{
    setObjectName(QStringLiteral("frmquenbyupdate"));
    setWindowTitle(QStringLiteral("Atualização de Sistema"));
    setClientSize(909, 628);

    Button1 = new QPushButton(QStringLiteral("&Atualizar agora"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(600, 560, 140, 38);
    Button3 = new QPushButton(QStringLiteral("&Sair"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(760, 560, 120, 38);
    connect(Button3, &QPushButton::clicked, this, &QWidget::close);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(0, 628 - 20, 909, 20);
    StatusBar1->showMessage(QStringLiteral("QuenbyUpdate"));

    Timer2 = new platform::Timer(this, 100);
    Timer2->OnTimer = [this] { Timer2Timer(); };
}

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
    runDiscovery();
}

void Tfrmquenbyupdate::Timer2Timer()
{
    Timer2->setEnabled(false);
    close();
}

void Tfrmquenbyupdate::runDiscovery()
{
    ++m_discoveryRuns;
}
