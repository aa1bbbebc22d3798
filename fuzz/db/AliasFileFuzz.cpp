// Alias files are edited by hand on customers' machines and saved in whatever encoding the editor
// picks: whatever they hold must end in a registry or in EAliasFileError, no value may hold a NUL,
// and AliasParam must cope with every value length.
#include "db/Aliases.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string aliasFile()
{
    static const std::string path = [] {
        char name[] = "/tmp/quenby-fuzz-aliases-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        setenv("QUENBY_ALIASES", name, 1);
        return std::string(name);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    db::AliasRegistry registry;
    try {
        registry = db::AliasRegistry::parse(text, "fuzz.conf");
    } catch (const db::EAliasFileError&) {
        return 0;
    }
    // A file marked as UTF-16 never reads as aliases.
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
        std::abort();
    for (const db::AliasEntry& entry : registry.entries()) {
        if (registry.find(entry.name) == nullptr)
            std::abort(); // every parsed alias must be found again by its own name
        for (const std::string& param : entry.params)
            if (param.find('\0') != std::string::npos)
                std::abort(); // a NUL would cut the value short where it is used
    }

    if (FILE* f = std::fopen(aliasFile().c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    for (const db::AliasEntry& entry : registry.entries()) {
        const std::string value = db::AliasParam(entry.name, "SERVER NAME");
        if (value.size() > 100)
            std::abort(); // values are cut to 100 characters
    }
    return 0;
}
