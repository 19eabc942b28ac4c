/*
 * Draws a flat tile whose look follows from its current and enabled states and from whether it has
 * a name. The owner sets the current state; a click does not change it here.
 */
#include "ui/image/ProToolButton.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Theme.h"

namespace pelmora {

ProToolButton::ProToolButton(std::string symbol, QString name, QSize size, double radius,
                             QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), name_(std::move(name)), size_(size),
      radius_(radius) {
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(name_);
}

void ProToolButton::setCurrent(bool current) {
    if (current == current_) return;
    current_ = current;
    update();
}

QSize ProToolButton::sizeHint() const { return size_; }

// Lets a layout squeeze the width down to 10 while the height stays.
QSize ProToolButton::minimumSizeHint() const { return {10, size_.height()}; }

void ProToolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.35);
    const QRectF tile = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(tile, radius_, radius_);
    if (current_) {
        QLinearGradient fill = Theme::blueVioletGradient();
        // Gradient coordinates are relative to the filled shape, so the fill scales with the tile.
        fill.setCoordinateMode(QGradient::ObjectMode);
        p.fillPath(shape, fill);
    } else {
        p.fillPath(shape, QColor(255, 255, 255, int(0.05 * 255)));
    }
    const QColor ink = current_ ? QColor(Qt::white) : Theme::textSecondary();
    if (name_.isEmpty()) {
        drawSymbol(p, symbol_, QRectF(tile.center() - QPointF(8, 8), QSizeF(16, 16)), ink);
        return;
    }
    // A symbol over its name, centred, 3 points apart.
    const QFont font = makeInterfaceFont(9.5);
    const QFontMetricsF metrics(font);
    // With a text height of 11 the total is 30, so on a tile 40 high the symbol starts at 5 and
    // the name at 24.
    const double total = 16 + 3 + metrics.height();
    const double top = tile.center().y() - total / 2;
    drawSymbol(p, symbol_, QRectF(tile.center().x() - 8, top, 16, 16), ink);
    p.setFont(font);
    p.setPen(ink);
    const QRectF line(tile.left() + 2, top + 19, tile.width() - 4, metrics.height());
    p.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter,
               metrics.elidedText(name_, Qt::ElideRight, line.width()));
}

}  // namespace pelmora
