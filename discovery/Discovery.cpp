/*
 * Runs when the update screen is first shown, finding which systems and databases on this machine
 * can be updated and filling the screen's four check lists and markers. It tries the MULTLANOVIRA
 * alias for a multi-company install, else falls back to the single store system named in
 * Balcao.INI, then adds companies from MULTFOLHA. Finally it opens every collected Firebird alias
 * and sorts it into a list. Aliases and executables sit in two lists matched by index, and any
 * stop shows a message and lets Timer2 close the screen.
 */
#include "discovery/Discovery.h"

#include "discovery/WinRarLocation.h"
#include "installation/InstallationValues.h"
#include "mainscreen/untfrmquenbyupdate.h"
#include "platform/core/Errors.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Shell.h"
#include "scripts/uAguarde.h"

#include <QPushButton>

#include <cerrno>
#include <fstream>

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Suffix of a marker caption for a system that will be updated.
const QString toBeUpdated = QStringLiteral(" - Será atualizado");

// One discovery: the parallel lists of aliases and executables, and the screen it fills.
class Discovery
{
public:
    explicit Discovery(Tfrmquenbyupdate& form) : m_form(form) {}

    // False when a stop ended it.
    bool run();

private:
    enum class Scan { Rows, NoRows, Stopped };

    bool stop(const QString& message);
    bool openTwice(const std::string& alias);
    Scan scanCompanies();
    void markLine(TLabel* marker, const QString& executable);
    bool probeDatabases();

    Tfrmquenbyupdate& m_form;
    std::vector<std::string> m_aliasList;
    std::vector<std::string> m_exeList;
    bool m_multiCompany = false;
};

// Enabling Timer2 makes the screen close on its next tick; returning false lets callers write
// return stop(...).
bool Discovery::stop(const QString& message)
{
    platform::showMessage(message);
    m_form.Timer2->setEnabled(true);
    return false;
}

// A first failure leads to one more attempt.
bool Discovery::openTwice(const std::string& alias)
{
    // No error of either attempt reaches the user: only whether it ends open counts.
    m_form.Database1.AliasName = alias;
    try {
        m_form.Database1.Open();
    } catch (...) {
    }
    if (!m_form.Database1.Connected()) {
        try {
            m_form.Database1.Open();
        } catch (...) {
        }
    }
    return m_form.Database1.Connected();
}

Discovery::Scan Discovery::scanCompanies()
{
    db::TQuery& query = m_form.Query1;
    query.SQL.clear();
    query.SQL.push_back("SELECT * FROM EMPRESAS ORDER BY NUMERO");
    query.Open();
    if (query.RecordCount() == 0)
        return Scan::NoRows;
    while (!query.Eof()) {
        // A trailing backslash is added when missing, so an empty dir_sist yields just a backslash
        // before the executable name.
        std::string path = query.FieldByName("dir_sist").AsString();
        if (path.empty() || path.back() != '\\')
            path += '\\';
        path += query.FieldByName("executa").AsString();
        // The alias is stored before the file check, so a stop leaves the alias list one entry
        // longer than the executable list; run returns at once in that case.
        m_aliasList.push_back(query.FieldByName("cam_pri").AsString());
        if (!platform::fileExists(path)) {
            stop(QStringLiteral("Arquivo ") + qs(path) + QStringLiteral(" não encontrado para fazer atualização."));
            return Scan::Stopped;
        }
        m_exeList.push_back(path);
        query.Next();
    }
    return Scan::Rows;
}

void Discovery::markLine(TLabel* marker, const QString& executable)
{
    marker->setCaption(executable + toBeUpdated);
    marker->setFontColor(clGreen);
}

