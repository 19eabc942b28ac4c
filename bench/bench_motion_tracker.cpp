// The motion tracker's hot path: 10 s of a 1920 x 1080 H.264 clip (a textured square crossing a
// plain picture, made here by the ffmpeg tool) tracked at 15 samples a second, against the
// ffmpeg command line decoding the same 10 s scaled to 640 pixels to nothing, in the same
// iterations (wall and processor seconds, and their ratios). The tracker decodes the span once,
// reduced to 640 pixels, and follows the box with CSRT; it should take at most 2 times the
// decode. Run it on two cores: `taskset -c 0,1 build/bench/bench/bench_motion_tracker`.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>

#include "support/CpuSeconds.h"
#include "support/SideBySide.h"
#include "video/MotionTracker.h"

namespace pelmora {
namespace {

constexpr double kFrom = 2, kSeconds = 10;

const std::filesystem::path& clip() {
    static const std::filesystem::path file = [] {
        const std::filesystem::path out =
            std::filesystem::temp_directory_path() /
            ("pelmora-bench-tracker-" + std::to_string(::getpid()) + ".mp4");
        // The square's top-left at (100 + 120 t, 400 + 20 t) over 14 s.
        const std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i color=c=0xC8C8C0:s=1920x1080:r=30:d=14 "
            "-f lavfi -i smptehdbars=s=240x240:r=30 -filter_complex "
            "\"[0][1]overlay=x='100+120*t':y='400+20*t':shortest=1\" -c:v libx264 -preset "
            "veryfast -pix_fmt yuv420p -g 60 '" +
            out.string() + "'";
        if (std::system(command.c_str()) != 0) return std::filesystem::path();
        return out;
    }();
    return file;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void BM_TrackBesideFFmpegDecode(benchmark::State& state) {
    if (clip().empty()) return state.SkipWithError("no clip");
    const std::string decode = "ffmpeg -nostdin -v error -ss " + std::to_string(kFrom) + " -t " +
                               std::to_string(kSeconds) + " -i '" + clip().string() +
                               "' -vf scale=640:-2 -f null -";
    Clip video;
    video.duration = 14;
    const UnitBox start{(100 + 120 * kFrom) / 1920, (400 + 20 * kFrom) / 1080, 240.0 / 1920,
                        240.0 / 1080};
    bench::SideBySide sides;
    double seen = 0;
    for (auto _ : state) {
        std::exception_ptr failure;
        double wall = wallSeconds(), cpu = bench::processCpuSeconds();
        // Tracking never runs on the main thread.
        std::thread worker([&] {
            try {
                const std::vector<MotionTracker::Point> points = MotionTracker::trackBox(
                    video, clip(), start, kFrom, kFrom + kSeconds,
                    MotionTracker::kSamplesPerSecond);
                std::size_t found = 0;
                for (const MotionTracker::Point& point : points) found += point.confidence > 0;
                seen = points.empty() ? 0 : double(found) / double(points.size());
            } catch (...) {
                failure = std::current_exception();
            }
        });
        worker.join();
        sides.ours += wallSeconds() - wall;
        sides.oursCpu += bench::processCpuSeconds() - cpu;
        if (failure) return state.SkipWithError("the tracking failed");

        wall = wallSeconds();
        cpu = bench::childrenCpuSeconds();
        if (std::system(decode.c_str()) != 0) return state.SkipWithError("ffmpeg failed");
        sides.peer += wallSeconds() - wall;
        sides.peerCpu += bench::childrenCpuSeconds() - cpu;
    }
    sides.report(state);
    state.counters["seen"] = seen;
}
BENCHMARK(BM_TrackBesideFFmpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace pelmora

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ignored;
    std::filesystem::remove(pelmora::clip(), ignored);
    return 0;
}
