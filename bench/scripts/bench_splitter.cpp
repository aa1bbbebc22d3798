// Splitter throughput on generated scripts of 1, 8 and 64 MB. Linear work shows as a time
// growth of about 8x per 8x of input; the line split of the same text is the peer, and the
// verdict compares the splitter with it from 1 to 64 MB.
#include "scripts/SqlScriptParser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Many small statements, one or two per line, with quotes and comments in between.
std::string smallStatements(std::size_t bytes)
{
    std::string s;
    s.reserve(bytes + 256);
    for (std::size_t i = 0; s.size() < bytes; ++i) {
        s += "INSERT INTO PEDIDOS (NUMERO, OBS) VALUES (" + std::to_string(i) + ", 'a;b');\r\n";
        if (i % 10 == 0)
            s += "/* lote " + std::to_string(i) + " */ UPDATE PEDIDOS SET OBS = NULL WHERE NUMERO = 1; COMMIT;\r\n\r\n";
    }
    return s;
}

// Four procedures whose bodies fill the script: every line holds a ";" inside the body.
std::string hugeBodies(std::size_t bytes)
{
    std::string s;
    s.reserve(bytes + 256);
    const std::size_t perBody = bytes / 4;
    for (int p = 0; p < 4; ++p) {
        const std::size_t end = s.size() + perBody;
        s += "CREATE PROCEDURE P" + std::to_string(p) + " AS\r\nDECLARE VARIABLE X INTEGER;\r\nBEGIN\r\n";
        for (std::size_t i = 0; s.size() < end; ++i)
            s += "  X = X + " + std::to_string(i) + "; /* passo; */ INSERT INTO LOG VALUES (:X, 'v;');\r\n";
        s += "END;\r\n\r\n";
    }
    return s;
}

// Statements that share very long lines.
std::string longLines(std::size_t bytes)
{
    std::string s;
    s.reserve(bytes + 256);
    for (std::size_t i = 0; s.size() < bytes; ++i) {
        s += "DELETE FROM T WHERE ID = " + std::to_string(i) + "; ";
        if (i % 20000 == 19999)
            s += "\r\n";
    }
    return s;
}

// Four statements, each after a comment that runs over a quarter of the script.
std::string longComments(std::size_t bytes)
{
    std::string s;
    s.reserve(bytes + 256);
    for (int c = 0; c < 4; ++c) {
        const std::size_t end = s.size() + bytes / 4;
        s += "/* historico;\r\n";
        while (s.size() < end)
            s += "   alteracao; 'sem aspas fechadas; \"nem estas\r\n";
        s += "*/ DELETE FROM T WHERE ID = " + std::to_string(c) + ";\r\n";
    }
    return s;
}

struct Result
{
    double seconds;
    std::size_t statements;
};

Result timeSplitter(const std::string& text)
{
    scripts::TSqlScriptParser parser;
    std::size_t count = 0;
    parser.OnParse = [&](scripts::TSqlStatementKind, const std::string&) { ++count; };
    parser.OnError = [&](const std::string& e, const std::string&, int) {
        std::fprintf(stderr, "unexpected splitting error: %s\n", e.c_str());
        std::exit(1);
    };
    const auto t0 = Clock::now();
    parser.setScript(scripts::splitScriptLines(text));
    parser.start();
    return {std::chrono::duration<double>(Clock::now() - t0).count(), count};
}

double timeLineSplit(const std::string& text)
{
    const auto t0 = Clock::now();
    const auto lines = scripts::splitScriptLines(text);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (lines.empty())
        std::exit(1);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    // An optional argument caps the largest size in MB (for quick runs).
    const std::size_t maxMb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    struct Shape
    {
        const char* name;
        std::string (*make)(std::size_t);
    };
    const Shape shapes[] = {
        {"small statements", smallStatements},
        {"huge procedure bodies", hugeBodies},
        {"long lines", longLines},
        {"long comments before statements", longComments},
    };
    bool linear = true;
    for (const Shape& shape : shapes) {
        std::printf("%s\n", shape.name);
        double previous = 0;
        double firstRelative = 0;
        for (std::size_t mb : {1u, 8u, 64u}) {
            if (mb > maxMb)
                break;
            const std::string text = shape.make(mb << 20);
            // Short runs are repeated and the best kept, so that a busy machine skews less.
            Result r = timeSplitter(text);
            double peer = timeLineSplit(text);
            for (int rep = 1; rep < (mb < 64 ? 3 : 1); ++rep) {
                const Result again = timeSplitter(text);
                if (again.seconds < r.seconds)
                    r = again;
                peer = std::min(peer, timeLineSplit(text));
            }
            const double mbs = static_cast<double>(text.size()) / (1 << 20) / r.seconds;
            std::printf("  %3zu MB: %8.3f s  %7.1f MB/s  %8zu statements  %5.1fx the line split", mb, r.seconds, mbs,
                        r.statements, r.seconds / peer);
            if (previous > 0) {
                const double growth = r.seconds / previous;
                std::printf("  growth %.1fx", growth);
            }
            std::printf("\n");
            previous = r.seconds;
            // Judged over the whole range against the peer, which meets the same memory and
            // load effects: linear work keeps the ratio, quadratic multiplies it by ~64.
            const double relative = r.seconds / peer;
            if (firstRelative == 0)
                firstRelative = relative;
            if (mb == 64 && relative / firstRelative > 8)
                linear = false;
        }
    }
    std::printf(linear ? "time grows linearly with size\n" : "time grows faster than linearly\n");
    return linear ? 0 : 1;
}
