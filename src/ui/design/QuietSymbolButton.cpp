/*
 * Sizes and paints a capsule button with a symbol and an optional title. sizeHint and paintEvent
 * add up the same constants and both ask isCompactTitle whether the title counts, so a change to
 * the spacing in one must be matched in the other.
 */
#include "ui/design/QuietSymbolButton.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/CompactTitle.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

constexpr double quietSymbolSide = 13;
constexpr double quietGap = 5;
constexpr double quietSide = 11;

}  // namespace

QuietSymbolButton::QuietSymbolButton(const QString& title, std::string symbol, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)) {
    setText(title);
    // The title stays available to assistive tools when the compact form leaves it unpainted.
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

// A title 60 wide gives 60 + 5 + 13 + 2 * 11 = 100; the compact form gives 13 + 22 = 35.
QSize QuietSymbolButton::sizeHint() const {
    const QFontMetricsF m(Theme::bodyMedium());
    const double title = isCompactTitle(*this) ? 0 : m.horizontalAdvance(text()) + quietGap;
    return {static_cast<int>(std::ceil(title + quietSymbolSide + 2 * quietSide)),
            static_cast<int>(std::ceil(m.height() + 12))};
}

void QuietSymbolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    p.fillPath(makeCapsule(box), whiteAt(isDown() ? 0.12 : 0.07));
    QPainterPath border = makeCapsule(box);
    // The inner capsule is inset by 1, and odd-even filling leaves just the ring between the two,
    // which can then take a gradient brush.
    border.addPath(makeCapsule(box.adjusted(1, 1, -1, -1)));
    border.setFillRule(Qt::OddEvenFill);
    p.fillPath(border, QBrush(Theme::strokeGradient()));
    const QFontMetricsF m(Theme::bodyMedium());
    const double content = quietSymbolSide + (isCompactTitle(*this) ? 0 : quietGap + m.horizontalAdvance(text()));
    // At the hinted width of 100 the content is 78, so left is 11, the same as quietSide, and the
    // title starts at 29.
    const double left = (box.width() - content) / 2;
    drawSymbol(p, symbol_,
               QRectF(left, (box.height() - quietSymbolSide) / 2, quietSymbolSide, quietSymbolSide),
               Theme::textPrimary());
    if (isCompactTitle(*this)) return;
    p.setFont(Theme::bodyMedium());
    p.setPen(Theme::textPrimary());
    p.drawText(QRectF(left + quietSymbolSide + quietGap, 0, box.width(), box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace pelmora
