#pragma once

// Internal: the libfbclient entry points, resolved with dlopen/dlsym on first use.

#include <ibase.h>

#include <string>

namespace db::detail {

#define QUENBY_FB_FUNCTIONS(X)                                                                                         \
    X(isc_attach_database)                                                                                             \
    X(isc_detach_database)                                                                                             \
    X(isc_drop_database)                                                                                               \
    X(isc_database_info)                                                                                               \
    X(isc_start_multiple)                                                                                              \
    X(isc_commit_transaction)                                                                                          \
    X(isc_rollback_transaction)                                                                                        \
    X(isc_commit_retaining)                                                                                            \
    X(isc_rollback_retaining)                                                                                          \
    X(isc_dsql_allocate_statement)                                                                                     \
    X(isc_dsql_prepare)                                                                                                \
    X(isc_dsql_describe)                                                                                               \
    X(isc_dsql_describe_bind)                                                                                          \
    X(isc_dsql_execute)                                                                                                \
    X(isc_dsql_execute2)                                                                                               \
    X(isc_dsql_execute_immediate)                                                                                      \
    X(isc_dsql_fetch)                                                                                                  \
    X(isc_dsql_free_statement)                                                                                         \
    X(isc_dsql_sql_info)                                                                                               \
    X(isc_open_blob2)                                                                                                  \
    X(isc_get_segment)                                                                                                 \
    X(isc_close_blob)                                                                                                  \
    X(fb_interpret)                                                                                                    \
    X(fb_cancel_operation)                                                                                             \
    X(isc_sqlcode)                                                                                                     \
    X(isc_vax_integer)                                                                                                 \
    X(isc_decode_sql_date)                                                                                             \
    X(isc_decode_sql_time)                                                                                             \
    X(isc_decode_timestamp)

struct FbApi
{
#define QUENBY_FB_POINTER(name) decltype(&::name) name = nullptr;
    QUENBY_FB_FUNCTIONS(QUENBY_FB_POINTER)
#undef QUENBY_FB_POINTER
    void* library = nullptr;
};

// The library name used on first use.
inline constexpr const char* kFbClientLibrary = "libfbclient.so.2";
// Shown when the client library cannot be loaded.
inline constexpr const char* kFbClientMissing =
    "InterBase library gds32.dll not found in the path. Please install InterBase to use this functionality";

// Loads the named library into api; false (and the loader's reason in error) when it or one of
// its entry points is missing. A library loaded here stays loaded for the life of the process.
bool loadFbClient(const char* soname, FbApi& api, std::string& error);

// Loads like loadFbClient, raising EFbError with kFbClientMissing when the library is missing.
void loadFbClientOrRaise(const char* soname, FbApi& api);

// The process-wide entry points; raises EFbError with kFbClientMissing when the library is missing.
const FbApi& fbApi();

// Raises EFbError from a failed status vector: the client's interpreted text (one line per
// message), the SQL code and the first error code.
[[noreturn]] void raiseStatus(const ISC_STATUS* status);
// Raises when status holds an error.
void checkStatus(const ISC_STATUS* status);

} // namespace db::detail
