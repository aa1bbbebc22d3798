// The catalogue run against isql-fb: the same released scripts applied to the same fresh
// databases, once by the program's catalogue run (one process for all databases, reading the
// scripts from the catalogue) and once by `isql-fb -i` (one process per database, given the
// pending scripts of that database in one file, each followed by COMMIT, then the version update).
// Both sides are timed as whole processes; peak RSS is read from each process's own accounting.
//   BenchCatalogueRun [scripts per kind] [inserts per script] [rounds]
// Needs the QUENBY_FB_* settings that tests/support/servers/firebird.sh exports.

#include "bench/scripts/BenchFirebird.h"
#include "db/AliasDatabase.h"
#include "db/Driver.h"
#include "db/FbDatabase.h"
#include "scripts/CatalogueRun.h"
#include "tests/scripts/AguardeComponents.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using db::detail::quoteDoubled;

namespace {

using benchfb::arg;
using benchfb::copyFresh;
using benchfb::env;
using benchfb::Server;

// The databases of the run: two of the headquarters' kind, one of the branches'.
struct Target
{
    const char* entry;
    const char* file;
};
const Target targets[] = {{"M-MATRIZ", "matriz"}, {"M-MATRIZ2", "matriz2"}, {"F-LOJA", "loja"}};
const char* const kinds[] = {"TEXTILMATRIZ", "RUVIVEVADIRA"};

std::string version(int index)
{
    std::string text = std::to_string(index);
    return std::string(text.size() < 3 ? 3 - text.size() : 0, '0') + text;
}

// One released script: a table, its rows, a column added and filled, a procedure.
std::vector<std::string> releasedScript(int index, int inserts)
{
    const std::string t = "S" + version(index);
    std::vector<std::string> lines = {"CREATE TABLE " + t + " (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40),",
                                      "    QTY NUMERIC(15,2));"};
    for (int i = 1; i <= inserts; ++i) {
        const std::string k = std::to_string(i);
        lines.push_back("INSERT INTO " + t + " (ID, NAME, QTY) VALUES (" + k + ", 'Item " + k + "; parte', " + k +
                        ".25);");
    }
    lines.push_back("ALTER TABLE " + t + " ADD DONE CHAR(1);");
    lines.push_back("UPDATE " + t + " SET DONE = 'S' WHERE ID <= " + std::to_string(inserts / 2) + ";");
    lines.push_back("SET TERM ^ ;");
    lines.push_back("CREATE PROCEDURE P" + t + " (X INTEGER) RETURNS (Y INTEGER) AS");
    lines.push_back("BEGIN");
    lines.push_back("  SELECT COUNT(*) FROM " + t + " WHERE ID < :X INTO :Y;");
    lines.push_back("  SUSPEND;");
    lines.push_back("END^");
    lines.push_back("SET TERM ; ^");
    return lines;
}

struct Measured
{
    double seconds = 0;
    long peakKiB = 0;
};

// Starts a program under /usr/bin/time, waits for it and reads its time and peak memory. (The
// rusage of a child started straight from here would count this process's own pages too.)
Measured runProcess(std::vector<std::string> args, const std::string& what, const fs::path& peakFile)
{
    args.insert(args.begin(), {"/usr/bin/time", "-f", "%M", "-o", peakFile.string()});
    const double seconds = benchfb::runTimed(args, what);
    long peak = 0;
    std::ifstream(peakFile) >> peak;
    return {seconds, peak};
}

fs::path fileOf(const fs::path& dir, const std::string& side, const Target& target)
{
    return dir / (side + "-" + target.file + ".fdb");
}

// Content that both sides must leave behind: every table's rows, the filled column, the
// procedures and the recorded version.
std::string summary(const Server& server, const fs::path& file, int scriptsPerKind)
{
    db::TFbDatabase database;
    db::TFbTransaction transaction;
    database.DefaultTransaction = &transaction;
    transaction.DefaultDatabase = &database;
    database.DatabaseName = server.name + ":" + file.string();
    database.Params = {"user_name=" + server.user, "password=" + server.password};
    database.SQLDialect = 1;
    database.Open();
    const auto scalar = [&](const std::string& sql) {
        db::TFbQuery query;
        query.Database = &database;
        query.SQL = {sql};
        query.Open();
        return query.Fields(0).AsString();
    };
    std::string out = scalar("SELECT VERSAO FROM VERSAO") + " " +
                      scalar("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$SYSTEM_FLAG = 0");
    for (int i = 1; i <= scriptsPerKind; ++i) {
        out += ' ';
        out += scalar("SELECT COUNT(*) || '/' || COUNT(DONE) FROM S" + version(i));
    }
    return out;
}

// The child side of the measurement: the program's run over every entry, as the screen does it.
int runOurs(int argc, char** argv)
{
    class Silent : public scripts::CatalogueRunScreen
    {
    public:
        void setProgressMax(int) override {}
        void setProgress(int) override {}
        void showErrorScreen(const std::string& caption) override { std::fprintf(stderr, "%s\n", caption.c_str()); }
        void showMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
        void pause(int) override {}
    } screen;
    scriptstest::AguardeComponents aguarde(env("QUENBY_FB_USER"), env("QUENBY_FB_PASSWORD"));
    aguarde.Database1.Open();
    scripts::CatalogueRunParts parts = aguarde.parts();
    return scripts::runCatalogue(std::vector<std::string>(argv + 2, argv + argc), parts, screen) ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc > 1 && std::string(argv[1]) == "--ours")
            return runOurs(argc, argv);
        const int perKind = arg(argc, argv, 1, 20);
        const int inserts = arg(argc, argv, 2, 25);
        const int rounds = arg(argc, argv, 3, 15);
        const Server server = benchfb::serverFromEnv();
        const benchfb::ScratchDir scratch(server, "bench-catalogue");
        const fs::path& dir = scratch.path();

