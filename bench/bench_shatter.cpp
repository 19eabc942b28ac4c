// The shatter look on a portrait 1080 x 1920 picture: the pattern built once (reported), and
// shatterImage rendered to 8 bits at progress 0.1 (cracking) and 0.5 (flying), beside QPainter
// drawing the same work: the shaken picture, the cracks through the growing circle and the
// flash; and each piece's clipped, transformed copy of the picture.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>
#include <vector>

#include "model/Curve.h"
#include "motion/Noise.h"
#include "platform/imaging/ImageRenderer.h"
#include "render/BitmapRender.h"
#include "render/Shatter.h"

namespace {

using namespace pelmora;

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
// Shared by the pattern, the frames and the peers, so all of them work on the same 1080 x 1920
// area.
const ImageRect kRect = ImageRect::make(0, 0, kWidth, kHeight);

// Filled on the first call and kept, so later calls inside timed loops only return a reference.
const QImage& source() {
    static const QImage image = [] {
        QImage made(kWidth, kHeight, QImage::Format_RGBA8888_Premultiplied);
        for (int y = 0; y < kHeight; ++y) {
            auto* row = made.scanLine(y);
            for (int x = 0; x < kWidth; ++x) {
                // Integer scaling keeps the ramp inside a byte: x = 540 gives 127 and the last
                // column, 1079, gives 254.
                row[4 * x] = std::uint8_t(x * 255 / kWidth);
                row[4 * x + 1] = std::uint8_t(y * 255 / kHeight);
                row[4 * x + 2] = std::uint8_t(hashToUnit(x * 7 + y, 3) * 255);
                // With full alpha the premultiplied and plain colour values are the same, so the
                // ramps need no scaling.
                row[4 * x + 3] = 255;
            }
        }
        return made;
    }();
    return image;
}

void patternBuild(benchmark::State& state) {
    for (auto _ : state) {
        auto pattern = Shatter::makePattern(kRect);
        benchmark::DoNotOptimize(pattern);
    }
}
BENCHMARK(patternBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void shatterFrame(benchmark::State& state, double progress) {
    const Image picture = Image::fromBitmap(source());
    Shatter::pattern(kRect);  // built once, outside the frame
    std::vector<std::uint8_t> bytes(std::size_t(kWidth) * kHeight * 4);
    for (auto _ : state) {
        // The flag follows the phase boundary at 0.2: the run at 0.1 passes true, the run at 0.5
        // passes false.
        const Image frame = Shatter::shatterImage(picture, progress < 0.2, progress, kRect);
        renderBytes(frame, {0, 0, kWidth, kHeight}, bytes.data(), kWidth * 4, ByteOrder::rgba);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK_CAPTURE(shatterFrame, cracking, 0.1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(shatterFrame, flying, 0.5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Turns a y-up point into QPainter's y-down coordinates: y = 0 lands at 1920, the bottom edge.
QPointF down(const ImagePoint& p) {
    return {p.x, kHeight - p.y};
}

// QPainter doing the cracking frame's work: the shaken picture, the cracks kept inside the
// growing ring and the flash.
void qpainterCracking(benchmark::State& state) {
    const auto pattern = Shatter::pattern(kRect);
    // Rendered before the loop, so the timing covers compositing the cracks but not drawing them.
    const QImage cracks = *renderCGImage(pattern->cracks, kRect);
    const double diag = std::hypot(kWidth, kHeight), a = 0.5;
    // A swing that fades as a nears 1. At a = 0.5, progress 0.1 of the 0.2 phase, it is 0.5 * -1 *
    // 1080 * 0.012 = -6.48 pixels.
    const double d = (1 - a) * std::sin(3 * std::numbers::pi * a) * kWidth * 0.012;
    const double outer = diag * Curve::bezier(0.16, 1, 0.3, 1).evaluate(a);
    QImage frame(kWidth, kHeight, QImage::Format_RGBA8888_Premultiplied);
    QImage revealed(kWidth, kHeight, QImage::Format_RGBA8888_Premultiplied);
    for (auto _ : state) {
        // The mask below eats into this layer, so each iteration must start from an empty one.
        revealed.fill(Qt::transparent);
        {
            QPainter p(&revealed);
            p.drawImage(0, 0, cracks);
            // From here a fill only scales what is already drawn by its own alpha, so the cracks
            // must come first and the gradient's colour doesn't matter.
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            QRadialGradient ring(down(pattern->impact), outer);
            // The soft edge is 8% of the diagonal, about 176 pixels. The max keeps the stop from
            // going negative when the circle is smaller than that.
            ring.setColorAt(std::max(outer - 0.08 * diag, 0.0) / outer, Qt::white);
            ring.setColorAt(1, Qt::transparent);
            p.fillRect(revealed.rect(), ring);
        }
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        p.drawImage(QPointF(d, 0.6 * d), source());
        p.drawImage(0, 0, revealed);
        p.fillRect(frame.rect(), QColor::fromRgbF(1, 1, 1, 0.25f));
        p.end();
        benchmark::DoNotOptimize(frame.bits());
    }
}
BENCHMARK(qpainterCracking)->Unit(benchmark::kMillisecond);

// QPainter drawing every piece as a clipped, transformed copy of the picture at progress 0.5.
void qpainterFlying(benchmark::State& state) {
    const auto pattern = Shatter::pattern(kRect);
    // Maps progress 0.2 to 1 onto 0 to 1, so 0.5 becomes 0.375.
    const double diag = std::hypot(kWidth, kHeight), p = (0.5 - 0.2) / 0.8;
    const double travel = Curve::bezier(0.1, 0.7, 0.4, 1).evaluate(p);
    std::vector<QPainterPath> outlines;
    std::vector<QTransform> moves;
    for (const auto& shard : pattern->shards) {
        QPainterPath path;
        path.moveTo(down(shard.polygon[0]));
        for (std::size_t i = 1; i < shard.polygon.size(); ++i) path.lineTo(down(shard.polygon[i]));
        path.closeSubpath();
        outlines.push_back(path);
        // The shard's seed fixes its reach (r1), its drop and growth (r2) and its spin (r3), so
        // each run draws the same scene.
        const double r1 = hashToUnit(shard.seed, 21), r2 = hashToUnit(shard.seed, 22),
                     r3 = hashToUnit(shard.seed, 23);
        const double cx = shard.centroid.x - pattern->impact.x;
        const double cy = shard.centroid.y - pattern->impact.y;
        // At least 1, so a piece centred on the impact doesn't divide by zero.
        const double dist = std::max(std::hypot(cx, cy), 1.0);
        // Pieces near the impact fly farther: the last factor falls from 1.5 at the impact to 0.4
        // a full diagonal away.
        const double reach = diag * (0.1 + 0.22 * r1) * (1.5 - 1.1 * std::min(dist / diag, 1.0));
        const double dx = travel * cx / dist * reach;
        // Still y-up, so the drop is subtracted. It grows with the square of p: r2 = 0.5 gives
        // 0.475 * 0.140625 * 1920, about 128 pixels.
        const double dy = travel * cy / dist * reach - (0.25 + 0.45 * r2) * p * p * kHeight;
        const QPointF c = down(shard.centroid);
        QTransform move;
        // QTransform applies these calls to a point in reverse: centroid to origin, turn, grow,
        // then out to the new place. Each piece therefore spins about its own centre. The minus on
        // dy converts it to y-down.
        move.translate(c.x() + dx, c.y() - dy);
        move.scale(1 + travel * (0.08 + 0.3 * r2), 1 + travel * (0.08 + 0.3 * r2));
        move.rotate(-travel * (r3 - 0.5) * 1.2 * 180);
        move.translate(-c.x(), -c.y());
        moves.push_back(move);
    }
    QImage frame(kWidth, kHeight, QImage::Format_RGBA8888_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        for (std::size_t i = 0; i < outlines.size(); ++i) {
            painter.save();
            // Must precede the clip, which is read in the current coordinates; set the other way
            // round, the outline would stay at the piece's resting place.
            painter.setTransform(moves[i]);
            painter.setClipPath(outlines[i]);
            painter.drawImage(0, 0, source());
            painter.restore();
        }
        painter.end();
        benchmark::DoNotOptimize(frame.bits());
    }
}
BENCHMARK(qpainterFlying)->Unit(benchmark::kMillisecond);

}  // namespace
