#pragma once

#include "platform/gui/Form.h"
#include "platform/gui/Timer.h"

#include <QStringList>

#include <system_error>

class QCheckBox;
class QLabel;
class QPushButton;
class TGradientPanel;
class TLabel3D;
class TForm2;

// Fills list with the bare names of the entries that match mask (every kind of entry,
// directories too), skipping names that begin with ".", sorted without regard to case.
void ListFiles(const QString& mask, QStringList& list);
// The same, telling through error a directory that could not be listed (names read before a
// read error are still listed).
void ListFiles(const QString& mask, QStringList& list, std::error_code& error);

// The confirmation screen: nothing touches the installation before the user confirms
// that every ERP program is closed. Tag 1 means confirmed.
class TForm1 : public platform::Form
{
    Q_OBJECT
public:
    explicit TForm1(QWidget* owner = nullptr);

    TGradientPanel* GradientPanel1 = nullptr;
    TLabel3D* Label3D1 = nullptr;
    QLabel* Label2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* Button3 = nullptr;
    platform::Timer* Timer1 = nullptr;

    // The error screen created when a failure record was found; freed after its showing.
    TForm2* Form2 = nullptr;

    void CheckBox1Click();
    void BitBtn1Click();
    void Button3Click();

protected:
    void FormShow() override;

private:
    void Timer1Timer();

    // Why the failure-record check could not be made; shown instead of the confirmation.
    QString m_searchFailure;
};
