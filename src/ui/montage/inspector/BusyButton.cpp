/*
 * Draws a capsule button by hand and switches it between an idle and a busy state. setBusy and
 * setTitle change the state, then ask for a new layout and a repaint; sizeHint and paintEvent both
 * derive their content from shownTitle, showsSymbol and the badge, so a part added to one must be
 * added to the other. From left to right come spinner, symbol and title, with the badge fixed to
 * the right edge. The spinner is a child widget that place positions, while the rest is painted.
 */
#include "ui/montage/inspector/BusyButton.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

namespace {

QFont busyBadgeFont() { return makeInterfaceFont(8, QFont::Black); }
constexpr double badgePadX = 4;
constexpr double badgePadY = 2;

// Measured with the same font that paints the badge, and rounded up so the text is not cut.
// sizeHint and badgeRect share this size.
QSizeF busyBadgeSize(const QString& text) {
    const QFontMetricsF m(busyBadgeFont());
    return {std::ceil(m.horizontalAdvance(text)) + 2 * badgePadX, std::ceil(m.height()) + 2 * badgePadY};
}

}  // namespace

BusyButton::BusyButton(Look look, QWidget* parent)
    : QAbstractButton(parent), look_(std::move(look)), spinner_(new Spinner(spinnerSide, this)) {
    // Reads look_, not the parameter, which has already been moved from.
    setText(look_.title);
    setAccessibleName(look_.title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(look_.badge ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    spinner_->hide();
}

void BusyButton::setBusy(bool busy) {
    // A repeated value stops here, so callers may report the same state again at no cost.
    if (busy == busy_) return;
    busy_ = busy;
    setEnabled(!busy);
    spinner_->setVisible(busy);
    // Must follow the change of busy_, since shownTitle chooses the title by it.
    setAccessibleName(shownTitle());
    updateGeometry();
    place();
    update();
}

void BusyButton::setTitle(const QString& title) {
    if (title == look_.title) return;
    // While a busy title is showing, the new title is only stored and appears once the work ends.
    look_.title = title;
    setText(title);
    setAccessibleName(shownTitle());
    updateGeometry();
    update();
}

QString BusyButton::shownTitle() const {
    // The button's text, which another view may stand in for a while (a download's progress).
    return busy_ && !look_.busyTitle.isEmpty() ? look_.busyTitle : text();
}

// With a symbol the idle width is the title plus 44: 12 + 14 + 6 before it and 12 after. Busy, a
// spinner that replaces the symbol gives 44 again, while one beside it gives 64. A badge adds its
// own width and one more gap.
QSize BusyButton::sizeHint() const {
    const QFontMetricsF m(Theme::bodyMedium());
    double width = padding * 2 + std::ceil(m.horizontalAdvance(shownTitle()));
    if (showsSymbol()) width += symbolSide + gap;
    if (busy_) width += spinnerSide + gap;
    if (look_.badge) width += gap + busyBadgeSize(*look_.badge).width();
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(m.height() + 12))};
}

std::optional<QRectF> BusyButton::badgeRect() const {
    if (!look_.badge) return std::nullopt;
    const QSizeF size = busyBadgeSize(*look_.badge);
    return QRectF(width() - padding - size.width(), (height() - size.height()) / 2, size.width(),
                  size.height());
}

bool BusyButton::hitButton(const QPoint& pos) const {
    // Tests the centre of the pixel, so presses in the corners outside the capsule do not count.
    return makeCapsule(rect()).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void BusyButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    place();
}

void BusyButton::place() {
    spinner_->move(static_cast<int>(padding), (height() - spinnerSide) / 2);
}

void BusyButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    p.fillPath(makeCapsule(box), whiteAt(isDown() ? 0.12 : 0.07));
    // Two capsules one pixel apart under the odd-even rule fill only the ring between them, which
    // makes the border.
    QPainterPath band = makeCapsule(box);
    band.addPath(makeCapsule(box.adjusted(1, 1, -1, -1)));
    band.setFillRule(Qt::OddEvenFill);
    p.fillPath(band, QBrush(Theme::strokeGradient()));
    // Disabled while busy: the row dims, as a disabled button's label does.
    if (!isEnabled()) p.setOpacity(disabledOpacity);

    double x = padding;
    if (busy_) x += spinnerSide + gap;
    const double middle = box.center().y();
    if (showsSymbol()) {
        drawSymbol(p, look_.symbol, QRectF(x, middle - symbolSide / 2, symbolSide, symbolSide),
                   Theme::textPrimary());
        x += symbolSide + gap;
    }
    // The title gets what lies between x and right, and is elided when that is too narrow. The
    // limit at 0 keeps the width from going negative on a very small button.
    double right = box.right() - padding;
    if (const std::optional<QRectF> badge = badgeRect()) {
        p.fillPath(makeCapsule(*badge), Theme::green());
        p.setFont(busyBadgeFont());
        p.setPen(Theme::backgroundDeep());
        p.drawText(*badge, Qt::AlignCenter, *look_.badge);
        right = badge->left() - gap;
    }
    const QFont font = Theme::bodyMedium();
    p.setFont(font);
    p.setPen(Theme::textPrimary());
    const QRectF titleBox(x, box.top(), std::max(0.0, right - x), box.height());
    p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(shownTitle(), Qt::ElideRight, titleBox.width()));
}

}  // namespace pelmora
