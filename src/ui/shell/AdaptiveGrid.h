#pragma once
// The panels' grids: equal flexible columns, either a fixed number of them or as many of at
// least `minColumn` points as the width holds (max(1, ⌊(w + gap) ÷ (min + gap)⌋)); each item
// fills its column's width, and a row is as tall as its tallest item. Adaptive columns given a
// maximum stop growing there, and the narrower grid is centred in the width.

#include <QLayout>
#include <QList>

namespace pelmora {

class AdaptiveGrid : public QLayout {
public:
    struct Spacing {
        int column = 8;
        int row = 8;
    };

    // A grid of `columns` columns.
    static AdaptiveGrid* fixed(int columns, Spacing spacing, QWidget* parent = nullptr);
    // A grid of as many columns of at least `minColumn` as fit.
    static AdaptiveGrid* adaptive(int minColumn, Spacing spacing, QWidget* parent = nullptr);
    // The same, with columns at most `maxColumn` wide.
    static AdaptiveGrid* adaptive(int minColumn, int maxColumn, Spacing spacing,
                                  QWidget* parent = nullptr);
    ~AdaptiveGrid() override;

    // The column count for a width.
    static int countColumns(int width, int minColumn, int gap);
    int columnsFor(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    AdaptiveGrid(int columns, int minColumn, Spacing spacing, QWidget* parent);
    int place(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int columns_;    // 0: adaptive
    int minColumn_;
    int maxColumn_ = 0;  // 0: no maximum
    Spacing spacing_;
};

}  // namespace pelmora
