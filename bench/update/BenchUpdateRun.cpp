// Throughput of the update run against curl. Two measures per round, in alternating order:
//  - the download: one 512 MiB file fetched by the run with the main screen's progress
//    handlers attached, timed from the transfer's start (before PASV) to the file in place,
//    against curl's own timing from its first byte to its end (time_total - time_starttransfer,
//    curl -w), so both are timed from inside their processes, ours over the longer span;
//  - the whole run: the press of the button (connect, walk of the remote tree, listings, the
//    download, the script step's screen with its 100 ms start, end message) against curl as a
//    whole process.
// Peak memory of both. Usage: bench_update_run PORT FILE WORKDIR ROUNDS [active]
// The build's FTP account must be one the server accepts (run.sh builds with "anonymous").
#include "installation/InstallationValues.h"
#include "mainscreen/untfrmquenbyupdate.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageBox.h"
#include "scripts/uAguarde.h"
#include "tests/support/WinePrefix.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long selfPeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct CurlResult
{
    double seconds;         // the whole process
    double transferSeconds; // curl's own: from the transfer's start to its end
    long peakKb;
};

// curl under /usr/bin/time, which reports its peak memory; curl's -w report goes to timesFile.
CurlResult runCurl(const std::vector<std::string>& curlArgs, const fs::path& rssFile, const fs::path& timesFile)
{
    std::vector<std::string> args{"/usr/bin/time", "-f", "%M", "-o", rssFile.string()};
    args.insert(args.end(), curlArgs.begin(), curlArgs.end());
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, timesFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/usr/bin/time", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::perror("/usr/bin/time");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = secondsSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "curl failed\n");
        std::exit(1);
    }
    long peakKb = 0;
    std::ifstream(rssFile) >> peakKb;
    double startTransfer = 0, total = 0;
    if (!(std::ifstream(timesFile) >> startTransfer >> total) || total <= startTransfer) {
        std::fprintf(stderr, "curl gave no timing\n");
        std::exit(1);
    }
    return {seconds, total - startTransfer, peakKb};
}

