/*
 * Works out where each particle is at a given time from formulas alone, then paints the particles
 * as small polygons. Drawing runs from makeLayerImage, which prepares a bitmap with a margin,
 * through drawParticles, which gets the particles from renderBurst and the colours from
 * makePalette, to drawShapes. That template runs on either of two fillers with the same fill and
 * strokeClosed calls: one writes pixels directly, the other goes through QPainter. What outlives a
 * call is per-thread scratch memory, the kept bitmap and the outline buffer, and neither affects
 * the result.
 */
#include "render/Particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>

#include "model/Layer.h"
#include "motion/Noise.h"
#include "render/CoverageRaster.h"

namespace pelmora {
namespace {

constexpr double kPi = std::numbers::pi;

// parametersOf fills this by position, so reordering the fields silently changes the meaning of
// its rows. S is the smaller side of the frame, and each min/max pair is interpolated per
// particle.
struct KindParameters {
    int count;
    double lifeMin, lifeMax;
    double speedMin, speedMax;  // x S per second
    double spread;              // radians either side of straight up
    // Decay rate of the speed, per second. It must not be 0, because renderBurst divides by it.
    double drag;
    // Positive pulls down, since y grows downward; the embers' -0.05 makes them drift up.
    double gravity;  // x S
    double sizeMin, sizeMax;
    double loopPeriod;  // 0: one burst
    bool fromBottomEdge;
};

std::optional<KindParameters> parametersOf(ShapeKind kind) {
    switch (kind) {
        case ShapeKind::confetti:
            return KindParameters{150, 2.6, 4.2, 2.2, 4.2, 1.25, 2.6, 1.3, 0.022, 0.042, 0, false};
        case ShapeKind::sparks:
            return KindParameters{90, 0.4, 0.9, 2.0, 4.6, kPi, 3.2, 0.8, 0.006, 0.013, 0, false};
        case ShapeKind::debris:
            return KindParameters{46, 1.4, 2.4, 1.4, 2.9, 1.35, 0.5, 3.2, 0.028, 0.075, 0, false};
        case ShapeKind::embers:
            return KindParameters{60,  2.5,   4.5,   0.08,  0.22, 0.5,
                                  0.3, -0.05, 0.003, 0.008, 4.0,  true};
        default:
            return std::nullopt;
    }
}

// The random streams of a particle's values.
enum Stream : std::int64_t {
    // These numbers select hash streams, so changing one changes the look of existing clips.
    // Debris outlines use 400 and up with the same seed, so new streams should stay clear of that
    // range.
    life = 301,
    phase = 302,
    direction = 303,
    speed = 304,
    drag = 305,
    gravity = 306,
    swayRate = 307,
    swayPhase = 308,
    originX = 309,
    originY = 310,
    twinkle = 311,
    size = 312,
    angle = 313,
    spin = 314,
    flutterRate = 315,
    flutterPhase = 316,
};

// Alpha is left alone and the channels are capped at 1: 0.9 brightened by 1.2 gives 1, not 1.08.
RGBA scaled(const RGBA& c, double f) {
    return {std::min(c.r * f, 1.0), std::min(c.g * f, 1.0), std::min(c.b * f, 1.0), c.a};
}

QColor particleColour(const RGBA& c, double alpha) {
    // std::clamp passes NaN through, so non-finite values are caught first; infinity also becomes
    // 0, not 1.
    auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    return QColor::fromRgbF(float(unit(c.r)), float(unit(c.g)), float(unit(c.b)),
                            float(unit(alpha)));
}

// Bitmaps up to this size are kept per thread and reused when the caller has let go of the
// previous frame's picture, so a playing clip allocates nothing per frame.
constexpr qsizetype kReusedBitmapBytes = qsizetype{48} << 20;

// The bitmap to draw a frame into: this thread's kept one when it has the size and no
// picture handed out earlier still shares it, else a new one (kept when small enough).
QImage* layerBitmap(int width, int height, QImage& fresh) {
    thread_local QImage reused;
    // isDetached holds only while no other QImage shares the pixels. Without it, clearing the
    // bitmap for this frame could wipe a picture handed out earlier.
    if (reused.width() == width && reused.height() == height && reused.isDetached()) {
        reused.fill(Qt::transparent);
        return &reused;
    }
    // The new bitmap starts in the caller's variable, so a large one that isn't kept still
    // outlives this call. Its pixels are uninitialised until the fill below.
    fresh = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    if (fresh.isNull()) return nullptr;
    fresh.fill(Qt::transparent);
    // At four bytes a pixel the limit is about 12.6 million pixels. A larger frame also drops the
    // kept bitmap, so the thread doesn't hold on to memory of the wrong size.
    if (fresh.sizeInBytes() > kReusedBitmapBytes) {
        reused = QImage();
        return &fresh;
    }
    reused = std::move(fresh);
    return &reused;
}

// Fills particle shapes through our own rasterizer when the painter draws straight into a
// premultiplied 32-bit picture: Qt's own fills hand every shape of more than a few dozen spans
// to its thread pool and wait, which for hundreds of small shapes costs far more than the
// pixels. Shapes are polygons in the painter's coordinates (before its transform).
class ParticleFiller {
public:
    static std::optional<ParticleFiller> of(QPainter& context) {
        // The filler writes pixels itself and knows nothing of the painter's clip or blend mode,
        // so a painter using either must take the other route.
        auto* image = dynamic_cast<QImage*>(context.device());
        if (!image || image->format() != QImage::Format_ARGB32_Premultiplied ||
            context.hasClipping() ||
            context.compositionMode() != QPainter::CompositionMode_SourceOver) {
            return std::nullopt;
        }
        // Transform and opacity are copied here; later changes to the painter don't reach this
        // filler.
        return ParticleFiller(*image, context.deviceTransform(), context.opacity());
    }

