#include "shell/Unit2.h"

#include "shell/Fonts.h"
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

    GradientPanel1 = new TGradientPanel(this);
    GradientPanel1->setObjectName(QStringLiteral("GradientPanel1"));
    GradientPanel1->setGeometry(0, 0, 914, 610);
    GradientPanel1->setBeginColor(clMaroon);
    GradientPanel1->setEndColor(clBtnFace);
    GradientPanel1->setCaption(QStringLiteral(" "));
    GradientPanel1->setTextTop(5);
    GradientPanel1->setTextLeft(12);

    Label3D1 = new TLabel3D(this);
    Label3D1->setObjectName(QStringLiteral("Label3D1"));
    Label3D1->setAutoSize(false); // the design gives the label its size
    Label3D1->setGeometry(8, 0, 810, 232);
    Label3D1->setFont(shell::pixelFont(QStringLiteral("Verdana"), 64, true));
    Label3D1->setFontColor(clYellow);
    Label3D1->setTextStyle(tsRaised);
    Label3D1->setShift(1);
    Label3D1->setAlignment(taCenter);
    Label3D1->setWordWrap(true);
    Label3D1->setTransparent(true);
    Label3D1->setBorder(false);
    Label3D1->setCaption(QStringLiteral("ERRO DE SCRIPT AVISAR DARVELL SISTEMAS"));

    Label1 = new QLabel(QStringLiteral("SCRIPT EM EXECUÇÃO SALVO:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(shell::pixelFont(QStringLiteral("Verdana"), 13, true));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    Label1->setGeometry(4, 240, 716, 18);

    Button3 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&Cont.."), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setFont(shell::pixelFont(QStringLiteral("Verdana"), 19, true));
    Button3->setGeometry(728, 222, 90, 38);
    connect(Button3, &QPushButton::clicked, this, &TForm2::Button3Click);
}

void TForm2::Button3Click()
{
    close();
}
