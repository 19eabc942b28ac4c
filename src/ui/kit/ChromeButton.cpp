/*
 * Draws a capsule button whose symbol and title are centred as one group. sizeHint and paintEvent
 * work out the content width by the same rule from the symbol, the title and the compact mark, so
 * a change to one has to be made in the other. The hover state is kept by the enter and leave
 * events, each of which asks for a repaint.
 */
#include "ui/kit/ChromeButton.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/CompactTitle.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

constexpr double symbolSize = 15;
constexpr double gap = 6;
constexpr double padding = 14;
constexpr double buttonHeight = 32;

}  // namespace

ChromeButton::ChromeButton(const QString& title, std::string symbol, Kind kind, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), kind_(kind) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

QSize ChromeButton::sizeHint() const {
    const QFontMetricsF metrics(Theme::bodyMedium());
    // Compact counts only with a symbol to show; a button without one would be left blank.
    const bool compact = isCompactTitle(*this) && !symbol_.empty();
    const QString title = compact ? QString() : text();
    // Compact halves the padding: 2 * 7 + 15 makes a lone symbol's button 29 wide.
    double width = 2 * (compact ? padding / 2 : padding) + metrics.horizontalAdvance(title);
    if (!symbol_.empty()) width += symbolSize + (title.isEmpty() ? 0 : gap);
    return {static_cast<int>(std::ceil(width)), static_cast<int>(buttonHeight)};
}

void ChromeButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ChromeButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ChromeButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath capsule = makeCapsule(box);
    QColor ink;
    // The prominent kind is tested first, so it looks the same checked or not.
    if (kind_ == Kind::prominent) {
        p.fillPath(capsule, QBrush(Theme::buttonGradient()));
        if (isDown()) p.fillPath(capsule, QColor(0, 0, 0, 30));
        ink = Theme::backgroundDeep();
    } else if (isChecked()) {
        QColor fill = Theme::accent();
        fill.setAlphaF(0.18);
        p.fillPath(capsule, fill);
        ink = Theme::accent();
    } else {
        QColor fill = QColor::fromRgbF(1, 1, 1, hovered_ || isDown() ? 0.1 : 0.05);
        p.fillPath(capsule, fill);
        ink = hovered_ ? Theme::textPrimary() : Theme::textSecondary();
    }
    // Set after the capsule is filled, so a disabled button fades its symbol and title only.
    if (!isEnabled()) p.setOpacity(0.4);
    const QFontMetricsF metrics(Theme::bodyMedium());
    const QString title = isCompactTitle(*this) && !symbol_.empty() ? QString() : text();
    double content = metrics.horizontalAdvance(title);
    if (!symbol_.empty()) content += symbolSize + (title.isEmpty() ? 0 : gap);
    double x = (width() - content) / 2;
    if (!symbol_.empty()) {
        drawSymbol(p, symbol_, QRectF(x, (height() - symbolSize) / 2, symbolSize, symbolSize), ink);
        // The gap is added even without a title, which then draws nothing.
        x += symbolSize + gap;
    }
    p.setFont(Theme::bodyMedium());
    p.setPen(ink);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
}

}  // namespace pelmora