        // The catalogue (an SQLite file) and the aliases of the ERP databases.
        const fs::path catalogue = dir / "catalogue.db";
        std::ofstream(catalogue).close();
        {
            std::ofstream aliases(dir / "aliases.conf");
            aliases << "[Check]\nDRIVER=SQLITE\nDATABASE NAME=" << catalogue.string() << "\n";
            for (const Target& t : targets)
                aliases << "[" << (t.entry + 2) << "]\nDRIVER=FIREBIRD\nSERVER NAME=" << server.name << ":"
                        << fileOf(dir, "ours", t).string() << "\n";
        }
        setenv("QUENBY_ALIASES", (dir / "aliases.conf").c_str(), 1);
        db::TDatabase check;
        check.AliasName = "Check";
        check.Open();
        db::TQuery exec;
        exec.Database = &check;
        exec.SQL = {"CREATE TABLE scripts (programa VARCHAR(20) NOT NULL, versao VARCHAR(10) NOT NULL, texto TEXT "
                    "NOT NULL, liberado CHAR(1), data DATE, PRIMARY KEY (programa, versao))"};
        exec.ExecSQL();
        std::vector<std::string> isqlScript;
        std::size_t statements = 0;
        for (int i = 1; i <= perKind; ++i) {
            const std::vector<std::string> lines = releasedScript(i, inserts);
            std::string text;
            for (const std::string& line : lines)
                text += (text.empty() ? "" : "\r\n") + line;
            for (const char* kind : kinds) {
                exec.SQL = {"INSERT INTO scripts VALUES (" + quoteDoubled(kind) + ", " + quoteDoubled(version(i)) +
                            ", " + quoteDoubled(text) + ", 'S', NULL)"};
                exec.ExecSQL();
            }
            isqlScript.insert(isqlScript.end(), lines.begin(), lines.end());
            isqlScript.push_back("COMMIT;");
            statements += static_cast<std::size_t>(inserts) + 4;
        }
        isqlScript.push_back("update versao set versao='" + version(perKind) + "';");
        isqlScript.push_back("COMMIT;");
        check.Close();
        const fs::path isqlFile = dir / "pending.sql";
        {
            std::ofstream out(isqlFile, std::ios::binary);
            for (const std::string& line : isqlScript)
                out << line << '\n';
        }

