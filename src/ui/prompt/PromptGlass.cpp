/*
 * Draws the shared surfaces of the prompt bar: a translucent fill with a hairline, capsule paths,
 * menu icons and a widget shadow. The functions keep no state of their own; the shadow lives on
 * the widget as its graphics effect.
 */
#include "ui/prompt/PromptGlass.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "platform/ui/Symbols.h"
#include "ui/kit/Theme.h"

namespace pelmora::PromptGlass {

void paint(QPainter& painter, const QPainterPath& shape, const QColor& tint) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Over the deep background the glass reads as a raised, slightly see-through panel.
    QColor base = Theme::panel();
    base.setAlphaF(0.86);
    painter.fillPath(shape, base);
    // The default tint is an invalid colour, which means no second fill.
    if (tint.isValid()) painter.fillPath(shape, tint);
    QPen hairline(QColor::fromRgbF(1, 1, 1, 0.1), 1);
    painter.setPen(hairline);
    painter.setBrush(Qt::NoBrush);
    // The outline goes on last, over both fills, and half its width falls outside the shape.
    painter.drawPath(shape);
    painter.restore();
}

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    const double radius = rect.height() / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QIcon symbolIcon(std::string_view symbol, const QColor& colour, int side) {
    // Twice the pixels at a device ratio of 2: a side of 16 gives a 32 pixel picture that is still
    // drawn in 16 units.
    QPixmap picture(side * 2, side * 2);
    picture.setDevicePixelRatio(2);
    // A new pixmap's contents are undefined until filled.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    drawSymbol(painter, symbol, QRectF(0, 0, side, side), colour);
    painter.end();
    return QIcon(picture);
}

void castShadow(QWidget* widget, double radius, const QColor& colour) {
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(widget->graphicsEffect());
    // An existing shadow is only adjusted; Qt deletes an effect of another kind when the new one
    // is installed.
    if (!shadow) {
        shadow = new QGraphicsDropShadowEffect(widget);
        shadow->setOffset(0, 0);
        widget->setGraphicsEffect(shadow);
    }
    shadow->setBlurRadius(radius);
    shadow->setColor(colour);
}

}  // namespace pelmora::PromptGlass
