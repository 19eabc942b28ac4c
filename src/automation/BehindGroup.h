#pragma once
// The behind group's readings of its environment and its pass line.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pelmora::Shots {

// The scene's start in seconds: a whole decimal number that is finite, else 0.
double readBehindStart(const char* text);

// The path when it names a regular file; nothing for none, "" or a folder.
std::vector<std::filesystem::path> keepRegularFile(const char* path);

// "PERF behind, pass <n>: <frames> frames drawn in 3 s (<film> s of film), <mattes> of them
// looked at".
std::string describeBehindPass(int pass, std::int64_t frames, double film, std::int64_t mattes);

}  // namespace pelmora::Shots
