// The screenshot run's costs: one 1480 × 920 shot of the main window (grab, transparency test,
// PNG encoding and the atomic write) in one attempt, to be within 150 ms; and a 3 s synthetic
// rush beside ffmpeg making a 3 s 720 × 1280 H.264 test movie with the same preset (to be at
// most 1.5 × as long).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <QApplication>

#include "app/ApplicationWindow.h"
#include "appmodel/AppModel.h"
#include "automation/RushMovie.h"
#include "automation/ShotCapture.h"
#include "automation/ShotSession.h"
#include "platform/core/Scheduler.h"
#include "ui/kit/Theme.h"
#include "ui/shell/MainWindow.h"

namespace {

using namespace pelmora;

int argc = 1;
char name[] = "bench_shot_run";
char* argv[] = {name, nullptr};

QApplication& application() {
    static QApplication* app = [] {
        auto* made = new QApplication(argc, argv);
        Theme::applyTo(*made);
        return made;
    }();
    return *app;
}

std::filesystem::path scratchFolder() {
    const auto folder = std::filesystem::temp_directory_path() / "bench_shot_run";
    std::filesystem::create_directories(folder);
    return folder;
}

void BM_WindowShot(benchmark::State& state) {
    application();
    AppModel& model = AppModel::shared();
    auto window = makeMainWindow(model);
    window->resize(MainWindow::defaultSize);
    window->show();
    QCoreApplication::processEvents();
    std::ostringstream lines;
    ShotSession session(model, scratchFolder(), lines, Scheduler::main(), false);
    for (auto _ : state) {
        const QImage picture = Shots::grabWindow(window.get());
        benchmark::DoNotOptimize(Shots::isMostlyTransparent(picture));
        Shots::writeShot(session, picture, "window");
    }
}
BENCHMARK(BM_WindowShot)->Unit(benchmark::kMillisecond);

void BM_RushMovie(benchmark::State& state) {
    const auto movie = scratchFolder() / "rush.mov";
    for (auto _ : state) benchmark::DoNotOptimize(Seed::writeRushMovie(movie, 3, 0.6));
}
BENCHMARK(BM_RushMovie)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RushMovieFfmpegPeer(benchmark::State& state) {
    const auto movie = scratchFolder() / "peer.mp4";
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i testsrc2=s=720x1280:d=3 -c:v libx264 -preset fast '" +
        movie.string() + "'";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_RushMovieFfmpegPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