// The alias of the store database: characters 15 to 44 of the first line of Balcao.INI.
std::string storeAlias()
{
    const std::filesystem::path file = platform::toNativePath("Balcao.INI");
    std::ifstream in(file, std::ios::binary);
    // A missing file is reported as not found, any other open failure as access denied.
    if (!in)
        throw platform::EOSError(errno == ENOENT ? platform::errorFileNotFound : platform::errorAccessDenied);
    std::string line;
    std::getline(in, line);
    if (in.bad())
        throw platform::EOSError(platform::errorAccessDenied);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // After a trailing CR is dropped, any other CR still cuts the line there, so a file split by
    // CRs alone yields only its first line.
    if (const std::size_t cr = line.find('\r'); cr != std::string::npos)
        line.erase(cr);
    // substr(14, 30) takes indexes 14 to 43: a 20-character line gives its last 6 characters
    // trimmed of spaces, and one shorter than 15 gives an empty alias.
    return line.size() < 15 ? std::string() : platform::trimmed(line.substr(14, 30), " ");
}

struct Kind
{
    TCheckListBox* list;
    TLabel* marker;
};

// The kind of the database open in FbDatabase1; no list for a database not offered.
Kind kindOf(Tfrmquenbyupdate& form, Taguarde& aguarde)
{
    // The checks run in this order and the first match wins. A database with none of the first
    // three columns goes to CheckListBox2, unless it has REDUCAO_Z.DATA, which leaves it unlisted.
    if (aguarde.ColumnExists("ID", "SHIMA_ECON"))
        return {form.CheckListBox3, form.Label14};
    if (aguarde.ColumnExists("NUMERO", "ORDEM_SST"))
        return {form.CheckListBox1, form.Label8};
    if (aguarde.ColumnExists("MES", "MES_VALE"))
        return {form.CheckListBox4, form.Label16};
    if (!aguarde.ColumnExists("DATA", "REDUCAO_Z"))
        return {form.CheckListBox2, form.Label9};
    return {nullptr, nullptr};
}

bool Discovery::probeDatabases()
{
    Taguarde& aguarde = *m_form.aguarde;
    for (std::size_t i = 0; i < m_aliasList.size(); ++i) {
        const std::string& alias = m_aliasList[i];
        const std::string server = db::AliasParam(alias, "SERVER NAME");
        if (server.empty())
            return stop(QStringLiteral("Alias ") + qs(alias) + QStringLiteral(" do BDE não encontrado."));
        aguarde.FbDatabase1.DatabaseName = server;
        // Database1 is opened once, for the first alias only, and failing to open it stops the
        // whole discovery.
        if (i == 0) {
            try {
                aguarde.Database1.Open();
            } catch (...) {
                if (aguarde.Database1.Connected())
                    aguarde.Database1.Close();
                return stop(QStringLiteral("Conexão com o MYSQL da internet não localizado."));
            }
        }
        try {
            aguarde.FbDatabase1.Open();
            const Kind kind = kindOf(m_form, aguarde);
            if (kind.list) {
                kind.list->setChecked(kind.list->AddItem(qs(alias)), true);
                // Only the first database of a kind sets its marker, using the executable at the
                // same index as the alias.
                if (kind.marker->Caption().trimmed().isEmpty())
                    markLine(kind.marker, qs(m_exeList.at(i)));
            }
        } catch (...) {
            if (aguarde.FbDatabase1.Connected())
                aguarde.FbDatabase1.Close();
            // A database that fails to open or to classify still appears in CheckListBox2,
            // unchecked, and the loop goes on with the next alias.
            TCheckListBox* branches = m_form.CheckListBox2;
            branches->setChecked(branches->AddItem(qs(alias)), false);
            platform::showMessage(QStringLiteral("Alias ") + qs(alias) +
                                  QStringLiteral(" encontrado, mas arquivo apontado por ele ") + qs(server) +
                                  QStringLiteral(" não foi encontrado ou inválido."));
        }
        if (aguarde.FbDatabase1.Connected())
            aguarde.FbDatabase1.Close();
    }
    return true;
}

