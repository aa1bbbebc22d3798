/*
 * Builds the main screen's widgets in code: a fixed 909x628 client area with a white header, a
 * gradient body and a status bar, then wires the buttons, Timer2 and the FTP client's callbacks to
 * handlers declared in the class. The order of construction matters: ImageList1 is made in the
 * initializer list before buildProgramLines hands it to the tree views, and Button1 and Button3
 * exist only after buildBody, so the connect calls come after it. The table-driven builders store
 * each new widget through a pointer to its field, so all public widget fields are filled, hidden
 * ones included. Database1 and Query1 are configured here but not opened.
 */
#include "mainscreen/untfrmquenbyupdate.h"

#include "installation/InstallationValues.h"
#include "mainscreen/StateImages.h"
#include "scripts/uAguarde.h"
#include "widgets/GradientPanel.h"

#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Pixel sizes; the body's height derives from them as 628 - 49 - 19 = 560.
constexpr int clientWidth = 909;
constexpr int clientHeight = 628;
constexpr int headerHeight = 49;
constexpr int statusBarHeight = 19;

// Five spaces, the caption every program-line marker starts with.
const QString markerStart = QStringLiteral("     ");

// Creates a label under parent with its object name, font, colour and caption, and moves it to at;
// no size is set here.
TLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, const QPoint& at, const QFont& font,
                  TColor color)
{
    auto* label = new TLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setFontColor(color);
    label->setCaption(caption);
    label->move(at);
    return label;
}

} // namespace

// ImageList1 is built in the initializer list so it already exists when buildProgramLines gives
// its pointer to every tree view.
Tfrmquenbyupdate::Tfrmquenbyupdate(QWidget* owner) : platform::Form(owner), ImageList1(makeStateImages())
{
    setObjectName(QStringLiteral("frmquenbyupdate"));
    setWindowTitle(QStringLiteral("Atualização de Sistema"));
    setClientSize(clientWidth, clientHeight);
    // Centring comes after setClientSize so it uses the final size.
    centreOnDesktop();
    setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11));

    // Button1 and Button3 stay null until buildBody has run buildProgress, so the connect calls
    // below depend on this order.
    buildHeader();
    buildBody();

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // The status bar takes the last 19 pixels: y 609, full width.
    StatusBar1->setGeometry(0, clientHeight - statusBarHeight, clientWidth, statusBarHeight);
    StatusBar1->addPanel(50, QStringLiteral("QuenbyUpdate"));

    // Each tick goes to Timer2Timer, the discovery handler declared alongside FormShow.
    Timer2 = new platform::Timer(this, 100);
    Timer2->OnTimer = [this] { Timer2Timer(); };

    // With the form as context object, Qt drops these connections when the form is destroyed.
    connect(Button1, &QPushButton::clicked, this, [this] { batualizarClick(); });
    connect(Button3, &QPushButton::clicked, this, [this] { bfecharClick(); });

    // The read timeout is set before any callback or transfer.
    ftpupdate.ReadTimeout = installation::ftpReadTimeoutMs;
    // Each callback forwards its arguments unchanged to the member handler; ftpupdate is a member,
    // so the captured this outlives the client.
    ftpupdate.OnWorkBegin = [this](ftp::TObject* sender, ftp::TWorkMode mode, std::int64_t max) {
        ftpupdateWorkBegin(sender, mode, max);
    };
    ftpupdate.OnWork = [this](ftp::TObject* sender, ftp::TWorkMode mode, std::int64_t count) {
        ftpupdateWork(sender, mode, count);
    };
    ftpupdate.OnWorkEnd = [this](ftp::TObject* sender, ftp::TWorkMode mode) { ftpupdateWorkEnd(sender, mode); };
    ftpupdate.OnStatus = [this](ftp::TObject* sender, ftp::TConnectionStatus status, const std::string& text) {
        ftpupdateStatus(sender, status, text);
    };

    // Query1 points at Database1, which is declared before it and so is constructed before it and
    // destroyed after it.
    Database1.DatabaseName = "SISMULT";
    Database1.LoginPrompt = false;
    Database1.Params = {"USERNAME=ROOT", "PASSWORD=580417"};
    Query1.Database = &Database1;
}

