// A clip body drawn through the masks against the same body cut by the whole rounded shape,
// over a background, at whole scales and sub-pixel phases; the cases the masks decline;
// and masks kept, not made again, when the same clips are painted again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QPainter>

#include "platform/ui/Squircle.h"
#include "ui/montage/ClipBodyMask.h"

namespace pelmora {
namespace {

constexpr double kRadius = 6;

// A body with something to place: a translucent fill and an opaque stripe through each pair
// of corners, on whole pixels (a fill under a path clip drops its own antialiasing).
void paintBody(QPainter& painter, const QRectF& fill, const QRectF& shown) {
    painter.fillRect(fill, QColor(40, 200, 90, 150));
    painter.fillRect(QRectF(std::floor(shown.left()) + 2, std::floor(shown.top()), 5, std::ceil(shown.height()) + 1),
                     QColor(250, 60, 20));
    painter.fillRect(QRectF(std::floor(shown.right()) - 7, std::floor(shown.top()), 4, std::ceil(shown.height()) + 1),
                     QColor(20, 80, 250));
}

QImage canvas(double scale) {
    QImage image(int(420 * scale), int(60 * scale), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(QColor(30, 30, 50));
    return image;
}

int largestDifference(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return most;
}

TEST(ClipBodyMask, MatchesTheBodyUnderTheRoundedClip) {
    struct Case {
        double scale, left, top, width, height;
    };
    const Case cases[] = {
        {1, 10, 8, 150, 34},       {1, 10.25, 8, 150.5, 34},  {1, 10.8, 8.5, 61.3, 34},
        {1, 3.4, 2, 310.9, 52},    {2, 10, 8, 150, 34},       {2, 10.3, 8.25, 97.7, 34},
        {3, 10.6, 8, 120.2, 34.5},
        // Narrower than tall, and corners that meet: one mask of the whole clip.
        {1, 10.4, 8, 20, 34},      {2, 10.5, 8.5, 25, 20},
    };
    for (const Case& c : cases) {
        const QRectF shown(c.left, c.top, c.width, c.height);
        // The reference: the body drawn whole on a layer of its own, cut by the whole rounded
        // shape filled as one mask, then laid on the background. (Under a path clip each fill
        // would take an edge's coverage once per fill, and the clip's own coverage of a pixel
        // cut by a side is not the filled shape's.)
        QImage layer = canvas(c.scale);
        layer.fill(Qt::transparent);
        {
            QPainter painter(&layer);
            painter.setRenderHint(QPainter::Antialiasing);
            // Filled over the whole pixels it touches, as the masks' body is: the shape alone
            // gives the edges their coverage.
            const double s = c.scale;
            const QRectF whole(std::floor(shown.left() * s) / s, std::floor(shown.top() * s) / s,
                               (std::ceil(shown.right() * s) - std::floor(shown.left() * s)) / s,
                               (std::ceil(shown.bottom() * s) - std::floor(shown.top() * s)) / s);
            paintBody(painter, whole, shown);
            QImage shape = canvas(c.scale);
            shape.fill(Qt::transparent);
            QPainter cut(&shape);
            cut.setRenderHint(QPainter::Antialiasing);
            cut.fillPath(makeSquircle(shown, kRadius), Qt::white);
            cut.end();
            painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            painter.drawImage(QPointF(0, 0), shape);
        }
        QImage straight = canvas(c.scale);
        {
            QPainter painter(&straight);
            painter.drawImage(QPointF(0, 0), layer);
        }
        QImage masked = canvas(c.scale);
        {
            QPainter painter(&masked);
            painter.setRenderHint(QPainter::Antialiasing);
            ClipBodyMask& mask = ClipBodyMask::shared();
            QPainter* body = mask.begin(painter, shown, kRadius);
            ASSERT_NE(body, nullptr) << c.scale << " " << c.left;
            paintBody(*body, mask.covered(), shown);
            mask.finish(painter);
        }
        EXPECT_LE(largestDifference(straight, masked), 3)
            << "scale " << c.scale << " at " << c.left << ", " << c.top << " width " << c.width;
    }
}

TEST(ClipBodyMask, DeclinesWhatItCannotCut) {
    struct Case {
        const char* what;
        QTransform transform;
        QRectF shown;
    };
    const Case cases[] = {
        {"turned", QTransform().rotate(10), QRectF(10, 8, 150, 34)},
        {"half scale", QTransform::fromScale(1.5, 1.5), QRectF(10, 8, 150, 34)},
        {"too wide", QTransform(), QRectF(0, 8, ClipBodyMask::maxWidth + 10, 34)},
        {"far away", QTransform(), QRectF(2.0e9, 8, 150, 34)},
    };
    for (const Case& c : cases) {
        QImage image = canvas(1);
        const QImage before = image.copy();
        QPainter painter(&image);
        painter.setTransform(c.transform);
        EXPECT_EQ(ClipBodyMask::shared().begin(painter, c.shown, kRadius), nullptr) << c.what;
        ClipBodyMask::shared().finish(painter);  // nothing begun: nothing drawn
        painter.end();
        EXPECT_EQ(image, before) << c.what;
    }
}

TEST(ClipBodyMask, KeepsItsMasksWhenTheSameClipsArePaintedAgain) {
    QImage image = canvas(1);
    auto paintAll = [&] {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (double width = 80; width < 400; width += 13.7) {
            const QRectF shown(4.3, 8, width, 34);
            QPainter* body = ClipBodyMask::shared().begin(painter, shown, kRadius);
            ASSERT_NE(body, nullptr);
            body->fillRect(ClipBodyMask::shared().covered(), Qt::white);
            ClipBodyMask::shared().finish(painter);
        }
    };
    paintAll();
    const std::size_t kept = ClipBodyMask::shared().maskCount();
    EXPECT_LE(kept, ClipBodyMask::maxMasks);
    paintAll();
    EXPECT_EQ(ClipBodyMask::shared().maskCount(), kept);
}

}  // namespace
}  // namespace pelmora
