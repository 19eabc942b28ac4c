#pragma once
// The design side of the open project: the page canvas clipped to continuous corners of radius
// 16 in the centre, with the floating context toolbar centred 10 points below its top, under a
// column kept for the bars that stack below the toolbar, on the workspace's deep background
// with 8 points of padding.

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

    explicit DesignWorkspace(ProjectEditor& editor, QWidget* parent = nullptr);

    DesignCanvas* canvas() const { return canvas_; }
    // The column over the canvas, 10 points from its top, for the context toolbar.
    QWidget* overlayColumn() const { return column_; }
    ContextToolbar* contextToolbar() const { return toolbar_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ProjectEditor& editor_;
    DesignCanvas* canvas_;
    QWidget* column_;
    ContextToolbar* toolbar_;
};

}  // namespace pelmora
