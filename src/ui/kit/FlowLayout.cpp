/*
 * Wraps items into rows with one routine, place, that serves both measuring and moving.
 * heightForWidth and the size hints run it without applying, and setGeometry runs it again to move
 * the items, so the height reported for a width matches the rows laid out at that width. The
 * layout owns its items and deletes those still in it when it is destroyed.
 */
#include "ui/kit/FlowLayout.h"

#include <algorithm>

namespace pelmora {

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const {
    return place(QRect(0, 0, width, 0), false);
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

QSize FlowLayout::sizeHint() const {
    int widest = 0;
    for (QLayoutItem* item : items_) widest = std::max(widest, item->sizeHint().width());
    const int width = std::max(unproposedWidth, widest);
    return {width, heightForWidth(width)};
}

QSize FlowLayout::minimumSize() const {
    int widest = 0;
    for (QLayoutItem* item : items_) widest = std::max(widest, item->sizeHint().width());
    return {widest, heightForWidth(std::max(widest, 1))};
}

int FlowLayout::place(const QRect& rect, bool apply) const {
    int x = rect.x(), y = rect.y(), rowHeight = 0;
    bool rowStarted = false;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint();
        // QRect::right() is x + width - 1, hence the + 1: with width 100 and spacing 8, two
        // 46-wide items share a row (54 + 46 = 100). The first item never wraps, even when it is
        // wider than the rectangle.
        if (rowStarted && x + size.width() > rect.right() + 1) {
            x = rect.x();
            y += rowHeight + gap_;
            rowHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + gap_;
        rowHeight = std::max(rowHeight, size.height());
        rowStarted = true;
    }
    return rowStarted ? y + rowHeight - rect.y() : 0;
}

}  // namespace pelmora
