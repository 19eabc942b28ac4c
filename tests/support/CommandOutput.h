#pragma once
// Peers run from the shell (ffprobe, ffmpeg, ImageMagick): a command's standard output.

#include <cstdio>
#include <filesystem>
#include <string>

namespace pelmora::testing {

inline std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

// The path in single quotes, for a command line.
inline std::string shellQuoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

}  // namespace pelmora::testing
