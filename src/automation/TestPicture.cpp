/*
 * Paints a landscape from back to front: sky, stars, disc, then the two ridges, each layer
 * covering what lies under it. Nothing random or time-dependent goes in; the stars take their
 * numbers from a generator seeded by the palette, so the order in which those numbers are drawn is
 * part of the picture.
 */
#include "automation/TestPicture.h"

#include <algorithm>
#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace pelmora {

namespace Shots {

namespace {

struct PicturePalette {
    QColor skyTop, skyMiddle, skyBottom, disc;
};

PicturePalette paletteFor(int palette) {
    if (palette == 0)
        return {QColor(30, 27, 75), QColor(124, 58, 237), QColor(249, 115, 22), QColor(253, 230, 138)};
    return {QColor(2, 6, 23), QColor(30, 58, 138), QColor(14, 165, 233), QColor(224, 242, 254)};
}

}  // namespace

// Setting the lowest bit keeps the state from being zero, where xorshift would stay for good.
// Palette -7 shows the need: the product is 0 and the state becomes 1.
StarSequence::StarSequence(int palette)
    : state_((static_cast<std::uint64_t>(static_cast<std::int64_t>(palette) + 7) *
              0x9E3779B97F4A7C15ULL) |
             1ULL) {}

// From state 1 the three shifts give 8193, 8257 and 1082269761, so the first value is 0.269761.
// Values run from 0 up to, but not including, 1.
double StarSequence::next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<double>(state_ % 1000000ULL) / 1000000.0;
}

QImage drawTestPicture(int width, int height, int palette) {
    if (width <= 0 || height <= 0 || width >= 20000 || height >= 20000 || palette < -7) return {};
    QImage picture(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (picture.isNull()) return {};
    const PicturePalette colours = paletteFor(palette);
    const double w = width;
    const double h = height;
    // Drawn in the picture's own grid with its origin at the bottom left: y up becomes h - y.
    auto flip = [h](double x, double y) { return QPointF(x, h - y); };
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    // The gradient runs from the top edge to the bottom one, so the middle colour sits 60% of the
    // way down.
    QLinearGradient sky(flip(0, h), flip(0, 0));
    sky.setColorAt(0, colours.skyTop);
    sky.setColorAt(0.6, colours.skyMiddle);
    sky.setColorAt(1, colours.skyBottom);
    sky.setSpread(QGradient::PadSpread);
    painter.fillRect(QRectF(0, 0, w, h), sky);

    painter.setPen(Qt::NoPen);
    StarSequence stars(palette);
    for (int i = 0; i < 160; ++i) {
        // Each star takes four numbers in this fixed order; adding, dropping or swapping a draw
        // changes this star and the ones after it.
        const double p = stars.next();
        const double q = stars.next();
        const double r = stars.next();
        const double a = stars.next();
        const double x = w * p;
        // Keeps the stars in the upper 55% of the picture, from 0.45 of the height upwards.
        const double y = h * (0.45 + 0.55 * q);
        const double d = 0.6 + 2 * r;
        QColor white(255, 255, 255);
        white.setAlphaF(static_cast<float>(0.4 + 0.6 * a));
        painter.setBrush(white);
        painter.drawEllipse(QRectF(x, h - y - d, d, d));
    }

    const double s = 0.16 * std::min(w, h);
    painter.setBrush(colours.disc);
    // The rectangle's top is the flipped y less the disc's size, so 0.38 of the height is its
    // lower edge. At 1920x1080 the disc is 172.8 wide and its rectangle starts at (1190.4, 496.8).
    painter.drawEllipse(QRectF(0.62 * w, h - 0.38 * h - s, s, s));

    const QColor ridges[2] = {QColor(49, 46, 129), QColor(15, 23, 42)};
    for (int k = 0; k < 2; ++k) {
        QPainterPath path(flip(0, 0));
        for (int i = 0; i <= 12; ++i) {
            // The base line is 0.42 of the height for the back ridge and 0.30 for the front one.
            // The sine moves each point by up to 0.08, and even points are raised by another 0.05,
            // which gives the jagged peaks.
            const double y = h * (0.42 - 0.12 * k) + 0.08 * h * std::sin(k + 1.3 * i) +
                             (i % 2 == 0 ? 0.05 * h : 0);
            path.lineTo(flip(w * i / 12, y));
        }
        path.lineTo(flip(w, 0));
        path.closeSubpath();
        path.setFillRule(Qt::WindingFill);
        painter.fillPath(path, ridges[k]);
    }
    // Ends painting before the image is returned; the painter's destructor would run only after
    // the return value is made.
    painter.end();
    return picture;
}

}  // namespace Shots

}  // namespace pelmora
