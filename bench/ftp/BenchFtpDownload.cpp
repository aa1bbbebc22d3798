// Download of one file by the FTP client against curl, from the same local server. Both sides
// run as whole processes (start, connect, login, transfer, file on disk) under /usr/bin/time -v,
// in alternating order, from the same starting state; each round gives its own time ratio.
// Usage: bench_ftp_download HOST PORT USER PASS FILE OUTDIR ROUNDS [active]
//        bench_ftp_download --fetch HOST PORT USER PASS FILE OUT [active]   (our side of one round)
#include "ftp/FtpClient.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run
{
    double seconds = 0;
    long peakRssKiB = 0;
};

// One side of a round: our client as the program would drive it, with a work handler like the
// progress display's, which runs for every block.
int fetch(char** argv, bool passive)
{
    ftp::TFtpClient client;
    client.Host = argv[0];
    client.Port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    client.Username = argv[2];
    client.Password = argv[3];
    client.Passive = passive;
    client.ReadTimeout = 60000;
    auto transferStart = Clock::now();
    double rate = 0;
    client.OnWorkBegin = [&](ftp::TObject*, ftp::TWorkMode, std::int64_t) { transferStart = Clock::now(); };
    client.OnWork = [&](ftp::TObject*, ftp::TWorkMode, std::int64_t count) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - transferStart).count();
        if (elapsed > 0)
            rate = static_cast<double>(count) / 1024 / elapsed;
    };
    try {
        client.Connect();
        client.Get(argv[4], argv[5], true, false);
        client.Disconnect();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ours: %s\n", e.what());
        return 1;
    }
    return 0;
}

// Runs the command under /usr/bin/time -v and takes the wall time around it and the peak
// resident size that time reports.
Run timed(const std::vector<std::string>& command, const std::string& report)
{
    std::vector<std::string> args{"/usr/bin/time", "-v", "-o", report};
    args.insert(args.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Run run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed: %s\n", command[0].c_str());
        std::exit(1);
    }
    std::ifstream in(report);
    std::string line;
    const std::string key = "Maximum resident set size (kbytes): ";
    while (std::getline(in, line))
        if (auto at = line.find(key); at != std::string::npos)
            run.peakRssKiB = std::atol(line.c_str() + at + key.size());
    return run;
}

bool sameContents(const std::string& a, const std::string& b)
{
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::vector<char> ba(1 << 20), bb(1 << 20);
    for (;;) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount() || std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(fa.gcount())))
            return false;
        if (fa.gcount() == 0)
            return true;
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string join(const std::vector<std::string>& words)
{
    std::string text;
    for (const auto& w : words)
        text += (text.empty() ? "" : " ") + w;
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 8 && std::string(argv[1]) == "--fetch")
        return fetch(argv + 2, !(argc > 8 && std::string(argv[8]) == "active"));
    if (argc < 8) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASS FILE OUTDIR ROUNDS [active]\n", argv[0]);
        return 2;
    }
    const std::string host = argv[1], port = argv[2], user = argv[3], pass = argv[4], file = argv[5], outDir = argv[6];
    const int rounds = std::max(1, std::atoi(argv[7]));
    const bool passive = !(argc > 8 && std::string(argv[8]) == "active");
    const std::string ours = outDir + "/ours.bin", theirs = outDir + "/curl.bin", report = outDir + "/time.txt";

    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    std::vector<std::string> ourCommand{self, "--fetch", host, port, user, pass, file, ours};
    if (!passive)
        ourCommand.push_back("active");
    std::vector<std::string> curlCommand{"curl", "-s", "-S", "-o", theirs, "--user", user + ":" + pass};
    if (!passive)
        curlCommand.insert(curlCommand.end(), {"-P", "-"});
    curlCommand.push_back("ftp://" + host + ":" + port + "/" + file);
    if (curlCommand[0] == "curl")
        curlCommand[0] = "/usr/bin/curl"; // time -v runs it by path

    auto freshStart = [&] {
        std::filesystem::remove(ours);
        std::filesystem::remove(theirs);
        sync();
    };
    // Warm-up of each side: the server's cache holds the file for both from here on.
    freshStart();
    timed(ourCommand, report);
    freshStart();
    timed(curlCommand, report);

    std::vector<double> ratios, ourSeconds, curlSeconds, ourRss, curlRss;
    bool same = true;
    for (int round = 0; round < rounds; ++round) {
        Run a, b;
        // A B, then B A, and so on: neither side always runs second.
        const bool oursFirst = round % 2 == 0;
        freshStart();
        for (int turn = 0; turn < 2; ++turn) {
            // The other side's written data reaches the disk first, so neither pays for it.
            sync();
            if ((turn == 0) == oursFirst)
                a = timed(ourCommand, report);
            else
                b = timed(curlCommand, report);
        }
        same = same && sameContents(ours, theirs);
        ratios.push_back(a.seconds / b.seconds);
        ourSeconds.push_back(a.seconds);
        curlSeconds.push_back(b.seconds);
        ourRss.push_back(static_cast<double>(a.peakRssKiB));
        curlRss.push_back(static_cast<double>(b.peakRssKiB));
        std::printf("round %d (%s first): ours %.3f s %ld KiB, curl %.3f s %ld KiB, ratio %.3f\n", round + 1,
                    oursFirst ? "ours" : "curl", a.seconds, a.peakRssKiB, b.seconds, b.peakRssKiB, ratios.back());
    }
    const double mib = static_cast<double>(std::filesystem::file_size(ours)) / (1024.0 * 1024.0);
    freshStart();

    std::printf("file %s, %.0f MiB, %s mode, %d rounds after one warm-up each, both sides timed as whole "
                "processes under /usr/bin/time -v\n",
                file.c_str(), mib, passive ? "passive" : "active", rounds);
    std::printf("ours: %s\ncurl: %s\n", join(ourCommand).c_str(), join(curlCommand).c_str());
    std::printf("time ratio ours/curl per round: median %.3f, min %.3f, max %.3f\n", median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    std::printf("median time: ours %.3f s (%.0f MiB/s), curl %.3f s (%.0f MiB/s)\n", median(ourSeconds),
                mib / median(ourSeconds), median(curlSeconds), mib / median(curlSeconds));
    std::printf("median peak RSS: ours %.1f MiB, curl %.1f MiB\n", median(ourRss) / 1024, median(curlRss) / 1024);
    if (!same) {
        std::printf("OUTPUTS DIFFER between the two downloaders\n");
        return 1;
    }
    std::printf("outputs identical in every round\n");
    return 0;
}
