/*
 * Draws blurred shadows from a small cache of finished images. A miss renders the shape's
 * coverage, blurs it with OpenCV and colours it; a hit only draws the image. The list runs from
 * most to least recently used and has no lock, so its users must share one thread.
 */
#include "platform/ui/SoftShadow.h"

#include <cmath>
#include <list>

#include <QPaintDevice>
#include <QPainter>

#include <opencv2/imgproc.hpp>

namespace pelmora {
namespace {

struct Kept {
    QString key;
    QImage image;    // at the pixel ratio, premultiplied, already in its colour
    QPointF origin;  // where the image's top-left lies relative to the shape's bounds
};

std::list<Kept>& kept() {
    static std::list<Kept> entries;
    return entries;
}

constexpr std::size_t capacity = 64;

// The margin is in logical units and sigma in device pixels. Blur 8 at ratio 2 gives sigma 8 and
// margin 13, so a 100 by 40 shape needs 252 by 132 pixels; the margin holds three sigmas of blur.
Kept make(const QString& key, const QPainterPath& shape, const QColor& colour, double blur,
          double ratio) {
    const QRectF bounds = shape.boundingRect();
    const double sigma = blur / 2 * ratio;
    const int margin = static_cast<int>(std::ceil(3 * blur / 2)) + 1;
    const QSize pixels(static_cast<int>(std::ceil((bounds.width() + 2 * margin) * ratio)),
                       static_cast<int>(std::ceil((bounds.height() + 2 * margin) * ratio)));
    QImage alpha(pixels, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        // The inner scope ends the painter before the pixels are blurred.
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        // Follows the scale, so it counts in logical units.
        p.translate(margin - bounds.left(), margin - bounds.top());
        p.fillPath(shape, QColor(0, 0, 0, 255));
    }
    if (sigma > 0.05) {
        // Wraps the image's own memory, so the blur lands in `alpha`. The row length is passed
        // because rows may be padded.
        cv::Mat mat(alpha.height(), alpha.width(), CV_8UC1, alpha.bits(), alpha.bytesPerLine());
        cv::GaussianBlur(mat, mat, cv::Size(0, 0), sigma, sigma, cv::BORDER_CONSTANT);
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    const double a = colour.alphaF();
    const int r = colour.red(), g = colour.green(), b = colour.blue();
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* in = alpha.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            // Coverage 128 at half opacity gives 64, and a red of 100 is then stored as 25, since
            // the format holds colours multiplied by alpha.
            const int alphaOut = static_cast<int>(std::lround(in[x] * a));
            out[x] = qRgba(r * alphaOut / 255, g * alphaOut / 255, b * alphaOut / 255, alphaOut);
        }
    }
    // Makes the 252 pixels above draw 126 logical units wide.
    image.setDevicePixelRatio(ratio);
    return {key, std::move(image), QPointF(-margin, -margin)};
}

}  // namespace

void drawSoftShadow(QPainter& painter, const QString& key, const QPainterPath& shape,
                    const QColor& colour, double blur, QPointF offset) {
    if (shape.isEmpty() || colour.alpha() == 0) return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Holds the size of the bounds but neither position nor outline. A moved shape reuses its
    // image, while shapes of equal size and different outline, such as other corner radii, need
    // different keys from the caller.
    const QString full = QStringLiteral("%1|%2|%3|%4|%5x%6")
                             .arg(key)
                             .arg(colour.rgba(), 0, 16)
                             .arg(blur)
                             .arg(ratio)
                             .arg(shape.boundingRect().width())
                             .arg(shape.boundingRect().height());
    auto& entries = kept();
    auto found = entries.begin();
    while (found != entries.end() && found->key != full) ++found;
    if (found == entries.end()) {
        entries.push_front(make(full, shape, colour, blur, ratio));
        // The new entry is at the front, so the one dropped is the least recently used.
        if (entries.size() > capacity) entries.pop_back();
        found = entries.begin();
    } else if (found != entries.begin()) {
        // Relinks the entry without copying its image.
        entries.splice(entries.begin(), entries, found);
        found = entries.begin();
    }
    // Bounds at (10, 20), margin 13 and offset (0, 2) put the image at (-3, 9).
    painter.drawImage(shape.boundingRect().topLeft() + found->origin + offset, found->image);
}

void clearSoftShadows() { kept().clear(); }

}  // namespace pelmora
