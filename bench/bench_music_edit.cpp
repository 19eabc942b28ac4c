// What the user waits on before a cut to music: the song analysed (read twice at 11025 Hz) and
// the footage's liveliness measured (every frame decoded, 480 tiny grabs), on a 3-minute AAC
// song and 2 minutes of 1080 x 1920 H.264 footage made here by the ffmpeg tool, against the
// ffmpeg command line decoding the same two files to nothing in the same iterations. Target: at
// most 1.5 times the decode.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "autoedit/MusicEdit.h"
#include "support/CpuSeconds.h"
#include "support/SideBySide.h"

namespace pelmora {
namespace {

std::filesystem::path scratchFile(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("pelmora-bench-music-" + std::to_string(::getpid()) + "-" + name);
}

const std::filesystem::path& song() {
    static const std::filesystem::path file = [] {
        const std::filesystem::path out = scratchFile("song.m4a");
        const std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i \"aevalsrc=exprs='0.2*sin(2*PI*110*t)+"
            "if(lt(mod(t\\,0.5)\\,0.01)\\,0.7\\,0)+if(gt(t\\,60)\\,0.3*sin(2*PI*220*t)\\,0)':"
            "s=44100:c=stereo:d=180\" -c:a aac -b:a 160k '" +
            out.string() + "'";
        if (std::system(command.c_str()) != 0) return std::filesystem::path();
        return out;
    }();
    return file;
}

const std::filesystem::path& footage() {
    static const std::filesystem::path file = [] {
        const std::filesystem::path out = scratchFile("footage.mp4");
        const std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1080x1920:r=30:d=120 -c:v libx264 "
            "-preset veryfast -pix_fmt yuv420p -g 60 '" +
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

void BM_AnalysisBesideFFmpegDecode(benchmark::State& state) {
    if (song().empty() || footage().empty()) return state.SkipWithError("no media");
    const std::string decode = "ffmpeg -nostdin -v error -i '" + song().string() +
                               "' -f null - && ffmpeg -nostdin -v error -i '" +
                               footage().string() + "' -f null -";
    bench::SideBySide sides;
    std::size_t beats = 0;
    std::size_t values = 0;
    for (auto _ : state) {
        double wall = wallSeconds(), cpu = bench::processCpuSeconds();
        // As the cut runs it: off the main thread, the song first, then the footage.
        std::thread worker([&] {
            beats = MusicEdit::analyzeSong(song()).music.beats.size();
            values = MusicEdit::measureInterestNow(footage(), 120).size();
        });
        worker.join();
        sides.ours += wallSeconds() - wall;
        sides.oursCpu += bench::processCpuSeconds() - cpu;

        wall = wallSeconds();
        cpu = bench::childrenCpuSeconds();
        if (std::system(decode.c_str()) != 0) return state.SkipWithError("ffmpeg failed");
        sides.peer += wallSeconds() - wall;
        sides.peerCpu += bench::childrenCpuSeconds() - cpu;
    }
    sides.report(state);
    state.counters["beats"] = double(beats);
    state.counters["interest_values"] = double(values);
}
BENCHMARK(BM_AnalysisBesideFFmpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace pelmora

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ignored;
    std::filesystem::remove(pelmora::song(), ignored);
    std::filesystem::remove(pelmora::footage(), ignored);
    return 0;
}
