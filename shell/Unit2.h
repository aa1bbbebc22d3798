#pragma once

#include "platform/gui/Form.h"

class QLabel;
class QPushButton;
class TGradientPanel;
class TLabel3D;

// The error screen: a script failed, the user must call the maker.
class TForm2 : public platform::Form
{
    Q_OBJECT
public:
    explicit TForm2(QWidget* owner = nullptr);

    TGradientPanel* GradientPanel1 = nullptr;
    TLabel3D* Label3D1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Button3 = nullptr;

    void Button3Click();
};
