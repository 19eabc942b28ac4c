/*
 * Measures and paints a tool button from a symbol name, the button's text and an optional fixed
 * title width. sizeHint and paintEvent share one rule for the title: it is left out when
 * isCompactTitle holds and there is a symbol to stand for it. A change to that rule, the insets or
 * the gap has to reach both, or the measured width no longer matches what is drawn.
 */
#include "ui/design/ToolbarButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/CompactTitle.h"
#include "ui/kit/Theme.h"

namespace pelmora {

namespace {

constexpr double kInset = 6;  // room around the content for the highlight
constexpr double kGap = 4;    // between the symbol and the title

}  // namespace

ToolbarButton::ToolbarButton(std::string symbol, const QString& title, QWidget* parent)
    : QToolButton(parent), symbol_(std::move(symbol)) {
    setText(title);
    setFont(makeInterfaceFont(fontSize));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // paintEvent reads underMouse, so the button must be repainted as the pointer enters and
    // leaves, which this attribute brings about.
    setAttribute(Qt::WA_Hover);
    if (!title.isEmpty()) setAccessibleName(title);
}

void ToolbarButton::setTitleWidth(int width) {
    titleWidth_ = width;
    updateGeometry();
}

void ToolbarButton::setHelp(const QString& help) {
    setToolTip(help);
    if (text().isEmpty()) setAccessibleName(help);
}

QMenu* ToolbarButton::makeMenu() {
    // setMenu takes no ownership; having the button as parent is what deletes the menu.
    auto* menu = new QMenu(this);
    setMenu(menu);
    setPopupMode(QToolButton::InstantPopup);
    return menu;
}

// A symbol alone is 12 + 16 = 28 wide, as wide as the button is high. A title of 40.3 beside it
// makes 28 + 40.3 + 4 = 72.3, rounded up to 73.
QSize ToolbarButton::sizeHint() const {
    double width = 2 * kInset;
    if (!symbol_.empty()) width += symbolSize;
    if (!text().isEmpty() && !(isCompactTitle(*this) && !symbol_.empty())) {
        const double title =
            titleWidth_ > 0 ? titleWidth_ : QFontMetricsF(font()).horizontalAdvance(text());
        width += title + (symbol_.empty() ? 0 : kGap);
    }
    return {int(std::ceil(width)), height};
}

void ToolbarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // An open menu keeps the button looking pressed after the mouse button is let go.
    const bool pressed = isDown() || (menu() && menu()->isVisible());
    double highlight = 0;
    if (isChecked()) highlight = 0.16;
    if (underMouse()) highlight = std::max(highlight, 0.08);
    if (pressed) highlight = 0.2;
    if (highlight > 0) {
        QPainterPath shape;
        shape.addRoundedRect(box, 7, 7);
        // When checked, the strength worked out above only decides that a fill is drawn: the
        // accent goes in at 0.35, hovered or pressed alike.
        QColor fill = isChecked() ? Theme::accent() : QColor(Qt::white);
        fill.setAlphaF(isChecked() ? 0.35f : float(highlight));
        p.fillPath(shape, fill);
    }
    const QColor ink = isEnabled() ? Theme::textPrimary() : Theme::textTertiary();
    double x = kInset;
    const double mid = height / 2.0;
    if (!symbol_.empty()) {
        drawSymbol(p, symbol_, QRectF(x, mid - symbolSize / 2, symbolSize, symbolSize), ink);
        x += symbolSize + kGap;
    }
    if (!text().isEmpty() && !(isCompactTitle(*this) && !symbol_.empty())) {
        const QFontMetricsF metrics(font());
        const double room = width() - x - kInset + (symbol_.empty() ? 0 : 0);
        const QString shown = metrics.elidedText(text(), Qt::ElideRight, std::max(room, 0.0));
        p.setFont(font());
        p.setPen(ink);
        p.drawText(QRectF(x, 0, std::max(room, 0.0), height), Qt::AlignLeft | Qt::AlignVCenter,
                   shown);
    }
}

// One pixel wide; the caller chooses only the height.
ToolbarDivider::ToolbarDivider(int height, QWidget* parent) : QWidget(parent) {
    setFixedSize(1, height);
}

void ToolbarDivider::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::strokeStrong());
}

}  // namespace pelmora
