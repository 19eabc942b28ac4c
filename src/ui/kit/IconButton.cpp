/*
 * Draws a symbol centred in a fixed square and runs the given action on click. Enter and leave
 * events set a hover flag that paintEvent reads together with the enabled state, and changes of
 * symbol or tint ask for a repaint only when the value differs.
 */
#include "ui/kit/IconButton.h"

#include <QPainter>

#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

IconButton::IconButton(std::string symbol, const QString& help, std::function<void()> action,
                       QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)) {
    setToolTip(help);
    setAccessibleName(help);
    setFixedSize(side, side);
    // A click leaves the keyboard focus where it was, and Tab passes the button by.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, side, side);
    if (hovering_ && isEnabled()) p.fillPath(makeSquircle(box, 8), whiteAt(0.07));
    const double em = 13;
    // A 13-pixel box centred in the 30-pixel square starts at (30 - 13) / 2 = 8.5.
    drawSymbol(p, symbol_, QRectF((side - em) / 2, (side - em) / 2, em, em),
               isEnabled() ? tint_.value_or(Theme::textPrimary()) : Theme::textTertiary());
}

void IconButton::setSymbol(std::string symbol) {
    if (symbol == symbol_) return;
    symbol_ = std::move(symbol);
    update();
}

void IconButton::setTint(std::optional<QColor> tint) {
    if (tint == tint_) return;
    tint_ = tint;
    update();
}

void IconButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace pelmora
