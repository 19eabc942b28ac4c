/*
 * Builds a Project in memory whose shape is fixed by the loop bounds but whose media ids are
 * random, so two calls give projects of the same size that are not equal. Pages are filled first
 * and the timeline after, both from makeLayer, where the index alone picks position and content.
 * Nothing here creates media behind the image and video ids.
 */
#pragma once
// The large project the benchmarks measure: 20 pages of 30 layers and 500 clips on five
// tracks (a quarter of them with two keyframes).

#include <string>
#include <vector>

#include "model/Project.h"

namespace pelmora::bench {

inline Layer makeLayer(int index) {
    Layer layer;
    layer.name = "Layer " + std::to_string(index);
    layer.frame = {{10.0 * index, 20}, {300, 200}};
    // The kinds take turns, so the 30 layers of a page hold ten texts, ten filtered images and ten
    // shapes.
    switch (index % 3) {
        case 0:
            layer.content =
                LayerContent::text(TextContent{"Headline " + std::to_string(index), {}});
            break;
        case 1:
            layer.content =
                LayerContent::image(ImageContent{Uuid::random(), {{0, 0}, {1, 1}}, {}, {}});
            layer.filter = FilterPreset{"mono", 0.5};
            break;
        default:
            layer.content = LayerContent::shape(ShapeContent{});
            break;
    }
    return layer;
}

inline Project makeLargeProject() {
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
            // Only the content is replaced: clips 1, 4, 7 and so on keep the mono filter makeLayer
            // gave them.
            clip.layer.content = LayerContent::video(MediaContent{Uuid::random()});
            // Start step and duration are both 2, so each track runs without gaps from 0 to 200.
            clip.start = 2.0 * c;
            clip.duration = 2;
            if (c % 4 == 0)
                clip.keyframes =
                    std::vector<ClipKeyframe>{{Uuid::random(), 0, {540, 960}, 1, 0, 1, {}},
                                              {Uuid::random(), 1, {600, 900}, 1.2, 5, 1, {}}};
            track.clips.push_back(std::move(clip));
        }
        p.timeline.tracks.push_back(std::move(track));
    }
    return p;
}

}  // namespace pelmora::bench
