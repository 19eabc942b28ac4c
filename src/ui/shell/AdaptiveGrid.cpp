/*
 * Lays items out row by row in columns of equal width. place() does all the arithmetic, either as
 * a dry run that only measures the height or while moving the items, so the height promised for a
 * width matches the one used. Hidden items take no cell.
 */
#include "ui/shell/AdaptiveGrid.h"

#include <algorithm>

#include <QWidget>

namespace pelmora {

AdaptiveGrid::AdaptiveGrid(int columns, int minColumn, Spacing spacing, QWidget* parent)
    : QLayout(parent), columns_(columns), minColumn_(minColumn), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The 10 plays no part in the column count, which is fixed here; it only feeds sizeHint() and
// minimumSize().
AdaptiveGrid* AdaptiveGrid::fixed(int columns, Spacing spacing, QWidget* parent) {
    return new AdaptiveGrid(std::max(1, columns), 10, spacing, parent);
}

AdaptiveGrid* AdaptiveGrid::adaptive(int minColumn, Spacing spacing, QWidget* parent) {
    return new AdaptiveGrid(0, std::max(1, minColumn), spacing, parent);
}

AdaptiveGrid* AdaptiveGrid::adaptive(int minColumn, int maxColumn, Spacing spacing,
                                     QWidget* parent) {
    AdaptiveGrid* grid = adaptive(minColumn, spacing, parent);
    // A maximum below the minimum is raised to it: 200 and 150 give columns capped at 200.
    grid->maxColumn_ = std::max(grid->minColumn_, maxColumn);
    return grid;
}

// The layout owns its items and must delete them itself; QLayout does not.
AdaptiveGrid::~AdaptiveGrid() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

int AdaptiveGrid::countColumns(int width, int minColumn, int gap) {
    if (minColumn + gap <= 0) return 1;
    // The last column has no gap after it, so one gap is added to the width before dividing. With
    // width 500, minimum 150 and gap 8, 508 / 158 gives 3 columns.
    return std::max(1, (width + gap) / (minColumn + gap));
}

int AdaptiveGrid::columnsFor(int width) const {
    return columns_ > 0 ? columns_ : countColumns(width, minColumn_, spacing_.column);
}

void AdaptiveGrid::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* AdaptiveGrid::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* AdaptiveGrid::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int AdaptiveGrid::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), false); }

void AdaptiveGrid::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

QSize AdaptiveGrid::sizeHint() const {
    // An adaptive grid has no count until it has a width, so it asks for two columns.
    const int columns = columns_ > 0 ? columns_ : 2;
    const int width = columns * minColumn_ + (columns - 1) * spacing_.column;
    return {width, place(QRect(0, 0, std::max(width, 200), 0), false)};
}

QSize AdaptiveGrid::minimumSize() const { return {minColumn_, 0}; }

int AdaptiveGrid::place(const QRect& rect, bool apply) const {
    const int columns = columnsFor(rect.width());
    double column =
        std::max(0.0, (rect.width() - spacing_.column * (columns - 1)) / double(columns));
    if (maxColumn_ > 0) column = std::min(column, double(maxColumn_));
    // Capped columns leave room on both sides: the grid sits in the middle.
    const double used = columns * column + spacing_.column * (columns - 1);
    const int left = rect.x() + std::max(0, int((rect.width() - used) / 2));
    int y = rect.y();
    int rowHeight = 0;
    int shown = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const int index = shown % columns;
        if (index == 0 && shown > 0) {
            // The finished row's height is added only when another item follows; the last row is
            // added in the return value.
            y += rowHeight + spacing_.row;
            rowHeight = 0;
        }
        const int width = int(column);
        const int height =
            item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
        if (apply) {
            // The position uses the unrounded column width, so rounding does not add up along a
            // row: three columns in 500 with gap 8 are 161.33 wide and start at 0, 169 and 338.
            const int x = left + int(index * (column + spacing_.column));
            item->setGeometry(QRect(x, y, width, height));
        }
        rowHeight = std::max(rowHeight, height);
        ++shown;
    }
    return shown == 0 ? 0 : y + rowHeight - rect.y();
}

}  // namespace pelmora