    // The polygon mapped by `local` and then the painter's transform, filled with the colour at
    // the opacity (times the painter's own).
    void fill(const std::vector<QPointF>& polygon, const QTransform& local, const QColor& colour,
              double opacity) {
        // Also covers the empty outlines that capsule and ellipse leave for a width or radius that
        // isn't positive, and protects mapped_[0] below.
        if (polygon.size() < 3) return;
        // QTransform products apply the left factor first: the shape's own placement, then the
        // painter's transform.
        const QTransform map = local * base_;
        mapped_.resize(polygon.size());
        for (std::size_t i = 0; i < polygon.size(); ++i) mapped_[i] = map.map(polygon[i]);
        double x0 = mapped_[0].x(), x1 = x0, y0 = mapped_[0].y(), y1 = y0;
        for (const QPointF& q : mapped_) {
            x0 = std::min(x0, q.x()), x1 = std::max(x1, q.x());
            y0 = std::min(y0, q.y()), y1 = std::max(y1, q.y());
        }
        if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1))
            return;
        // Only the part on the image is rasterized. In an image 100 wide, a shape from x = -50 to
        // 30.2 gives corners -1 and 31, and the intersection starts it at 0.
        const QRect box =
            QRect(QPoint(int(std::floor(std::max(x0, -1.0))), int(std::floor(std::max(y0, -1.0)))),
                  QPoint(int(std::ceil(std::min(x1, double(image_.width())))),
                         int(std::ceil(std::min(y1, double(image_.height()))))))
                .intersected(image_.rect());
        if (box.isEmpty()) return;
        CoverageRaster raster(box);
        raster.addPolygon(mapped_.data(), mapped_.size());
        // The image holds premultiplied colour, so the channels are multiplied by alpha first: red
        // 1 at alpha 0.5 goes in as 0.5.
        const float a = float(colour.alphaF());
        const float rgba[4] = {float(colour.redF()) * a, float(colour.greenF()) * a,
                               float(colour.blueF()) * a, a};
        raster.fillSolid(image_, rgba, opacity * opacity_, CoverageRaster::Blend::over);
    }

