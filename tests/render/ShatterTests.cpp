/*
 * Checks the shatter effect from the geometry of its pieces up to finished frames and transitions.
 * The helpers inside and areaInside judge the polygons without using the masks, and Pixels renders
 * an image into a matrix that the tests read with y up. referenceShatter builds the same frames
 * from whole-image operations, and the fast result is compared with it; its time limits, 0.2 for
 * the end of the cracking and 0.76 for the start of the fade, also explain the progress values
 * picked in the other tests. Patterns sit in a cache shared between tests, so a test that counts
 * its entries purges it first.
 */
#include "render/Shatter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <set>
#include <thread>

#include <QImage>
#include <opencv2/core.hpp>

#include "model/Curve.h"
#include "motion/Noise.h"
#include "platform/core/CachePurges.h"
#include "platform/imaging/ImageRenderer.h"

namespace pelmora {
namespace {

using Polygon = std::vector<ImagePoint>;

// Even-odd rule: counts the edges crossed by a ray from the point towards greater x, and an odd
// count means inside. A vertex exactly at height y counts as below it, so a ray through a corner
// is not counted twice. The same comparison skips horizontal edges, which keeps b.y - a.y from
// being zero. An empty polygon gives false, because the loop never runs and the wrapped j is not
// used.
bool inside(const Polygon& polygon, double x, double y) {
    bool in = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const ImagePoint& a = polygon[i];
        const ImagePoint& b = polygon[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// The area of the polygon inside the rectangle (the polygon clipped edge by edge).
double areaInside(Polygon polygon, const ImageRect& r) {
    // Cuts the captured polygon down to the half-plane where keep holds, so each call works on the
    // result of the one before. cross is called only when the two ends of an edge fall on
    // different sides, so their coordinates differ and its division has a non-zero divisor.
    auto clip = [&](auto keep, auto cross) {
        Polygon out;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const ImagePoint& a = polygon[i];
            const ImagePoint& b = polygon[(i + 1) % polygon.size()];
            if (keep(a)) out.push_back(a);
            if (keep(a) != keep(b)) out.push_back(cross(a, b));
        }
        polygon = out;
    };
    auto atX = [](double x) {
        return [x](ImagePoint a, ImagePoint b) {
            return ImagePoint{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)};
        };
    };
    auto atY = [](double y) {
        return [y](ImagePoint a, ImagePoint b) {
            return ImagePoint{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y};
        };
    };
    // The four half-planes together make the rectangle. A polygon wholly outside loses all its
    // points on the way, and the remaining loops then do nothing and the area comes out as 0.
    clip([&](ImagePoint p) { return p.x >= r.x; }, atX(r.x));
    clip([&](ImagePoint p) { return p.x <= r.maxX(); }, atX(r.maxX()));
    clip([&](ImagePoint p) { return p.y >= r.y; }, atY(r.y));
    clip([&](ImagePoint p) { return p.y <= r.maxY(); }, atY(r.maxY()));
    // Shoelace sum, which gives twice the signed area: the unit square from (0,0) adds up to 0 + 1
    // + 1 + 0 = 2, so its area is 1. The absolute value makes the result independent of the
    // winding direction.
    double twice = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const ImagePoint& a = polygon[i];
        const ImagePoint& b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) / 2;
}

// Pixels of an image over the rectangle, read by image coordinates (y up).
struct Pixels {
    cv::Mat mat;
    PixelRect rect;
    // The casts drop fractions, so the rectangle should have whole-number sides. A failed render
    // is reported with EXPECT, since the ASSERT macros cannot be used in a constructor; the test
    // then carries on.
    Pixels(const Image& image, const ImageRect& r)
        : rect{std::int64_t(r.x), std::int64_t(r.y), std::int64_t(r.width),
               std::int64_t(r.height)} {
        EXPECT_TRUE(renderPixels(image, rect, mat));
    }
    cv::Vec4f at(std::int64_t x, std::int64_t y) const {
        // Row 0 of the matrix is the top of the picture. For a 64 high rectangle at y = 0, y = 63
        // reads row 0 and y = 0 reads row 63. Nothing here checks the range, so loops that look at
        // neighbouring pixels have to stay one pixel away from the border.
        return mat.at<cv::Vec4f>(int(rect.maxY() - 1 - y), int(x - rect.x));
    }
};

const ImageRect kRect = ImageRect::make(0, 0, 96, 64);

// An opaque dark picture with a different colour in every pixel.
Image picture(const ImageRect& r = kRect) {
    return Image::generated(r, [](std::int64_t x, std::int64_t y, std::size_t n, float* o) {
        // One call fills a run of n pixels starting at x, hence x + i for the column. Over kRect
        // red ends at 0.05 + 0.003 * 95 = 0.335 and green at 0.352, far darker than the white
        // cracks; the count of visible cracks further down depends on that gap.
        for (std::size_t i = 0; i < n; ++i, o += 4) {
            o[0] = 0.05f + 0.003f * float(x + std::int64_t(i));
            o[1] = 0.1f + 0.004f * float(y);
            o[2] = 0.3f;
            o[3] = 1;
        }
    });
}

float maxDifference(const cv::Vec4f& a, const cv::Vec4f& b) {
    float d = 0;
    for (int k = 0; k < 4; ++k) d = std::max(d, std::abs(a[k] - b[k]));
    return d;
}

TEST(ShatterTest, PiecesTileTheRectangle) {
    for (const ImageRect& rect :
         {kRect, ImageRect::make(5, 7, 40, 40), ImageRect::make(-30, 12, 64, 120)}) {
        const Shatter::Pattern pattern = Shatter::makePattern(rect);
        ASSERT_GE(pattern.shards.size(), 30u);
        ASSERT_LE(pattern.shards.size(), 77u);
        double area = 0;
        // Starting at -1 lets a first piece numbered 0 pass the strictly rising check, which also
        // rules out duplicate seeds.
        int last = -1;
        for (const auto& shard : pattern.shards) {
            EXPECT_GT(shard.seed, last);  // numbered in order, some skipped
            EXPECT_LE(shard.seed, 76);
            last = shard.seed;
            // Polygons may reach past the rectangle, so only the part within it is added up.
            area += areaInside(shard.polygon, rect);
            EXPECT_FALSE(shard.mask.isEmpty());
            EXPECT_FALSE(shard.edge.isEmpty());
            EXPECT_EQ(shard.mask.extent(), shard.edge.extent());
        }
        EXPECT_NEAR(area, rect.width * rect.height, 1e-6 * rect.width * rect.height);
        // Equal areas alone would miss a gap made up for by an overlap elsewhere. Asking for
        // exactly one holder at every pixel centre rules out both at that spacing.
        for (double y = rect.y + 0.5; y < rect.maxY(); y += 1) {
            for (double x = rect.x + 0.5; x < rect.maxX(); x += 1) {
                int holders = 0;
                for (const auto& shard : pattern.shards) holders += inside(shard.polygon, x, y);
                ASSERT_EQ(holders, 1) << x << "," << y;
            }
        }
        EXPECT_EQ(pattern.cracks.extent(), rect);
        // The impact lies a little off the middle and moves with the rectangle: for kRect it is
        // (51.84, 35.84), for the 40 x 40 square at (5, 7) it is (26.6, 29.4).
        EXPECT_NEAR(pattern.impact.x, rect.x + rect.width * 0.54, 1e-9);
        EXPECT_NEAR(pattern.impact.y, rect.y + rect.height * 0.56, 1e-9);
    }
}

TEST(ShatterTest, MasksAndCracksFollowTheOutlines) {
    const Shatter::Pattern pattern = Shatter::makePattern(kRect);
    // Every pixel centre inside a polygon, away from its outline, is white in its mask.
    const Pixels cracks(pattern.cracks, kRect);
    for (const auto& shard : pattern.shards) {
        const Pixels mask(shard.mask, kRect);
        for (int y = 1; y < 63; ++y) {
            for (int x = 1; x < 95; ++x) {
                if (cracks.at(x, y)[3] > 0) continue;  // on or next to an outline
                const float want = inside(shard.polygon, x + 0.5, y + 0.5) ? 1.f : 0.f;
                const cv::Vec4f m = mask.at(x, y);
                // A mask need not cover the whole frame. Where it has no pixel, the polygon must
                // not hold the pixel centre either, and there is no grey value to compare.
                if (shard.mask.extent().intersected(ImageRect::make(x, y, 1, 1)).isEmpty()) {
                    EXPECT_EQ(want, 0.f);
                    continue;
                }
                ASSERT_NEAR(m[0], want, 1e-6) << shard.seed << " at " << x << "," << y;
                ASSERT_EQ(m[3], 1.f);  // grey, no alpha
            }
        }
    }
    // The highlight stays inside its piece: nothing of it where the mask is clear.
    int highlighted = 0;
    for (const auto& shard : pattern.shards) {
        const Pixels mask(shard.mask, kRect);
        const Pixels edge(shard.edge, kRect);
        int lit = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 96; ++x) {
                // This also takes in pixels beyond the mask's own extent if they render as zero,
                // so the highlight may not spill over there. The comparison is exact because even
                // a faint leak would show on a neighbouring piece.
                if (mask.at(x, y)[0] == 0) {
                    ASSERT_EQ(edge.at(x, y)[3], 0) << shard.seed;
                }
                lit += edge.at(x, y)[3] > 0.5f;
            }
        }
        // Counts pieces with at least one clearly lit pixel, not the pixels themselves. A quarter
        // of the pieces may go without, which leaves room for slivers.
        highlighted += lit > 0;
    }
    EXPECT_GT(highlighted, int(pattern.shards.size()) * 3 / 4);
    // The cracks lie on the outlines: some pixels opaque white-ish, most clear.
    int lit = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) lit += cracks.at(x, y)[3] > 0.5f;
    // Of 6144 pixels, more than 300 and fewer than 3072 must be mostly opaque, so both missing
    // lines and a filled frame fail.
    EXPECT_GT(lit, 300);
    EXPECT_LT(lit, 96 * 64 / 2);
}

