#pragma once
// The design side of the open project: the page canvas clipped to continuous corners of radius
// 16 in the centre, with the floating context toolbar centred 10 points below its top, under a
// column kept for the bars that stack below the toolbar, on the workspace's deep background
// with 8 points of padding.

#include <functional>

#include <QWidget>

#include "editor/ProjectEditor.h"

namespace pelmora {

class ContextToolbar;
class DesignCanvas;

class DesignWorkspace : public QWidget {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 16;
    static constexpr int padding = 8;

    // Makes the prompt bar that stands at the foot of the canvas column (installed at start-up
    // by whoever provides it; none leaves the foot empty).
    using PromptBarMaker = std::function<QWidget*(ProjectEditor& editor, QWidget* parent)>;
    static PromptBarMaker& promptBarMaker();

    explicit DesignWorkspace(ProjectEditor& editor, QWidget* parent = nullptr);

    DesignCanvas* canvas() const { return canvas_; }
    // The column over the canvas, 10 points from its top, for the context toolbar.
    QWidget* overlayColumn() const { return column_; }
    ContextToolbar* contextToolbar() const { return toolbar_; }
    QWidget* promptBar() const { return promptBar_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The prompt bar at the foot of the canvas, as tall as it asks.
    void placePromptBar();

    ProjectEditor& editor_;
    DesignCanvas* canvas_;
    QWidget* column_;
    ContextToolbar* toolbar_;
    QWidget* promptBar_ = nullptr;
};

}  // namespace pelmora
