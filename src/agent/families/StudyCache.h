#pragma once
// The studies made in this process, by the path of the studied file, and the progress lines a
// study prints on standard output. The study sheet reads and writes the same cache.

#include <chrono>
#include <map>
#include <string>

#include "study/VideoStudy.h"

namespace pelmora::StudyTools {

// Path of the file (as text) to its study. Created empty on first use, never pruned; read
// and written only on the main thread.
std::map<std::string, VideoStudy>& studyCache();

// Prints "STUDY <seconds since start, %.1f> s: <message>" as one line on standard output.
// Any thread.
void logProgress(const std::string& message, std::chrono::steady_clock::time_point start);

}  // namespace pelmora::StudyTools
