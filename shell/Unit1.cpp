/*
 * Implements the confirmation screen and the case-insensitive file listing it uses. When the
 * screen is shown, FormShow looks for script-failure records in the current directory. If there
 * are none, the user must tick both boxes before Continue sets Tag to 1 and closes, which is what
 * runQuenbyUpdate checks before it runs the main loop. If a record is found, or the search itself
 * fails, the boxes are disabled and the timer takes over a moment later. It hides the screen,
 * shows either the error screen or an error box, and closes without setting Tag, so the update
 * does not go on.
 */
#include "shell/Unit1.h"

#include "platform/core/Paths.h"
#include "platform/gui/MessageBox.h"
#include "shell/ScreenParts.h"
#include "shell/Unit2.h"
#include "widgets/Colors.h"
#include "widgets/GradientPanel.h"
#include "widgets/Label3D.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <filesystem>

// This overload drops the error, so a directory that cannot be read just leaves whatever names
// were read before the failure.
void ListFiles(const QString& mask, QStringList& list)
{
    std::error_code ignored;
    ListFiles(mask, list, ignored);
}

void ListFiles(const QString& mask, QStringList& list, std::error_code& error)
{
    for (const platform::DirEntry& entry : platform::findFiles(mask.toStdString(), error)) {
        // Empty names are skipped, and so is any name that begins with a dot, including "." and
        // "..".
        if (entry.name.empty() || entry.name.front() == '.')
            continue;
        list.append(QString::fromStdString(entry.name));
    }
    // The sort covers the whole list, including entries that were in it before the call. Without
    // regard to case, "a" comes before "B", where a plain comparison would put "B" first. Being
    // stable, it keeps names that differ only in case in the order they were found.
    std::stable_sort(list.begin(), list.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

namespace {

// adjustSize runs after the font is set, so the label fits its text at that font. The translucent
// background lets the gradient show through.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, const QFont& font,
                  const QColor& colour)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->adjustSize();
    label->move(x, y);
    return label;
}

// The current directory is reported as the place that was searched. If even that cannot be read, a
// fixed placeholder text takes its place.
QString searchFailureText(const std::error_code& error)
{
    std::error_code cwdError;
    const std::filesystem::path dir = std::filesystem::current_path(cwdError);
    const QString where = cwdError ? QStringLiteral("(pasta atual)") : QString::fromStdString(dir.string());
    return QStringLiteral("Não foi possível ler a pasta de instalação para procurar registros de erro de script "
                          "(SCRIPT_ERRO*.*):\n") +
           where + QStringLiteral("\n") + QString::fromStdString(error.message()) +
           QStringLiteral("\n\nA atualização não pode continuar.");
}

} // namespace

TForm1::TForm1(QWidget* owner) : platform::Form(owner)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Atualização"));
    setFont(shell::pixelFont(QStringLiteral("MS Sans Serif"), 11));
    setClientSize(905, 610);

    // The background is created first, so it lies beneath every child created after it.
    GradientPanel1 = shell::makeBackground(this, clGreen, QSize(906, 610));
    Label3D1 = shell::makeWarning(
        this, QRect(6, 26, 889, 528), 73, clWhite,
        QStringLiteral("FECHE TODOS OS APLICATIVOS ANTES DE FAZER A ATUALIZAÇÃO *inclusive os terminais**"));

    Label2 = makeLabel(this, "Label2", QStringLiteral("Darvell Lanovira"), 551, 0,
                       shell::pixelFont(QStringLiteral("Verdana"), 32, true, true), QColor(0x6A, 0x6A, 0x6A));

    const QFont boxFont = shell::pixelFont(QStringLiteral("Verdana"), 16, true);
    CheckBox1 = new QCheckBox(QStringLiteral(" "), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(39, 560, 15, 17);
    Label1 = makeLabel(this, "Label1", QStringLiteral("Todos Aplicativos locais foram fechados"), 57, 560, boxFont,
                       Qt::black);
    CheckBox2 = new QCheckBox(QStringLiteral(" "), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setGeometry(39, 583, 15, 17);
    Label3 = makeLabel(this, "Label3", QStringLiteral("Em todos os terminais os Sistemas foram fechados"), 57, 583,
                       boxFont, Qt::black);
    // Both boxes share one handler, which reads the state of both.
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm1::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::clicked, this, &TForm1::CheckBox1Click);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_ArrowRight), QStringLiteral("&Continuar  "), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(629, 567, 139, 38);
    BitBtn1->setLayoutDirection(Qt::RightToLeft); // glyph right of the text
    // Continue starts disabled; CheckBox1Click enables it only once both boxes are ticked.
    BitBtn1->setEnabled(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);

    Button3 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("&Sair"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(794, 567, 90, 38);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    setTabOrder(BitBtn1, Button3);

    // 100 ms interval; FormShow enables the timer only when the start-up has to stop.
    Timer1 = new platform::Timer(this, 100);
    Timer1->OnTimer = [this] { Timer1Timer(); };
}

void TForm1::CheckBox1Click()
{
    // For example, if only CheckBox2 is ticked the result is false and Continue stays disabled.
    // Unticking either box disables it again.
    BitBtn1->setEnabled(CheckBox1->isChecked() && CheckBox2->isChecked());
}

void TForm1::BitBtn1Click()
{
    // This is the only place Tag becomes 1; any other way of closing leaves the update
    // unconfirmed.
    Tag = 1;
    close();
}

void TForm1::Button3Click()
{
    // Closing without Tag makes runQuenbyUpdate terminate the application.
    close();
}

void TForm1::FormShow()
{
    QStringList list;
    std::error_code error;
    ListFiles(QStringLiteral("SCRIPT_ERRO*.*"), list, error);
    // With no records and no search error, the screen stays as an ordinary confirmation.
    if (list.isEmpty() && !error)
        return;
    // The screen is visible for a moment before the timer fires; it must not be confirmable then.
    CheckBox1->setEnabled(false);
    CheckBox2->setEnabled(false);
    Timer1->setEnabled(true);
    // An empty list at this point means the search reported an error.
    if (list.isEmpty()) {
        // A record may lie where the search could not look: confirming now could update over a
        // failed script, so the start-up stops here as it does for a record.
        m_searchFailure = searchFailureText(error);
        return;
    }
    // The error screen is parented to this form and only created here; the timer shows it. Its
    // label names the first record in case-insensitive order.
    Form2 = new TForm2(this);
    Form2->Label1->setText(QStringLiteral("SCRIPT EM EXECUÇÃO SALVO: ") + list.first());
}

void TForm1::Timer1Timer()
{
    // The timer is disabled first, so the handler runs once even though the modal showing below
    // runs an event loop.
    Timer1->setEnabled(false);
    // Hidden first, so the error screen or box appears alone.
    hide();
    if (Form2) {
        Form2->showModal();
        // Freed as soon as its modal showing returns, and the pointer is reset so nothing refers
        // to the deleted screen.
        delete Form2;
        Form2 = nullptr;
    } else if (!m_searchFailure.isEmpty()) {
        platform::showErrorBox(m_searchFailure);
    }
    // Closes with Tag still unset, so the start-up ends here.
    close();
}
