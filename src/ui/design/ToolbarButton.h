#pragma once
// The plain button of the context toolbar: a symbol, a title or both, drawn in the toolbar's
// text colour with a faint highlight under the pointer (and behind a toggle that is on). With a
// menu it opens the menu at once on a press; the menu's own arrow is not drawn.

#include <string>

#include <QMenu>
#include <QToolButton>

namespace pelmora {

class ToolbarButton : public QToolButton {
    Q_OBJECT

public:
    static constexpr double symbolSize = 16;
    static constexpr double fontSize = 13;
    static constexpr int height = 28;

    // `symbol` may be empty (a title only) and so may `title` (a symbol only).
    ToolbarButton(std::string symbol, const QString& title, QWidget* parent = nullptr);

    const std::string& symbol() const { return symbol_; }
    // A fixed width for the title (elided at its trailing end), or 0 for the title's own.
    void setTitleWidth(int width);
    // Help shown on hover; also the accessible name when the button has no title.
    void setHelp(const QString& help);
    // A menu of this button, opened at once on a press.
    QMenu* makeMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    int titleWidth_ = 0;
};

// A thin vertical line between groups of the toolbar.
class ToolbarDivider : public QWidget {
public:
    explicit ToolbarDivider(int height, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace pelmora
