#pragma once
// A row of equal segments in one capsule, one of them lit, or none when the value it shows
// matches no segment. A segment shows a title or a symbol. Choosing a segment lights it and
// calls `onSelect` with its index; a caller that refuses the choice sets its own value back with
// `setSelected`. Choosing the lit segment again calls nothing.

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

namespace pelmora {

class SegmentedControl : public QWidget {
    Q_OBJECT

public:
    static constexpr int none = -1;
    static constexpr double padding = 2;
    static constexpr double height = 24;
    static constexpr double titlePadding = 10;

    struct Item {
        QString title;       // shown when there is no symbol; also the segment's accessible name
        std::string symbol;  // a symbol name (platform/ui/Symbols), drawn instead of the title
    };

    SegmentedControl(std::vector<Item> items, int selected, std::function<void(int)> onSelect,
                     QWidget* parent = nullptr);
    // Segments showing these titles.
    static std::vector<Item> titled(const std::vector<QString>& titles);

    int selected() const { return selected_; }
    // An index outside the segments lights none.
    void setSelected(int index);
    int count() const { return static_cast<int>(items_.size()); }
    const Item& item(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    // Where a segment lies; its centre is where a click chooses it.
    QRectF segmentRect(int index) const;
    // The segment under a point, or none.
    int segmentAt(QPointF point) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(int index);

    std::vector<Item> items_;
    int selected_;
    std::function<void(int)> onSelect_;
    int pressed_ = none;
    int hovered_ = none;
};

}  // namespace pelmora