// Deleting a null aguarde does nothing, which covers a run in which discovery never created it.
Tfrmquenbyupdate::~Tfrmquenbyupdate()
{
    // The script-checking screen holds connections; end them before this screen's own.
    delete aguarde;
}

// Every window-system close runs FormClose first and is then always accepted; this handler never
// refuses a close.
void Tfrmquenbyupdate::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void Tfrmquenbyupdate::buildHeader()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, clientWidth, headerHeight);
    // Without autoFillBackground the white Window colour of the palette would not be painted.
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, ColorToRGB(clWhite));
    Panel1->setPalette(white);

    Label1 = makeLabel(Panel1, "Label1", QStringLiteral("Darvell TEXTIL - LANOVIRA"), QPoint(10, 3),
                       pixelFont(QStringLiteral("Verdana"), 19, true), clBlue);
    Label2 = makeLabel(Panel1, "Label2", QStringLiteral("Atualização do Sistema Textil"), QPoint(10, 27),
                       pixelFont(QStringLiteral("Verdana"), 13, true), clBlack);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    const QPixmap icon = makeApplicationIcon();
    Image1->setPixmap(icon);
    // The icon sits 12 pixels from the right edge and is centred vertically: for 36 pixels that
    // gives x 861 and y (49 - 36) / 2 = 6.
    Image1->setGeometry(clientWidth - icon.width() - 12, (headerHeight - icon.height()) / 2, icon.width(),
                        icon.height());
}

void Tfrmquenbyupdate::buildBody()
{
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(0, headerHeight, clientWidth, clientHeight - headerHeight - statusBarHeight);

    Image2 = new TGradientPanel(Panel2);
    Image2->setObjectName(QStringLiteral("Image2"));
    // The gradient fills Panel2 and is its first child, so the widgets created after it are drawn
    // above it.
    Image2->setGeometry(0, 0, Panel2->width(), Panel2->height());
    Image2->setBeginColor(rgbColor(255, 255, 255));
    Image2->setEndColor(rgbColor(196, 214, 236));
    Image2->setCaption(QString());

    buildProgramLines();
    buildDatabaseLists();
    buildProgress();
}

void Tfrmquenbyupdate::buildProgramLines()
{
    const QFont caption = pixelFont(QStringLiteral("Verdana"), 16);
    const QFont marker = pixelFont(QStringLiteral("MS Sans Serif"), 13, true);
    const QFont tree = pixelFont(QStringLiteral("Courier New"), 13, true);

    // One row per program line: the addresses of the caption, marker and tree fields to fill, plus
    // their names, places and visibility.
    struct Line
    {
        TLabel** caption;
        const char* captionName;
        const char* captionText;
        QPoint captionAt;
        TLabel** marker;
        const char* markerName;
        QPoint markerAt;
        TTreeView** tree;
        const char* treeName;
        QRect treeRect;
        bool visible;
    };
    // The fifth row is created but hidden, so its fields are non-null like the others.
    const Line lines[] = {
        {&Label6,
         "Label6",
         "EXE MULT-EMPRESA",
         {16, 18},
         &Label7,
         "Label7",
         {186, 19},
         &TreeView1,
         "TreeView1",
         {11, 36, 885, 24},
         true},
        {&Label4,
         "Label4",
         "EXE MATRIZ",
         {16, 63},
         &Label8,
         "Label8",
         {124, 64},
         &TreeView2,
         "TreeView2",
         {11, 81, 886, 24},
         true},
        {&Label5,
         "Label5",
         "EXE FILIAL",
         {16, 107},
         &Label9,
         "Label9",
         {113, 108},
         &TreeView3,
         "TreeView3",
         {11, 125, 886, 24},
         true},
        {&Label15,
         "Label15",
         "EXE FOLHA",
         {16, 151},
         &Label16,
         "Label16",
         {117, 151},
         &TreeView5,
         "TreeView5",
         {11, 169, 886, 24},
         true},
        {&Label13,
         "Label13",
         "EXE FABRICA",
         {224, 528},
         &Label14,
         "Label14",
         {341, 529},
         &TreeView4,
         "TreeView4",
         {219, 546, 886, 24},
         false},
    };
    // Captions are navy and markers red, starting with markerStart; every tree view uses the same
    // fonts.
    for (const Line& line : lines) {
        *line.caption =
            makeLabel(Panel2, line.captionName, QString::fromUtf8(line.captionText), line.captionAt, caption, clNavy);
        *line.marker = makeLabel(Panel2, line.markerName, markerStart, line.markerAt, marker, clRed);
        auto* view = new TTreeView(Panel2);
        view->setObjectName(QString::fromLatin1(line.treeName));
        view->setGeometry(line.treeRect);
        view->setFont(tree);
        // All five tree views share this one list; the form keeps it through ImageList1.
        view->setStateImages(ImageList1.get());
        *line.tree = view;
        (*line.caption)->setVisible(line.visible);
        (*line.marker)->setVisible(line.visible);
        // Visibility is set last, for caption, marker and tree alike.
        view->setVisible(line.visible);
    }
}