TEST(ShatterTest, SameRectangleSamePiecesAndMovedByWholeUnits) {
    const Shatter::Pattern a = Shatter::makePattern(kRect);
    const Shatter::Pattern b = Shatter::makePattern(kRect);
    // The shift has a different sign on each axis, so swapped or wrongly signed offsets show up in
    // the comparisons.
    const ImageRect moved = ImageRect::make(1, -1, 96, 64);
    const Shatter::Pattern c = Shatter::makePattern(moved);
    ASSERT_EQ(a.shards.size(), b.shards.size());
    ASSERT_EQ(a.shards.size(), c.shards.size());
    for (std::size_t i = 0; i < a.shards.size(); ++i) {
        ASSERT_EQ(a.shards[i].seed, c.shards[i].seed);
        ASSERT_EQ(a.shards[i].polygon.size(), c.shards[i].polygon.size());
        for (std::size_t k = 0; k < a.shards[i].polygon.size(); ++k) {
            // A second build must repeat the first bit for bit, while the moved one gets a small
            // tolerance because adding the offset can round differently.
            EXPECT_EQ(a.shards[i].polygon[k].x, b.shards[i].polygon[k].x);
            EXPECT_EQ(a.shards[i].polygon[k].y, b.shards[i].polygon[k].y);
            EXPECT_NEAR(a.shards[i].polygon[k].x + 1, c.shards[i].polygon[k].x, 1e-9);
            EXPECT_NEAR(a.shards[i].polygon[k].y - 1, c.shards[i].polygon[k].y, 1e-9);
        }
        EXPECT_EQ(Affine::translation(1, -1).mapRect(a.shards[i].mask.extent()),
                  c.shards[i].mask.extent());
    }
    EXPECT_EQ(Shatter::patternKey(kRect), "0,0,96x64");
    EXPECT_EQ(Shatter::patternKey(moved), "1,-1,96x64");
    // The key drops the fractions, so rectangles that differ only below one unit share a key and
    // with it a cache entry.
    EXPECT_EQ(Shatter::patternKey(ImageRect::make(0.9, 2.5, 1080.7, 1920.2)), "0,2,1080x1920");
}

