#pragma once
// The agent's log above the compact bar: a header ("Agent" in cyan and a close button) over
// the lines, the request line ("› …") in bright text and the steps in muted text, wrapping,
// in a panel at most 140 high that scrolls (it does not follow new lines by itself), on glass
// at most 760 wide.

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace pelmora {

class AgentLogView : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxLinesHeight = 140;
    static constexpr int maxWidth = 760;

    AgentLogView(std::function<void()> onClose, QWidget* parent = nullptr);
    void setLines(const std::vector<std::string>& lines);
    const std::vector<std::string>& lines() const { return lines_; }
    // The label of each line, in order.
    std::vector<QLabel*> lineLabels() const;
    QScrollArea* scrollArea() const { return scroll_; }
    QAbstractButton* closeButton() const { return close_; }
    // Whether a line is drawn in the bright text (the request line).
    static bool isRequestLine(const std::string& line);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The lines' panel as tall as its wrapped lines at the width now, up to the limit.
    void fitLines();

    std::function<void()> onClose_;
    std::vector<std::string> lines_;
    QScrollArea* scroll_;
    QWidget* column_;
    QVBoxLayout* columnLayout_;
    QAbstractButton* close_;
};

}  // namespace pelmora
