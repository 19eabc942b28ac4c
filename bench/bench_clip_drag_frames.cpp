// One step of a clip dragged on the paused preview of a 1080 x 1920 montage, from the edit to
// the composed frame in the sink, on the calling thread: the restyle (a new plan and video
// composition, as the player makes for every edit) and then either the dragged clip drawn
// alone over the kept rest of the frame (ours) or the whole frame composed again (the full
// path the preview took before). Two montages: a gradient with a title (the handle drag's
// montage), and a 1080 x 1920 film made by ffmpeg with a title and a badge above the title.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <QGuiApplication>

#include "storage/AssetFiles.h"
#include "video/CompositionBuilder.h"
#include "video/CompositionPlayback.h"
#include "video/MontagePlayer.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

int argc = 1;
char name[] = "bench_clip_drag_frames";
char* argv[] = {name, nullptr};

// A throwaway data folder with the film in its media, and a GUI application for the fonts.
struct Setting {
    fs::path root;
    Asset film;
    ~Setting() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

const Setting& setting() {
    static const Setting made = [] {
        if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static QGuiApplication app(argc, argv);
        Setting s;
        std::string pattern = (fs::temp_directory_path() / "pelmora-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        s.root = pattern;
        ::setenv("PELMORA_HOME", (s.root / "Pelmora").c_str(), 1);
        s.film = Asset::make(AssetKind::video, "Portrait", "portrait.mp4");
        s.film.duration = 2;
        const auto url = AssetFiles::makeAssetURL(s.film);
        if (!url) throw std::runtime_error("no media folder");
        fs::create_directories(url->parent_path());
        const std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1080x1920:rate=30 -t 2 "
            "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 30 '" + url->string() + "'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed");
        AssetFiles::shared().replace({s.film});
        return s;
    }();
    return made;
}

Project makeMontage(bool withFilm) {
    const Size canvas{1080, 1920};
    CanvasFormat format{"story", "Story", canvas, "rectangle.portrait", true};
    Project project = Project::create(format, "Bench");
    Clip back;
    back.duration = 2;
    if (withFilm) {
        back.layer.content = LayerContent::video(MediaContent{setting().film.id});
    } else {
        back.layer.content = LayerContent::color(Fill::linear(
            {{{0.98, 0.55, 0.08, 1}, 0}, {{0.23, 0.51, 0.96, 1}, 1}}, 90));
    }
    back.layer.frame = {{0, 0}, {canvas.width, canvas.height}};
    project.timeline.tracks.mutableAt(0).clips = {back};
    Clip title;
    title.duration = 2;
    TextContent words;
    words.text = "Summer";
    words.style.size = canvas.width / 8;
    title.layer.content = LayerContent::text(words);
    title.layer.frame = {{canvas.width * 0.1, canvas.height * 0.4},
                         {canvas.width * 0.8, canvas.height * 0.1}};
    Track titles;
    titles.kind = TrackKind::text;
    titles.clips = {title};
    project.timeline.tracks.push_back(titles);
    if (withFilm) {
        Clip badge;
        badge.duration = 2;
        badge.layer.content = LayerContent::color(Fill::color({0.1, 0.8, 0.3, 1}));
        badge.layer.frame = {{300, 700}, {480, 240}};
        badge.layer.opacity = 0.7;
        Track badges;
        badges.kind = TrackKind::text;
        badges.clips = {badge};
        project.timeline.tracks.push_back(badges);
    }
    return project;
}

// Arg 0: 1 ours (the clip over the kept parts), 0 the full path. Arg 1: 1 the film montage.
void BM_ClipDragFrame(benchmark::State& state) {
    const bool ours = state.range(0) == 1;
    setting();
    Project project = makeMontage(state.range(1) == 1);
    const auto sink = std::make_shared<FrameSink>();
    const CompositionBuilder::Output output = CompositionBuilder::build(
        project, sink, MontagePlayer::previewScale(project.format.size));
    CompositionFrameSource source(output.composition, output.videoComposition);
    const double t = 1;
    if (!std::holds_alternative<QImage>(source.frameAt(t))) {
        state.SkipWithError("no frame");
        return;
    }
    const Clip title = project.timeline.tracks[1].clips[0];
    const LiveClipEdit edit{title.id, 1};
    int step = 0;
    for (auto _ : state) {
        ++step;
        project.timeline.tracks.mutableAt(1).clips.mutableAt(0).layer.frame.origin.x =
            title.layer.frame.origin.x + (step % 40) - 20;
        std::shared_ptr<const RenderPlan> plan = output.plan->replacingProject(project);
        source.setVideoComposition(
            CompositionBuilder::makeVideoComposition(plan, output.segments, output.duration));
        bool overKept = false;
        const CompositionResult frame =
            ours ? source.liveFrameAt(t, edit, &overKept) : source.frameAt(t);
        if (!std::holds_alternative<QImage>(frame) || (ours && step > 1 && !overKept)) {
            state.SkipWithError("the frame was not drawn as asked");
            break;
        }
    }
    state.counters["frame_ms"] = 1000.0 / 30;
}
BENCHMARK(BM_ClipDragFrame)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace pelmora