// The look built the plain way, one image operation per step, as the reference for the fast
// per-pixel passes.
Image referenceShatter(const Image& image, bool flash, double progress, const ImageRect& rect) {
    const auto pattern = Shatter::pattern(rect);
    const double w = rect.width, ht = rect.height, diag = std::hypot(w, ht);
    const Image picture = image.cropped(rect);
    if (progress < 0.2) {
        const double a = progress / 0.2;
        // A sine of one and a half periods that dies out as a goes to 1. At progress 0.1 on a 96
        // wide frame, a = 0.5, the sine is -1 and d = -0.5 * 96 * 0.012 = -0.576, with a vertical
        // shift of +0.3456. At a = 0 it is zero, so the effect starts without a jump.
        const double d = (1 - a) * std::sin(3 * std::numbers::pi * a) * w * 0.012;
        const Image shaken = picture.transformed(Affine::translation(d, -0.6 * d));
        const double outer = diag * Curve::bezier(0.16, 1, 0.3, 1).evaluate(a);
        // A white disc whose alpha falls to 0 over the last 8 percent of the diagonal, growing
        // with outer. The inner radius is held at 0 while the disc is still smaller than that soft
        // rim.
        const Image ring =
            Image::radialGradient(pattern->impact, std::max(outer - 0.08 * diag, 0.0), outer,
                                  {1, 1, 1, 1}, {1, 1, 1, 0})
                .cropped(rect);
        // The cracks are masked by the disc and then by the shaken picture, so none show on
        // transparent parts. They are not moved themselves; only the picture shakes beneath them.
        const Image revealed = pattern->cracks.blendedWithMask({}, ring, MaskChannel::alpha)
                                   .blendedWithMask({}, shaken, MaskChannel::alpha);
        const Image result = revealed.over(shaken);
        if (!flash) return result;
        return Image::constant({1, 1, 1, float((1 - a) * 0.5)}).cropped(rect).over(result);
    }
    const double p = (progress - 0.2) / 0.8;
    const double travel = Curve::bezier(0.1, 0.7, 0.4, 1).evaluate(p);
    // The fade covers the last 0.3 of p, so it begins at progress 0.2 + 0.7 * 0.8 = 0.76. Earlier
    // the argument is negative, for example -1.083 at progress 0.5, and o stays 1 only because the
    // curve gives 0 there.
    const double o = 1 - Curve::bezier(0.4, 0, 0.2, 1).evaluate((p - 0.7) / 0.3);
    Image result;
    for (const auto& shard : pattern->shards) {
        // The values depend on the piece's seed, not on its place in the list, so skipping a piece
        // leaves the others' motion unchanged. The second arguments must match those of the fast
        // version or the paths drift apart.
        const double r1 = hashToUnit(shard.seed, 21), r2 = hashToUnit(shard.seed, 22),
                     r3 = hashToUnit(shard.seed, 23);
        const double cx = shard.centroid.x - pattern->impact.x;
        const double cy = shard.centroid.y - pattern->impact.y;
        // The lower limit of 1 avoids dividing by zero for a piece centred on the impact; such a
        // piece simply gets no outward push.
        const double dist = std::max(std::hypot(cx, cy), 1.0);
        // Pieces near the impact fly furthest: the last factor is 1.5 at the impact and falls to
        // 0.4 at one diagonal or more.
        const double e = diag * (0.1 + 0.22 * r1) * (1.5 - 1.1 * std::min(dist / diag, 1.0));
        const double dx = travel * cx / dist * e;
        // The fall grows with the square of p and is subtracted because y points up. With r2 = 0
        // and p = 1 a 64 high frame gives a drop of 16. The same r2 also drives the scale, so
        // pieces that fall faster grow larger.
        const double dy = travel * cy / dist * e - (0.25 + 0.45 * r2) * p * p * ht;
        const double s = 1 + travel * (0.08 + 0.3 * r2);
        // The highlight takes the picture's alpha, so it does not appear where the picture is
        // transparent. The piece's own mask is grey and fully opaque, which is why it is not read
        // through its alpha channel as the other masks are.
        Image piece = shard.edge.blendedWithMask({}, picture, MaskChannel::alpha)
                          .over(picture.blendedWithMask({}, shard.mask));
        // The centroid goes to the origin first, so the piece turns and grows about its own
        // middle; in another order it would swing around the corner of the image. An r3 of 0.5
        // means no turn, and 1 means 0.6 pi at full travel.
        piece = piece.transformed(
            Affine::translation(-shard.centroid.x, -shard.centroid.y)
                .then(Affine::rotation(travel * (r3 - 0.5) * 1.2 * std::numbers::pi))
                .then(Affine::scale(s, s))
                .then(Affine::translation(shard.centroid.x + dx, shard.centroid.y + dy)));
        if (o < 0.999) {
            ColorMatrix fade;
            fade.a = {0, 0, 0, float(o)};
            piece = piece.colorMatrix(fade);
        }
        // Later pieces lie on top of earlier ones. The fast version has to keep this order, or
        // overlapping pieces would differ.
        result = piece.over(result);
    }
    return result;
}

