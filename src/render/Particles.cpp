#include "render/Particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "model/Layer.h"
#include "motion/Noise.h"

namespace pelmora {
namespace {

constexpr double kPi = std::numbers::pi;

struct KindParameters {
    int count;
    double lifeMin, lifeMax;
    double speedMin, speedMax;  // x S per second
    double spread;              // radians either side of straight up
    double drag;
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

RGBA scaled(const RGBA& c, double f) {
    return {std::min(c.r * f, 1.0), std::min(c.g * f, 1.0), std::min(c.b * f, 1.0), c.a};
}

QColor toQColor(const RGBA& c, double alpha) {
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
    if (reused.width() == width && reused.height() == height && reused.isDetached()) {
        reused.fill(Qt::transparent);
        return &reused;
    }
    fresh = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    if (fresh.isNull()) return nullptr;
    fresh.fill(Qt::transparent);
    if (fresh.sizeInBytes() > kReusedBitmapBytes) {
        reused = QImage();
        return &fresh;
    }
    reused = std::move(fresh);
    return &reused;
}

}  // namespace

std::vector<Particles::Particle> Particles::renderBurst(ShapeKind kind, double width, double height,
                                                        double time) {
    std::vector<Particle> particles;
    const std::optional<KindParameters> kp = parametersOf(kind);
    if (!kp || !std::isfinite(width) || !std::isfinite(height) || !std::isfinite(time) ||
        time < 0 || width < 0 || height < 0) {
        return particles;
    }
    const double s = std::min(width, height);
    const double period = kp->loopPeriod;
    particles.reserve(std::size_t(kp->count));
    for (int i = 0; i < kp->count; ++i) {
        auto r = [i](Stream k) { return hashToUnit(i, k); };
        const double lifetime = kp->lifeMin + (kp->lifeMax - kp->lifeMin) * r(Stream::life);
        double age = 0;
        if (period > 0) {
            double a = time - period * r(Stream::phase);
            if (a < 0) a += period;
            age = std::fmod(a, std::max(lifetime, 0.1));
        } else {
            age = time - 0.08 * r(Stream::phase);
        }
        if (!(age >= 0 && age <= lifetime)) continue;

        const double theta = kp->spread * (r(Stream::direction) - 0.5) * 2 - kPi / 2;
        const double v = s * (kp->speedMin + (kp->speedMax - kp->speedMin) * r(Stream::speed));
        const double vx = v * std::cos(theta), vy = v * std::sin(theta);
        const double k = kp->drag * (0.7 + 0.6 * r(Stream::drag));
        const double e = std::exp(-k * age);
        const double n = (1 - e) / k;
        const double fall = s * kp->gravity * (0.8 + 0.4 * r(Stream::gravity)) / k;

        Point origin;
        if (kp->fromBottomEdge) {
            origin = {width * r(Stream::originX), height};
        } else {
            origin = {width / 2 + s * (r(Stream::originX) - 0.5) * 0.06,
                      height / 2 + s * (r(Stream::originY) - 0.5) * 0.06};
        }
        Particle p;
        p.center = {origin.x + vx * n, origin.y + vy * n + fall * (age - n)};
        if (kind == ShapeKind::confetti) {
            p.center.x += std::min(age, 1.0) * s * 0.03 *
                          std::sin(6 * r(Stream::swayPhase) + (3 * r(Stream::swayRate) + 3) * age);
        }
        p.velocity = {vx * e, vy * e + fall * (1 - e)};

        const double fadeIn = period > 0 ? std::min(age / 0.4, 1.0) : 1.0;
        double alpha = 0;
        if (kind == ShapeKind::sparks) {
            alpha = std::min((lifetime - age) / (0.6 * lifetime), 1.0) * fadeIn;
        } else {
            alpha = std::min(2 * (lifetime - age), 1.0) * fadeIn;
            if (kind == ShapeKind::embers) {
                alpha *= 0.55 + 0.45 * std::sin(6 * r(Stream::twinkle) + 9 * age);
            }
        }
        p.alpha = std::max(alpha, 0.0);
        p.flutter = std::cos(6 * r(Stream::flutterPhase) + (8 * r(Stream::flutterRate) + 6) * age);
        p.angle = 2 * kPi * r(Stream::angle) + (r(Stream::spin) - 0.5) * age * 14;
        p.size = s * (kp->sizeMin + (kp->sizeMax - kp->sizeMin) * r(Stream::size));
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
            return {scaled(base, 1), scaled(base, 0.75), scaled(base, 0.55), scaled(base, 1.2)};
        case ShapeKind::confetti:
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
    const double streak = std::isfinite(motion) ? std::max(motion * 2.5, 0.02) : 0.02;
    context.setRenderHint(QPainter::Antialiasing, true);
    for (const Particle& p : particles) {
        if (!(p.alpha > 0.01)) continue;
        const RGBA& colour = palette[std::size_t(p.color) % palette.size()];
        context.save();
        context.setOpacity(std::min(p.alpha, 1.0));
        switch (kind) {
            case ShapeKind::confetti: {
                context.translate(p.center.x, p.center.y);
                context.rotate(p.angle * 180 / kPi);
                const double w = p.size * std::max(std::abs(p.flutter), 0.12);
                const double h = p.size * 0.6;
                context.fillRect(QRectF(-w / 2, -h / 2, w, h),
                                 toQColor(colour, p.flutter < 0 ? 0.75 : colour.a));
                break;
            }
            case ShapeKind::debris: {
                context.translate(p.center.x, p.center.y);
                context.rotate(p.angle * 180 / kPi);
                const int corners = p.seed % 3 + 5;
                QPolygonF outline;
                outline.reserve(corners);
                for (int j = 0; j < corners; ++j) {
                    const double a = double(j) / corners * 2 * kPi;
                    const double d = p.size * 0.5 * (0.65 + 0.35 * hashToUnit(p.seed, 400 + j));
                    outline << QPointF(d * std::cos(a), d * std::sin(a));
                }
                QPainterPath path;
                path.addPolygon(outline);
                path.closeSubpath();
                path.setFillRule(Qt::WindingFill);
                context.fillPath(path, toQColor(colour, colour.a));
                QPen pen(QColor::fromRgbF(0, 0, 0, 0.35f), std::max(p.size * 0.06, 1.0));
                context.strokePath(path, pen);
                break;
            }
            case ShapeKind::sparks: {
                const QPointF head(p.center.x, p.center.y);
                const QPointF tail(p.center.x - streak * p.velocity.x,
                                   p.center.y - streak * p.velocity.y);
                QPen pen(toQColor(colour, colour.a), p.size, Qt::SolidLine, Qt::RoundCap);
                context.setPen(pen);
                context.drawLine(tail, head);
                pen.setColor(QColor::fromRgbF(1, 1, 1, 0.9f));
                pen.setWidthF(p.size * 0.45);
                context.setPen(pen);
                context.drawLine(tail, head);
                break;
            }
            case ShapeKind::embers: {
                context.setPen(Qt::NoPen);
                const QPointF c(p.center.x, p.center.y);
                context.setBrush(toQColor(colour, 0.35));
                context.drawEllipse(c, p.size * 1.8, p.size * 1.8);
                context.setBrush(toQColor(colour, colour.a));
                context.drawEllipse(c, p.size / 2, p.size / 2);
                break;
            }
            default:
                break;
        }
        context.restore();
    }
}

std::optional<Particles::LayerImage> Particles::makeLayerImage(const ShapeContent& content,
                                                               const Layer& layer, double time,
                                                               double scale, double motion) {
    const double w = layer.frame.size.width * scale;
    const double h = layer.frame.size.height * scale;
    if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(time)) return std::nullopt;
    const double margin = std::round(std::max(w, h) * 0.25);
    const double sideX = std::trunc(w + 2 * margin), sideY = std::trunc(h + 2 * margin);
    if (!(sideX >= 1 && sideX <= 11999 && sideY >= 1 && sideY <= 11999)) return std::nullopt;

    QImage fresh;
    QImage* bitmap = layerBitmap(int(sideX), int(sideY), fresh);
    if (!bitmap) return std::nullopt;
    {
        QPainter painter(bitmap);
        if (!painter.isActive()) return std::nullopt;
        painter.translate(margin, margin);
        drawParticles(content.kind, content.fill, painter, w, h, time, motion);
    }
    Image image = Image::fromBitmap(*bitmap);
    if (image.isEmpty()) return std::nullopt;
    return LayerImage{std::move(image), int(margin)};
}

}  // namespace pelmora
