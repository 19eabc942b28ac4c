#pragma once
// Small montages for the frame composer's and compositor's tests: a canvas of a few points,
// flat colour clips, decoded-looking frames and probes of composed pixels.

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <ostream>

#include "platform/imaging/ImageRenderer.h"
#include "render/RenderSeams.h"
#include "support/PixelProbes.h"
#include "video/RenderPlan.h"

namespace pelmora::testing {

// An 8-bit picture of the image over (0, 0, w, h), top row first.
inline QImage renderFrame(const Image& image, int w, int h) {
    const QImage bitmap = renderImage(image, {0, 0, w, h});
    EXPECT_FALSE(bitmap.isNull());
    return bitmap;
}

inline Project canvas(double w, double h, int fps = 30, std::optional<bool> motionBlur = false) {
    CanvasFormat format;
    format.id = "test";
    format.name = "Test";
    format.size = {w, h};
    Project project = Project::create(format);
    project.timeline.tracks = {};
    project.timeline.fps = fps;
    project.timeline.motionBlur = motionBlur;
    return project;
}

inline Clip colorClip(const RGBA& color, const Rect& frame, double start = 0, double duration = 4) {
    Clip clip;
    clip.layer.content = LayerContent::color(Fill::color(color));
    clip.layer.frame = frame;
    clip.start = start;
    clip.duration = duration;
    return clip;
}

inline Clip videoClip(const Rect& frame, double start = 0, double duration = 4) {
    Clip clip;
    clip.layer.content = LayerContent::video(MediaContent{Uuid::random()});
    clip.layer.frame = frame;
    clip.start = start;
    clip.duration = duration;
    return clip;
}

inline Track track(TrackKind kind, std::vector<Clip> clips, bool isMain = false) {
    Track t;
    t.kind = kind;
    t.clips = clips;
    t.isMain = isMain;
    return t;
}

// A frame as a decoder gives it: BGRA, one colour.
inline QImage bgraFrame(int w, int h, QColor color) {
    QImage frame(w, h, QImage::Format_ARGB32_Premultiplied);
    frame.fill(color);
    return frame;
}

inline SourceFrameProvider noFrames() {
    return [](std::int32_t) -> std::optional<Image> { return std::nullopt; };
}

// Installs changed render seams for the life of the scope, then puts the previous ones back.
class SeamsScope {
public:
    explicit SeamsScope(const std::function<void(RenderSeams&)>& change)
        : previous_(*RenderSeams::current()) {
        RenderSeams seams = previous_;
        change(seams);
        RenderSeams::install(seams);
    }
    ~SeamsScope() { RenderSeams::install(previous_); }

private:
    RenderSeams previous_;
};

}  // namespace pelmora::testing
