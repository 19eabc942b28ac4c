// The video study's hot path, every frame read once: a 60 s 1920 x 1080 H.264 clip at 30 frames
// a second with a beat track (made here by the ffmpeg tool), studied with the text and element
// steps off, against the ffmpeg command line decoding the same file to nothing in the same
// iterations (wall and processor seconds, and their ratios).
// The study decodes every frame (reduced to 288 pixels by the scaler), measures it, runs the
// optical flow on every other frame and reads the sound; it should take at most 1.5 times the
// decode. Run it on two cores: `taskset -c 0,1 build/bench/bench/bench_video_study`.
// The whole study (text and element steps on) runs on a 60 s 1920 x 1080 clip with a title
// every few seconds beside the same decode; its target is the clip's own length (33 ms per
// frame at 30 frames a second) on two cores, and it reports the text step's share.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>

#include "study/VideoStudier.h"
#include "support/CpuSeconds.h"
#include "support/SideBySide.h"

namespace pelmora {
namespace {

const std::filesystem::path& clip() {
    static const std::filesystem::path file = [] {
        const std::filesystem::path out =
            std::filesystem::temp_directory_path() /
            ("pelmora-bench-study-" + std::to_string(::getpid()) + ".mp4");
        // Four pictures of 15 s each, cut hard, with a click on every beat at 120 BPM.
        const std::string size = "s=1920x1080:r=30:d=15";
        const std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=" + size +
            " -f lavfi -i smptehdbars=" + size + " -f lavfi -i testsrc=" + size +
            " -f lavfi -i rgbtestsrc=" + size +
            " -f lavfi -i \"aevalsrc=exprs='0.2*sin(2*PI*110*t)+if(lt(mod(t,0.5),0.01),0.7,0)':"
            "s=44100:d=60\" -filter_complex \"[0][1][2][3]concat=n=4:v=1:a=0[v]\" -map \"[v]\" "
            "-map 4:a -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 60 -c:a aac '" +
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

// Each iteration studies the clip, then lets ffmpeg decode it: the two see the same load.
void BM_StudyBesideFFmpegDecode(benchmark::State& state) {
    if (clip().empty()) return state.SkipWithError("no clip");
    const std::string decode = "ffmpeg -nostdin -v error -i '" + clip().string() + "' -f null -";
    bench::SideBySide sides;
    std::size_t shots = 0;
    for (auto _ : state) {
        std::exception_ptr failure;
        double wall = wallSeconds(), cpu = bench::processCpuSeconds();
        // The study never runs on the main thread.
        std::thread worker([&] {
            try {
                shots = VideoStudier::studyFile(clip(), false, false, {}).shots.size();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        worker.join();
        sides.ours += wallSeconds() - wall;
        sides.oursCpu += bench::processCpuSeconds() - cpu;
        if (failure) return state.SkipWithError("the study failed");

        wall = wallSeconds();
        cpu = bench::childrenCpuSeconds();
        if (std::system(decode.c_str()) != 0) return state.SkipWithError("ffmpeg failed");
        sides.peer += wallSeconds() - wall;
        sides.peerCpu += bench::childrenCpuSeconds() - cpu;
    }
    sides.report(state);
    state.counters["shots"] = double(shots);
}
BENCHMARK(BM_StudyBesideFFmpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

const std::filesystem::path& titledClip() {
    static const std::filesystem::path file = [] {
        const std::filesystem::path out =
            std::filesystem::temp_directory_path() /
            ("pelmora-bench-study-titles-" + std::to_string(::getpid()) + ".mp4");
        // Six shots of 10 s, each with a title for its middle 6 s and a box that stands out.
        std::string filters;
        const char* titles[] = {"SUMMER SALE", "Day one", "Big news", "Watch this",
                                "Top five", "The end"};
        for (int i = 0; i < 6; ++i) {
            const int from = i * 10 + 2, to = i * 10 + 8;
            filters += std::string(i ? "," : "") +
                       "drawtext=fontfile=/usr/share/fonts/truetype/liberation2/"
                       "LiberationSans-Bold.ttf:text='" + titles[i] +
                       "':fontsize=110:fontcolor=white:x=120:y=760:enable='between(t," +
                       std::to_string(from) + "," + std::to_string(to) + ")'";
        }
        filters += ",drawbox=x=1300:y=200:w=400:h=400:color=0xe03020:t=fill";
        const std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1920x1080:r=30:d=60 "
            "-f lavfi -i \"aevalsrc=exprs='0.2*sin(2*PI*110*t)':s=44100:d=60\" -vf \"" + filters +
            "\" -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 60 -c:a aac '" + out.string() +
            "'";
        if (std::system(command.c_str()) != 0) return std::filesystem::path();
        return out;
    }();
    return file;
}

// The whole study with its text and element steps, each step timed, then the decode alone.
void BM_WholeStudyWithTextAndElementsBesideFFmpegDecode(benchmark::State& state) {
    if (titledClip().empty()) return state.SkipWithError("no clip");
    const std::string decode =
        "ffmpeg -nostdin -v error -i '" + titledClip().string() + "' -f null -";
    bench::SideBySide sides;
    double textSeconds = 0, elementSeconds = 0;
    std::size_t texts = 0;
    const VideoStudier::StudySteps engines = VideoStudier::onScreenSteps();
    VideoStudier::StudySteps timed;
    timed.readText = [&](const std::filesystem::path& file, double duration) {
        const double start = wallSeconds();
        auto events = engines.readText(file, duration);
        textSeconds += wallSeconds() - start;
        return events;
    };
    timed.findElements = [&](const std::filesystem::path& file,
                             std::vector<VideoStudy::Shot>& shots) {
        const double start = wallSeconds();
        engines.findElements(file, shots);
        elementSeconds += wallSeconds() - start;
    };
    for (auto _ : state) {
        std::exception_ptr failure;
        double wall = wallSeconds(), cpu = bench::processCpuSeconds();
        std::thread worker([&] {
            try {
                texts = VideoStudier::studyFile(titledClip(), true, true, {}, timed).texts.size();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        worker.join();
        sides.ours += wallSeconds() - wall;
        sides.oursCpu += bench::processCpuSeconds() - cpu;
        if (failure) return state.SkipWithError("the study failed");

        wall = wallSeconds();
        cpu = bench::childrenCpuSeconds();
        if (std::system(decode.c_str()) != 0) return state.SkipWithError("ffmpeg failed");
        sides.peer += wallSeconds() - wall;
        sides.peerCpu += bench::childrenCpuSeconds() - cpu;
    }
    sides.report(state);
    state.counters["texts"] = double(texts);
    state.counters["text_share"] = sides.ours > 0 ? textSeconds / sides.ours : 0;
    state.counters["element_share"] = sides.ours > 0 ? elementSeconds / sides.ours : 0;
    state.counters["ms_per_frame"] = 1000 * sides.ours / double(state.iterations()) / 1800;
}
BENCHMARK(BM_WholeStudyWithTextAndElementsBesideFFmpegDecode)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace pelmora

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ignored;
    std::filesystem::remove(pelmora::clip(), ignored);
    std::filesystem::remove(pelmora::titledClip(), ignored);
    return 0;
}