TEST(ShatterTest, MatchesThePlainImageOperations) {
    const Image source = picture();
    // Pieces leave the frame in flight, so the comparison needs a margin around it.
    const ImageRect around = kRect.insetBy(40);
    for (const double progress : {0.05, 0.1, 0.15, 0.3, 0.5, 0.85}) {
        for (const bool flash : {false, true}) {
            const Pixels fast(Shatter::shatterImage(source, flash, progress, kRect), around);
            const Pixels plain(referenceShatter(source, flash, progress, kRect), around);
            // The worst pixel catches a local fault, the mean a slight drift spread over the whole
            // frame that would stay under the worst-case limit.
            float worst = 0;
            double total = 0;
            for (int y = 0; y < fast.mat.rows; ++y) {
                for (int x = 0; x < fast.mat.cols; ++x) {
                    const float d =
                        maxDifference(fast.mat.at<cv::Vec4f>(y, x), plain.mat.at<cv::Vec4f>(y, x));
                    worst = std::max(worst, d);
                    total += d;
                }
            }
            // The plain transforms weigh their bilinear samples in steps of 1/32, so a sharp
            // edge may differ by a small share of its contrast.
            EXPECT_LT(total / double(fast.mat.total()), 1e-3) << progress;
            EXPECT_LT(worst, 0.03) << progress << (flash ? " with flash" : "");
        }
    }
}