    // The outline of a closed polygon stroked at width w with bevelled joins, as pieces that
    // all turn the same way (so their overlaps count once), filled together.
    void strokeClosed(const std::vector<QPointF>& polygon, const QTransform& local, double w,
                      const QColor& colour, double opacity) {
        const std::size_t n = polygon.size();
        // Written as a negation so that a NaN width is rejected too.
        if (n < 2 || !(w > 0)) return;
        const QTransform map = local * base_;
        mapped_.resize(n);
        for (std::size_t i = 0; i < n; ++i) mapped_[i] = map.map(polygon[i]);
        double x0 = mapped_[0].x(), x1 = x0, y0 = mapped_[0].y(), y1 = y0;
        for (const QPointF& q : mapped_) {
            x0 = std::min(x0, q.x()), x1 = std::max(x1, q.x());
            y0 = std::min(y0, q.y()), y1 = std::max(y1, q.y());
        }
        // The pen's width in pixels (the transform keeps lengths up to a uniform scale).
        const double h = w / 2 * std::sqrt(std::abs(map.determinant()));
        // One test for five values: an infinity or NaN in any term makes the sum non-finite.
        if (!std::isfinite(x0 + x1 + y0 + y1 + h)) return;
        // The bounds grow by h, half the stroke's width in pixels, because the stroke reaches that
        // far outside the outline. A width of 2 under a scale of 3 has determinant 9, so h is 3.
        const QRect box = QRect(QPoint(int(std::floor(std::max(x0 - h, -1.0))),
                                       int(std::floor(std::max(y0 - h, -1.0)))),
                                QPoint(int(std::ceil(std::min(x1 + h, double(image_.width())))),
                                       int(std::ceil(std::min(y1 + h, double(image_.height()))))))
                              .intersected(image_.rect());
        if (box.isEmpty()) return;
        CoverageRaster raster(box);
        // The edge's perpendicular at length h: for an edge of (3, 4) and h = 1 it is (-0.8, 0.6).
        // An edge of no length gives a zero vector instead of a division by 0.
        auto normal = [&](const QPointF& a, const QPointF& b) {
            const double dx = b.x() - a.x(), dy = b.y() - a.y();
            const double len = std::hypot(dx, dy);
            return len > 0 ? QPointF(-dy / len * h, dx / len * h) : QPointF();
        };
        // Takes at most four points. The loop sums twice the signed area, and a negative sum means
        // the piece turns the other way, so it is reversed; overlapping pieces of opposite
        // direction would cancel each other.
        auto add = [&](std::initializer_list<QPointF> points) {
            QPointF piece[4];
            std::size_t count = 0;
            for (const QPointF& q : points) piece[count++] = q;
            double area = 0;
            for (std::size_t i = 0; i < count; ++i) {
                const QPointF& a = piece[i];
                const QPointF& b = piece[(i + 1) % count];
                area += a.x() * b.y() - b.x() * a.y();
            }
            if (area < 0) std::reverse(piece, piece + count);
            raster.addPolygon(piece, count);
        };
        for (std::size_t i = 0; i < n; ++i) {
            const QPointF& a = mapped_[i];
            const QPointF& b = mapped_[(i + 1) % n];
            const QPointF& c = mapped_[(i + 2) % n];
            const QPointF n1 = normal(a, b), n2 = normal(b, c);
            // One quad for the edge, then a triangle on each side of the corner at b. The one on
            // the outer side fills the gap between neighbouring quads, so there is no need to find
            // out which way the corner bends.
            add({a + n1, b + n1, b - n1, a - n1});
            add({b, b + n1, b + n2});
            add({b, b - n1, b - n2});
        }
        const float alpha = float(colour.alphaF());
        const float rgba[4] = {float(colour.redF()) * alpha, float(colour.greenF()) * alpha,
                               float(colour.blueF()) * alpha, alpha};
        raster.fillSolid(image_, rgba, opacity * opacity_, CoverageRaster::Blend::over);
    }

