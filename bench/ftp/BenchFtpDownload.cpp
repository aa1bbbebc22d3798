// Download throughput of the FTP client against curl, both fetching the same file from the
// same local server in alternating rounds, and the client's peak memory.
// Usage: bench_ftp_download HOST PORT USER PASS FILE OUTDIR ROUNDS [active]
#include "ftp/FtpClient.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double runCurl(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
        std::perror("curl");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double seconds = secondsSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "curl failed\n");
        std::exit(1);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 8) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASS FILE OUTDIR ROUNDS [active]\n", argv[0]);
        return 2;
    }
    const std::string host = argv[1], user = argv[3], pass = argv[4], file = argv[5], outDir = argv[6];
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[2]));
    const int rounds = std::max(1, std::atoi(argv[7]));
    const bool passive = !(argc > 8 && std::string(argv[8]) == "active");
    const std::string ours = outDir + "/ours.bin", theirs = outDir + "/curl.bin";

    ftp::TFtpClient client;
    client.Host = host;
    client.Port = port;
    client.Username = user;
    client.Password = pass;
    client.Passive = passive;
    // A handler like the progress display's: it runs for every block.
    std::int64_t lastCount = 0;
    double rate = 0;
    auto transferStart = Clock::now();
    client.OnWorkBegin = [&](ftp::TObject*, ftp::TWorkMode, std::int64_t) {
        transferStart = Clock::now();
        rate = 0;
    };
    client.OnWork = [&](ftp::TObject*, ftp::TWorkMode, std::int64_t count) {
        lastCount = count;
        double elapsed = secondsSince(transferStart);
        if (elapsed > 0)
            rate = static_cast<double>(count) / 1024 / elapsed;
    };
    client.Connect();
    const long baselineKb = peakRssKb();
    std::int64_t size = client.Size(file);

    std::vector<double> ourTimes, curlTimes;
    std::vector<std::string> curlArgs{"curl", "-s", "-S", "-o", theirs, "--user", user + ":" + pass};
    if (!passive)
        curlArgs.insert(curlArgs.end(), {"-P", "-"});
    curlArgs.push_back("ftp://" + host + ":" + std::to_string(port) + "/" + file);
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        client.Get(file, ours, true, false);
        ourTimes.push_back(secondsSince(start));
        curlTimes.push_back(runCurl(curlArgs));
        if (std::filesystem::file_size(ours) != std::filesystem::file_size(theirs)) {
            std::fprintf(stderr, "size mismatch between the two downloads\n");
            return 1;
        }
    }
    client.Disconnect();
    std::filesystem::remove(ours);
    std::filesystem::remove(theirs);

    auto best = [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); };
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double mib = static_cast<double>(size) / (1024.0 * 1024.0);
    std::printf("file %s, %.0f MiB, %s mode, %d rounds (last work count %lld, last rate %.0f KB/s)\n", file.c_str(),
                mib, passive ? "passive" : "active", rounds, static_cast<long long>(lastCount), rate);
    std::printf("ours: best %.1f MiB/s, median %.1f MiB/s\n", mib / best(ourTimes), mib / median(ourTimes));
    std::printf("curl: best %.1f MiB/s, median %.1f MiB/s\n", mib / best(curlTimes), mib / median(curlTimes));
    std::printf("throughput ratio ours/curl: best %.2f, median %.2f\n", best(curlTimes) / best(ourTimes),
                median(curlTimes) / median(ourTimes));
    std::printf("our peak memory: %ld KiB before downloading, %ld KiB after (growth %ld KiB)\n", baselineKb,
                peakRssKb(), peakRssKb() - baselineKb);
    return 0;
}
