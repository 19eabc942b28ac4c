// The study tools read text on the worker pool: Tesseract keeps the dictionaries its engines
// load in a process-wide cache of its own, which an engine still held by a pool thread when the
// process ends leaves behind. LeakSanitizer is told so, and of nothing else.

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libtesseract.so\n";
}
#endif
