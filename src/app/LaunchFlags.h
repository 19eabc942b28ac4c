#pragma once
// The process-wide flags that decide, before anything else, what kind of run this is. Each is
// computed once, on first use, and never changes. Arguments are compared whole and
// case-sensitively ("--Caption" or "--caption=x" do not count).

#include <span>
#include <string_view>

namespace pelmora {

class LaunchFlags {
public:
    // Records the command line; called once by main() before any flag is read.
    static void setArguments(int argc, const char* const* argv);

    // A run under the UI-test harness: the environment names XCTestConfigurationFilePath or
    // XCTestSessionIdentifier (an empty value counts).
    static bool isUITestRun();
    // The off-screen screenshot run: an argument "--offscreen".
    static bool isOffscreen();
    // The command-line mode: an argument "--transcribe" or "--caption".
    static bool isHeadlessRequested();
    // Whether the main window stays closed: any of the three above.
    static bool suppressesMainWindow() {
        return isUITestRun() || isOffscreen() || isHeadlessRequested();
    }

    // The pure rules, for any argument list and environment lookup.
    static bool hasArgument(std::span<const std::string_view> arguments, std::string_view wanted);
};

}  // namespace pelmora
