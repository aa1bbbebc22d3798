/*
 * Builds the script-checking notice form and its helpers: a memo field read as lines, an SQL
 * literal body, unscrambling of stored texts and a column probe on the ERP database. The
 * constructor lays out the labels, the bar and a disabled timer, and hands the catalogue and ERP
 * components to wireScriptCheckingComponents. It then binds the hidden memo to Table2's texto
 * field, gives QUECON2 its own transaction FbTransaction3, and calls FormCreate to set the
 * catalogue login.
 */
#include "scripts/uAguarde.h"

#include "db/Driver.h"
#include "installation/InstallationValues.h"
#include "platform/core/Text.h"
#include "scripts/CatalogueRun.h"
#include "widgets/StdControls.h"

#include <QProgressBar>

std::vector<std::string> TDBMemo::Lines() const
{
    // A closed or empty dataset yields no lines instead of reading a field with no current row.
    if (!DataSource || !DataSource->Active() || DataSource->RecordCount() == 0)
        return {};
    return DataSource->FieldByName(DataField).AsLines();
}

std::string sqlQuoted(const std::string& value)
{
    // The database layer's literal, without the quotes that enclose it.
    const std::string literal = db::detail::quoteDoubled(value);
    // The first and last characters of the literal are dropped, leaving only its body; O'Brien
    // comes back as O''Brien.
    return literal.substr(1, literal.size() - 2);
}

Taguarde::Taguarde(QWidget* owner, const CheckLists& lists) : platform::Form(owner), checkLists(lists)
{
    setObjectName(QStringLiteral("aguarde"));
    setWindowTitle(QStringLiteral("Aviso"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setClientSize(183, 90);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    AGUARDE = new TLabel(this);
    AGUARDE->setObjectName(QStringLiteral("AGUARDE"));
    AGUARDE->setFont(pixelFont(QStringLiteral("Verdana"), 16, true));
    AGUARDE->setFontColor(rgbColor(0xF0, 0xF0, 0xF0));
    AGUARDE->setCaption(QStringLiteral("Aguarde..."));
    AGUARDE->move(38, 12);
    Label1 = new TLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFontColor(clSilver);
    Label1->setCaption(QStringLiteral("Verificando Scripts"));
    Label1->move(44, 40);

    pb1 = new QProgressBar(this);
    pb1->setObjectName(QStringLiteral("pb1"));
    pb1->setGeometry(8, 64, 167, 16);
    pb1->setTextVisible(false);
    pb1->setRange(1, 100);
    pb1->setValue(1);

    Timer1 = new platform::Timer(this, 100);
    // The timer stays off until FormShow enables it, and its first tick runs the whole check.
    Timer1->setEnabled(false);
    Timer1->OnTimer = [this] { Timer1Timer(); };

    scripts::wireScriptCheckingComponents(
        {Database1,
         {Query2, Query3, Table2, FbDatabase1, FbTransaction1, FbQuery1, SqlScript1, ProgramKey},
         FbTransaction2});
    DBMemo1.DataSource = &Table2;
    DBMemo1.DataField = "texto";
    FbTransaction3.DefaultDatabase = &FbDatabase1;
    QUECON2.Database = &FbDatabase1;
    QUECON2.Transaction = &FbTransaction3;

    FormCreate();
}

Taguarde::~Taguarde() = default;

void Taguarde::FormCreate()
{
    Database1.Params.clear();
    Database1.Params.push_back("USER NAME=" + UnscrambleText(installation::catalogueUserScrambled));
    Database1.Params.push_back("PASSWORD=" + UnscrambleText(installation::cataloguePasswordScrambled));
    ProgramKey.clear();
}

std::string Taguarde::UnscrambleText(const std::string& text)
{
    if (text.empty())
        return {};
    const unsigned char first = static_cast<unsigned char>(text[0]);
    // A first character that is not a digit gives k = 0, so the rest comes back unchanged. The
    // first character itself is never copied to the result.
    const int k = first >= '0' && first <= '9' ? first - '0' : 0;
    std::string out;
    out.reserve(text.size() - 1);
    for (std::size_t i = 1; i < text.size(); ++i)
        out += static_cast<char>((static_cast<unsigned char>(text[i]) - 3 * k + 256) % 256);
    return out;
}

bool Taguarde::ColumnExists(const std::string& column, const std::string& table)
{
    QUECON2.SQL.clear();
    // Both names are upper-cased before they are compared with the catalogue columns, and
    // sqlQuoted keeps a quote inside either name from ending its literal.
    QUECON2.SQL.push_back("SELECT COUNT(*) CT FROM RDB$RELATION_FIELDS where RDB$FIELD_NAME='" +
                          sqlQuoted(platform::upperAscii(column)) + "'" + " AND RDB$RELATION_NAME=" + "'" +
                          sqlQuoted(platform::upperAscii(table)) + "'");
    QUECON2.Open();
    const int count = QUECON2.FieldByName("CT").AsInteger();
    QUECON2.Close();
    // The read-only probe ends its transaction with a rollback, so FbTransaction3 is not left open
    // between probes.
    FbTransaction3.Rollback();
    return count > 0;
}