// A bitmap's bytes, read in place by the pieces, give exactly what the same values as float
// pixels give: both byte orders, translucent pixels, a frame inside the bitmap and one at its
// corner, odd sizes.
TEST(ShatterTest, BitmapBytesMatchTheirFloatPixels) {
    for (const QImage::Format format :
         {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA8888_Premultiplied}) {
        QImage bitmap(111, 73, format);
        for (int y = 0; y < bitmap.height(); ++y) {
            std::uint8_t* row = bitmap.scanLine(y);
            for (int x = 0; x < bitmap.width(); ++x) {
                // Pixels where x + y is a multiple of 4 are opaque, the others take a varying
                // alpha. Colours are scaled by alpha so none exceeds it, as premultiplied formats
                // require: at x = 10, y = 5, alpha is 105 and byte 0 is 105 * 55 / 255 = 22.
                const int alpha = (x * 7 + y * 3) % 4 == 0 ? 255 : (x * 5 + y * 11) % 256;
                for (int k = 0; k < 3; ++k) {
                    row[4 * x + k] =
                        std::uint8_t(alpha * ((x * (k + 3) + y * (5 - k)) % 256) / 255);
                }
                row[4 * x + 3] = std::uint8_t(alpha);
            }
        }
        // On a little-endian machine ARGB32 lies in memory as blue, green, red, alpha. Only red
        // and blue change places between the two formats, so bytes 1 and 3 need no case below.
        const bool bgra = format == QImage::Format_ARGB32_Premultiplied;
        const Image bytes = Image::fromBitmap(bitmap);
        // The bitmap's values as float pixels (y up), which no one can read as bytes.
        const Image floats = Image::generated(
            bytes.extent(), [&](std::int64_t x, std::int64_t y, std::size_t n, float* o) {
                // Scan lines run from the top while y runs up, so y = 0 reads row 72 of the 73.
                const std::uint8_t* row = bitmap.constScanLine(int(bitmap.height() - 1 - y));
                for (std::size_t i = 0; i < n; ++i, o += 4) {
                    const std::uint8_t* in = row + 4 * (x + std::int64_t(i));
                    // Multiplying by 1/255 and dividing by 255 can differ in the last bit, and the
                    // comparison below is bitwise, so this arithmetic must stay the same as in the
                    // byte path.
                    o[0] = float(in[bgra ? 2 : 0]) * (1.0f / 255.0f);
                    o[1] = float(in[1]) * (1.0f / 255.0f);
                    o[2] = float(in[bgra ? 0 : 2]) * (1.0f / 255.0f);
                    o[3] = float(in[3]) * (1.0f / 255.0f);
                }
            });
        for (const ImageRect& rect :
             {ImageRect::make(0, 0, 111, 73), ImageRect::make(9, 4, 97, 61)}) {
            // All three values are past 0.2, in the flight of the pieces, and 0.8 adds the fade.
            for (const double progress : {0.25, 0.5, 0.8}) {
                const ImageRect around = rect.insetBy(60);
                const Pixels read(Shatter::shatterImage(bytes, false, progress, rect), around);
                const Pixels made(Shatter::shatterImage(floats, false, progress, rect), around);
                // The comparison runs over the data as one block of 16 bytes per pixel, which is
                // valid only when no gaps lie between the rows.
                ASSERT_TRUE(read.mat.isContinuous() && made.mat.isContinuous());
                EXPECT_EQ(std::memcmp(read.mat.data, made.mat.data, read.mat.total() * 16), 0)
                    << progress << " " << rect.x << (bgra ? " bgra" : " rgba");
            }
        }
    }
}

