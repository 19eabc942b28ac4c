#pragma once
// The real pelmora as a child process of a test (a --shot run, its groups, the self-test): its
// folders in a scratch folder, and its lines once it has ended, killed past a limit so that it
// never outlives a failing test.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <QProcess>

#include "platform/ScratchFolder.h"
#include "support/EventLoopWait.h"
#include "support/ui/XvfbSession.h"

namespace pelmora::testing {

// Data, settings, home and temporary files all in `scratch`.
inline QProcessEnvironment childRunEnvironment(const ScratchFolder& scratch) {
    QProcessEnvironment env = desktopRunEnvironment(scratch / "home", scratch.path());
    for (const char* name : {"home-dir", "tmp", "config/pelmora"})
        std::filesystem::create_directories(scratch / name);
    env.insert("HOME", QString::fromStdString((scratch / "home-dir").string()));
    env.insert("TMPDIR", QString::fromStdString((scratch / "tmp").string()));
    return env;
}

struct ChildRunOutput {
    bool ended = false;
    int status = -1;
    std::vector<std::string> lines;
    std::string errors;
};

// Runs `process` (already started) to its end within `limit`; killed by its pid past it.
inline ChildRunOutput waitForChildRun(QProcess& process, std::chrono::seconds limit) {
    ChildRunOutput output;
    output.ended = runEventsUntil([&] { return process.state() == QProcess::NotRunning; }, limit);
    if (!output.ended) {
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(10000);
    }
    output.status = process.exitCode();
    std::istringstream text(process.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(text, line);) output.lines.push_back(line);
    output.errors = process.readAllStandardError().toStdString();
    return output;
}

}  // namespace pelmora::testing
