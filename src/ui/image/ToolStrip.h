#pragma once
// The head of the Pro panel: one button for each of the fifteen photo tools in six columns of
// 38 points (rows of 6, 6 and 3), the current tool lit with the accent gradient. A button sets
// the editor's tool; a tool whose canvas overlay is not in this build is dimmed, takes no
// click, and says so at the end of its tooltip.

#include <array>
#include <QPointer>
#include <QWidget>

#include "render/PaintTools.h"

namespace pelmora {

class ProjectEditor;
enum class EditorField;
class ProToolButton;

class ToolStrip : public QWidget {
    Q_OBJECT

public:
    static constexpr int columns = 6;
    static constexpr int buttonWidth = 38;
    static constexpr int buttonHeight = 32;
    static constexpr int gap = 6;
    static constexpr int padding = 12;

    explicit ToolStrip(ProjectEditor& editor, QWidget* parent = nullptr);

    ProToolButton* button(CanvasTool tool) const;
    // The tooltip of a tool's button.
    static QString tooltipOf(CanvasTool tool);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow(EditorField field);
    void layoutButtons();

    QPointer<ProjectEditor> editor_;
    std::array<ProToolButton*, 15> buttons_{};
};

}  // namespace pelmora