    // A line of width w with round caps: the outline of the capsule around it.
    static void capsule(std::vector<QPointF>& out, QPointF tail, QPointF head, double w) {
        out.clear();
        const double r = w / 2;
        if (!(r > 0)) return;
        // When tail and head coincide, atan2(0, 0) is 0 and the two half circles form a full one,
        // so a spark at rest is still a dot.
        const double dx = head.x() - tail.x(), dy = head.y() - tail.y();
        const double angle = std::atan2(dy, dx);
        // Segments so that the arc strays under a tenth of a pixel from the circle.
        const int n = std::clamp(int(std::ceil(kPi / std::acos(std::max(1 - 0.1 / r, -1.0)))), 4,
                                 64);
        // The head's arc runs from a quarter turn before the direction to a quarter turn after,
        // and the tail's arc carries on from there. Both arcs include their end points, so the
        // long sides are simply the joins between them.
        for (int half = 0; half < 2; ++half) {
            const QPointF c = half == 0 ? head : tail;
            const double from = angle - kPi / 2 + half * kPi;
            for (int k = 0; k <= n; ++k) {
                const double t = from + kPi * k / n;
                out.emplace_back(c.x() + r * std::cos(t), c.y() + r * std::sin(t));
            }
        }
    }

    static void ellipse(std::vector<QPointF>& out, QPointF c, double r) {
        out.clear();
        if (!(r > 0)) return;
        // The same rule as in capsule over a full turn: r = 2 gives 20 points. The last point
        // isn't repeated, as the polygon closes itself.
        const int n = std::clamp(int(std::ceil(2 * kPi / std::acos(std::max(1 - 0.1 / r, -1.0)))),
                                 8, 128);
        for (int k = 0; k < n; ++k) {
            const double t = 2 * kPi * k / n;
            out.emplace_back(c.x() + r * std::cos(t), c.y() + r * std::sin(t));
        }
    }

private:
    ParticleFiller(QImage& image, const QTransform& base, double opacity)
        : image_(image), base_(base), opacity_(opacity) {}

    // Not owned: the image must outlive the filler.
    QImage& image_;
    QTransform base_;
    double opacity_;
    // Scratch for the mapped points, kept between calls so that its memory is reused.
    std::vector<QPointF> mapped_;
};

// The same shapes through the painter itself, for devices the filler cannot write.
class PainterFiller {
public:
    explicit PainterFiller(QPainter& context) : context_(context) {
        // Set on the caller's painter and left on afterwards.
        context_.setRenderHint(QPainter::Antialiasing, true);
    }

    void fill(const std::vector<QPointF>& polygon, const QTransform& local, const QColor& colour,
              double opacity) {
        context_.save();
        // With true, the shape's transform is combined with the current one instead of replacing
        // it; save and restore keep it from leaking into the next shape.
        context_.setTransform(local, true);
        context_.setOpacity(context_.opacity() * opacity);
        context_.setPen(Qt::NoPen);
        context_.setBrush(colour);
        context_.drawPolygon(polygon.data(), int(polygon.size()), Qt::WindingFill);
        context_.restore();
    }