TEST(ShatterTest, CacheBuildsOnceEmptiesWhenFullAndPurges) {
    Shatter::purgePatterns();
    EXPECT_EQ(Shatter::cachedPatternCount(), 0u);

    // Concurrent requests for one rectangle share one build.
    std::vector<std::shared_ptr<const Shatter::Pattern>> got(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while threads run. Each thread writes
        // only its own slot of a vector that is not resized, so no lock is needed.
        threads.emplace_back([&, t] { got[t] = Shatter::pattern(ImageRect::make(0, 0, 40, 30)); });
    }
    for (auto& t : threads) t.join();
    for (const auto& p : got) EXPECT_EQ(p.get(), got[0].get());
    EXPECT_EQ(Shatter::cachedPatternCount(), 1u);

    // Twelve more rectangles join the first one, which brings the cache to 13.
    for (int i = 1; i < 13; ++i) Shatter::pattern(ImageRect::make(i, 0, 40, 30));
    EXPECT_EQ(Shatter::cachedPatternCount(), 13u);
    EXPECT_EQ(Shatter::pattern(ImageRect::make(5, 0, 40, 30)).get(),
              Shatter::pattern(ImageRect::make(5, 0, 40, 30)).get());
    EXPECT_EQ(Shatter::cachedPatternCount(), 13u);
    // The 14th distinct rectangle empties the cache before it is stored.
    Shatter::pattern(ImageRect::make(0, 1, 40, 30));
    EXPECT_EQ(Shatter::cachedPatternCount(), 1u);
    // A pattern handed out stays whole after the cache lets go of it.
    EXPECT_FALSE(got[0]->shards.empty());

    // Goes through the shared purge registry instead of calling purgePatterns, so it also shows
    // that the pattern cache is hooked up to its slot.
    CachePurges::shared().run(CacheSlot::shatterPatterns, PurgeLevel::warning);
    EXPECT_EQ(Shatter::cachedPatternCount(), 0u);
}

