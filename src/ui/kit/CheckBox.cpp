/*
 * Paints a check box and its title by hand, in place of the platform style. boxRect places the box
 * from the current height, and both the size hint and the painting build on the same box side and
 * title gap. The checked and pressed states still come from QCheckBox, so only the look, the size
 * and the clickable area are replaced here.
 */
#include "ui/kit/CheckBox.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

CheckBox::CheckBox(const QString& title, QWidget* parent) : QCheckBox(title, parent) {
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::bodyMedium());
}

QSize CheckBox::sizeHint() const {
    const QFontMetricsF m(font());
    // Width is box, gap and title plus 2 spare: a title 40.3 wide asks for 67.
    return {static_cast<int>(std::ceil(boxSide + titleGap + m.horizontalAdvance(text()) + 2)),
            static_cast<int>(std::ceil(std::max(boxSide + 4, m.height() + 4)))};
}

QRectF CheckBox::boxRect() const {
    return {1, (height() - boxSide) / 2, boxSide, boxSide};
}

// A click on the title or the empty space beside it counts too, not just one on the box.
bool CheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void CheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.45);
    const QRectF box = boxRect();
    QPainterPath shape;
    shape.addRoundedRect(box, 4, 4);
    if (isChecked()) {
        p.fillPath(shape, isDown() ? Theme::accent().darker(115) : Theme::accent());
        QPen tick(Theme::backgroundDeep(), 2.0);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        p.setPen(tick);
        QPainterPath mark;
        mark.moveTo(box.left() + 4, box.center().y() + 0.2);
        mark.lineTo(box.left() + 6.8, box.bottom() - 4.2);
        mark.lineTo(box.right() - 3.8, box.top() + 4.6);
        p.drawPath(mark);
    } else {
        // Raised off the sheet, with a border that reads on the darkest panels.
        p.fillPath(shape, whiteAt(isDown() ? 0.16 : 0.08));
        QPen edge(whiteAt(underMouse() ? 0.55 : 0.42), 1.2);
        p.setPen(edge);
        p.setBrush(Qt::NoBrush);
        // Half of the 1.2 pen falls on each side of its line, so the 0.6 inset keeps the stroke
        // within the box.
        p.drawRoundedRect(box.adjusted(0.6, 0.6, -0.6, -0.6), 3.5, 3.5);
    }
    if (hasFocus()) {
        p.setPen(QPen(withAlpha(Theme::accent(), 0.6), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-2, -2, 2, 2), 5.5, 5.5);
    }
    p.setOpacity(isEnabled() ? 1 : 0.45);
    p.setFont(font());
    p.setPen(Theme::textPrimary());
    p.drawText(QRectF(box.right() + titleGap, 0, width() - box.right() - titleGap, height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace pelmora
