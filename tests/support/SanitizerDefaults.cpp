// Linked into every test program: the sanitizers' defaults (ASAN_OPTIONS in the environment adds
// to them). The leak scan at exit leaves out the dynamic TLS blocks of threads: this toolchain's
// runtime can read a block's stale bounds there and crash ("Tracer caught signal 11") instead of
// reporting, while threads of the thread pools are ending.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif
