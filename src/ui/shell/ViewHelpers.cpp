/*
 * Builds colours with a clamped opacity and labels coloured through their palette.
 */
#include "ui/shell/ViewHelpers.h"

#include <algorithm>
#include <cmath>

#include <QLabel>

namespace pelmora {

QColor whiteAt(double alpha) { return QColor::fromRgbF(1, 1, 1, std::clamp(alpha, 0.0, 1.0)); }

QColor withAlpha(QColor colour, double alpha) {
    // Works on the by-value copy, so the caller's colour keeps its opacity; 1.5 becomes 1.
    colour.setAlphaF(std::clamp(alpha, 0.0, 1.0));
    return colour;
}

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    // WindowText is the role a QLabel draws its plain text with.
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

}  // namespace pelmora
