/*
 * Loads the Firebird client library at run time and turns its status vectors into EFbError.
 * loadFbClient fills a local FbApi from every name in QUENBY_FB_FUNCTIONS and copies it into the
 * caller's api only when all of them resolve, so a partial load never reaches api. fbApi loads the
 * process-wide copy once under a mutex, and raiseStatus and checkStatus read the client's messages
 * through it.
 */
#include "db/FbClient.h"

#include "db/FbError.h"

#include <dlfcn.h>

#include <mutex>

namespace db::detail {

bool loadFbClient(const char* soname, FbApi& api, std::string& error)
{
    // RTLD_NOW resolves the library's own symbols before dlopen returns, so a broken library fails
    // here rather than on a later call.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        // dlerror can return null; the library name then serves as the reason.
        error = reason ? reason : soname;
        return false;
    }
    FbApi loaded;
    loaded.library = library;
#define QUENBY_FB_RESOLVE(name)                                                                                        \
    loaded.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                                          \
    if (!loaded.name) {                                                                                                \
        error = std::string(soname) + ": " #name " missing";                                                           \
        dlclose(library);                                                                                              \
        return false;                                                                                                  \
    }
    // The first entry point that fails to resolve closes the library and returns false, naming
    // that entry point.
    QUENBY_FB_FUNCTIONS(QUENBY_FB_RESOLVE)
#undef QUENBY_FB_RESOLVE
    api = loaded;
    return true;
}

void loadFbClientOrRaise(const char* soname, FbApi& api)
{
    std::string error;
    // The loader's reason is dropped here: callers see only kFbClientMissing.
    if (!loadFbClient(soname, api, error))
        throw EFbError(kFbClientMissing);
}

const FbApi& fbApi()
{
    static FbApi api;
    static bool loaded = false;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // A failed load throws before loaded is set, so the next call tries again; the mutex keeps
    // concurrent first callers from loading twice.
    if (!loaded) {
        loadFbClientOrRaise(kFbClientLibrary, api);
        loaded = true;
    }
    return api;
}

void raiseStatus(const ISC_STATUS* status)
{
    const FbApi& api = fbApi();
    long sqlCode = api.isc_sqlcode(status);
    // status[0] == 1 marks an error vector whose first code sits in status[1]; any other vector
    // reports code 0.
    long errorCode = (status[0] == 1) ? static_cast<long>(status[1]) : 0;
    std::string message;
    char buffer[1024];
    const ISC_STATUS* cursor = status;
    // fb_interpret moves cursor past each message it formats and returns 0 once none is left.
    while (api.fb_interpret(buffer, sizeof buffer, &cursor) > 0) {
        if (!message.empty())
            message += '\n';
        message += buffer;
    }
    if (message.empty())
        message = "Firebird client error " + std::to_string(errorCode);
    throw EFbError(message, sqlCode, errorCode);
}

void checkStatus(const ISC_STATUS* status)
{
    // A vector with status[1] == 0 reports success, not an error.
    if (status[0] == 1 && status[1] != 0)
        raiseStatus(status);
}

} // namespace db::detail
