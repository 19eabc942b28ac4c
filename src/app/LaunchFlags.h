#pragma once
// The process-wide flags that decide, before anything else, what kind of run this is. Each is
// computed once, on first use, and never changes. Arguments are compared whole and
// case-sensitively ("--Caption" or "--caption=x" do not count).

#include <functional>
#include <span>
#include <string_view>

namespace pelmora {

// What kind of run the arguments and the environment make.
struct LaunchMode {
    // Under the UI-test harness: the environment names XCTestConfigurationFilePath or
    // XCTestSessionIdentifier (an empty value counts).
    bool uiTestRun = false;
    // The off-screen screenshot run: an argument "--offscreen".
    bool offscreen = false;
    // The command-line mode: an argument "--transcribe" or "--caption".
    bool headless = false;

    // Whether the main window stays closed (and is not restored): any of the three.
    bool suppressesMainWindow() const { return uiTestRun || offscreen || headless; }

    // From any argument list (without the program's name) and environment lookup.
    static LaunchMode make(std::span<const std::string_view> arguments,
                           const std::function<const char*(const char*)>& environment);

    bool operator==(const LaunchMode&) const = default;
};

class LaunchFlags {
public:
    // Records the command line; called once by main() before any flag is read.
    static void setArguments(int argc, const char* const* argv);
    // The recorded arguments, without the program's name.
    static std::span<const std::string_view> arguments();

    static bool isUITestRun();
    static bool isOffscreen();
    static bool isHeadlessRequested();
    static bool suppressesMainWindow() {
        return isUITestRun() || isOffscreen() || isHeadlessRequested();
    }
    // This process's mode, from the flags above.
    static LaunchMode processMode() {
        return {isUITestRun(), isOffscreen(), isHeadlessRequested()};
    }

    // The pure rule, for any argument list.
    static bool hasArgument(std::span<const std::string_view> arguments, std::string_view wanted);
};

}  // namespace pelmora
