// Leaks inside system libraries that Qt loads (fontconfig's caches are never freed), kept out
// of LeakSanitizer's report for the test programs that link this file. The same list is in tests/qt_lsan.supp for
// the programs the tests start.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}
