#pragma once
// One page at the editor's zoom with everything that works on it, in z-order: the rendered
// page (culled to what the canvas shows), a hit shape per pickable layer, the grid, the ruler
// guides, the snap guides, the selection with its resize, rotate or corner-pin handles, and the
// readout of the current drag. Layers are hit-tested top-down as rotated shapes (no widget per
// layer). Gestures measure in the "page" space: screen points from the page's top-left corner.
//
// The view is larger than the page by `margin` on every side, so that handles and the readout
// near the page's edges stay whole; a press that nothing takes clears the selection, as a click
// on the empty canvas does.

#include <functional>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "model/Design.h"
#include "ui/design/CanvasGeometry.h"

namespace pelmora {

class ProjectEditor;
class LayerContextMenu;
class PageCanvas;

class PageView : public QWidget {
    Q_OBJECT

public:
    static constexpr int margin = 120;
    // Makes the inline text editor, which takes every key while a text is edited; the page view
    // gives it the layer and the zoom. The text editor of this folder unless replaced.
    using InlineEditorFactory = std::function<QWidget*(PageView&, const Layer&, double zoom)>;

    PageView(ProjectEditor& editor, QWidget* parent = nullptr);
    ~PageView() override;

    // Re-reads the page, the zoom and the canvas's viewport; `inViewport` is the page's frame in
    // the canvas viewport's space (screen points).
    void sync(Size viewport, Rect inViewport);

    const Design& design() const { return design_; }
    double zoom() const { return zoom_; }
    // The page's top-left corner in this view's coordinates.
    QPointF pageOrigin() const { return {double(margin), double(margin)}; }
    // A point of the "page" space in this view's coordinates, and back.
    QPointF toView(Point page) const { return QPointF(page.x, page.y) + pageOrigin(); }
    Point toPage(QPointF view) const { return {view.x() - margin, view.y() - margin}; }
    // The part of the page handed to the renderer (the "page" space).
    Rect visibleRect() const;
    SnapLines snapLines() const;
    PageCanvas* pageCanvas() const { return canvas_; }
    // The raster tools' overlay (WorkspaceSlots), over the whole view; none until installed.
    QWidget* toolOverlay() const { return toolOverlay_; }

    // What a pointer at `page` (the "page" space) would take, top-down.
    struct Nothing {};
    struct LayerTarget { Uuid id; };
    struct ResizeHandle { Uuid id; double hx, hy; };
    struct RotateKnob { Uuid id; };
    struct CornerHandle { Uuid id; int index; };
    struct GuideTarget { Uuid id; };
    using Target = std::variant<Nothing, LayerTarget, ResizeHandle, RotateKnob, CornerHandle,
                                GuideTarget>;
    Target hitTest(Point page) const;
    bool guideIsVertical(const Uuid& id) const;
    // The layers that get a hit shape, bottom first.
    std::vector<Layer> hitLayers() const;
    // The handles' centres in the "page" space (single selection; line shapes two).
    std::vector<std::pair<QPointF, std::pair<double, double>>> handlePlaces(const Layer& layer) const;
    QPointF rotateKnobPlace(const Layer& layer) const;

    // The selected layers the overlay frames (page order, no adjustment layers).
    std::vector<Layer> selectedLayers() const;
    bool showsSelectionOverlay() const;

    void setInlineEditorFactory(InlineEditorFactory factory) { inlineFactory_ = std::move(factory); }
    // The inline editor shown now, if any.
    QWidget* inlineEditor() const { return inlineEditor_; }
    // A secondary click at a point of the "page" space: the context menu of the layer there
    // (only with the move tool), popped up at `globalAt`; none when no layer is there.
    LayerContextMenu* openContextMenu(Point at, QPoint globalAt);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class PageOverlay;

    // Gestures, from the overlay (positions in the "page" space).
    void pointerPress(Point at, Qt::KeyboardModifiers modifiers);
    void pointerMove(Point at, Qt::KeyboardModifiers modifiers);
    void pointerRelease(Point at, Qt::KeyboardModifiers modifiers);
    void pointerDoubleClick(Point at, Qt::KeyboardModifiers modifiers);

    void click(const Uuid& layerID, bool shift);
    void openLayer(const Uuid& layerID);
    void beginDrag(Point at, Qt::KeyboardModifiers modifiers);
    void changeDrag(Point at, Qt::KeyboardModifiers modifiers);
    void endDrag(Point at);

    void moveChanged(Point at, Qt::KeyboardModifiers modifiers);
    void resizeChanged(const ResizeHandle& handle, Point at, Qt::KeyboardModifiers modifiers);
    void rotateChanged(Point at, Qt::KeyboardModifiers modifiers);
    void cornerChanged(const CornerHandle& handle, Point at);
    void applyGroupMembers(const std::vector<Layer>& members);
    std::vector<Rect> resizeCandidates(const Layer& layer) const;

    void paintOverlay(QPainter& painter) const;
    void layoutChildren();

    ProjectEditor& editor_;
    Design design_;
    double zoom_ = 1;
    Size viewport_;
    Rect inViewport_;
    PageCanvas* canvas_;
    QWidget* overlay_;
    QPointer<QWidget> toolOverlay_;
    InlineEditorFactory inlineFactory_;
    QPointer<QWidget> inlineEditor_;
    std::optional<Uuid> inlineFor_;

    // The pointer's gesture: what the press took, where, and the drag's start state.
    struct Gesture {
        Target target;
        Point pressAt;
        bool dragging = false;
        std::map<Uuid, Rect> dragStart;  // move: frames at the start
        std::optional<Layer> start;      // resize, rotate, corner pins: the layer at the start
        std::vector<Layer> startBlock;   // a group's members at the start
        double angle0 = 0;               // rotate: the pointer's angle at the start
        CornerPins startPins;
    };
    std::optional<Gesture> gesture_;
    bool editorGone_ = false;
};

}  // namespace pelmora
