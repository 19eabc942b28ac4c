/*
 * Provides the colour, label and checkerboard helpers that painted views call; they keep no state
 * between calls.
 */
#include "ui/kit/ViewHelpers.h"

#include <algorithm>
#include <cmath>

#include <QLabel>
#include <QPainter>

namespace pelmora {

QColor whiteAt(double alpha) { return QColor::fromRgbF(1, 1, 1, std::clamp(alpha, 0.0, 1.0)); }

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(std::clamp(alpha, 0.0, 1.0));
    return colour;
}

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    // QLabel draws its text in the WindowText role.
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

void drawCheckerboard(QPainter& painter, double width, double height) {
    // Written as a negated test so that NaN sizes also return here.
    if (!(width > 0) || !(height > 0)) return;
    painter.save();
    // Cells at the right and bottom may overhang: a width of 20 takes three columns, up to 24, and
    // the clip cuts the last one.
    painter.setClipRect(QRectF(0, 0, width, height), Qt::IntersectClip);
    const QColor fill = whiteAt(0.08);
    for (int r = 0; 8.0 * r < height; ++r)
        for (int c = 0; 8.0 * c < width; ++c)
            if ((r + c) % 2 == 0) painter.fillRect(QRectF(8.0 * c, 8.0 * r, 8, 8), fill);
    painter.restore();
}

}  // namespace pelmora
