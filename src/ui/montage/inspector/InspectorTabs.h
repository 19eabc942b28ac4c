#pragma once
// The clip inspector's tab bar: one tab per editor the inspected clip offers, sharing the row
// equally, the chosen one on the accent blue. A title too long for its tab shrinks to 80 % of
// its size and is then cut short. The bar keeps no choice of its own: it shows the selection
// it is given and tells a press through `onSelect`.

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

namespace pelmora {

struct InspectorTab {
    std::string id;
    std::string title;
    bool operator==(const InspectorTab&) const = default;
};

class InspectorTabs : public QWidget {
    Q_OBJECT

public:
    static constexpr double inset = 2;
    static constexpr double gap = 2;
    static constexpr double tabHeight = 24;
    static constexpr double fontSize = 11.5;
    static constexpr double smallestScale = 0.8;

    explicit InspectorTabs(std::function<void(const std::string& id)> onSelect,
                           QWidget* parent = nullptr);

    void setTabs(std::vector<InspectorTab> tabs);
    void setSelection(const std::string& id);
    const std::vector<InspectorTab>& tabs() const { return tabs_; }
    const std::string& selection() const { return selection_; }

    // Where the tab at `index` lies.
    QRectF tabRect(std::size_t index) const;
    // The title as drawn in a tab `width` wide: its font size (11.5 down to 80 % of it) and
    // its text, cut short with an ellipsis when even the smallest size does not fit.
    struct FittedTitle {
        double size = fontSize;
        QString text;
    };
    static FittedTitle fitTitle(const QString& title, double width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(const std::string&)> onSelect_;
    std::vector<InspectorTab> tabs_;
    std::string selection_;
};

}  // namespace pelmora
