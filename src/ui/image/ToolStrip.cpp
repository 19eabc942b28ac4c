/*
 * Makes a button for each canvas tool and places them in a grid by hand, without a Qt layout. A
 * click only sets the editor's tool; the highlight moves when the editor's settled signal reaches
 * follow(), so a tool changed elsewhere lights up the same way. The buttons are stored by the
 * tool's enum value, which also decides their place in the grid.
 */
#include "ui/image/ToolStrip.h"

#include <QPainter>

#include "editor/ProjectEditor.h"
#include "ui/image/ProToolButton.h"
#include "ui/kit/Theme.h"

namespace pelmora {

ToolStrip::ToolStrip(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(&editor) {
    setObjectName("toolStrip");
    for (CanvasTool tool : allCases<CanvasTool>()) {
        auto* b = new ProToolButton(std::string(getSymbol(tool)), {}, {buttonWidth, buttonHeight}, 8,
                                    this);
        b->setObjectName(QString::fromUtf8("tool-") + QString::fromUtf8(getRawValue(tool).data()));
        b->setAccessibleName(QString::fromUtf8(getHelp(tool).data(), int(getHelp(tool).size())));
        b->setToolTip(tooltipOf(tool));
        connect(b, &QAbstractButton::clicked, this, [this, tool] {
            if (editor_ && editor_->isAlive()) editor_->setTool(tool);
        });
        // The values must run from 0 to 14 without a gap, as layoutButtons() uses every slot
        // without a null test.
        buttons_[static_cast<std::size_t>(tool)] = b;
    }
    connect(&editor, &ProjectEditor::settled, this, &ToolStrip::follow);
    // Called by hand to light the starting tool before any signal comes.
    follow(EditorField::tool);
    layoutButtons();
}

QString ToolStrip::tooltipOf(CanvasTool tool) {
    return QString::fromUtf8(getHelp(tool).data(), int(getHelp(tool).size()));
}

ProToolButton* ToolStrip::button(CanvasTool tool) const {
    return buttons_[static_cast<std::size_t>(tool)];
}

// Rows are rounded up: 15 buttons give (15 + 5) / 6 = 3. The hint is then 282 by 132.
QSize ToolStrip::sizeHint() const {
    const int rows = (int(buttons_.size()) + columns - 1) / columns;
    return {2 * padding + columns * buttonWidth + (columns - 1) * gap,
            2 * padding + rows * buttonHeight + (rows - 1) * gap};
}

void ToolStrip::follow(EditorField field) {
    if (field != EditorField::tool || !editor_ || !editor_->isAlive()) return;
    for (CanvasTool tool : allCases<CanvasTool>())
        button(tool)->setCurrent(editor_->getTool() == tool);
}

void ToolStrip::layoutButtons() {
    // The grid is centred in the strip's width.
    const int gridWidth = columns * buttonWidth + (columns - 1) * gap;
    // At width 300 the 258-wide grid starts at 21. In a narrower strip the left padding holds at
    // 12.
    const int left = std::max(padding, (width() - gridWidth) / 2);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // Fills row by row: index 7 lands in column 1 of row 1, counted from zero.
        const int column = int(i) % columns, row = int(i) / columns;
        buttons_[i]->setGeometry(left + column * (buttonWidth + gap),
                                 padding + row * (buttonHeight + gap), buttonWidth, buttonHeight);
    }
}

void ToolStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutButtons();
}

void ToolStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Theme::drawEdgeLine(p, QRectF(rect()), Theme::Edge::bottom, layoutDirection());
}

}  // namespace pelmora
