/*
 * Draws a row of equal segments and turns clicks and the left and right arrow keys into one
 * selected index. Both ways of choosing end in `choose`, which stores the index through
 * `setSelected` and then reports it to the callback; calling `setSelected` directly reports
 * nothing. Painting and hit-testing both take their geometry from `segmentRect`, so what is drawn
 * is what reacts. The pressed and hovered indexes are kept apart from the selection and change
 * only what is painted and which release counts as a click.
 */
#include "ui/shell/SegmentedControl.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewHelpers.h"

namespace pelmora {

SegmentedControl::SegmentedControl(std::vector<Item> items, int selected,
                                   std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), selected_(none), onSelect_(std::move(onSelect)) {
    setFont(makeInterfaceFont(12, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Without tracking, moves arrive only while a button is held, and hovering would not show.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // `selected_` starts as none so that this call can check the range; the callback does not run
    // for the starting choice.
    setSelected(selected);
}

std::vector<SegmentedControl::Item> SegmentedControl::titled(const std::vector<QString>& titles) {
    std::vector<Item> items;
    items.reserve(titles.size());
    for (const QString& title : titles) items.push_back({title, {}});
    return items;
}

void SegmentedControl::setSelected(int index) {
    const int next = index >= 0 && index < count() ? index : none;
    if (next == selected_) return;
    selected_ = next;
    update();
}

// Splits the width left after the padding evenly. At width 204 with four segments, each is 200 / 4
// = 50 wide and segment 1 starts at 2 + 50 = 52. The index check also keeps a count of zero away
// from the division. `QWidget::height()` is spelled out because the class's own constant `height`
// hides it.
QRectF SegmentedControl::segmentRect(int index) const {
    if (index < 0 || index >= count()) return {};
    const double inner = std::max(0.0, width() - 2 * padding);
    const double each = inner / count();
    return {padding + each * index, padding, each, std::max(0.0, QWidget::height() - 2 * padding)};
}

int SegmentedControl::segmentAt(QPointF point) const {
    // QRectF counts its edges as inside, so a point on a shared edge goes to the left segment. The
    // outer padding belongs to none.
    for (int i = 0; i < count(); ++i)
        if (segmentRect(i).contains(point)) return i;
    return none;
}

QSize SegmentedControl::sizeHint() const {
    const QFontMetricsF m(font());
    double widest = 16;
    for (const Item& item : items_)
        widest = std::max(widest, item.symbol.empty() ? m.horizontalAdvance(item.title) : 16.0);
    // Every segment gets the widest one's width. Two symbols give 2 * 2 + 2 * (16 + 20) = 76.
    const double w = 2 * padding + count() * (widest + 2 * titlePadding);
    return {static_cast<int>(std::ceil(w)), static_cast<int>(height)};
}

QSize SegmentedControl::minimumSizeHint() const {
    return {static_cast<int>(2 * padding + count() * 24), static_cast<int>(height)};
}

// The index is stored before the callback runs, so a `setSelected` made inside the callback is the
// one that lasts.
void SegmentedControl::choose(int index) {
    if (index == none || index == selected_) return;
    setSelected(index);
    if (onSelect_) onSelect_(index);
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = segmentAt(event->position());
    update();
}

// A click counts only when press and release fall in the same segment; dragging off before the
// release cancels it.
void SegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const int was = pressed_;
    pressed_ = none;
    update();
    if (was != none && segmentAt(event->position()) == was) choose(was);
}

void SegmentedControl::mouseMoveEvent(QMouseEvent* event) {
    const int under = segmentAt(event->position());
    if (under != hovered_) {
        hovered_ = under;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void SegmentedControl::leaveEvent(QEvent* event) {
    hovered_ = none;
    update();
    QWidget::leaveEvent(event);
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
    // An empty control must stop here, or Left would report index 0, which does not exist.
    if (count() == 0) return QWidget::keyPressEvent(event);
    // With nothing lit, Left starts past the end and picks the last segment, and Right starts
    // before the first and picks segment 0. At either end the clamp yields the lit index again,
    // which `choose` ignores.
    const int from = selected_ == none ? (event->key() == Qt::Key_Left ? count() : -1) : selected_;
    if (event->key() == Qt::Key_Left)
        choose(std::max(0, from - 1));
    else if (event->key() == Qt::Key_Right)
        choose(std::min(count() - 1, from + 1));
    else
        QWidget::keyPressEvent(event);
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.45);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = 7;
    p.setPen(QPen(Theme::stroke(), 1));
    p.setBrush(QColor(0, 0, 0, 89));
    p.drawRoundedRect(box, radius, radius);
    for (int i = 0; i < count(); ++i) {
        const QRectF segment = segmentRect(i);
        const bool lit = i == selected_;
        if (lit) {
            p.setPen(QPen(Theme::strokeStrong(), 1));
            p.setBrush(whiteAt(pressed_ == i ? 0.1 : 0.16));
            p.drawRoundedRect(segment.adjusted(0.5, 0.5, -0.5, -0.5), radius - 2, radius - 2);
        } else if (i == pressed_ || i == hovered_) {
            p.setPen(Qt::NoPen);
            p.setBrush(whiteAt(i == pressed_ ? 0.1 : 0.05));
            p.drawRoundedRect(segment, radius - 2, radius - 2);
        } else if (i > 0 && i - 1 != selected_) {
            // A divider between two unlit segments.
            p.setPen(QPen(Theme::stroke(), 1));
            p.drawLine(QPointF(segment.left(), segment.top() + 5),
                       QPointF(segment.left(), segment.bottom() - 5));
        }
        const QColor ink = lit ? Theme::textPrimary() : Theme::textSecondary();
        if (!items_[static_cast<std::size_t>(i)].symbol.empty()) {
            const double side = std::min(14.0, segment.height() - 6);
            const QRectF glyph(segment.center().x() - side / 2, segment.center().y() - side / 2,
                               side, side);
            drawSymbol(p, items_[static_cast<std::size_t>(i)].symbol, glyph, ink);
        } else {
            p.setFont(font());
            p.setPen(ink);
            const QRectF text = segment.adjusted(4, 0, -4, 0);
            p.drawText(text, Qt::AlignCenter,
                       QFontMetricsF(font()).elidedText(items_[static_cast<std::size_t>(i)].title,
                                                        Qt::ElideRight, text.width()));
        }
    }
    if (hasFocus()) {
        p.setPen(QPen(withAlpha(Theme::accent(), 0.6), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
}

}  // namespace pelmora
