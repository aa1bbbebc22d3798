// The prefix's registry files are text that other programs write and people edit: whatever
// they hold must end in a parsed registry or in the corrupt-database error.
#include "platform/core/Errors.h"
#include "platform/core/Registry.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const platform::RegistryFile file = platform::RegistryFile::parse(text);
        for (const char* key : {"Software\\Microsoft\\Windows\\CurrentVersion", "A", "Software", ""}) {
            const std::string path = platform::localMachineView32(key, file.is64Bit());
            if (file.hasKey(path))
                (void)file.value(path, "ProgramFilesDir");
        }
    } catch (const platform::EOSError& e) {
        if (e.code() != platform::errorBadDb)
            std::abort();
    }
    return 0;
}
