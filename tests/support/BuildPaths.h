#pragma once
// The paths of this build that the tests start programs from or keep files in, read when the test
// runs rather than compiled in: a path in the compile's flags would tie every object (and its
// compiler-cache entry) to one checkout's folder. Each comes from the environment variable of
// its name or else from test-paths.env, which CMake writes beside the test programs.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

namespace pelmora::testing {

// The value of `name` (PELMORA_APP_BINARY and the others below); throws, naming the variable,
// when neither the environment nor the file gives it.
inline const char* buildPath(const std::string& name) {
    static const std::map<std::string, std::string> written = [] {
        std::map<std::string, std::string> values;
        std::error_code failed;
        const auto program = std::filesystem::read_symlink("/proc/self/exe", failed);
        std::ifstream file(program.parent_path() / "test-paths.env");
        for (std::string line; std::getline(file, line);)
            if (const auto equals = line.find('='); equals != std::string::npos)
                values.emplace(line.substr(0, equals), line.substr(equals + 1));
        return values;
    }();
    if (const char* set = std::getenv(name.c_str()); set && *set)
        return set;
    if (const auto found = written.find(name); found != written.end())
        return found->second.c_str();
    throw std::runtime_error(name + " is not set, and test-paths.env beside the test program does not name it");
}

inline const char* appBinary() { return buildPath("PELMORA_APP_BINARY"); }
inline const char* mcpBinary() { return buildPath("PELMORA_MCP_BINARY"); }
inline const char* screenGrabBinary() { return buildPath("PELMORA_SCREEN_GRAB"); }
// The checkout the build was made from.
inline const char* sourceRoot() { return buildPath("PELMORA_SOURCE_ROOT"); }
// Screenshots kept for a person to look at.
inline const char* uiShotsFolder() { return buildPath("PELMORA_UI_SHOTS_DIR"); }
// Media the tests make once and keep (support/KeptMedia.h).
inline const char* testCacheFolder() { return buildPath("PELMORA_TEST_CACHE_DIR"); }

}  // namespace pelmora::testing
