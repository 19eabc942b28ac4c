/*
 * Turns the recorded command line and the environment into one LaunchMode, which the three queries
 * at the end share. The first query fixes it for the process, so setArguments must run before it.
 */
#include "app/LaunchFlags.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace pelmora {
namespace {

std::vector<std::string_view>& recorded() {
    static std::vector<std::string_view> list;
    return list;
}

const LaunchMode& processModeOnce() {
    // A later setArguments would change what arguments() returns but not this mode.
    static const LaunchMode mode = LaunchMode::make(recorded(), [](const char* name) {
        return static_cast<const char*>(std::getenv(name));
    });
    return mode;
}

}  // namespace

LaunchMode LaunchMode::make(std::span<const std::string_view> arguments,
                            const std::function<const char*(const char*)>& environment) {
    LaunchMode mode;
    mode.uiTestRun = environment("XCTestConfigurationFilePath") != nullptr ||
                     environment("XCTestSessionIdentifier") != nullptr;
    mode.offscreen = LaunchFlags::hasArgument(arguments, "--offscreen");
    // The flags are independent: "--offscreen --caption" sets both offscreen and headless.
    mode.headless = LaunchFlags::hasArgument(arguments, "--transcribe") ||
                    LaunchFlags::hasArgument(arguments, "--caption");
    return mode;
}

void LaunchFlags::setArguments(int argc, const char* const* argv) {
    recorded().clear();
    // Only views are stored, so the argv strings must outlive their readers. With argc 0 or 1 the
    // list stays empty.
    for (int i = 1; i < argc; ++i) recorded().emplace_back(argv[i]);
}

// The span points into the list's own storage, so another setArguments call can leave it dangling.
std::span<const std::string_view> LaunchFlags::arguments() { return recorded(); }

bool LaunchFlags::hasArgument(std::span<const std::string_view> list, std::string_view wanted) {
    return std::find(list.begin(), list.end(), wanted) != list.end();
}

bool LaunchFlags::isUITestRun() { return processModeOnce().uiTestRun; }
bool LaunchFlags::isOffscreen() { return processModeOnce().offscreen; }
bool LaunchFlags::isHeadlessRequested() { return processModeOnce().headless; }

}  // namespace pelmora
