#pragma once
// One run of an outside program as a child process: arguments handed over as a list (no shell),
// its output and errors written to a log file, this process's environment with a few variables
// set, and an end by its process id when the run is cancelled or outlasts its limit. Blocking:
// call it off the main thread.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Cancellation.h"

namespace pelmora {

struct ChildRun {
    enum class End { exited, notStarted, killedBySignal, cancelled, timedOut };
    End end = End::notStarted;
    int exitCode = -1;
    bool succeeded() const { return end == End::exited && exitCode == 0; }
};

struct ChildRequest {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::filesystem::path log;  // standard output and error, appended
    // Set in the child's environment on top of this process's own.
    std::vector<std::pair<std::string, std::string>> environment;
    std::chrono::milliseconds limit{std::chrono::minutes(20)};
};

// The executable `name` on this process's PATH; none when no folder of it holds one.
std::optional<std::filesystem::path> findProgramOnPath(std::string_view name);

// Runs the child to its end. `cancel` is looked at every few hundredths of a second; when it is
// set, or the limit passes, the child's process group is killed and reaped before returning, so
// nothing of it is left running. `watch`, when given, is called between looks with the log's
// text added since the last call.
ChildRun runChildProgram(const ChildRequest& request, const CancelToken& cancel,
                         const std::function<void(std::string_view)>& watch = {});

}  // namespace pelmora
