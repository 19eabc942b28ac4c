#pragma once
// Moving and resizing the selected clip on the montage preview: a frame around its layer
// (rotated with it) that moves it, and a round handle at the unrotated frame's bottom-right
// corner that scales it about its centre. Each drag is one live gesture ("Move" or "Resize")
// applied at the playhead, so a keyframed clip gets a keyframe there. Shown only while paused,
// for exactly one selected clip that is not a sound.

#include <optional>

#include <QPointF>
#include <QWidget>

#include "model/Clip.h"
#include "model/Geometry.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

class PreviewHandles : public QWidget {
    Q_OBJECT

public:
    explicit PreviewHandles(ProjectEditor& editor, QWidget* parent = nullptr);
    ~PreviewHandles() override;

    // Preview points per canvas point (0 hides the handles).
    void setScale(double scale);
    double scale() const { return scale_; }
    // The clip the handles show, posed at the playhead; none when they are hidden.
    std::optional<Clip> shownClip() const;
    // Where the frame and the handle are, in the view's points.
    QPainterPath frameShape() const;
    QRectF handleSquare() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Drag { none, move, resize };
    void follow();
    void finish();

    ProjectEditor& editor_;
    double scale_ = 0;
    Drag pressed_ = Drag::none;
    QPointF pressAt_;
    std::optional<Uuid> clipID_;
    std::optional<Rect> start_;
    std::optional<double> startFont_;
};

}  // namespace pelmora
