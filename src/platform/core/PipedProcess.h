#pragma once
// A child program fed through a pipe on its standard input, its standard output read through
// another while the input is written, its standard error left as this process's. Blocking:
// call it off the main thread.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmora {

struct PipedRun {
    bool started = false;
    // The child outlasted the limit and was ended by its pid.
    bool timedOut = false;
    // Its standard output as far as it came.
    std::string output;
};

// Runs `program` with no arguments and exactly `environment` (nothing of this process's own),
// writes `input`, closes the input and reads the output to its end, within `limit` in all.
PipedRun runPiped(const std::filesystem::path& program,
                  const std::vector<std::pair<std::string, std::string>>& environment,
                  std::string_view input, std::chrono::milliseconds limit);

}  // namespace pelmora
