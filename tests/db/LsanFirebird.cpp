// Linked into test programs that use the Firebird client: the leaks that libfbclient and the
// ICU tables it loads keep until exit are not ours to report.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libicuuc\n"
           "leak:libicui18n\n"
           "leak:libEngine12\n"
           "leak:libfbclient\n";
}