TEST(ShatterTest, ImpossibleRectanglesGiveEmptyPatterns) {
    Shatter::purgePatterns();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const ImageRect& rect :
         {ImageRect::make(0, 0, 20000, 10), ImageRect::make(0, 0, 10, 19999.5),
          ImageRect{nan, 0, 10, 10}, ImageRect{0, 0, inf, 10}, ImageRect::make(0, 0, 0, 10),
          ImageRect::empty(), ImageRect::infinite()}) {
        // A refused rectangle still yields a pointer to an empty pattern, so it can be
        // dereferenced without a null check.
        const auto pattern = Shatter::pattern(rect);
        EXPECT_TRUE(pattern->shards.empty());
        EXPECT_TRUE(pattern->cracks.isEmpty());
        EXPECT_TRUE(Shatter::makePattern(rect).shards.empty());
        EXPECT_TRUE(Shatter::shatterImage(picture(), false, 0.5, rect).isEmpty());
    }
    // None of the refused patterns was stored, so such requests cannot push useful entries out of
    // the cache.
    EXPECT_EQ(Shatter::cachedPatternCount(), 0u);
    // With a good rectangle, progress must still be finite. A test such as progress < 0.2 is false
    // for NaN, so without a check of its own it would pass for a late frame.
    EXPECT_TRUE(Shatter::shatterImage(picture(), false, nan, kRect).isEmpty());
    EXPECT_TRUE(Shatter::transition(picture(), picture(), inf, kRect).isEmpty());
}

TEST(ShatterTest, PiecesOutsideTheRectangleHaveNoShard) {
    // A thin strip: the pieces of the spokes pointing up and down lie wholly outside it.
    const ImageRect strip = ImageRect::make(0, 0, 300, 12);
    const Shatter::Pattern pattern = Shatter::makePattern(strip);
    std::set<int> seeds;
    for (const auto& shard : pattern.shards) seeds.insert(shard.seed);
    EXPECT_LT(seeds.size(), 55u);
    EXPECT_EQ(pattern.cracks.extent(), strip);
}

TEST(ShatterTest, CrackingThenFlying) {
    const Image source = picture();
    const Pixels original(source, kRect);
    const auto pattern = Shatter::pattern(kRect);
    const Pixels cracks(pattern->cracks, kRect);

    // 0: unshaken, no cracks, the flash at alpha 0.5.
    {
        // At progress 0 the shake is zero and the disc that reveals the cracks has no radius, so
        // the frame must equal the source.
        const Pixels plain(Shatter::shatterImage(source, false, 0, kRect), kRect);
        const Pixels flashed(Shatter::shatterImage(source, true, 0, kRect), kRect);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 96; ++x) {
                ASSERT_LT(maxDifference(plain.at(x, y), original.at(x, y)), 1e-6);
                const cv::Vec4f o = original.at(x, y);
                ASSERT_LT(maxDifference(flashed.at(x, y), {0.5f + 0.5f * o[0], 0.5f + 0.5f * o[1],
                                                           0.5f + 0.5f * o[2], 1}),
                          1e-5);
            }
        }
    }
    // 0.199: the cracks show over nearly all of the picture.
    {
        const Pixels late(Shatter::shatterImage(source, false, 0.199, kRect), kRect);
        int lines = 0, shown = 0;
        for (int y = 1; y < 63; ++y) {
            for (int x = 1; x < 95; ++x) {
                if (cracks.at(x, y)[3] < 0.9f) continue;
                ++lines;
                // The picture's red stays at or below 0.335, so a value over 0.8 can only come
                // from a crack.
                shown += late.at(x, y)[0] > 0.8f;
            }
        }
        EXPECT_GT(lines, 100);
        EXPECT_GT(shown, lines * 9 / 10);
    }
    // 0.2: every piece in place; the picture unchanged away from the outlines.
    {
        // The flash is asked for but belongs to the cracking phase, so at 0.2 it must have no
        // effect. Travel is 0 here, which leaves each piece unmoved, unturned and at its own size.
        const Pixels still(Shatter::shatterImage(source, true, 0.2, kRect), kRect);
        int away = 0;
        for (int y = 1; y < 63; ++y) {
            for (int x = 1; x < 95; ++x) {
                bool nearLine = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) nearLine |= cracks.at(x + dx, y + dy)[3] > 0;
                if (nearLine) continue;
                ++away;
                ASSERT_LT(maxDifference(still.at(x, y), original.at(x, y)), 1e-5) << x << "," << y;
            }
        }
        // Guards the loop above against passing for lack of pixels: more than 1536 must have been
        // compared.
        EXPECT_GT(away, 96 * 64 / 4);
    }
    // Opaque up to 0.76, fading after, gone at 1.
    auto maxAlpha = [&](double progress) {
        const ImageRect around = kRect.insetBy(200);
        const Pixels out(Shatter::shatterImage(source, false, progress, kRect), around);
        double high = 0;
        for (int y = 0; y < out.mat.rows; ++y)
            for (int x = 0; x < out.mat.cols; ++x)
                high = std::max(high, double(out.mat.at<cv::Vec4f>(y, x)[3]));
        return high;
    };
    EXPECT_GT(maxAlpha(0.5), 0.999);
    EXPECT_GT(maxAlpha(0.76), 0.999);
    // At 0.9, p is 0.875 and the fade is 0.583 of the way through. Faded pieces that overlap add
    // up to more alpha than a single one, so the limit is loose.
    EXPECT_LT(maxAlpha(0.9), 0.9);
    EXPECT_EQ(maxAlpha(1), 0);
}

