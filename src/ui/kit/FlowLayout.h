#pragma once
// A layout that places its items at their ideal sizes left to right and starts a new row when
// the next item would pass the width it is given (600 points when it is given none), `spacing`
// apart within a row and between rows.

#include <QLayout>
#include <QList>

namespace pelmora {

class FlowLayout : public QLayout {
public:
    static constexpr int unproposedWidth = 600;

    explicit FlowLayout(int spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    // Places the items in `rect` (only measures when `apply` is false); answers the height.
    int place(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int gap_;
};

}  // namespace pelmora
