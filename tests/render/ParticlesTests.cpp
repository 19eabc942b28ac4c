/*
 * Tests particle effects that are computed directly from kind, size and time, with no state
 * carried between frames. The particle list is checked first, for counts, lifetimes, impossible
 * inputs and motion, the last against a step-by-step simulation that rebuilds each particle from
 * the same hash channels. Palettes, picture sizes and margins follow. The final tests compare
 * pixels: repeated renders with each other, the two fill paths with each other, and spark streaks
 * with the velocities in the list.
 */
#include "render/Particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include <QImage>
#include <QPainter>

#include "model/Layer.h"
#include "motion/Noise.h"
#include "platform/imaging/ImageRenderer.h"

namespace pelmora {
namespace {

// The order matters: the first test pairs entry k with its own count, 150, 90 or 46. Embers are
// left out because they loop instead of running out.
constexpr ShapeKind kBursts[] = {ShapeKind::confetti, ShapeKind::sparks, ShapeKind::debris};
constexpr ShapeKind kAllKinds[] = {ShapeKind::confetti, ShapeKind::sparks, ShapeKind::debris,
                                   ShapeKind::embers};

// The frame's origin is away from zero, so a picture that took on the layer's position would fail
// the extent checks.
Layer layerOfSize(double width, double height) {
    Layer layer;
    layer.frame = Rect{{10, 20}, {width, height}};
    return layer;
}

// Rendering starts at (0, 0), which relies on layer images having their extent there; the margin
// is already part of that extent.
QImage pixelsOf(const Particles::LayerImage& picture) {
    const ImageRect e = picture.image.extent();
    return renderImage(picture.image, {0, 0, std::int64_t(e.width), std::int64_t(e.height)});
}

TEST(ParticlesTest, BurstsComeOutTogetherAndRunOut) {
    const int counts[] = {150, 90, 46};
    for (int k = 0; k < 3; ++k) {
        const ShapeKind kind = kBursts[k];
        SCOPED_TRACE(int(kind));
        // Each particle starts up to 0.08 s late: almost none at 0, every one by 0.08 s.
        EXPECT_LE(Particles::renderBurst(kind, 1080, 1920, 0).size(), 1u);
        EXPECT_EQ(Particles::renderBurst(kind, 1080, 1920, 0.08).size(), std::size_t(counts[k]));
        // Just after the last birth all particles are present and none has died, so a particle's
        // place in the list equals its number.
        const auto late = Particles::renderBurst(kind, 1080, 1920, 0.081);
        for (std::size_t i = 0; i < late.size(); ++i) {
            // The color field is the bare particle number, up to 149 for confetti, while that
            // kind's palette has six entries. It can't index the palette without being reduced
            // first.
            EXPECT_EQ(late[i].color, int(i));  // index order
            EXPECT_EQ(late[i].seed, int(i));
        }
    }
    EXPECT_TRUE(Particles::renderBurst(ShapeKind::confetti, 1080, 1920, 5).empty());
    EXPECT_TRUE(Particles::renderBurst(ShapeKind::sparks, 1080, 1920, 0.98).empty());
    // Sparks are still there at 0.8 s and gone by 0.98 s, even those born up to 0.08 s late.
    EXPECT_FALSE(Particles::renderBurst(ShapeKind::sparks, 1080, 1920, 0.8).empty());
    EXPECT_TRUE(Particles::renderBurst(ShapeKind::debris, 1080, 1920, 2.49).empty());

    // Embers loop for ever: some are always alive and showing.
    for (double t = 0; t < 120; t += 0.37) {
        // Only the strongest ember counts: single ones may fade to nothing as long as another one
        // shows. Steps of 0.37 s sample about 325 moments of the loop.
        double shown = 0;
        for (const auto& p : Particles::renderBurst(ShapeKind::embers, 500, 500, t)) {
            EXPECT_GE(p.alpha, 0);
            EXPECT_LE(p.alpha, 1);
            shown = std::max(shown, p.alpha);
        }
        ASSERT_GT(shown, 0.05) << "at " << t;
    }
}

TEST(ParticlesTest, NothingForOtherKindsAndImpossibleInputs) {
    // NaN makes every ordering comparison false, so a plain test for negative time lets it
    // through; it and infinity need cases of their own.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(Particles::renderBurst(ShapeKind::star, 500, 500, 1).empty());
    for (ShapeKind kind : kAllKinds) {
        EXPECT_TRUE(Particles::renderBurst(kind, 500, 500, -0.01).empty());
        EXPECT_TRUE(Particles::renderBurst(kind, 500, 500, nan).empty());
        EXPECT_TRUE(Particles::renderBurst(kind, 500, 500, inf).empty());
        EXPECT_TRUE(Particles::renderBurst(kind, nan, 500, 1).empty());
        EXPECT_TRUE(Particles::renderBurst(kind, 500, inf, 1).empty());
    }
}

// The closed form against many small steps of the same motion: velocity decays towards the
// terminal fall speed G at the drag rate k (dv/dt = -k v + k G down).
TEST(ParticlesTest, ClosedFormMatchesNumericalIntegration) {
    struct Case {
        ShapeKind kind;
        double speedMin, speedMax, spread, drag, gravity;
    };
    const Case cases[] = {{ShapeKind::sparks, 2.0, 4.6, std::numbers::pi, 3.2, 0.8},
                          {ShapeKind::debris, 1.4, 2.9, 1.35, 0.5, 3.2}};
    // s is the shorter side, and speeds, gravity and starting offsets are all multiples of it.
    const double width = 640, height = 360, s = 360, time = 0.7;
    for (const Case& c : cases) {
        const auto particles = Particles::renderBurst(c.kind, width, height, time);
        ASSERT_FALSE(particles.empty());
        for (const auto& p : particles) {
            const int i = p.seed;
            // The second argument picks the random channel. It has to be the one the renderer uses
            // for the same property, or the simulation follows a different particle. A hash of 0.5
            // means born at 0.04 s and so 0.66 s old at 0.7 s.
            const double age = time - 0.08 * hashToUnit(i, 302);
            // The hash is spread evenly around -π/2, which is straight up because y grows
            // downwards. A spread of π covers the full circle; 1.35 keeps debris in an upward fan.
            const double theta = c.spread * (hashToUnit(i, 303) - 0.5) * 2 - std::numbers::pi / 2;
            const double v = s * (c.speedMin + (c.speedMax - c.speedMin) * hashToUnit(i, 304));
            const double k = c.drag * (0.7 + 0.6 * hashToUnit(i, 305));
            // Dividing the acceleration by the drag gives the terminal fall speed. For sparks with
            // both hashes at 0.5, k is 3.2 and g is 360 × 0.8 / 3.2 = 90 px/s.
            const double g = s * c.gravity * (0.8 + 0.4 * hashToUnit(i, 306)) / k;
            double x = width / 2 + s * (hashToUnit(i, 309) - 0.5) * 0.06;
            double y = height / 2 + s * (hashToUnit(i, 310) - 0.5) * 0.06;
            double vx = v * std::cos(theta), vy = v * std::sin(theta);
            const int steps = 20000;
            const double dt = age / steps;
            for (int n = 0; n < steps; ++n) {  // midpoint steps
                // The velocity half a step ahead drives both the position and the velocity
                // updates, so it must be worked out before either changes. With at most 0.7 s in
                // 20,000 steps, the remaining error is far below the 0.1 allowed.
                const double mx = vx - 0.5 * dt * k * vx;
                const double my = vy + 0.5 * dt * k * (g - vy);
                x += dt * mx;
                y += dt * my;
                vx -= dt * k * mx;
                vy += dt * k * (g - my);
            }
            EXPECT_NEAR(p.center.x, x, 0.1) << i;
            EXPECT_NEAR(p.center.y, y, 0.1) << i;
            EXPECT_NEAR(p.velocity.x, vx, 0.1) << i;
            EXPECT_NEAR(p.velocity.y, vy, 0.1) << i;
        }
    }
}

TEST(ParticlesTest, SparkSpeedsFollowTheShorterSide) {
    // 1000 x 500: S = 500, so sparks leave at 1000 to 2300 px/s.
    double slowest = 1e9, fastest = 0;
    for (int i = 0; i < 90; ++i) {
        // Each spark is looked at just after its own birth, before drag has slowed it noticeably.
        // The extra 1e-7 s keeps rounding from placing the moment before the birth.
        const double birth = 0.08 * hashToUnit(i, 302) + 1e-7;
        for (const auto& p : Particles::renderBurst(ShapeKind::sparks, 1000, 500, birth)) {
            // The call returns every spark alive at that moment, including earlier ones that have
            // already slowed down, so only the newborn one is measured.
            if (p.seed != i) continue;
            const double speed = std::hypot(p.velocity.x, p.velocity.y);
            slowest = std::min(slowest, speed);
            fastest = std::max(fastest, speed);
        }
    }
    EXPECT_GE(slowest, 1000 - 0.5);
    EXPECT_LE(fastest, 2300 + 0.5);
    // The outer bounds alone would also pass if all sparks had the same speed; these two require
    // the range to be used nearly to its ends.
    EXPECT_LT(slowest, 1100);
    EXPECT_GT(fastest, 2200);
}

TEST(ParticlesTest, PalettesPerKind) {
    const std::optional<Fill> red = Fill::color({0.8, 0.4, 0.2, 0.9});
    const auto near = [](const RGBA& a, const RGBA& b) {
        return std::abs(a.r - b.r) < 1e-9 && std::abs(a.g - b.g) < 1e-9 &&
               std::abs(a.b - b.b) < 1e-9 && std::abs(a.a - b.a) < 1e-9;
    };
    struct Case {
        ShapeKind kind;
        std::optional<Fill> fill;
        std::vector<RGBA> want;
    };
    // Debris scales the fill by 1, 0.75, 0.55 and 1.2, so red 0.8 gives 0.8, 0.6, 0.44 and 0.96.
    // Sparks add a colour at 1.3 times, where 0.8 × 1.3 = 1.04 is cut to 1. Alpha is never scaled,
    // and a missing fill counts as white.
    const std::vector<Case> cases = {
        {ShapeKind::debris,
         red,
         {{0.8, 0.4, 0.2, 0.9},
          {0.6, 0.3, 0.15, 0.9},
          {0.44, 0.22, 0.11, 0.9},
          {0.96, 0.48, 0.24, 0.9}}},
        {ShapeKind::sparks, red, {{0.8, 0.4, 0.2, 0.9}, {1, 0.52, 0.26, 0.9}}},
        {ShapeKind::embers, std::nullopt, {{1, 1, 1, 1}, {1, 1, 1, 1}}},
        {ShapeKind::confetti,
         std::nullopt,
         {{1, 1, 1, 1},
          {1, 0.82, 0.25, 1},
          {1, 0.37, 0.64, 1},
          {0.37, 0.82, 1, 1},
          {1, 1, 1, 1},
          {0.55, 0.36, 0.96, 1}}},
        // A gradient stands for its first stop.
        {ShapeKind::sparks,
         Fill::linear({{{0.5, 0.5, 0.5, 1}, 0}, {{0, 0, 0, 1}, 1}}, 0),
         {{0.5, 0.5, 0.5, 1}, {0.65, 0.65, 0.65, 1}}},
    };
    for (const Case& c : cases) {
        const auto got = Particles::makePalette(c.kind, c.fill);
        ASSERT_EQ(got.size(), c.want.size()) << int(c.kind);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(near(got[i], c.want[i])) << int(c.kind) << " colour " << i;
        }
    }
}

TEST(ParticlesTest, LayerImageSizesAndMargins) {
    const ShapeContent sparks(ShapeKind::sparks);
    const auto picture = Particles::makeLayerImage(sparks, layerOfSize(400, 300), 0.3, 2, 0);
    ASSERT_TRUE(picture);
    // The margin is a quarter of the longer side in pixels: 400 × 2 / 4 = 200. It is added on both
    // sides, so 800 × 600 becomes 1200 × 1000.
    EXPECT_EQ(picture->margin, 200);
    EXPECT_EQ(picture->image.extent(), ImageRect::make(0, 0, 1200, 1000));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Too large a picture, a scale or time that isn't a number, and an empty layer give no picture
    // at all, unlike the clear pictures further down.
    EXPECT_FALSE(Particles::makeLayerImage(sparks, layerOfSize(10000, 10000), 0.3, 1, 0));
    EXPECT_FALSE(Particles::makeLayerImage(sparks, layerOfSize(400, 300), 0.3, nan, 0));
    EXPECT_FALSE(Particles::makeLayerImage(sparks, layerOfSize(400, 300), nan, 1, 0));
    EXPECT_FALSE(Particles::makeLayerImage(sparks, layerOfSize(0, 0), 0.3, 1, 0));
    // 1 x 2 points: margin round(0.5) = 1, 3 x 4 pixels.
    const auto tiny = Particles::makeLayerImage(sparks, layerOfSize(1, 2), 0.3, 1, 0);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->margin, 1);
    EXPECT_EQ(tiny->image.extent(), ImageRect::make(0, 0, 3, 4));

