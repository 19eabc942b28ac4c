/*
 * Draws the logo from shapes given as fractions of a square, so it can be rendered sharply at any
 * pixel size. The widget's paint event goes through paintLogoMark(), which works out the device
 * pixels needed and takes the picture from a small cache, rendering it only on a miss.
 */
#include "ui/shell/LogoMark.h"

#include <algorithm>
#include <cmath>
#include <list>

#include <QPainter>

#include <opencv2/imgproc.hpp>

#include "model/ShapeContent.h"
#include "platform/ui/Squircle.h"
#include "render/ShapePaths.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

// The mark at `pixels` device pixels a side.
QImage renderMark(int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const double s = pixels;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const auto at = [s](double x, double y) { return QPointF(x * s, y * s); };

    // The gradient spans the whole mark, so the shapes share one light from corner to corner
    // instead of each starting at white.
    QLinearGradient shading(QPointF(0, 0), QPointF(s, s));
    shading.setColorAt(0, Qt::white);
    shading.setColorAt(1, QColor::fromRgbF(0.84, 0.9, 1.0));
    const QBrush fill(shading);

    p.fillPath(makeSquircle(QRectF(at(0.1, 0.525), at(0.62, 0.865)), 0.075 * s), fill);

    QPainterPath lens;
    lens.moveTo(at(0.64, 0.625));
    lens.lineTo(at(0.86, 0.535));
    lens.quadTo(at(0.9, 0.525), at(0.9, 0.565));
    lens.lineTo(at(0.9, 0.825));
    lens.quadTo(at(0.9, 0.865), at(0.86, 0.855));
    lens.lineTo(at(0.64, 0.765));
    lens.closeSubpath();
    p.fillPath(lens, fill);

    p.setBrush(fill);
    p.drawEllipse(QRectF(at(0.135, 0.23), at(0.405, 0.5)));
    // The inner disc is painted in the backdrop's colour and not cut out, so it stays dark on any
    // background.
    p.setBrush(Theme::backgroundDeep());
    p.drawEllipse(QRectF(at(0.225, 0.32), at(0.315, 0.41)));
    // Ended here because a second painter opens on the same image further down.
    p.end();

    // The star glows: its shape blurred in cyan under it, then the white star.
    const QPainterPath star = makeSparklePath(QRectF(at(0.39, 0.135), at(0.77, 0.515)));
    QImage glow(pixels, pixels, QImage::Format_Alpha8);
    glow.fill(0);
    {
        QPainter g(&glow);
        g.setRenderHint(QPainter::Antialiasing);
        g.fillPath(star, QColor(0, 0, 0, 255));
    }
    // The blur follows the mark's size: 100 pixels give a sigma of 3.5. At 1 pixel it would be
    // 0.035, too small to matter, and the blur is skipped.
    const double sigma = 0.07 * s / 2;
    if (sigma > 0.05) {
        cv::Mat mat(glow.height(), glow.width(), CV_8UC1, glow.bits(), glow.bytesPerLine());
        cv::GaussianBlur(mat, mat, cv::Size(0, 0), sigma, sigma, cv::BORDER_CONSTANT);
    }
    // The blurred coverage becomes the alpha, and each colour channel is scaled by it because the
    // format is premultiplied: a channel of 255 at alpha 128 is stored as 128.
    QImage tinted(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    const QColor cyan = Theme::cyan();
    for (int y = 0; y < pixels; ++y) {
        const uchar* a = glow.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < pixels; ++x)
            out[x] = qRgba(cyan.red() * a[x] / 255, cyan.green() * a[x] / 255,
                           cyan.blue() * a[x] / 255, a[x]);
    }
    QPainter q(&image);
    q.setRenderHint(QPainter::Antialiasing);
    q.drawImage(0, 0, tinted);
    q.fillPath(star, Qt::white);
    return image;
}

// Keeps up to eight sizes, the latest used in front. A hit moves its node forward without copying
// the image; a ninth size drops the one unused for longest. The reference stays valid until its
// entry is dropped, so use it before asking for other sizes.
const QImage& cachedMark(int pixels) {
    static std::list<std::pair<int, QImage>> cache;
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (it->first == pixels) {
            cache.splice(cache.begin(), cache, it);
            return cache.front().second;
        }
    cache.emplace_front(pixels, renderMark(pixels));
    if (cache.size() > 8) cache.pop_back();
    return cache.front().second;
}

}  // namespace

QPainterPath makeSparklePath(const QRectF& rect) { return makeShapePath(ShapeKind::star4, rect); }

void paintLogoMark(QPainter& painter, QSizeF canvas) {
    const double side = std::min(canvas.width(), canvas.height());
    // Written as a negation so that NaN is turned away along with zero and negative sides.
    if (!(side > 0)) return;
    // Rendering at the device's ratio keeps the mark sharp: 32 points at ratio 2 use a 64-pixel
    // picture.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int pixels = std::max(1, static_cast<int>(std::lround(side * ratio)));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, side, side), cachedMark(pixels));
    painter.restore();
}

// A negative size becomes 0, which leaves an empty widget that paints nothing.
LogoMark::LogoMark(double size, QWidget* parent) : QWidget(parent), size_(std::max(0.0, size)) {
    const int side = static_cast<int>(std::lround(size_));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize LogoMark::sizeHint() const {
    const int side = static_cast<int>(std::lround(size_));
    return {side, side};
}

void LogoMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintLogoMark(painter, size());
}

}  // namespace pelmora
