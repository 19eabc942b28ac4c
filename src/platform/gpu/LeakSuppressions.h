#pragma once
// Included once by each program's main file. Mesa's drivers and fontconfig keep allocations for
// the life of the process (so does the HEVC encoder); LeakSanitizer is told so, and of nothing else.

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libEGL_mesa.so\nleak:_dri.so\nleak:libglapi.so\nleak:libLLVM\n"
           "leak:libfontconfig.so\n"
           // The HEVC encoder of the movie exports keeps a few blocks for the whole process.
           "leak:libx265\n"
           // Tesseract keeps the dictionaries its engines load in a process-wide cache; an
           // engine still held by a pool thread when the process ends leaves them there.
           "leak:libtesseract.so\n";
}
#endif