    // Before the burst, and for a kind that is not a particle kind: a clear picture.
    for (const auto& [content, time] :
         {std::pair{sparks, -1.0}, std::pair{ShapeContent(ShapeKind::ellipse), 0.5}}) {
        const auto clear = Particles::makeLayerImage(content, layerOfSize(40, 30), time, 1, 0);
        ASSERT_TRUE(clear);
        const QImage bytes = pixelsOf(*clear);
        for (int y = 0; y < bytes.height(); ++y)
            for (int x = 0; x < bytes.width(); ++x) ASSERT_EQ(bytes.pixel(x, y), 0u);
    }
}

TEST(ParticlesTest, SameInputsSamePixels) {
    for (ShapeKind kind : kAllKinds) {
        // Sparks are gone by 0.98 s, so they need an earlier moment for anything to be drawn.
        const double t = kind == ShapeKind::sparks ? 0.3 : 1.3;
        const ShapeContent content(kind, Fill::color({0.9, 0.3, 0.1, 1}));
        EXPECT_EQ(Particles::renderBurst(kind, 300, 200, t),
                  Particles::renderBurst(kind, 300, 200, t));
        auto first = Particles::makeLayerImage(content, layerOfSize(300, 200), t, 1, 0.01);
        // The pixels are copied out before the picture is released. If the second render gets the
        // same bitmap back, leftovers from the first would show up as a difference.
        const QImage a = pixelsOf(*first);
        first.reset();  // the next frame may reuse the bitmap
        const auto second = Particles::makeLayerImage(content, layerOfSize(300, 200), t, 1, 0.01);
        const QImage b = pixelsOf(*second);
        EXPECT_EQ(a, b) << int(kind);
        // Something was drawn in the kind's colours.
        bool drawn = false;
        for (int y = 0; y < a.height() && !drawn; ++y)
            for (int x = 0; x < a.width() && !drawn; ++x) drawn = qAlpha(a.pixel(x, y)) > 200;
        EXPECT_TRUE(drawn) << int(kind);
    }
}

