#pragma once
// Pointing at things for the editing agent: the layer over the preview picture that draws the
// marks of the shown moment (numbered by their place among all marks) and, while drawing mode
// is on, records a stroke under the crosshair; and the transport bar's two controls, the
// drawing-mode button and the button that removes every mark. The layer lets the pointer
// through while drawing mode is off.

#include <vector>

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include "editor/AgentMark.h"
#include "model/Geometry.h"

namespace pelmora {

class ProjectEditor;
class SymbolButton;

class AgentMarksLayer : public QWidget {
    Q_OBJECT

public:
    static QColor markColour();
    static constexpr double badgeDiameter = 18;

    explicit AgentMarksLayer(ProjectEditor& editor, QWidget* parent = nullptr);

    // The stroke being drawn, in fractions of the layer.
    const std::vector<Point>& drawing() const { return drawing_; }
    // The marks shown now with their numbers: each one's place among all the marks, from 1.
    std::vector<std::pair<AgentMark, int>> numberedVisibleMarks() const;
    // Where a mark's numbered badge sits, in the layer's points.
    static QRectF badgeRect(const Rect& bounds, QSizeF layer);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void follow();
    void record(QPointF at);

    ProjectEditor& editor_;
    std::vector<Point> drawing_;
    bool stroking_ = false;
};

// The drawing-mode button and, while there are marks, the button that removes them.
class MarksControls : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 6;

    explicit MarksControls(ProjectEditor& editor, QWidget* parent = nullptr);
    SymbolButton* drawButton() const { return draw_; }
    QAbstractButton* removeButton() const { return remove_; }
    QSize sizeHint() const override;

private:
    void follow();

    ProjectEditor& editor_;
    SymbolButton* draw_;
    QAbstractButton* remove_;
};

}  // namespace pelmora