TEST(ShatterTest, PiecesFlyOutwardAndFall) {
    // Halfway, the picture's middle has opened up and pieces reach beyond the frame.
    const Image flown = Shatter::shatterImage(picture(), false, 0.5, kRect);
    const ImageRect extent = flown.extent();
    EXPECT_LT(extent.y, kRect.y - 5);  // fallen below the frame (y up)
    const Pixels out(flown, kRect);
    int clear = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) clear += out.at(x, y)[3] < 0.01f;
    // More than 614 of the 6144 pixels must be nearly clear; moving the whole picture down in one
    // piece is ruled out by the other checks on the flight, not by this one.
    EXPECT_GT(clear, 96 * 64 / 10);
}

TEST(ShatterTest, TransitionRevealsTheIncomingPictureOverBlack) {
    // The outgoing picture covers only the left half; the incoming one is flat green.
    const Image outgoing = picture(ImageRect::make(0, 0, 48, 64));
    const Image incoming = Image::constant({0, 0.8f, 0, 1}).cropped(kRect);

    // Below 0.2: black (under the flash) where the outgoing picture is not.
    const Pixels early(Shatter::transition(outgoing, incoming, 0.1, kRect), kRect);
    // At progress 0.1 the cracking phase is half over, so white at 0.25 lies over black. No crack
    // can disturb the sample at (80, 30), because cracks show only where the outgoing picture has
    // alpha.
    const float flash = float((1 - 0.5) * 0.5);
    EXPECT_LT(maxDifference(early.at(80, 30), {flash, flash, flash, 1}), 1e-5);

    // Afterwards the incoming picture, settling to its own size by 1.
    const Pixels later(Shatter::transition(outgoing, incoming, 0.3, kRect), kRect);
    EXPECT_LT(maxDifference(later.at(80, 30), {0, 0.8f, 0, 1}), 1e-5);
    const Image last = Shatter::transition(outgoing, incoming, 1, kRect);
    EXPECT_EQ(last.extent(), kRect);
    const Pixels end(last, kRect);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) ASSERT_LT(maxDifference(end.at(x, y), {0, 0.8f, 0, 1}), 1e-6);

    // A smaller incoming picture: scaled about the centre, black around it.
    const Image small = Image::constant({0, 0, 1, 1}).cropped(ImageRect::make(24, 16, 48, 32));
    // An empty outgoing picture is allowed and leaves no pieces in the way, so only the incoming
    // one and its black surround are seen.
    const Pixels settling(Shatter::transition({}, small, 0.3, kRect), kRect);
    EXPECT_LT(maxDifference(settling.at(2, 2), {0, 0, 0, 1}), 1e-6);
    EXPECT_LT(maxDifference(settling.at(48, 32), {0, 0, 1, 1}), 1e-6);
    const Pixels settled(Shatter::transition({}, small, 1, kRect), kRect);
    // At its own size the small picture begins at x = 24, so 22 must be black and 25 blue. The gap
    // of a pixel or so on either side avoids the edge itself.
    EXPECT_LT(maxDifference(settled.at(22, 32), {0, 0, 0, 1}), 1e-6);
    EXPECT_LT(maxDifference(settled.at(25, 32), {0, 0, 1, 1}), 1e-6);
}

}  // namespace
}  // namespace pelmora