void makeCatalogue(const fs::path& file)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 "create table principal (senha_ftp varchar(40), senha_ftp2 varchar(40));"
                 "insert into principal values ('1tvhqe|C', '');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void dropCaches()
{
    ::sync();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s PORT FILE WORKDIR ROUNDS [active]\n", argv[0]);
        return 2;
    }
    const std::string port = argv[1], file = argv[2];
    const fs::path work = argv[3];
    const int rounds = std::max(1, std::atoi(argv[4]));
    const bool passive = !(argc > 5 && std::string(argv[5]) == "active");
    const fs::path inst = work / "inst";
    fs::create_directories(inst);
    makeCatalogue(work / "catalogue.db");
    std::ofstream(work / "aliases.conf") << "[Check]\nDRIVER=SQLITE\nDATABASE NAME=" << (work / "catalogue.db").string()
                                         << "\n";
    ::setenv("QUENBY_ALIASES", (work / "aliases.conf").c_str(), 1);
    // A prefix of its own, so the screen's first showing finds its registry.
    testsupport::WinePrefix prefix(work / "prefix");
    prefix.writeSystemReg(testsupport::WinePrefix::systemReg(false, "C:\\Program Files"));
    fs::current_path(inst);
    std::ofstream("atualiza.cfg") << "127.0.0.1\n" << port << "\n" << (passive ? "" : "FALSE") << "\n";

    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    platform::Application app(qargc, qargv);
    app.setTitle(QStringLiteral("QuenbyUpdate"));
    platform::setMessageHandler([](platform::MessageKind, const QString&, const QString& text) {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    });
    Tfrmquenbyupdate form;
    form.aguarde =
        new Taguarde(&form, {form.CheckListBox1, form.CheckListBox2, form.CheckListBox3, form.CheckListBox4});
    form.aguarde->Database1.Open();
    form.Label7->setCaption(QStringLiteral("Grupex.exe - Será atualizado"));
    form.Label7->setFontColor(clGreen);
    form.show();
    // Shown without a confirmation, the screen would close itself through its timer.
    form.Timer2->setEnabled(false);

    const long baselineKb = selfPeakKb();
    // The transfer's span inside the run: from the status that starts it (before PASV) to the
    // file renamed into place; the handlers the screen set stay attached behind these.
    Clock::time_point transferStart{}, transferEnd{};
    const auto screenStatus = form.ftpupdate.OnStatus;
    form.ftpupdate.OnStatus = [&, screenStatus](ftp::TObject* sender, ftp::TConnectionStatus status,
                                                const std::string& text) {
        if (status == ftp::ftpTransfer)
            transferStart = Clock::now();
        screenStatus(sender, status, text);
    };
    const auto screenAfterGet = form.ftpupdate.OnAfterGet;
    form.ftpupdate.OnAfterGet = [&, screenAfterGet](ftp::TObject* sender, ftp::TStream& stream) {
        transferEnd = Clock::now();
        if (screenAfterGet)
            screenAfterGet(sender, stream);
    };

    std::vector<std::string> curlArgs{"curl",   "-s", "-S", "-o", (work / "curl.bin").string(), "--user", "anonymous:x",
                                      "--write-out", "%{time_starttransfer} %{time_total}\n"};
    if (!passive)
        curlArgs.insert(curlArgs.end(), {"-P", "-"});
    curlArgs.push_back("ftp://127.0.0.1:" + port + "/textil/multempresa/" + file);

    struct OurResult
    {
        double seconds;
        double transferSeconds;
    };
    auto ours = [&] {
        fs::remove(inst / file);
        dropCaches();
        transferStart = transferEnd = Clock::time_point{};
        const auto start = Clock::now();
        form.batualizarClick();
        const double s = secondsSince(start);
        if (form.lblstatus->Caption() != QString::fromUtf8("Atualização finalizada com sucesso.") ||
            transferEnd <= transferStart) {
            std::fprintf(stderr, "the run failed: %s\n", form.lblstatus->Caption().toUtf8().constData());
            std::exit(1);
        }
        return OurResult{s, std::chrono::duration<double>(transferEnd - transferStart).count()};
    };
    auto theirs = [&] {
        fs::remove(work / "curl.bin");
        dropCaches();
        return runCurl(curlArgs, work / "curl.rss", work / "curl.times");
    };

    ours(); // warm-up of each
    theirs();
    std::vector<double> transferRatios, wholeRatios, ourTransfer, curlTransfer, ourWhole, curlWhole;
    long curlPeak = 0;
    for (int round = 0; round < rounds; ++round) {
        OurResult o{};
        CurlResult c{};
        if (round % 2 == 0) {
            o = ours();
            c = theirs();
        } else {
            c = theirs();
            o = ours();
        }
        if (fs::file_size(inst / file) != fs::file_size(work / "curl.bin")) {
            std::fprintf(stderr, "the two downloads differ in size\n");
            return 1;
        }
        ourTransfer.push_back(o.transferSeconds);
        curlTransfer.push_back(c.transferSeconds);
        ourWhole.push_back(o.seconds);
        curlWhole.push_back(c.seconds);
        transferRatios.push_back(c.transferSeconds / o.transferSeconds);
        wholeRatios.push_back(c.seconds / o.seconds);
        curlPeak = std::max(curlPeak, c.peakKb);
    }
    const auto bytes = fs::file_size(inst / file);
    const bool same =
        std::system(("cmp -s '" + (inst / file).string() + "' '" + (work / "curl.bin").string() + "'").c_str()) == 0;
    fs::remove(inst / file);
    fs::remove(work / "curl.bin");
    if (!same) {
        std::fprintf(stderr, "the two downloads differ\n");
        return 1;
    }

    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto range = [&](const char* what, const std::vector<double>& r) {
        std::printf("%s: median %.2f (min %.2f, max %.2f)\n", what, median(r), *std::min_element(r.begin(), r.end()),
                    *std::max_element(r.begin(), r.end()));
    };
    const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
    std::printf("update run vs curl: %s, %.0f MiB, %s mode, %d rounds after one warm-up each, order alternating\n",
                file.c_str(), mib, passive ? "passive" : "active", rounds);
    std::printf("peer: curl -s -S -o OUT --user anonymous:x --write-out '%%{time_starttransfer} %%{time_total}\\n'%s "
                "ftp://127.0.0.1:%s/textil/multempresa/%s\n",
                passive ? "" : " -P -", port.c_str(), file.c_str());
    for (int i = 0; i < rounds; ++i)
        std::printf("round %d: download ours %.3f s, curl %.3f s, throughput ratio %.2f; whole run %.3f s, curl "
                    "process %.3f s, ratio %.2f\n",
                    i + 1, ourTransfer[i], curlTransfer[i], transferRatios[i], ourWhole[i], curlWhole[i],
                    wholeRatios[i]);
    range("download throughput ours/curl", transferRatios);
    range("whole run against the curl process, throughput ours/curl", wholeRatios);
    std::printf("download: ours median %.1f MiB/s; curl median %.1f MiB/s\n", mib / median(ourTransfer),
                mib / median(curlTransfer));
    std::printf("peak memory: ours %ld KiB before the rounds, %ld KiB after (growth %ld KiB); curl %ld KiB\n",
                baselineKb, selfPeakKb(), selfPeakKb() - baselineKb, curlPeak);
    form.close();
    return 0;
}
