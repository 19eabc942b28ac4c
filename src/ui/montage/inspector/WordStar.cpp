/*
 * Draws a small star button whose symbol and colour follow setKey, which asks for a repaint only
 * when one of them changes.
 */
#include "ui/montage/inspector/WordStar.h"

#include <QPainter>

#include "platform/ui/Symbols.h"
#include "ui/kit/Theme.h"

namespace pelmora {

WordStar::WordStar(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(16, 20);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // key_ is already false here, but colour_ is still invalid, so the call does set the muted
    // colour.
    setKey(false, {});
}

void WordStar::setKey(bool key, QColor keyColour) {
    QColor plain = Theme::textSecondary();
    plain.setAlphaF(0.6f);
    const QColor colour = key ? keyColour : plain;
    if (key == key_ && colour == colour_) return;
    key_ = key;
    colour_ = colour;
    update();
}

void WordStar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred in 16 × 20, the symbol starts at 3.5, 5.5.
    const double side = 9;
    drawSymbol(p, symbol(), QRectF((width() - side) / 2, (height() - side) / 2, side, side), colour_);
}

}  // namespace pelmora
