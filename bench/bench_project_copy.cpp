// What the editor pays per edit and per save on a large project: 20 pages of 30 layers and
// 500 clips on five tracks. Copies share unchanged pages, layers, tracks and clips.

#include <benchmark/benchmark.h>

#include <string>

#include "model/Project.h"

namespace pelmora {
namespace {

Layer makeLayer(int index) {
    Layer layer;
    layer.name = "Layer " + std::to_string(index);
    layer.frame = {{10.0 * index, 20}, {300, 200}};
    switch (index % 3) {
        case 0:
            layer.content =
                LayerContent::text(TextContent{"Headline " + std::to_string(index), {}});
            break;
        case 1:
            layer.content = LayerContent::image(ImageContent{Uuid::random()});
            layer.filter = FilterPreset{"mono", 0.5};
            break;
        default:
            layer.content = LayerContent::shape(ShapeContent{});
            break;
    }
    return layer;
}

Project makeProject() {
    Project p = Project::create(CanvasFormat::presets()[0], "Benchmark");
    p.createdAt = p.updatedAt = Date{1'700'000'000};
    p.designs.clear();
    for (int page = 0; page < 20; ++page) {
        Design d;
        d.name = "Page " + std::to_string(page + 1);
        d.size = {1080, 1920};
        for (int i = 0; i < 30; ++i) d.layers.push_back(makeLayer(i));
        p.designs.push_back(std::move(d));
    }
    p.timeline.tracks.clear();
    for (int t = 0; t < 5; ++t) {
        Track track;
        track.kind = t == 0 ? TrackKind::video : TrackKind::overlay;
        track.isMain = t == 0;
        for (int c = 0; c < 100; ++c) {
            Clip clip;
            clip.layer = makeLayer(c);
            clip.layer.content = LayerContent::video(MediaContent{Uuid::random()});
            clip.start = 2.0 * c;
            clip.duration = 2;
            if (c % 4 == 0)
                clip.keyframes =
                    std::vector<ClipKeyframe>{{Uuid::random(), 0, {540, 960}, 1, 0, 1},
                                              {Uuid::random(), 1, {600, 900}, 1.2, 5, 1}};
            track.clips.push_back(std::move(clip));
        }
        p.timeline.tracks.push_back(std::move(track));
    }
    return p;
}

const Project& project() {
    static const Project p = makeProject();
    return p;
}

void editClip(Project& p) {
    p.timeline.tracks.mutableAt(2).clips.mutableAt(50).volume = 0.5;
}

void BM_CopyProject(benchmark::State& state) {
    const Project& p = project();
    for (auto _ : state) {
        Project copy = p;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyProject);

void BM_CopyAndEditOneClip(benchmark::State& state) {
    const Project& p = project();
    for (auto _ : state) {
        Project copy = p;
        editClip(copy);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyAndEditOneClip);

// An undo snapshot against the edited project: everything but one clip is shared.
void BM_EqualitySharing(benchmark::State& state) {
    const Project& p = project();
    Project edited = p;
    editClip(edited);
    for (auto _ : state) benchmark::DoNotOptimize(p == edited);
}
BENCHMARK(BM_EqualitySharing);

// Nothing shared (a project read back from its file) and the one difference in the last clip.
void BM_EqualityWithoutSharing(benchmark::State& state) {
    const Project& p = project();
    Project other = json::decode<Project>(json::encode(p));
    other.timeline.tracks.mutableAt(4).clips.mutableAt(99).volume = 0.5;
    for (auto _ : state) benchmark::DoNotOptimize(p == other);
}
BENCHMARK(BM_EqualityWithoutSharing);

void BM_EncodeToText(benchmark::State& state) {
    const Project& p = project();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = json::dump(json::encode(p));
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeToText)->Unit(benchmark::kMillisecond);

void BM_DecodeFromText(benchmark::State& state) {
    const std::string text = json::dump(json::encode(project()));
    for (auto _ : state) {
        Project p = json::decode<Project>(json::parse(text));
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_DecodeFromText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora
