/*
 * Draws a button as one line of text over an optional rounded plate, and sizes it from that text.
 * The same font and padding drive the size hint and the painting, so both agree on the room the
 * label needs.
 */
#include "ui/design/TextPanelRow.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "platform/ui/Squircle.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

TextPanelRow::TextPanelRow(const QString& label, const QFont& font, const QColor& colour,
                           QMargins padding, double plateRadius, QWidget* parent)
    : QAbstractButton(parent),
      labelFont_(font),
      colour_(colour),
      padding_(padding),
      plateRadius_(plateRadius) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TextPanelRow::setLabelFont(const QFont& font) {
    labelFont_ = font;
    // The size hint is measured in this font, so the layout has to ask for it again; a new colour
    // needs only a repaint.
    updateGeometry();
    update();
}

void TextPanelRow::setLabelColour(const QColor& colour) {
    colour_ = colour;
    update();
}

QSize TextPanelRow::sizeHint() const {
    // Fractions are rounded up so that the label fits at its own hint: an advance of 57.2 with 10
    // of padding on each side gives 58 + 20 = 78.
    const QFontMetricsF metrics(labelFont_);
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + padding_.left() +
                padding_.right(),
            static_cast<int>(std::ceil(metrics.height())) + padding_.top() + padding_.bottom()};
}

// Ten pixels wide whatever the label, so a long one can be squeezed by the layout; painting then
// elides it.
QSize TextPanelRow::minimumSizeHint() const { return {10, sizeHint().height()}; }

void TextPanelRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = rect();
    if (plateRadius_ > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(whiteAt(isDown() ? 0.1 : 0.05));
        p.drawPath(makeSquircle(box, plateRadius_));
    }
    const QRectF room = box.marginsRemoved(QMarginsF(padding_));
    p.setFont(labelFont_);
    p.setPen(colour_);
    // A row narrower than its padding leaves a negative room, which counts as 0 here.
    const QString shown =
        QFontMetricsF(labelFont_).elidedText(text(), Qt::ElideRight, std::max(0.0, room.width()));
    p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace pelmora