void Tfrmquenbyupdate::buildDatabaseLists()
{
    const QFont caption = pixelFont(QStringLiteral("Verdana"), 15, true);
    struct List
    {
        TLabel** caption;
        const char* captionName;
        const char* captionText;
        QPoint captionAt;
        TCheckListBox** list;
        const char* listName;
        QRect listRect;
        bool visible;
    };
    // The Base Fabrica row is built but hidden, like its program line.
    const List lists[] = {
        {&Label10, "Label10", "Base Matriz", {13, 213}, &CheckListBox1, "CheckListBox1", {8, 232, 291, 205}, true},
        {&Label11, "Label11", "Base Filiais", {311, 213}, &CheckListBox2, "CheckListBox2", {306, 232, 291, 206}, true},
        {&Label17, "Label17", "Base Folha", {611, 213}, &CheckListBox4, "CheckListBox4", {605, 232, 291, 206}, true},
        {&Label12, "Label12", "Base Fabrica", {413, 516}, &CheckListBox3, "CheckListBox3", {408, 535, 291, 94}, false},
    };
    for (const List& entry : lists) {
        *entry.caption = makeLabel(Panel2, entry.captionName, QString::fromUtf8(entry.captionText), entry.captionAt,
                                   caption, clMaroon);
        auto* list = new TCheckListBox(Panel2);
        list->setObjectName(QString::fromLatin1(entry.listName));
        list->setGeometry(entry.listRect);
        *entry.list = list;
        (*entry.caption)->setVisible(entry.visible);
        list->setVisible(entry.visible);
    }

    // The raw listings of the five lines; never shown.
    TMemo** memos[] = {&Memo1, &Memo2, &Memo3, &Memo4, &Memo5};
    // Memo1 to Memo5 are hidden 25x25 squares at x 720, 750, 780, 810 and 840; the pointer array
    // fills the field that matches each name.
    for (int i = 0; i < 5; ++i) {
        auto* memo = new TMemo(Panel2);
        memo->setObjectName(QStringLiteral("Memo%1").arg(i + 1));
        memo->setGeometry(720 + 30 * i, 516, 25, 25);
        memo->setVisible(false);
        *memos[i] = memo;
    }
}

void Tfrmquenbyupdate::buildProgress()
{
    Gauge1 = new TGauge(Panel2);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    // Gauge1 and ProgressBar1 share this rectangle; only the gauge is visible at first.
    Gauge1->setGeometry(8, 448, 888, 22);
    Gauge1->setForeColor(clYellow);

    ProgressBar1 = new QProgressBar(Panel2);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, 448, 888, 22);
    // The bar starts hidden with its range fixed at 0 to 55000.
    ProgressBar1->setRange(0, 55000);
    ProgressBar1->setVisible(false);

    const QFont plain = pixelFont(QStringLiteral("MS Sans Serif"), 11);
    // The three status labels start with a single space.
    lblcontador = makeLabel(Panel2, "lblcontador", QStringLiteral(" "), QPoint(13, 478), plain, clWindowText);
    lblstatus = makeLabel(Panel2, "lblstatus", QStringLiteral(" "), QPoint(13, 497),
                          pixelFont(QStringLiteral("MS Sans Serif"), 11, true), clWindowText);
    Label3 = makeLabel(Panel2, "Label3", QStringLiteral(" "), QPoint(13, 516), plain, clWindowText);

    // The "&" marks the Alt-key mnemonic letter.
    Button1 = new QPushButton(QStringLiteral("&Atualizar agora"), Panel2);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(620, 510, 139, 38);
    Button3 = new QPushButton(QStringLiteral("&Sair"), Panel2);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(771, 510, 125, 38);
}
