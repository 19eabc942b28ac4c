#pragma once
// Small montages for the frame composer's and compositor's tests: a canvas of a few points,
// flat colour clips, decoded-looking frames and probes of composed pixels.

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <ostream>

#include "platform/imaging/ImageRenderer.h"
#include "render/RenderSeams.h"
#include "video/RenderPlan.h"

namespace pelmora::testing {

struct Px {
    int r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Px&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Px& p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

inline ::testing::AssertionResult near(const Px& actual, const Px& expected, int tolerance = 2) {
    if (std::abs(actual.r - expected.r) <= tolerance &&
        std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance &&
        std::abs(actual.a - expected.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not near " << expected;
}

// An 8-bit picture of the image over (0, 0, w, h), top row first.
inline QImage renderFrame(const Image& image, int w, int h) {
    const QImage bitmap = renderImage(image, {0, 0, w, h});
    EXPECT_FALSE(bitmap.isNull());
    return bitmap;
}

// Premultiplied bytes at (x, y), y counted from the top.
inline Px probe(const QImage& image, int x, int y) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const uchar* p = rgba.constScanLine(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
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
