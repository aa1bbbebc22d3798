/*
 * Builds the error screen that TForm1 shows modally when a script-failure record exists. TForm1
 * creates it, replaces Label1's text with the prefix followed by the record's file name, and
 * deletes it once its showing returns. The single button only closes the screen, which ends that
 * modal showing.
 */
#include "shell/Unit2.h"

#include "shell/ScreenParts.h"
#include "widgets/Colors.h"
#include "widgets/GradientPanel.h"
#include "widgets/Label3D.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

TForm2::TForm2(QWidget* owner) : platform::Form(owner)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Erro"));
    setClientSize(826, 266);

    GradientPanel1 = shell::makeBackground(this, clMaroon, QSize(914, 610));
    Label3D1 = shell::makeWarning(this, QRect(8, 0, 810, 232), 64, clYellow,
                                  QStringLiteral("ERRO DE SCRIPT AVISAR DARVELL SISTEMAS"));

    // This default text is overwritten by TForm1::FormShow before the screen is shown.
    Label1 = new QLabel(QStringLiteral("SCRIPT EM EXECUÇÃO SALVO:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(shell::pixelFont(QStringLiteral("Verdana"), 13, true));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    Label1->setGeometry(4, 240, 716, 18);

    Button3 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&Cont.."), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setFont(shell::pixelFont(QStringLiteral("Verdana"), 19, true));
    Button3->setGeometry(728, 222, 90, 38);
    // Closing is the only action; what happens next is decided by TForm1::Timer1Timer.
    connect(Button3, &QPushButton::clicked, this, &TForm2::Button3Click);
}

void TForm2::Button3Click()
{
    close();
}
