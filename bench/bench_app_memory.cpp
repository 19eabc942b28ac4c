// What the running application holds after long work, as an outside AI client does it over MCP
// with the pinned SDK (tests/mcp): the release application (its own process, off screen) edits
// a montage of phone footage (1080 x 1920 H.264 with sound, made by ffmpeg), looks at frames,
// checks the layout, makes contact sheets and exports six times over the run, round after
// round. Its resident size (VmRSS) is printed every 5 minutes and after each export (lines
// "memory: ..."). Counters: the size at the start, after the first export and at the end, in
// MiB, and the end over the size after the first export (the aim: at most 1.25).
// The run lasts PELMORA_MEMORY_MINUTES minutes (60 unless set).
//
// The window's figure: a fresh application exports six times one after another; counters are
// the size before the first export and after each (MiB), the last over the first.
//
// A short session: round after round one whole job, each in a new project (the footage and a
// picture imported, three clips, an overlay, titles, captions, clip changes, six frames looked
// at, a filmstrip of the footage, a layout check, a cut undone, a 720p export), for
// PELMORA_SESSION_MINUTES minutes (4 unless set); then 20 s idle, then the last project closed
// (a new empty one opened) and 20 s more. Counters: the size at the start, after the first
// round, after the last, after the idle time and after the close (MiB), the last round over the
// first, and the calls that failed. Every round's size is printed ("memory: ...").

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "support/McpApp.h"

namespace {

using namespace pelmora::bench;

const std::string& footage() {
    static const std::string file = [] {
        const std::string path = "/tmp/pelmora-bench-phone-footage.mp4";
        if (!std::filesystem::exists(path)) {
            const std::string command =
                "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1080x1920:r=30:d=10 -f lavfi "
                "-i sine=f=220:d=10 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "
                "-shortest " + shellQuoted(path + ".part.mp4") + " && mv " +
                shellQuoted(path + ".part.mp4") + " " + shellQuoted(path);
            if (std::system(command.c_str()) != 0) return std::string();
        }
        return path;
    }();
    return file;
}

const std::string& picture() {
    static const std::string file = [] {
        const std::string path = "/tmp/pelmora-bench-session-picture.png";
        if (!std::filesystem::exists(path)) {
            const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i "
                                        "testsrc=s=1600x1200 -frames:v 1 " +
                                        shellQuoted(path + ".part.png") + " && mv " +
                                        shellQuoted(path + ".part.png") + " " + shellQuoted(path);
            if (std::system(command.c_str()) != 0) return std::string();
        }
        return path;
    }();
    return file;
}

double sessionMinutes() {
    const char* set = std::getenv("PELMORA_SESSION_MINUTES");
    const double value = set ? std::atof(set) : 4;
    return value > 0 ? value : 4;
}

double minutes() {
    const char* set = std::getenv("PELMORA_MEMORY_MINUTES");
    const double value = set ? std::atof(set) : 60;
    return value > 0 ? value : 60;
}

void BM_AnHourOfCalls(benchmark::State& state) {
    if (footage().empty()) {
        state.SkipWithError("ffmpeg could not make the footage");
        return;
    }
    for (auto _ : state) {
        McpApp app;
        if (app.url().empty()) {
            state.SkipWithError("the application did not start its MCP server");
            return;
        }
        double start = 0, afterFirst = 0, last = 0, failures = 0;
        runNode({nodeScript("mcp_memory.mjs"), app.url(), kMcpToken, std::to_string(app.pid()),
                 std::to_string(minutes()), "5", "6", footage(), app.folder()},
                [&](const nlohmann::json& line) {
                    std::fprintf(stderr, "memory: %s\n", line.dump().c_str());
                    if (!line.contains("rss")) return;
                    const double rss = line["rss"].get<double>();
                    if (line.value("minute", -1.0) == 0) start = rss;
                    if (line.value("exports", 0) == 1 && line.value("after", "") == "export")
                        afterFirst = rss;
                    last = rss;
                    if (line.contains("failures")) failures = line["failures"].get<double>();
                });
        state.counters["rss_start_MiB"] = start;
        state.counters["rss_after_first_export_MiB"] = afterFirst;
        state.counters["rss_end_MiB"] = last;
        state.counters["end_over_first_export"] = afterFirst > 0 ? last / afterFirst : 0;
        state.counters["failed_calls"] = failures;
    }
}
BENCHMARK(BM_AnHourOfCalls)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SixExportsInARow(benchmark::State& state) {
    if (footage().empty()) {
        state.SkipWithError("ffmpeg could not make the footage");
        return;
    }
    for (auto _ : state) {
        McpApp app;
        if (app.url().empty()) {
            state.SkipWithError("the application did not start its MCP server");
            return;
        }
        double first = 0, last = 0;
        runNode({nodeScript("mcp_memory.mjs"), "window", app.url(), kMcpToken,
                 std::to_string(app.pid()), "6", footage(), app.folder()},
                [&](const nlohmann::json& line) {
                    std::fprintf(stderr, "memory: %s\n", line.dump().c_str());
                    if (!line.contains("rss")) return;
                    const int k = line["export"].get<int>();
                    const double rss = line["rss"].get<double>();
                    state.counters["rss_" + std::to_string(k)] = rss;
                    if (k == 0) first = rss;
                    last = rss;
                });
        state.counters["after_6_over_before"] = first > 0 ? last / first : 0;
        const double afterOne = state.counters["rss_1"];
        state.counters["after_6_over_after_1"] = afterOne > 0 ? last / afterOne : 0;
    }
}
BENCHMARK(BM_SixExportsInARow)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ShortSession(benchmark::State& state) {
    if (footage().empty() || picture().empty()) {
        state.SkipWithError("ffmpeg could not make the media");
        return;
    }
    for (auto _ : state) {
        McpApp app;
        if (app.url().empty()) {
            state.SkipWithError("the application did not start its MCP server");
            return;
        }
        double first = 0, last = 0;
        runNode({nodeScript("mcp_memory.mjs"), "session", app.url(), kMcpToken,
                 std::to_string(app.pid()), std::to_string(sessionMinutes()), "20", footage(),
                 picture(), app.folder()},
                [&](const nlohmann::json& line) {
                    std::fprintf(stderr, "memory: %s\n", line.dump().c_str());
                    if (!line.contains("rss")) return;
                    const double rss = line["rss"].get<double>();
                    if (line.contains("round")) {
                        const int round = line["round"].get<int>();
                        if (round == 0) state.counters["rss_start_MiB"] = rss;
                        if (round == 1) first = rss;
                        if (round >= 1) last = rss;
                        state.counters["rounds"] = round;
                    } else {
                        state.counters["rss_after_" + line["after"].get<std::string>() + "_MiB"] = rss;
                    }
                    if (line.contains("failures")) state.counters["failed_calls"] = line["failures"].get<double>();
                });
        state.counters["rss_first_round_MiB"] = first;
        state.counters["rss_last_round_MiB"] = last;
        state.counters["last_over_first_round"] = first > 0 ? last / first : 0;
    }
}
BENCHMARK(BM_ShortSession)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