// Pictures of 32-bit premultiplied ARGB are filled by our own rasterizer, every other device by
// the painter: both must draw the same particles.
TEST(ParticlesTest, OwnFillsMatchThePainter) {
    for (ShapeKind kind : kAllKinds) {
        const double t = kind == ShapeKind::sparks ? 0.3 : kind == ShapeKind::embers ? 7.0 : 1.0;
        // The picture format alone decides which fill path runs. Shift, opacity and particles are
        // the same for both, so the fast path must also honour the painter's transform and
        // opacity.
        QImage fast(360, 300, QImage::Format_ARGB32_Premultiplied);
        QImage painted(360, 300, QImage::Format_RGBA8888_Premultiplied);
        for (QImage* image : {&fast, &painted}) {
            image->fill(Qt::transparent);
            QPainter painter(image);
            painter.translate(30, 50);
            painter.setOpacity(0.8);
            Particles::drawParticles(kind, Fill::color({0.2, 0.6, 0.9, 1}), painter, 300, 200, t,
                                     0.01);
        }
        // Both pictures need the same format before their channels are compared.
        painted = painted.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        double total = 0;
        int strong = 0, missing = 0;
        for (int y = 0; y < fast.height(); ++y) {
            for (int x = 0; x < fast.width(); ++x) {
                const QRgb a = fast.pixel(x, y), b = painted.pixel(x, y);
                total += std::abs(qAlpha(a) - qAlpha(b)) + std::abs(qRed(a) - qRed(b)) +
                         std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
                // A pixel the painter covers solidly is covered by the fill too.
                if (qAlpha(b) >= 80) ++strong, missing += qAlpha(a) < qAlpha(b) - 40;
            }
        }
        ASSERT_GT(strong, 5) << int(kind);
        EXPECT_LT(total / (4.0 * fast.width() * fast.height()), 1.0) << int(kind);
        // At most one strong pixel in fifty may be missing; with fewer than 50 strong pixels the
        // integer division allows none.
        EXPECT_LE(missing, strong / 50) << int(kind);
    }
}

