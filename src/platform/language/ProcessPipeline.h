#pragma once
// A chain of child processes joined by pipes (the first reads what we write, the last writes
// what we read), started from argument vectors without a shell and kept running between
// exchanges. Messages are terminated by a separator byte both ways.
//
// One exchange at a time per pipeline (the caller serialises); it blocks: call it off the main
// thread. The children are killed and reaped when the pipeline is destroyed.

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/types.h>

namespace pelmora {

class ProcessPipeline {
public:
    // Why an exchange failed.
    class Failure : public std::runtime_error {
    public:
        enum class Kind { couldNotStart, died, stalled };
        Failure(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}
        Kind kind;
    };

    // Starts the stages (programs found on the PATH) with the environment of this process but
    // for a UTF-8 character type; standard error goes nowhere. Throws Failure (couldNotStart).
    static std::unique_ptr<ProcessPipeline> start(const std::vector<std::vector<std::string>>& stages);

    ~ProcessPipeline();
    ProcessPipeline(const ProcessPipeline&) = delete;
    ProcessPipeline& operator=(const ProcessPipeline&) = delete;

    // Writes every message followed by `separator` and reads until as many separators came
    // back; the answers without their separators, in order. Writing and reading interleave, so
    // a long batch never fills both pipes. Fails with `died` when a child ends or closes its
    // pipe, and with `stalled` when no byte comes back for `stall` while answers are due.
    std::vector<std::string> exchange(const std::vector<std::string>& messages, char separator,
                                      std::chrono::milliseconds stall);

    // False once any child has ended, or an exchange found a pipe closed.
    bool isRunning();

    std::vector<pid_t> processIds() const { return pids_; }

private:
    ProcessPipeline() = default;
    void stop();

    std::vector<pid_t> pids_;
    int input_ = -1;   // our end of the first child's standard input
    int output_ = -1;  // our end of the last child's standard output
    bool ended_ = false;
};

}  // namespace pelmora
