// Linked into every test program that uses the Firebird client.

// What libfbclient, the ICU tables it loads and the dynamic loader keep until exit is not ours
// to report (with thread-local storage unscanned, the loader's error state and, in GUI tests,
// glib's per-thread main context look lost).
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libicuuc\n"
           "leak:libicui18n\n"
           "leak:libEngine12\n"
           "leak:libfbclient\n"
           "leak:_dl_map_object_deps\n"
           "leak:dl_open_worker_begin\n"
           "leak:libglib-2.0\n";
}

// The leak checker misreads the thread-local storage of the client library, which is loaded
// at run time, and crashes on it now and then; it does not look into thread-local storage here.
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_options()
{
    return "use_tls=0";
}
