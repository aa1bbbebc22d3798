// Applies one generated update script with our runner and with isql-fb -i, each to its own fresh
// copy of the same database, and prints the time ratio ours / isql.
//   bench_runner [tables] [inserts per table] [procedures and triggers] [rounds]
// Needs the QUENBY_FB_* settings that tests/support/servers/firebird.sh exports.

#include "bench/scripts/BenchFirebird.h"
#include "bench/scripts/bench_runner_script.h"
#include "db/FbDatabase.h"
#include "scripts/SqlScript.h"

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
using Clock = std::chrono::steady_clock;

namespace {

using benchfb::arg;
using benchfb::copyFresh;
using benchfb::env;
using benchfb::Server;

// An open connection with its default transaction.
struct Connection
{
    // The database and its default transaction point at each other, so queries opened on the
    // database run inside this transaction and a commit of the transaction covers them.
    db::TFbDatabase database;
    db::TFbTransaction transaction;

    Connection(const Server& server, const std::string& path)
    {
        database.DefaultTransaction = &transaction;
        transaction.DefaultDatabase = &database;
        database.DatabaseName = server.name + ":" + path;
        database.Params = {"user_name=" + server.user, "password=" + server.password};
        // Dialect 3 matches the dialect the template database is created with in main, which every
        // copy inherits.
        database.SQLDialect = 3;
        database.Open();
    }

    // Opens the query and returns the first column of its first row as text; summary builds its
    // comparison string from these values.
    std::string scalar(const std::string& sql)
    {
        db::TFbQuery query;
        query.Database = &database;
        query.SQL = {sql};
        query.Open();
        return query.Fields(0).AsString();
    }
};

// isql-fb runs as a whole process, so its time includes process start, connecting, running the
// script file and exiting; runTimed throws if it cannot start or exits non-zero.
double runIsql(const Server& server, const std::string& scriptFile, const std::string& path)
{
    const std::string target = server.name + ":" + path;
    std::vector<std::string> args = {"isql-fb",       "-q",  "-b", "-i", scriptFile, "-user", server.user, "-password",
                                     server.password, target};
    return benchfb::runTimed(args, "isql-fb on the script");
}

// The timed span covers connecting, running the same script lines in memory and closing, which is
// the work isql-fb does apart from starting a process.
double runOurs(const Server& server, const std::vector<std::string>& script, const std::string& path)
{
    const auto start = Clock::now();
    Connection c(server, path);
    scripts::TSqlScript runner;
    runner.SetDatabase(&c.database);
    runner.Transaction = &c.transaction;
    runner.SetScript(script);
    runner.Execute();
    // The script's last line is a COMMIT. Any transaction still open here is committed so that all
    // the work is stored before summary reads it through a separate connection.
    if (c.transaction.InTransaction())
        c.transaction.Commit();
    c.database.Close();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Both tools must leave the same data behind, or the timing compares different work.
std::string summary(const Server& server, const std::string& path, int tables)
{
    // Opens its own connection after the runner has closed its one, so it reads only what was
    // committed. Each table adds "rows/sum of QTY", e.g. "300/45376.50".
    Connection c(server, path);
    std::string out;
    for (int t = 0; t < tables; ++t)
        out += c.scalar("SELECT COUNT(*) || '/' || SUM(QTY) FROM BT" + std::to_string(t)) + " ";
    // Appends the count of procedures and the count of non-system triggers. Procedures are counted
    // without a system filter, but both databases come from the same template.
    return out + c.scalar("SELECT (SELECT COUNT(*) FROM RDB$PROCEDURES) || '/' || (SELECT COUNT(*) FROM "
                          "RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0) FROM RDB$DATABASE");
}

} // namespace

int main(int argc, char** argv)
{
    // arg turns any given value below 1 into 1 ("0" runs one round, for example), so every count
    // is at least 1 and ratios is never empty.
    const int tables = arg(argc, argv, 1, 10);
    const int inserts = arg(argc, argv, 2, 300);
    const int routines = arg(argc, argv, 3, 20);
    const int rounds = arg(argc, argv, 4, 5);
    try {
        const Server server = benchfb::serverFromEnv();
        const benchfb::ScratchDir scratch(server, "bench-runner");
        const fs::path& dir = scratch.path();

        // The script is generated once. The runner gets these lines, and isql-fb gets the same
        // lines written to a file.
        const std::vector<std::string> script = benchrunner::generateScript(tables, inserts, routines);
        const std::string scriptFile = (dir / "script.sql").string();
        {
            std::ofstream out(scriptFile, std::ios::binary);
            for (const auto& line : script)
                out << line << '\n';
        }
        // The database is created empty once. Each round copies it, so both sides start from
        // identical files.
        const fs::path templateFile = dir / "template.fdb";
        {
            db::TFbDatabase database;
            database.SQLDialect = 3;
            database.CreateDatabase("CREATE DATABASE '" + server.name + ":" + templateFile.string() + "' USER '" +
                                    server.user + "' PASSWORD '" + server.password + "' PAGE_SIZE 8192");
            database.Close();
        }

        // The routine count is doubled because each routine index yields one procedure and one
        // trigger.
        std::printf("runner: %d tables, %d inserts, %d procedures and triggers, %zu script lines\n", tables,
                    tables * inserts, 2 * routines, script.size());
        // 1e30 starts the minimum so that the first round's times always replace it.
        double bestOurs = 1e30;
        double bestIsql = 1e30;
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round) {
            const fs::path ours = dir / "ours.fdb";
            const fs::path isql = dir / "isql.fdb";
            copyFresh(templateFile, ours);
            copyFresh(templateFile, isql);
            double tOurs = 0;
            double tIsql = 0;
            // Alternate who goes first, so neither always meets a warm or a cold server.
            if (round % 2 == 0) {
                tOurs = runOurs(server, script, ours.string());
                tIsql = runIsql(server, scriptFile, isql.string());
            } else {
                tIsql = runIsql(server, scriptFile, isql.string());
                tOurs = runOurs(server, script, ours.string());
            }
            // Each mismatch throws and is reported by the catch below with exit status 1, and no
            // summary line is printed.
            const std::string a = summary(server, ours.string(), tables);
            const std::string b = summary(server, isql.string(), tables);
            if (a != b)
                throw std::runtime_error("the two databases differ: " + a + " | " + b);
            std::printf("  round %d: ours %.3f s, isql-fb %.3f s, ratio %.2f\n", round + 1, tOurs, tIsql,
                        tOurs / tIsql);
            ratios.push_back(tOurs / tIsql);
            bestOurs = std::min(bestOurs, tOurs);
            bestIsql = std::min(bestIsql, tIsql);
        }
        // The server dominates both timings and shares the machine, so single rounds are noisy:
        // the median of the per-round ratios is the figure to read.
        std::sort(ratios.begin(), ratios.end());
        // With 5 rounds the sorted index 2 is taken. With 4 rounds the median is the mean of
        // indexes 1 and 2.
        const double median = ratios.size() % 2 ? ratios[ratios.size() / 2]
                                                : (ratios[ratios.size() / 2 - 1] + ratios[ratios.size() / 2]) / 2;
        // The best ratio divides the two best times, which may come from different rounds.
        std::printf("runner: best ours %.3f s, best isql-fb %.3f s; ratio ours/isql: best %.2f, median %.2f\n",
                    bestOurs, bestIsql, bestOurs / bestIsql, median);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_runner: %s\n", e.what());
        return 1;
    }
}
