// What the motion tools' clips look like: montage frames rendered through the still path and
// probed (a flash and its fade, a multiplying shape, a title's ink within its box, a centred
// overlay, a camera punch pushing the picture out from the centre and back).

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <QImage>

#include "agent/families/MotionToolFixture.h"
#include "video/CompositionStills.h"

namespace pelmora::testing {
namespace {

// Where the pixels that pass a test lie: their bounding box and their centroid.
struct Spread {
    int count = 0;
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
    double cx = 0, cy = 0;
};

Spread spreadOf(const QImage& picture, const std::function<bool(const Rgba8&)>& inside) {
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    Spread s;
    s.left = rgba.width();
    s.top = rgba.height();
    double sx = 0, sy = 0;
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* row = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x) {
            const uchar* p = row + 4 * x;
            if (!inside({p[0], p[1], p[2], p[3]})) continue;
            ++s.count;
            s.left = std::min(s.left, x);
            s.right = std::max(s.right, x);
            s.top = std::min(s.top, y);
            s.bottom = std::max(s.bottom, y);
            sx += x + 0.5;
            sy += y + 0.5;
        }
    }
    if (s.count > 0) {
        s.cx = sx / s.count;
        s.cy = sy / s.count;
    }
    return s;
}

bool bright(const Rgba8& p) {
    return p.r > 128 && p.g > 128 && p.b > 128;
}

class MotionToolPixels : public MotionToolTest {
protected:
    // The montage frame at `time`, at most `side` pixels on its longer side.
    QImage frameAt(double time, double side = 480) {
        const std::optional<QImage> frame =
            CompositionBuilder::renderStill(editor().getProject(), time, side);
        EXPECT_TRUE(frame);
        return frame ? *frame : QImage();
    }
    static Clip colorClip(RGBA color, double start, double duration) {
        Clip clip = makeContentClip(LayerContent::color(Fill::color(color)), start, duration, "Ground");
        clip.layer.frame = {{0, 0}, {1080, 1920}};
        return clip;
    }
};

TEST_F(MotionToolPixels, AWhiteFlashReadsWhiteAtItsStartAndFadesByItsEnd) {
    openMontage();
    callJSON("add_flash", {{"time", 1}, {"duration", 0.3}});
    EXPECT_TRUE(near(probe(frameAt(0.5), 135, 240), {0, 0, 0, 255}));
    EXPECT_TRUE(near(probe(frameAt(1.0), 135, 240), {255, 255, 255, 255}));
    // Full until its last 80 %, then fading.
    EXPECT_TRUE(near(probe(frameAt(1.05), 135, 240), {255, 255, 255, 255}));
    const int middle = probe(frameAt(1.18), 135, 240).r;
    EXPECT_GT(middle, 40);
    EXPECT_LT(middle, 215);
    EXPECT_LT(probe(frameAt(1.29), 20, 20).r, 40);
    EXPECT_TRUE(near(probe(frameAt(1.35), 135, 240), {0, 0, 0, 255}));
}

TEST_F(MotionToolPixels, AMultiplyShapeDarkensTheGroundByTheProduct) {
    openMontage({colorClip(RGBA{0.8, 0.6, 0.4, 1}, 0, 5)});
    callJSON("add_shape_clip", {{"kind", "rectangle"},
                                {"start", 0},
                                {"duration", 5},
                                {"width", 0.5},
                                {"height", 0.5},
                                {"fill", "#808080"},
                                {"blend", "multiply"}});
    const QImage frame = frameAt(1);
    // Outside the shape the ground; inside it ground x 128/255.
    EXPECT_TRUE(near(probe(frame, 10, 10), {204, 153, 102, 255}));
    EXPECT_TRUE(near(probe(frame, 135, 240), {102, 77, 51, 255}, 3));
}

TEST_F(MotionToolPixels, ATitlesInkLiesInsideItsReportedBox) {
    openMontage();
    const Json answer = callJSON("add_title", {{"text", "Hi there"},
                                               {"start", 0},
                                               {"duration", 2},
                                               {"x", 0.4},
                                               {"y", 0.3},
                                               {"size", 0.08}});
    const QImage frame = frameAt(1, 960);  // 540 x 960: half the design size
    const Spread ink = spreadOf(frame, [](const Rgba8& p) { return p.r > 30; });
    ASSERT_GT(ink.count, 500);
    const Json& box = answer["box"];
    const double left = box[0].get<double>() * 540, top = box[1].get<double>() * 960;
    const double right = left + box[2].get<double>() * 540, bottom = top + box[3].get<double>() * 960;
    const double slack = 1.5;  // the box is rounded to thousandths of the frame
    EXPECT_GE(ink.left, left - slack);
    EXPECT_GE(ink.top, top - slack);
    EXPECT_LE(ink.right + 1, right + slack);
    EXPECT_LE(ink.bottom + 1, bottom + slack);
    // The ink is the text, not a speck: it spans most of the box's width.
    EXPECT_GT(ink.right - ink.left, 0.6 * (right - left));
}

TEST_F(MotionToolPixels, AnOverlayIsCentredAtItsSize) {
    openMontage();
    QImage picture(1000, 500, QImage::Format_ARGB32);
    picture.fill(QColor(255, 0, 0));
    const Uuid asset = addPicture(picture, "Red");
    callJSON("add_overlay", {{"asset_id", asset.toString()}, {"start", 0}, {"duration", 2}, {"width", 0.5}});
    const Spread red = spreadOf(frameAt(1), [](const Rgba8& p) { return p.r > 128 && p.g < 64; });
    // 540 x 270 design units at a quarter: 135 x 67.5 around (135, 240).
    EXPECT_NEAR(red.cx, 135, 0.75);
    EXPECT_NEAR(red.cy, 240, 0.75);
    EXPECT_NEAR(red.right - red.left + 1, 135, 2);
    EXPECT_NEAR(red.bottom - red.top + 1, 67.5, 2);
}

TEST_F(MotionToolPixels, ACameraPunchPushesTheFrameOutFromTheCentreAndBack) {
    openMontage();
    // A white marker right of the centre, under the camera.
    callJSON("add_shape_clip", {{"kind", "rectangle"},
                                {"start", 0},
                                {"duration", 3},
                                {"x", 0.75},
                                {"y", 0.5},
                                {"width", 0.04},
                                {"height", 0.02}});
    callJSON("camera", {{"kind", "punch"}, {"times", {1}}, {"start", 0}, {"duration", 3}});

    const auto offset = [&](double time) {
        const Spread marker = spreadOf(frameAt(time, 960), bright);
        EXPECT_GT(marker.count, 20) << time;
        return marker.cx - 270;  // from the centre of the 540-wide frame
    };
    const double resting = offset(0.5);
    EXPECT_NEAR(resting, 135, 1);
    EXPECT_NEAR(offset(1.05) / resting, 1.12, 0.02);
    EXPECT_NEAR(offset(1.5), resting, 1);
}

}  // namespace
}  // namespace pelmora::testing
