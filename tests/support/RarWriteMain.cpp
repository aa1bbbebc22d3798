// quenby_rarwrite [--rar4|--rar5] OUT.rar NAME_IN_ARCHIVE=LOCAL_FILE ...
// Writes an archive of stored entries; RAR 5 unless --rar4 is given.
#include "tests/support/RarWriter.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <sys/stat.h>

namespace {

int usage()
{
    std::cerr << "usage: quenby_rarwrite [--rar4|--rar5] OUT.rar NAME_IN_ARCHIVE=LOCAL_FILE ...\n";
    return 2;
}

} // namespace

// Only the first argument may pick the format. "--rar5" is just skipped, since RAR 5 is the
// default, and any other first argument is taken as the output path. A run with no entries still
// writes an archive.
int main(int argc, char** argv)
{
    using testsupport::RarEntry;
    testsupport::RarVersion version = testsupport::RarVersion::Rar5;
    int i = 1;
    if (i < argc && std::string(argv[i]) == "--rar4") {
        version = testsupport::RarVersion::Rar4;
        ++i;
    } else if (i < argc && std::string(argv[i]) == "--rar5") {
        ++i;
    }
    if (i >= argc)
        return usage();
    const std::string out = argv[i++];
    std::vector<RarEntry> entries;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto eq = arg.find('=');
        // The split is at the first '=', so an archive name cannot hold '=' while the local path
        // may. An empty name is a usage error, with exit code 2.
        if (eq == std::string::npos || eq == 0)
            return usage();
        const std::filesystem::path local = arg.substr(eq + 1);
        std::ifstream in(local, std::ios::binary);
        if (!in) {
            std::cerr << "quenby_rarwrite: cannot read " << local << "\n";
            return 1;
        }
        std::ostringstream data;
        data << in.rdbuf();
        RarEntry e;
        e.name = arg.substr(0, eq);
        e.data = data.str();
        struct stat st
        {
        };
        // If stat fails, the entry keeps the mtime that RarEntry starts with.
        if (::stat(local.c_str(), &st) == 0)
            e.mtime = st.st_mtime;
        entries.push_back(std::move(e));
    }
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    // The archive is built in memory before writing. The stream check after close reports a failed
    // open or write with exit code 1.
    const std::string bytes = writeRar(version, entries);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        std::cerr << "quenby_rarwrite: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}