        // Every database starts at version "0".
        const fs::path templateFile = dir / "template.fdb";
        {
            db::TFbDatabase database;
            db::TFbTransaction transaction;
            database.SQLDialect = 1;
            database.CreateDatabase("CREATE DATABASE '" + server.name + ":" + templateFile.string() + "' USER '" +
                                    server.user + "' PASSWORD '" + server.password + "' PAGE_SIZE 8192");
            transaction.DefaultDatabase = &database;
            for (const char* sql : {"CREATE TABLE VERSAO (VERSAO VARCHAR(10))", "INSERT INTO VERSAO VALUES ('0')"}) {
                transaction.StartTransaction();
                database.ExecuteImmediate(transaction, sql);
                transaction.Commit();
            }
            database.Close();
            // Asynchronous writes for both sides: the disk's flush times on this shared machine
            // would otherwise drown the work being compared.
            database.DatabaseName = server.name + ":" + templateFile.string();
            database.Params = {"user_name=" + server.user, "password=" + server.password, "force_write=0"};
            database.Open();
            database.Close();
        }

        std::vector<std::string> oursArgs = {fs::canonical("/proc/self/exe").string(), "--ours"};
        for (const Target& t : targets)
            oursArgs.push_back(t.entry);
        const fs::path peakFile = dir / "peak.txt";
        const auto measureOurs = [&] { return runProcess(oursArgs, "the catalogue run", peakFile); };
        const auto measureIsql = [&] {
            Measured total;
            for (const Target& t : targets) {
                const Measured one = runProcess({"isql-fb", "-q", "-b", "-sqldialect", "1", "-i", isqlFile.string(),
                                                 "-user", server.user, "-password", server.password,
                                                 server.name + ":" + fileOf(dir, "isql", t).string()},
                                                "isql-fb", peakFile);
                total.seconds += one.seconds;
                total.peakKiB = std::max(total.peakKiB, one.peakKiB);
            }
            return total;
        };

        std::printf("catalogue run: %zu databases, %d released scripts per kind, %zu statements per database "
                    "(%zu in all), catalogue in SQLite\n",
                    std::size(targets), perKind, statements, statements * std::size(targets));
        std::printf("peer: isql-fb -q -b -sqldialect 1 -i pending.sql -user U -password P SERVER:DB, once per "
                    "database\n");
        std::printf("databases copied from one template (VERSAO '0', forced writes off) before every round\n");
        std::vector<double> ratios;
        for (int round = 0; round <= rounds; ++round) {
            for (const Target& t : targets) {
                copyFresh(templateFile, fileOf(dir, "ours", t));
                copyFresh(templateFile, fileOf(dir, "isql", t));
            }
            sync();
            Measured ours, isql;
            // A, B, B, A ...: neither side always meets a warm or a cold server.
            if (round % 2 == 0) {
                ours = measureOurs();
                isql = measureIsql();
            } else {
                isql = measureIsql();
                ours = measureOurs();
            }
            for (const Target& t : targets) {
                const std::string a = summary(server, fileOf(dir, "ours", t), perKind);
                const std::string b = summary(server, fileOf(dir, "isql", t), perKind);
                if (a != b)
                    throw std::runtime_error(std::string("the databases of ") + t.entry + " differ: " + a + " | " + b);
            }
            if (round == 0) {
                std::printf("  warm-up: ours %.3f s, isql-fb %.3f s\n", ours.seconds, isql.seconds);
                continue;
            }
            ratios.push_back(ours.seconds / isql.seconds);
            std::printf("  round %d: ours %.3f s (peak %ld KiB), isql-fb %.3f s (peak %ld KiB per process), "
                        "ratio %.2f\n",
                        round, ours.seconds, ours.peakKiB, isql.seconds, isql.peakKiB, ratios.back());
        }
        std::sort(ratios.begin(), ratios.end());
        const std::size_t n = ratios.size();
        const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
        std::printf("catalogue run: ratio ours/isql-fb median %.2f (min %.2f, max %.2f) over %zu rounds; "
                    "same content in every database\n",
                    median, ratios.front(), ratios.back(), n);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "BenchCatalogueRun: %s\n", e.what());
        return 1;
    }
}
