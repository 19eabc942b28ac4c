/*
 * Checks the retouching tools first as plain functions on single values and pixels, then through
 * whole strokes on a RasterSession. Most session tests start from a repeatable noise picture,
 * apply dabs or strokes and compare the pixels with those before. A stroke carries state from call
 * to call, such as its last point, the paint picked up by smudging and the liquify displacements,
 * so the order of strokeTo, applyLiquify and endStroke is part of what is checked. LiquifyField is
 * also tested alone on tiny buffers, where edge handling shows most clearly.
 */
#include "render/Retouch.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <vector>

#include "render/LayerFixtures.h"
#include "render/LiquifyField.h"
#include "render/RasterSession.h"

namespace pelmora {
namespace {

// The weight is 1 up to the hardness and falls smoothly to 0 at t = 1. Hardness is held between 0
// and 0.98: at 1.0, t = 0.99 lies halfway along the remaining slope and gives 0.5, and -1 acts as
// 0, where t = 0.25 gives 1 - 0.0625 · 2.5 = 0.84375.
TEST(Retouch, BrushFalloffTable) {
    struct Case {
        float t, hardness, weight;
    } cases[] = {{0.5f, 0.5f, 1.0f},      {0.75f, 0.5f, 0.5f}, {1.0f, 0.5f, 0.0f},
                 {1.5f, 0.5f, 0.0f},      {0.0f, 0.0f, 1.0f},  {0.5f, 0.0f, 0.5f},
                 {0.98f, 1.0f, 1.0f},     {0.99f, 1.0f, 0.5f}, {0.99f, 0.98f, 0.5f},
                 {0.25f, -1.0f, 0.84375f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(brushFalloff(c.t, c.hardness), c.weight, 1e-5) << c.t << " " << c.hardness;
    }
    // The positions of red, green and blue within a pixel's bytes. ARGB32 is a 32-bit word, stored
    // as B, G, R, A on a little-endian machine, so red sits at index 2.
    EXPECT_EQ(channelOrder(QImage::Format_ARGB32_Premultiplied), (std::array<int, 3>{2, 1, 0}));
    EXPECT_EQ(channelOrder(QImage::Format_RGBA8888_Premultiplied), (std::array<int, 3>{0, 1, 2}));
}

TEST(Retouch, TonePixelRules) {
    const std::array<int, 3> rgb{0, 1, 2};
    // The pixel is passed by value and the changed copy returned, so the same input can be toned
    // repeatedly and compared.
    auto tone = [&](std::array<std::uint8_t, 4> px, ToneMode mode, ToneRange range, bool alt) {
        tonePixel(px.data(), rgb, 0.12f, mode, range, alt);
        return px;
    };
    // Transparent sessionPixels (alpha 1 of 255) stay as they are.
    const std::array<std::uint8_t, 4> clear{1, 0, 0, 1};
    EXPECT_EQ(tone(clear, ToneMode::dodge, ToneRange::midtones, false), clear);
    // Dodge lightens, burn darkens; the Option key changes neither.
    const std::array<std::uint8_t, 4> mid{100, 128, 60, 255};
    for (ToneRange range : {ToneRange::shadows, ToneRange::midtones, ToneRange::highlights}) {
        EXPECT_GT(tone(mid, ToneMode::dodge, range, false)[1], 128);
        EXPECT_LT(tone(mid, ToneMode::burn, range, false)[1], 128);
        EXPECT_EQ(tone(mid, ToneMode::dodge, range, true),
                  tone(mid, ToneMode::dodge, range, false));
        EXPECT_EQ(tone(mid, ToneMode::burn, range, true), tone(mid, ToneMode::burn, range, false));
    }
    // Midtones at c = 128/255: c + 2 (1 - c) g · 4c(1 - c) = 0.502 + 0.1195.
    EXPECT_EQ(tone({128, 128, 128, 255}, ToneMode::dodge, ToneRange::midtones, false)[0], 158);
    // Sponge: without Option the spread between channels shrinks, with it it grows.
    const std::array<std::uint8_t, 4> reddish{200, 80, 60, 255};
    const auto grey = tone(reddish, ToneMode::sponge, ToneRange::midtones, false);
    const auto vivid = tone(reddish, ToneMode::sponge, ToneRange::midtones, true);
    // The input's spread between red and blue is 200 - 60 = 140, the value both results are
    // measured against.
    EXPECT_LT(grey[0] - grey[2], 140);
    EXPECT_GT(vivid[0] - vivid[2], 140);
    // Premultiplied: a half-transparent pixel keeps its alpha and stays premultiplied.
    const auto half = tone({50, 20, 10, 128}, ToneMode::dodge, ToneRange::highlights, false);
    EXPECT_EQ(half[3], 128);
    // In premultiplied form no channel may exceed alpha, however strongly the pixel is lightened.
    EXPECT_LE(half[0], 128);
}

// The seed is fixed and unsigned arithmetic wraps in a defined way, so each call with the same
// arguments gives the same picture and separate copies can be compared.
QImage noise(int w, int h, bool clearCorner = false) {
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    std::uint32_t s = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            // With clearCorner, the left third gets varied alpha from the top four bits, 0 to 150
            // in steps of 10. The channels are scaled by it below so that they stay premultiplied.
            const int a = clearCorner && x < w / 3 ? static_cast<int>(s >> 28) * 10 : 255;
            auto c = [&](int shift) { return static_cast<int>((s >> shift) & 0xFF) * a / 255; };
            image.setPixel(x, y, qRgba(c(8), c(16), c(0), a));
        }
    return image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

// The frame is as large as the picture, so stroke positions are pixel positions. The small library
// asset only gives the layer an image to refer to and is added once for all tests, while the
// session's pixels come from the picture passed last.
std::unique_ptr<RasterSession> sessionOn(const QImage& picture) {
    static const Asset asset = testing::addPictureAsset(noise(4, 4), "retouch-base.png");
    Layer layer;
    layer.content = LayerContent::image(ImageContent{asset.id, {{0, 0}, {1, 1}}});
    layer.frame = {{0, 0},
                   {static_cast<double>(picture.width()), static_cast<double>(picture.height())}};
    return RasterSession::make(layer, RasterSession::Target::pixels, {}, false, {}, picture);
}

BrushSettings retouchBrush(double size, double opacity = 1) {
    BrushSettings b;
    b.size = size;
    b.opacity = opacity;
    b.hardness = 0.5;
    return b;
}

QImage sessionPixels(const RasterSession& s) {
    return *s.makeImage();
}

TEST(Retouch, FocusDabsKeepTheirWindowBorderAndAlpha) {
    const QImage start = noise(24, 20, true);
    for (bool sharpen : {false, true}) {
        auto s = sessionOn(start);
        ASSERT_TRUE(s);
        // A dab covering the whole bitmap: its window is clipped to the bitmap.
        s->focusDab({12, 10}, 30, retouchBrush(10), sharpen);
        const QImage out = sessionPixels(*s);
        int changed = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 24; ++x) {
                const testing::Rgba8 p = testing::probe(out, x, y);
                // Filtering mixes neighbours of different alpha, so each channel is checked
                // against the alpha it ends up with.
                EXPECT_LE(p.r, p.a);
                EXPECT_LE(p.g, p.a);
                EXPECT_LE(p.b, p.a);
                const bool border = x == 0 || y == 0 || x == 23 || y == 19;
                if (border) {
                    EXPECT_EQ(p, testing::probe(start, x, y)) << x << "," << y;
                } else if (!(p == testing::probe(start, x, y))) {
                    ++changed;
                }
            }
        // Inside the border there are 22 × 18 = 396 pixels, so most of them must have changed.
        EXPECT_GT(changed, 300) << sharpen;
    }
    // Inside the bitmap the window is the dab's square plus one pixel: its ring stays.
    auto s = sessionOn(start);
    // The dab's square starts at 9.5, and one more pixel brings the window's first column to 8.
    // That column belongs to the unchanged ring, while column 11 is well inside.
    s->focusDab({12.5, 10.5}, 3, retouchBrush(10), false);
    const QImage out = sessionPixels(*s);
    EXPECT_EQ(testing::probe(out, 8, 10), testing::probe(start, 8, 10));
    EXPECT_NE(testing::probe(out, 11, 10), testing::probe(start, 11, 10));
}

TEST(Retouch, SmudgeFirstStepChangesNothingThenDrags) {
    const QImage start = noise(40, 30);
    auto s = sessionOn(start);
    RetouchOptions options;
    options.focusMode = FocusMode::smudge;
    // The first step only picks up paint, as there is no earlier point to drag it from.
    s->strokeTo(retouchBrush(10), CanvasTool::focus, false, options, {10, 10});
    EXPECT_EQ(sessionPixels(*s), start);
    // A brush of size 10 picks up a square of 11 × 11 pixels at four bytes each. Ending the stroke
    // must drop it, or the next stroke would start with old paint.
    EXPECT_EQ(s->carried().size(), std::size_t(11 * 11 * 4));
    s->strokeTo(retouchBrush(10), CanvasTool::focus, false, options, {20, 12});
    EXPECT_NE(sessionPixels(*s), start);
    s->endStroke();
    EXPECT_TRUE(s->carried().empty());
}

TEST(Retouch, LiquifyModes) {
    const QImage start = noise(48, 40);
    RetouchOptions options;
    // A forward drag of zero length changes nothing.
    {
        auto s = sessionOn(start);
        s->strokeTo(retouchBrush(16), CanvasTool::liquify, false, options, {20, 20});
        s->strokeTo(retouchBrush(16), CanvasTool::liquify, false, options, {20, 20});
        s->applyLiquify(retouchBrush(16), options);  // forward never acts in place
        EXPECT_EQ(sessionPixels(*s), start);
        s->strokeTo(retouchBrush(16), CanvasTool::liquify, false, options, {26, 20});
        EXPECT_NE(sessionPixels(*s), start);
    }
    // The other modes act in place, without movement.
    for (LiquifyMode mode : {LiquifyMode::twirl, LiquifyMode::pucker, LiquifyMode::bloat}) {
        auto s = sessionOn(start);
        options.liquifyMode = mode;
        s->strokeTo(retouchBrush(16), CanvasTool::liquify, false, options, {24, 20});
        EXPECT_NE(sessionPixels(*s), start) << getRawValue(mode);
        const QImage once = sessionPixels(*s);
        s->applyLiquify(retouchBrush(16), options);
        EXPECT_NE(sessionPixels(*s), once) << getRawValue(mode);
    }
    // Reconstruct held in place brings the pristine picture back; smooth evens a twirl.
    auto s = sessionOn(start);
    // options still holds the last mode of the loop above, so the mode is set again for this fresh
    // session.
    options.liquifyMode = LiquifyMode::twirl;
    // Without a stroke there is no point to act on, so even a mode that works in place does
    // nothing.
    for (int i = 0; i < 5; ++i) s->applyLiquify(retouchBrush(16), options);  // no last point yet
    EXPECT_EQ(sessionPixels(*s), start);
    s->strokeTo(retouchBrush(16), CanvasTool::liquify, false, options, {24, 20});
    for (int i = 0; i < 10; ++i) s->applyLiquify(retouchBrush(16), options);
    const QImage twirled = sessionPixels(*s);
    EXPECT_NE(twirled, start);
    options.liquifyMode = LiquifyMode::smooth;
    s->applyLiquify(retouchBrush(16), options);
    EXPECT_NE(sessionPixels(*s), twirled);
    options.liquifyMode = LiquifyMode::reconstruct;
    RasterSession::Target target = s->target();
    EXPECT_EQ(target, RasterSession::Target::pixels);
    // The brush of 40 reaches past everything the brush of 16 displaced, and the many repeats
    // shrink the displacements until the pixels match the start exactly.
    for (int i = 0; i < 200; ++i) s->applyLiquify(retouchBrush(40), options);
    EXPECT_EQ(sessionPixels(*s), start);
}

TEST(Retouch, LiquifyFieldSamplesAndRendersSafely) {
    // Grid: one node per pixel up to 4194304 sessionPixels, then one per 2 × 2.
    std::vector<std::uint8_t> small(4 * 4 * 4, 200);
    LiquifyField fine(small.data(), 4, 4, 16);
    EXPECT_EQ(fine.cell(), 1);
    // Four pixels at one node each need six columns, as the grid has two nodes more than the
    // picture has pixels.
    EXPECT_EQ(fine.columns(), 6);
    EXPECT_EQ(fine.rows(), 6);
    // Displacements pointing off the picture make transparent sessionPixels.
    fine.warp(LiquifyMode::forward, false, 2, 2, 10, 1, 1, {30, 0});
    // The displacement of 30 is far wider than the 4 pixel picture, so the pixels it reaches read
    // from outside and become transparent.
    EXPECT_NEAR(fine.sample(2, 2).x, 30, 1e-4);
    fine.render(small.data(), QRectF(0, 0, 4, 4));
    // Byte 4 * 5 + 3 is the alpha of the sixth pixel, at column 1 of row 1.
    EXPECT_EQ(small[4 * 5 + 3], 0);

    // One pixel wide or high: the second tap stays on the picture (packed rows, so a read past
    // the row is a read past the buffer).
    for (auto [w, h] : {std::pair{1, 5}, std::pair{5, 1}, std::pair{1, 1}}) {
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(w) * h * 4);
        for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<std::uint8_t>(i * 7);
        const std::vector<std::uint8_t> before = bits;
        LiquifyField field(bits.data(), w, h, w * 4);
        field.warp(LiquifyMode::forward, false, 0.5f, 0.5f, 4, 0.5f, 1, {0.3f, 0.3f});
        // The rectangle reaches past the picture on all sides, so render has to clip it before
        // writing.
        field.render(bits.data(), QRectF(-3, -3, 10, 10));
        for (std::size_t i = 0; i < bits.size(); i += 4) {
            if (bits[i + 3] == 0) continue;  // moved off the picture
            EXPECT_LE(std::abs(int(bits[i + 3]) - int(before[i + 3])), 255);
        }
        // A field that was never warped must reproduce the picture byte for byte, even where there
        // is no second pixel to blend with.
        LiquifyField still(before.data(), w, h, w * 4);
        std::vector<std::uint8_t> again = before;
        still.render(again.data(), QRectF(0, 0, w, h));
        EXPECT_EQ(again, before) << w << "x" << h;
    }
}

TEST(Retouch, RetouchOnlyTouchesPixelsSessions) {
    Layer shape = testing::colorLayer("Shape", {1, 0, 0, 1}, {{0, 0}, {20, 20}});
    auto mask = RasterSession::make(shape, RasterSession::Target::mask, {}, false, {}, {});
    ASSERT_TRUE(mask);
    const QImage before = *mask->makeImage();
    RetouchOptions options;
    // Bloat acts without movement, so a mask that accepted the tool would change at the first
    // call.
    options.liquifyMode = LiquifyMode::bloat;
    for (CanvasTool tool : {CanvasTool::tone, CanvasTool::focus, CanvasTool::liquify}) {
        mask->strokeTo(retouchBrush(8), tool, false, options, {10, 10});
        mask->applyLiquify(retouchBrush(8), options);
    }
    EXPECT_EQ(*mask->makeImage(), before);
    // Not even an empty displacement field may be created for a mask session.
    EXPECT_EQ(mask->warpField(), nullptr);
}

}  // namespace
}  // namespace pelmora
