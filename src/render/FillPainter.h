#pragma once
// Fills, colours and bitmaps for the vector drawers (text, shapes): paints a Fill into a
// rectangle of a QPainter by the one gradient geometry of FillImage.h, and makes the blank
// premultiplied bitmaps they draw into.

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include "model/Fill.h"
#include "model/RGBA.h"
#include "platform/imaging/kernels/FillKernels.h"

namespace pelmora {

// An sRGB colour, components clamped to 0...1 (not a number counts as 0).
QColor toQColor(const RGBA& color);

// A fill's colours row by row over a target rectangle in pixels (y downward), by the same
// geometry, from a table of 1024 premultiplied colours: for drawers that paint only the pixels
// they cover. A gradient without stops paints clear.
class FillRows {
public:
    FillRows(const Fill& fill, const QRectF& rect);
    // Premultiplied ARGB32 colours of pixels x0...x1 - 1 of row y.
    void row(int y, int x0, int x1, QRgb* out) const;
    // The colour of one pixel.
    QRgb at(int x, int y) const {
        if (kind_ == Kind::solid) return solid_;
        if (table_.empty()) return 0;
        double t;
        if (kind_ == Kind::linear) {
            t = (x + 0.5 - sx_) * dx_ + (y + 0.5 - sy_) * dy_;
        } else {
            const double rx = x + 0.5 - cx_, ry = y + 0.5 - cy_;
            t = radius_ > 0 ? std::sqrt(rx * rx + ry * ry) / radius_ : 1;
        }
        return lookup(t);
    }
    // The colours at() gives for pixels x0...x1 - 1 of row y, computed the same way.
    void pixels(int y, int x0, int x1, QRgb* out) const {
        if (kind_ == Kind::solid || table_.empty()) {
            std::fill(out, out + (x1 - x0), kind_ == Kind::solid ? solid_ : QRgb(0));
        } else if (kind_ == Kind::linear) {
            // lookup() without branches: t is held to -1...2 (not a number to -1), then the
            // entry is clamped; within 0...1 the same entry, below the first, above the last.
            const double ty = (y + 0.5 - sy_) * dy_;
            const double last = double(table_.size() - 1);
            const int top = int(table_.size()) - 1;
            const QRgb* table = table_.data();
            int x = kernels::linearFillRow(x0, x1, sx_, dx_, ty, last, top, table, out);
            for (; x < x1; ++x) {
                double t = (x + 0.5 - sx_) * dx_ + ty;
                t = t > -1 ? t : -1;
                t = t < 2 ? t : 2;
                int i = int(t * last + 0.5);
                i = i < 0 ? 0 : i;
                i = i > top ? top : i;
                out[x - x0] = table[i];
            }
        } else {
            const double ry = y + 0.5 - cy_;
            for (int x = x0; x < x1; ++x) {
                const double rx = x + 0.5 - cx_;
                out[x - x0] = lookup(radius_ > 0 ? std::sqrt(rx * rx + ry * ry) / radius_ : 1);
            }
        }
    }
    // Whether every colour is opaque.
    bool opaque() const {
        return opaque_;
    }

private:
    QRgb lookup(double t) const {
        if (!(t > 0)) return table_.front();
        if (t >= 1) return table_.back();
        return table_[std::size_t(t * double(table_.size() - 1) + 0.5)];
    }

    enum class Kind { solid, linear, radial } kind_ = Kind::solid;
    QRgb solid_ = 0;
    std::vector<QRgb> table_;
    double sx_ = 0, sy_ = 0, dx_ = 0, dy_ = 0;  // linear: start and axis / length²
    double cx_ = 0, cy_ = 0, radius_ = 1;       // radial
    bool opaque_ = false;
};

// The bitmap (premultiplied ARGB32) clipped to a grey mask of its size and painted with the
// fill over `pixelRect` (the fill's rectangle in the bitmap's pixels).
void paintFillThroughMask(QImage& target, const QImage& grayMask, const Fill& fill,
                          const QRectF& pixelRect);

// A transparent premultiplied bitmap of whole pixel sides; none when a side is below 1 or
// memory runs out.
std::optional<QImage> makeBlankBitmap(int width, int height);

// Sides as the drawers take them: ceil of a finite size, which must lie in 1...15999.
std::optional<int> bitmapSide(double pixelSize);

}  // namespace pelmora
