// The agent's music_rhythm on a 3-minute AAC song (made here by the ffmpeg tool), through the
// checked call, against the ffmpeg command line decoding the same file to 11025 Hz mono in the
// same run. The tool decodes once and adds the beat detection, the loudness, the accents and
// the drops; it should take at most 1.5 times the decode. The main thread runs the event loop
// the tool resumes on, as in the application.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "agent/AgentTools.h"
#include "agent/ToolTable.h"
#include "support/BenchApp.h"

namespace pelmora {
namespace {

bench::BenchApp* app = nullptr;

// A song of 180 s: a bass line, a click on every beat at 124 BPM and a louder one on each bar,
// stereo AAC at 44.1 kHz.
const std::filesystem::path& song() {
    static const std::filesystem::path file = [] {
        const std::filesystem::path out =
            std::filesystem::temp_directory_path() /
            ("pelmora-bench-song-" + std::to_string(::getpid()) + ".m4a");
        const std::string voice =
            "0.25*sin(2*PI*110*t)+if(lt(mod(t\\,60/124)\\,0.01)\\,if(lt(mod(t\\,240/124)\\,0.01)"
            "\\,0.7\\,0.35)\\,0)";
        const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i \"aevalsrc=exprs='" +
                                    voice + "|" + voice +
                                    "':s=44100:d=180\" -c:a aac -b:a 128k '" + out.string() + "'";
        if (std::system(command.c_str()) != 0) return std::filesystem::path();
        return out;
    }();
    return file;
}

bool runTool(const AgentTool& tool, const Json& arguments) {
    std::optional<bool> ok;
    startTask(AgentTools::callTool(tool, arguments),
              std::function<void(TaskResult<ToolOutput>)>(
                  [&](TaskResult<ToolOutput> r) { ok = !r.failed(); }));
    while (!ok) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return *ok;
}

void BM_MusicRhythmTool(benchmark::State& state) {
    if (song().empty()) return state.SkipWithError("no song");
    AgentTools::bindAppModel(&app->app());
    const AgentTool& tool = *AgentTools::findTool("music_rhythm");
    const Json arguments{{"path", song().string()}};
    for (auto _ : state)
        if (!runTool(tool, arguments)) state.SkipWithError("music_rhythm failed");
    AgentTools::bindAppModel(nullptr);
}
BENCHMARK(BM_MusicRhythmTool)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FFmpegDecodeTo11025Mono(benchmark::State& state) {
    if (song().empty()) return state.SkipWithError("no song");
    const std::string command = "ffmpeg -nostdin -v error -y -i '" + song().string() +
                                "' -ac 1 -ar 11025 -f f32le /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
}
BENCHMARK(BM_FFmpegDecodeTo11025Mono)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pelmora

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    pelmora::bench::BenchApp bench;
    pelmora::app = &bench;
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ignored;
    std::filesystem::remove(pelmora::song(), ignored);
    return 0;
}
