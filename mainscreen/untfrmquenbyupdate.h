#pragma once

#include "db/AliasDatabase.h"
#include "ftp/FtpClient.h"
#include "platform/core/DateTime.h"
#include "platform/gui/Form.h"
#include "platform/gui/Timer.h"
#include "widgets/Gauge.h"
#include "widgets/StdControls.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

class QProgressBar;
class QPushButton;
class TGradientPanel;
class Taguarde;

// The main screen. Created first as the application's main form and shown by the main
// loop. Its layout lives here; its handlers are kept with the subsystems they belong to:
// FormShow and Timer2Timer (installation discovery) in discovery/, the update run, its
// progress display and the closing handlers in update/.
class Tfrmquenbyupdate : public platform::Form
{
    Q_OBJECT
public:
    explicit Tfrmquenbyupdate(QWidget* owner = nullptr);
    ~Tfrmquenbyupdate() override;

    // The confirmation screen whose Tag this screen reads when first shown; it frees it
    // when the user confirmed.
    void setConfirmationForm(platform::Form* form) { m_confirmation = form; }
    platform::Form* confirmationForm() const { return m_confirmation; }

    // Header.
    QWidget* Panel1 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    QLabel* Image1 = nullptr;

    // Body: background, the five program lines, the four database lists.
    QWidget* Panel2 = nullptr;
    TGradientPanel* Image2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* Label6 = nullptr;
    // Program-line markers: clGreen and "<path> - Será atualizado" mean the line is updated.
    TLabel* Label7 = nullptr; // EXE MULT-EMPRESA
    TLabel* Label8 = nullptr; // EXE MATRIZ
    TLabel* Label9 = nullptr; // EXE FILIAL
    TLabel* Label10 = nullptr;
    TLabel* Label11 = nullptr;
    TLabel* Label12 = nullptr;
    TLabel* Label13 = nullptr;
    TLabel* Label14 = nullptr; // EXE FABRICA (hidden)
    TLabel* Label15 = nullptr;
    TLabel* Label16 = nullptr; // EXE FOLHA
    TLabel* Label17 = nullptr;
    TTreeView* TreeView1 = nullptr;
    TTreeView* TreeView2 = nullptr;
    TTreeView* TreeView3 = nullptr;
    TTreeView* TreeView4 = nullptr;
    TTreeView* TreeView5 = nullptr;
    TCheckListBox* CheckListBox1 = nullptr; // Base Matriz
    TCheckListBox* CheckListBox2 = nullptr; // Base Filiais
    TCheckListBox* CheckListBox3 = nullptr; // Base Fabrica (hidden)
    TCheckListBox* CheckListBox4 = nullptr; // Base Folha
    TMemo* Memo1 = nullptr;
    TMemo* Memo2 = nullptr;
    TMemo* Memo3 = nullptr;
    TMemo* Memo4 = nullptr;
    TMemo* Memo5 = nullptr;
    TGauge* Gauge1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    TLabel* lblstatus = nullptr;
    TLabel* lblcontador = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button3 = nullptr;

    TStatusBar* StatusBar1 = nullptr;
    platform::Timer* Timer2 = nullptr;
    // State images of the five tree views: 0 and 1 green, 2 blue, 3 orange, 4 red ball.
    std::unique_ptr<TImageList> ImageList1;
    ftp::TFtpClient ftpupdate;
    // The launcher databases, reached by alias.
    db::TDatabase Database1;
    db::TQuery Query1;

    // The script-checking screen; discovery creates it, FormClose frees it.
    Taguarde* aguarde = nullptr;

    // The directory under which "\winrar\WinRAR.exe" lies.
    QString WinRarBaseDir;
    // Size of the entry in transfer; -1 when the server gave none.
    std::int32_t CurrentFileSize = 0;
    platform::TDateTime TransferStart = 0;

    // Installation discovery, on the first showing.
    void FormShow() override;
    void Timer2Timer();

    // The update run and its progress display.
    void batualizarClick();
    void RunUpdate();
    bool RemoteFileDiffers(const std::string& localName, int index);
    static std::string LastListingToken(const std::string& line);
    void ftpupdateWorkBegin(ftp::TObject* Sender, ftp::TWorkMode AWorkMode, std::int64_t AWorkCountMax);
    void ftpupdateWork(ftp::TObject* Sender, ftp::TWorkMode AWorkMode, std::int64_t AWorkCount);
    void ftpupdateWorkEnd(ftp::TObject* Sender, ftp::TWorkMode AWorkMode);
    void ftpupdateStatus(ftp::TObject* ASender, ftp::TConnectionStatus AStatus, const std::string& AStatusText);
    void bfecharClick();
    void FormClose();

    // How many times discovery ran; it never runs without a confirmation.
    int discoveryRuns() const { return m_discoveryRuns; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildHeader();
    void buildBody();
    void buildProgramLines();
    void buildDatabaseLists();
    void buildProgress();

    QPointer<platform::Form> m_confirmation;
    bool m_shown = false;
    int m_discoveryRuns = 0;
};
