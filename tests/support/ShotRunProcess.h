#pragma once
// The real pelmora as a child process of a test (a --shot run, its groups, the self-test): its
// folders in a scratch folder, and its lines once it has ended, killed past a limit so that it
// never outlives a failing test.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <QProcess>
#include <QSize>

#include "platform/ScratchFolder.h"
#include "support/BuildPaths.h"
#include "support/EventLoopWait.h"
#include "support/KeptMedia.h"
#include "support/WhisperTestModel.h"
#include "support/ui/XvfbSession.h"

namespace pelmora::testing {

// Data, settings, home and temporary files all in `scratch`; the demo's rushes written once
// for every run of this build of the application.
inline QProcessEnvironment childRunEnvironment(const ScratchFolder& scratch) {
    QProcessEnvironment env = desktopRunEnvironment(scratch / "home", scratch.path());
    for (const char* name : {"home-dir", "tmp", "config/pelmora"})
        std::filesystem::create_directories(scratch / name);
    env.insert("HOME", QString::fromStdString((scratch / "home-dir").string()));
    env.insert("TMPDIR", QString::fromStdString((scratch / "tmp").string()));
    // The speech models of this user's hub cache, which the test fixture fills.
    env.insert("HF_HUB_CACHE", QString::fromStdString(speechModelCache()));
    env.insert("PELMORA_SHOT_RUSH_FOLDER", QString::fromStdString(keptRushFolder(appBinary()).string()));
    return env;
}

struct ChildRunOutput {
    bool ended = false;
    int status = -1;
    std::vector<std::string> lines;
    std::string errors;

    std::vector<std::string> startingWith(std::string_view start) const {
        std::vector<std::string> found;
        for (const std::string& line : lines)
            if (line.starts_with(start)) found.push_back(line);
        return found;
    }
    // The index of the first line starting so; -1 when none does.
    int indexOf(std::string_view start) const {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].starts_with(start)) return static_cast<int>(i);
        return -1;
    }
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

// `pelmora --shot <out> --offscreen --only <words>` with every folder in `scratch` and `extra`
// set in its environment, to its end.
inline ChildRunOutput runShotGroups(const ScratchFolder& scratch, const std::filesystem::path& out,
                                    const QString& words, const std::map<QString, QString>& extra = {},
                                    std::chrono::seconds limit = std::chrono::seconds(600)) {
    QProcessEnvironment env = childRunEnvironment(scratch);
    for (const auto& [name, value] : extra) env.insert(name, value);
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(appBinary(), {"--shot", QString::fromStdString(out.string()), "--offscreen", "--only", words});
    if (!app.waitForStarted(10000)) return {};
    return waitForChildRun(app, limit);
}

// The pictures of the SHOT lines ("SHOT <file>.png <w>x<h>") in order, by shot name, each also
// kept for a look in build/ui-shots/shot-run/<label>/.
struct ShotLine {
    std::string name;
    std::filesystem::path file;
    QSize printed;
};
inline std::vector<ShotLine> keepShots(const ChildRunOutput& run, const std::string& label) {
    const std::regex shotLine(R"(SHOT (.+/([^/]+)\.png) (\d+)x(\d+))");
    const auto kept = std::filesystem::path(uiShotsFolder()) / "shot-run" / label;
    std::filesystem::create_directories(kept);
    std::vector<ShotLine> shots;
    for (const std::string& line : run.lines) {
        std::smatch found;
        if (!std::regex_match(line, found, shotLine)) continue;
        const std::filesystem::path file = found[1].str();
        shots.push_back({found[2].str(), file, QSize(std::stoi(found[3].str()), std::stoi(found[4].str()))});
        std::error_code ignored;
        std::filesystem::copy_file(file, kept / file.filename(), std::filesystem::copy_options::overwrite_existing,
                                   ignored);
    }
    return shots;
}

}  // namespace pelmora::testing
