#pragma once

#include "db/AliasDatabase.h"
#include "db/FbDatabase.h"
#include "platform/gui/Form.h"
#include "platform/gui/Timer.h"
#include "scripts/SqlScript.h"

#include <array>
#include <string>
#include <vector>

class QProgressBar;
class QWidget;
class TCheckListBox;
class TLabel;

// A text field of a dataset's current row read as lines, as a hidden data-bound memo
// hands a script to the runner.
class TDBMemo
{
public:
    db::TDataSet* DataSource = nullptr;
    std::string DataField;
    bool WordWrap = false;

    // Empty when the dataset is closed or has no row.
    std::vector<std::string> Lines() const;
};

// The script-checking screen: a small borderless notice that carries the catalogue
// connection, the connection to the ERP database being worked on, and the script runner.
// Discovery creates it once and uses its column probe; the update run shows it modally at
// its end, which runs the released scripts over the checked databases.
class Taguarde : public platform::Form
{
    Q_OBJECT
public:
    // The database check lists of the main screen, in this order: Base Matriz, Base Filiais,
    // Base Fabrica, Base Folha.
    using CheckLists = std::array<TCheckListBox*, 4>;

    Taguarde(QWidget* owner, const CheckLists& checkLists);
    ~Taguarde() override;

    TLabel* AGUARDE = nullptr;
    TLabel* Label1 = nullptr;
    QProgressBar* pb1 = nullptr;
    platform::Timer* Timer1 = nullptr;

    // The script catalogue.
    db::TDatabase Database1;
    db::TQuery Query2;
    db::TQuery Query3;
    db::TTable Table2;
    TDBMemo DBMemo1;

    // The ERP database being probed or updated.
    db::TFbDatabase FbDatabase1;
    db::TFbTransaction FbTransaction1;
    db::TFbTransaction FbTransaction2;
    db::TFbTransaction FbTransaction3;
    scripts::TSqlScript SqlScript1;
    db::TFbQuery FbQuery1;
    db::TFbQuery QUECON2;

    // Program key of the database being worked on; empty outside a run.
    std::string ProgramKey;
    const CheckLists checkLists;

    void FormCreate();
    // The program's one unscrambling of stored texts: a digit k, then every character
    // raised by 3*k (modulo 256).
    static std::string UnscrambleText(const std::string& text);
    // True when the open FbDatabase1 has the column in the table (names upper-cased).
    bool ColumnExists(const std::string& column, const std::string& table);

    void FormShow() override;
    void Timer1Timer();
    void RunScript(scripts::TSqlScript& runner);
};

// A value as an SQL string literal's body: its single quotes doubled, so that it cannot end
// the literal; an ordinary value stays as it is.
std::string sqlQuoted(const std::string& value);