bool Discovery::run()
{
    m_form.CurrentFileSize = 0;

    // Multi-company mode needs Grupex.exe beside the updater and takes its executables and aliases
    // from the EMPRESAS table.
    if (openTwice("MULTLANOVIRA")) {
        m_multiCompany = true;
        if (!platform::fileExists("Grupex.exe")) {
            m_form.Button1->setEnabled(false);
            return stop(QStringLiteral("Quando há mult-empresa instalado a atualização tem que estar junto com o "
                                       "arquivo \"Grupex.exe\". Verifique"));
        }
        markLine(m_form.Label7, QStringLiteral("Grupex.exe"));
        switch (scanCompanies()) {
        case Scan::Stopped:
            return false;
        case Scan::NoRows:
            return stop(QStringLiteral("Não encontrado empresas no mult-empresa para atualizar."));
        case Scan::Rows:
            break;
        }
        m_form.Query1.Close();
        m_form.Database1.Close();
    } else {
        m_multiCompany = false;
        if (!platform::fileExists("Balcao.exe") || !platform::fileExists("Balcao.INI")) {
            m_form.Button1->setEnabled(false);
            return stop(QStringLiteral("Quando não há mult-empresa instalado a atualização tem que estar junto com o "
                                       "sistema da loja \"Balcao.exe\" e com o arquivo \"Balcao.INI\". Verifique"));
        }
        // Single-store mode marks these as not found; Label9 is left for the store's own database
        // to fill.
        for (TLabel* marker : {m_form.Label7, m_form.Label8, m_form.Label14, m_form.Label16})
            marker->setCaption(QStringLiteral("Não encontrado"));
        m_exeList.push_back("Balcao.exe");
        m_aliasList.push_back(storeAlias());
    }

    // MULTFOLHA is optional: its companies extend both lists, and an empty table only shows a
    // message.
    if (openTwice("MULTFOLHA")) {
        switch (scanCompanies()) {
        case Scan::Stopped:
            return false;
        case Scan::NoRows:
            platform::showMessage(QStringLiteral("Não encontrado empresas no mult-folha para atualizar."));
            break;
        case Scan::Rows:
            break;
        }
        m_form.Query1.Close();
        m_form.Database1.Close();
    }

    // The aguarde form is created only after both lists are complete, because probeDatabases works
    // through its database objects.
    m_form.aguarde =
        new Taguarde(&m_form, {m_form.CheckListBox1, m_form.CheckListBox2, m_form.CheckListBox3, m_form.CheckListBox4});
    if (!probeDatabases())
        return false;

    m_form.StatusBar1->setPanelText(0, QStringLiteral("Clique em Atualizar agora ou pressione <ENTER>."));
    m_form.Button1->setFocus();
    return true;
}

} // namespace

QString winRarDownloadAddress()
{
    return QStringLiteral("http://") + QString::fromUtf8(installation::webServerHost) + QStringLiteral("/winrar.exe");
}

void Tfrmquenbyupdate::FormShow()
{
    // Discovery runs on the first show only.
    if (m_shown)
        return;
    m_shown = true;

    WinRarBaseDir = QString::fromStdString(LocateWinRar());
    // Without a confirmation form, or with its Tag at 0, the screen just closes.
    if (!m_confirmation || m_confirmation->Tag == 0) {
        Timer2->setEnabled(true);
        return;
    }
    delete m_confirmation.data();
    ++m_discoveryRuns;

    if (!platform::fileExists(winRarProgram(WinRarBaseDir.toStdString()))) {
        platform::showMessage(
            QStringLiteral("Favor fazer a instalação do Winrar Primeiro. Voce será redirecionado para o download."));
        platform::shellOpen(winRarDownloadAddress());
        Timer2->setEnabled(true);
        return;
    }
    // The result is not needed: each false return has already gone through stop, which arranged
    // the close.
    Discovery(*this).run();
}

void Tfrmquenbyupdate::Timer2Timer()
{
    // Disabled first so that the tick closes the form only once.
    Timer2->setEnabled(false);
    close();
}