// Distance from q to the segment a-b.
double segmentDistance(Point q, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    // t is the place of q's projection along the segment, and clamping it makes points past an end
    // measure to that end. A segment of no length gives t = 0, the distance to a.
    double t = l2 > 0 ? ((q.x - a.x) * dx + (q.y - a.y) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(q.x - (a.x + t * dx), q.y - (a.y + t * dy));
}

TEST(ParticlesTest, SparkStreaksAreTheirVelocityOverTheStreakTime) {
    const double side = 800, time = 0.1;
    const ShapeContent content(ShapeKind::sparks, Fill::color({1, 0.5, 0, 1}));
    for (const double motion : {0.0, 0.02}) {
        // A streak covers 2.5 times the motion time but never less than 0.02 s: motion 0.02 gives
        // 0.05 s, and motion 0 falls back to 0.02 s.
        const double streak = std::max(motion * 2.5, 0.02);
        const auto sparks = Particles::renderBurst(ShapeKind::sparks, side, side, time);
        const auto picture =
            Particles::makeLayerImage(content, layerOfSize(side, side), time, 1, motion);
        ASSERT_TRUE(picture);
        const QImage bytes = pixelsOf(*picture);
        const int m = picture->margin;
        // Particle positions count from the layer's corner, while the picture begins one margin
        // further out; at scale 1 adding the margin is enough.
        auto alphaAt = [&](Point q) { return qAlpha(bytes.pixel(int(q.x) + m, int(q.y) + m)); };
        int probed = 0;
        for (const auto& p : sparks) {
            const double speed = std::hypot(p.velocity.x, p.velocity.y);
            // Faded sparks would miss the alpha limit, and on streaks under 20 px the two probes
            // lie too close together. At 0.02 s this needs 1000 px/s.
            if (p.alpha < 0.9 || speed * streak < 20) continue;
            const double ux = p.velocity.x / speed, uy = p.velocity.y / speed;
            const Point head = p.center;
            const Point tail = {head.x - streak * p.velocity.x, head.y - streak * p.velocity.y};
            const Point inside = {head.x - 0.9 * streak * p.velocity.x,
                                  head.y - 0.9 * streak * p.velocity.y};
            // This probe lies past the tail by half the spark's width plus 3 px, which leaves room
            // for a rounded end and soft edges.
            const Point beyond = {tail.x - ux * (p.size / 2 + 3), tail.y - uy * (p.size / 2 + 3)};
            bool alone = true;  // no other streak near either probe
            for (const auto& o : sparks) {
                if (o.seed == p.seed) continue;
                const Point ot = {o.center.x - streak * o.velocity.x,
                                  o.center.y - streak * o.velocity.y};
                // The outer probe must read exactly 0, so a spark is skipped when another streak
                // comes within that one's size plus 4 px of either probe.
                if (segmentDistance(inside, ot, o.center) < o.size + 4 ||
                    segmentDistance(beyond, ot, o.center) < o.size + 4) {
                    alone = false;
                }
            }
            if (!alone) continue;
            EXPECT_GT(alphaAt(inside), 100) << p.seed;
            EXPECT_EQ(alphaAt(beyond), 0) << p.seed;
            ++probed;
        }
        // Without a minimum the test would pass even if the filters above had skipped every spark.
        EXPECT_GE(probed, 3) << motion;
    }
}

}  // namespace
}  // namespace pelmora