    void strokeClosed(const std::vector<QPointF>& polygon, const QTransform& local, double w,
                      const QColor& colour, double opacity) {
        context_.save();
        context_.setTransform(local, true);
        context_.setOpacity(context_.opacity() * opacity);
        // The width is in the painter's coordinates and scales with its transform, and the joins
        // are bevelled, both as in ParticleFiller.
        context_.setPen(QPen(colour, w, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        context_.setBrush(Qt::NoBrush);
        context_.drawPolygon(polygon.data(), int(polygon.size()));
        context_.restore();
    }

private:
    QPainter& context_;
};

// Every particle's shapes in drawing order: confetti as turned cards, debris as outlined
// shards, sparks as a coloured streak with a white core (round ends), embers as a glow and a
// core.
template <class Filler>
void drawShapes(Filler& filler, ShapeKind kind, const std::vector<Particles::Particle>& particles,
                const std::vector<RGBA>& palette, double streak) {
    // Kept per thread, so a playing layer allocates no outlines.
    thread_local std::vector<QPointF> shape;
    for (const Particles::Particle& p : particles) {
        // Skips particles too faint to see, and a NaN alpha as well.
        if (!(p.alpha > 0.01)) continue;
        // The palette must not be empty, or the modulo divides by 0.
        const RGBA& colour = palette[std::size_t(p.color) % palette.size()];
        const double opacity = std::min(p.alpha, 1.0);
        const QPointF centre(p.center.x, p.center.y);
        QTransform local;
        // A point is turned about the particle's own centre first and then moved into place,
        // although the calls read the other way round. Sparks and embers don't use this transform,
        // since their outlines are built in frame coordinates.
        local.translate(p.center.x, p.center.y);
        local.rotate(p.angle * 180 / kPi);
        switch (kind) {
            case ShapeKind::confetti: {
                // The 0.12 floor keeps a card seen edge-on from vanishing: size 20 and flutter
                // 0.05 give a card 2.4 wide and 12 high.
                const double w = p.size * std::max(std::abs(p.flutter), 0.12);
                const double h = p.size * 0.6;
                shape.assign({QPointF(-w / 2, -h / 2), QPointF(w / 2, -h / 2),
                              QPointF(w / 2, h / 2), QPointF(-w / 2, h / 2)});
                filler.fill(shape, local, particleColour(colour, p.flutter < 0 ? 0.75 : colour.a),
                            opacity);
                break;
            }
            case ShapeKind::debris: {
                // Five to seven corners: seed 4 gives 6. Corner distances also come from the seed,
                // so a shard keeps its outline from frame to frame.
                const int corners = p.seed % 3 + 5;
                shape.clear();
                for (int j = 0; j < corners; ++j) {
                    const double a = double(j) / corners * 2 * kPi;
                    const double d = p.size * 0.5 * (0.65 + 0.35 * hashToUnit(p.seed, 400 + j));
                    shape.emplace_back(d * std::cos(a), d * std::sin(a));
                }
                filler.fill(shape, local, particleColour(colour, colour.a), opacity);
                // Drawn after the fill so that the line's inner half shows. It is never thinner
                // than 1: a shard of size 10 would otherwise get 0.6.
                filler.strokeClosed(shape, local, std::max(p.size * 0.06, 1.0),
                                    QColor::fromRgbF(0, 0, 0, 0.35f), opacity);
                break;
            }
            case ShapeKind::sparks: {
                // The streak trails behind the spark: at 500 pixels per second and 0.02 s it is 10
                // pixels long.
                const QPointF tail(p.center.x - streak * p.velocity.x,
                                   p.center.y - streak * p.velocity.y);
                ParticleFiller::capsule(shape, tail, centre, p.size);
                filler.fill(shape, QTransform(), particleColour(colour, colour.a), opacity);
                ParticleFiller::capsule(shape, tail, centre, p.size * 0.45);
                filler.fill(shape, QTransform(), QColor::fromRgbF(1, 1, 1, 0.9f), opacity);
                break;
            }
            case ShapeKind::embers: {
                // The wide, faint glow goes first so that the core lies on top of it.
                ParticleFiller::ellipse(shape, centre, p.size * 1.8);
                filler.fill(shape, QTransform(), particleColour(colour, 0.35), opacity);
                ParticleFiller::ellipse(shape, centre, p.size / 2);
                filler.fill(shape, QTransform(), particleColour(colour, colour.a), opacity);
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace

std::vector<Particles::Particle> Particles::renderBurst(ShapeKind kind, double width, double height,
                                                        double time) {
    std::vector<Particle> particles;
    const std::optional<KindParameters> kp = parametersOf(kind);
    // Bad input and kinds without parameters give an empty list, not an error.
    if (!kp || !std::isfinite(width) || !std::isfinite(height) || !std::isfinite(time) ||
        time < 0 || width < 0 || height < 0) {
        return particles;
    }
    const double s = std::min(width, height);
    const double period = kp->loopPeriod;
    particles.reserve(std::size_t(kp->count));
    for (int i = 0; i < kp->count; ++i) {
        // Depends on the index and stream alone, so a particle gets the same values in every
        // frame.
        auto r = [i](Stream k) { return hashToUnit(i, k); };
        const double lifetime = kp->lifeMin + (kp->lifeMax - kp->lifeMin) * r(Stream::life);
        double age = 0;
        if (period > 0) {
            // The phase staggers the embers, so at time 0 they are already at different ages. With
            // period 4, phase 0.5, time 1 and lifetime 2.5, a goes from -1 to 3 and the age is
            // 0.5.
            double a = time - period * r(Stream::phase);
            if (a < 0) a += period;
            age = std::fmod(a, std::max(lifetime, 0.1));
        } else {
            // Burst particles start up to 0.08 s late; until then the age is negative and the test
            // below drops them.
            age = time - 0.08 * r(Stream::phase);
        }
        if (!(age >= 0 && age <= lifetime)) continue;

        // Straight up is -pi/2 because y grows downward. For a spread of 1.25, a direction value
        // of 0.75 leans 0.625 radians to the right.
        const double theta = kp->spread * (r(Stream::direction) - 0.5) * 2 - kPi / 2;
        const double v = s * (kp->speedMin + (kp->speedMax - kp->speedMin) * r(Stream::speed));
        const double vx = v * std::cos(theta), vy = v * std::sin(theta);
        const double k = kp->drag * (0.7 + 0.6 * r(Stream::drag));
        // Drag shrinks the starting velocity by the factor e. Its integral n is the time that
        // would cover the same distance at full speed: k = 2 and age 0.5 give e of about 0.37 and
        // n of about 0.32 s.
        const double e = std::exp(-k * age);
        const double n = (1 - e) / k;
        // The terminal speed, where drag balances gravity; it is negative for embers, which rise.
        const double fall = s * kp->gravity * (0.8 + 0.4 * r(Stream::gravity)) / k;

        Point origin;
        if (kp->fromBottomEdge) {
            origin = {width * r(Stream::originX), height};
        } else {
            // Bursts start within 3% of s from the frame's centre on each axis.
            origin = {width / 2 + s * (r(Stream::originX) - 0.5) * 0.06,
                      height / 2 + s * (r(Stream::originY) - 0.5) * 0.06};
        }
        Particle p;
        // Starting velocity and fall add up independently. The fall term is 0 at age 0 and grows
        // by nearly fall pixels per second once n levels off.
        p.center = {origin.x + vx * n, origin.y + vy * n + fall * (age - n)};
        if (kind == ShapeKind::confetti) {
            // The sway builds up over the first second, so cards still leave from the burst's
            // origin. It is not part of the velocity below, which drawShapes reads for sparks
            // only.
            p.center.x += std::min(age, 1.0) * s * 0.03 *
                          std::sin(6 * r(Stream::swayPhase) + (3 * r(Stream::swayRate) + 3) * age);
        }
        p.velocity = {vx * e, vy * e + fall * (1 - e)};

        // Looping particles reappear in view, so they fade in over 0.4 s.
        const double fadeIn = period > 0 ? std::min(age / 0.4, 1.0) : 1.0;
        double alpha = 0;
        if (kind == ShapeKind::sparks) {
            // Sparks fade over the last 60% of their life: lifetime 0.5 and age 0.35 give 0.5. The
            // other kinds fade over their last half second.
            alpha = std::min((lifetime - age) / (0.6 * lifetime), 1.0) * fadeIn;
        } else {
            alpha = std::min(2 * (lifetime - age), 1.0) * fadeIn;
            if (kind == ShapeKind::embers) {
                // The twinkle factor swings between 0.1 and 1.
                alpha *= 0.55 + 0.45 * std::sin(6 * r(Stream::twinkle) + 9 * age);
            }
        }
        p.alpha = std::max(alpha, 0.0);
        p.flutter = std::cos(6 * r(Stream::flutterPhase) + (8 * r(Stream::flutterRate) + 6) * age);
        p.angle = 2 * kPi * r(Stream::angle) + (r(Stream::spin) - 0.5) * age * 14;
        p.size = s * (kp->sizeMin + (kp->sizeMax - kp->sizeMin) * r(Stream::size));
        // Dropped particles leave gaps, so position in the list is not identity. Keeping the index
        // here holds colour and outline steady while others die.
        p.color = i;
        p.seed = i;
        particles.push_back(p);
    }
    return particles;
}

std::vector<RGBA> Particles::makePalette(ShapeKind kind, const std::optional<Fill>& fill) {
    const RGBA base = fill ? fill->getSolidColor() : RGBA{1, 1, 1, 1};
    switch (kind) {
        case ShapeKind::debris:
            // Each kind returns at least two colours, and drawShapes relies on the list not being
            // empty.
            return {scaled(base, 1), scaled(base, 0.75), scaled(base, 0.55), scaled(base, 1.2)};
        case ShapeKind::confetti:
            // One card in six takes the fill's colour.
            return {base,         {1, 0.82, 0.25, 1},   {1, 0.37, 0.64, 1}, {0.37, 0.82, 1, 1},
                    {1, 1, 1, 1}, {0.55, 0.36, 0.96, 1}};
        default:
            return {base, scaled(base, 1.3)};
    }
}

void Particles::drawParticles(ShapeKind kind, const std::optional<Fill>& fill, QPainter& context,
                              double width, double height, double time, double motion) {
    const std::vector<Particle> particles = renderBurst(kind, width, height, time);
    if (particles.empty()) return;
    const std::vector<RGBA> palette = makePalette(kind, fill);
    // A motion of 1/60 s gives about 0.042 s of streak; zero, negative and non-finite values give
    // 0.02.
    const double streak = std::isfinite(motion) ? std::max(motion * 2.5, 0.02) : 0.02;
    if (std::optional<ParticleFiller> filler = ParticleFiller::of(context)) {
        drawShapes(*filler, kind, particles, palette, streak);
    } else {
        PainterFiller painter(context);
        drawShapes(painter, kind, particles, palette, streak);
    }
}

std::optional<Particles::LayerImage> Particles::makeLayerImage(const ShapeContent& content,
                                                               const Layer& layer, double time,
                                                               double scale, double motion) {
    const double w = layer.frame.size.width * scale;
    const double h = layer.frame.size.height * scale;
    if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(time)) return std::nullopt;
    // Room for particles that leave the frame. A 400 x 200 frame at scale 2 is 800 x 400 pixels,
    // its margin 200 and the picture 1200 x 800.
    const double margin = std::round(std::max(w, h) * 0.25);
    const double sideX = std::trunc(w + 2 * margin), sideY = std::trunc(h + 2 * margin);
    // Checked before the conversions to int, and phrased so that NaN fails.
    if (!(sideX >= 1 && sideX <= 11999 && sideY >= 1 && sideY <= 11999)) return std::nullopt;

    // Must live as long as the bitmap pointer, which may point to it.
    QImage fresh;
    QImage* bitmap = layerBitmap(int(sideX), int(sideY), fresh);
    if (!bitmap) return std::nullopt;
    {
        // The inner scope ends the painter before the bitmap is passed on.
        QPainter painter(bitmap);
        if (!painter.isActive()) return std::nullopt;
        painter.translate(margin, margin);
        // A kind without particles still yields a picture, fully transparent, rather than none.
        drawParticles(content.kind, content.fill, painter, w, h, time, motion);
    }
    Image image = Image::fromBitmap(*bitmap);
    if (image.isEmpty()) return std::nullopt;
    return LayerImage{std::move(image), int(margin)};
}

}  // namespace pelmora
