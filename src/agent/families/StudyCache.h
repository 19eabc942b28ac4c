#pragma once
// The studies made in this process, by the path of the studied file, and the progress lines a
// study prints on standard output. The study sheet reads and writes the same cache.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/core/Task.h"
#include "study/VideoStudy.h"

namespace pelmora::StudyTools {

// A study with what it was asked to look for: one made without reading the text or finding the
// elements holds none of them, which is not the same as a video without any.
struct CachedStudy {
    VideoStudy study;
    bool readText = true;
    bool findElements = true;

    // Whether it holds all that a study with these choices would.
    bool covers(bool text, bool elements) const {
        return (readText || !text) && (findElements || !elements);
    }
};

// Path of the file (as text) to its study. Created empty on first use, never pruned; read
// and written only on the main thread.
std::map<std::string, CachedStudy>& studyCache();

// The file's cached study when it covers the choices; none otherwise. Main thread.
const VideoStudy* findCachedStudy(const std::filesystem::path& file, bool readText,
                                  bool findElements);

// The file's study from the cache when it covers the choices, else made on the worker pool
// (progress lines and the "STUDY done in" line on standard output) and kept in place of one
// that covered less; the study's failures pass through. `progress`, when given, also gets each
// progress text, on the studying thread. Main thread.
Task<VideoStudy> studyCached(std::filesystem::path file, bool readText, bool findElements,
                             std::function<void(const std::string&)> progress = {});

// Prints "STUDY <seconds since start, %.1f> s: <message>" as one line on standard output.
// Any thread.
void logProgress(const std::string& message, std::chrono::steady_clock::time_point start);

}  // namespace pelmora::StudyTools
