#pragma once
// The raster tools' layer over the page view while a painting tool is chosen: it turns pointer
// drags on the page into strokes of the brush, eraser, mask brush, healing brush, clone stamp
// and the tone and focus tools on one layer's pixels or mask, shows each stroke live over the
// layer, commits it as a new picture and one named undo entry, and draws the selection's
// marching ants, the brush cursor and a hint when there is no layer to work on.
//
// The selection tools (rectangle or ellipse marquee, freehand and polygonal lasso, magic wand)
// draw their rubber bands here and hand a mask of the picture's pixels to the editor, combined
// by the modifiers held when the gesture fixes its mode; liquify warps with one session kept
// from stroke to stroke while the picture is unchanged, dabbing on while the pointer rests; the
// gradient line adds a gradient layer, the paint bucket fills similar colours and the eyedropper
// takes a colour as the brush's and copies its hex text.
//
// It covers the whole page view (the page sits at the view's margin) and always exists; it
// takes the pointer and draws only while the editor's tool is neither move nor hand and no
// cut-out of the page is being refined. Modifiers are read from each event: Alt picks the
// clone source and reveals with the mask brush. A stroke open when the overlay stops working
// (Esc or "v") is dropped and its preview cleared; a switch to another painting tool commits it
// under the old tool's name.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "editor/ProToolJobs.h"
#include "model/Layer.h"
#include "render/PaintTools.h"
#include "render/RasterSession.h"
#include "render/SelectionMode.h"

namespace pelmora {

class ProjectEditor;
enum class EditorField;
class PageView;
class RasterPreviewView;

class ProToolOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr std::string_view distortedHint =
        "Rasterize this layer or reset its distortion to use this tool";
    static constexpr std::string_view maskHint = "Select a layer to paint its mask";
    static constexpr std::string_view imageHint = "Select an image to use this tool";
    static constexpr std::string_view cloneSourceToast = "Alt-click first to pick the clone source";
    static constexpr std::string_view outsideLayerToast =
        "Nothing was selected: the shape lies outside the selected layer. Draw over its picture.";
    // A marquee must be wider and taller than this (overlay points) to select.
    static constexpr double marqueeMinimum = 3;
    // A click this close to the first corner of a polygon of three or more corners closes it.
    static constexpr double polygonCloseDistance = 9;
    // A gradient line must be longer than this (overlay points) to add a layer.
    static constexpr double gradientMinimum = 4;
    static constexpr int ellipsePoints = 96;
    // The bitmap preview without a live raster is copied at most this often.
    static constexpr Scheduler::Clock::duration bitmapPreviewInterval =
        std::chrono::microseconds(1'000'000 / 24);

    ProToolOverlay(ProjectEditor& editor, PageView& page);
    ~ProToolOverlay() override;

    // The tool works on the page through this overlay now.
    bool isActive() const { return active_; }
    // The layer the tools work on: the first of the selection when it is on this page, not
    // distorted, and an image (or, for the mask brush, anything but sound).
    std::optional<Layer> targetLayer() const;
    // The hint shown when there is no layer to work on; none otherwise.
    std::optional<std::string_view> hint() const;
    RetouchOptions retouchOptions(bool alternate) const;
    // The undo name of a tool's stroke: its help text up to the first " (".
    static std::string strokeName(CanvasTool tool);

    // Overlay points (this widget) and page points.
    QPointF toPage(QPointF overlay) const;
    QPointF pageOrigin() const;
    // Overlay points per page point: the editor's zoom.
    double zoom() const;

    // Pointer handling, as the mouse events call it (position in this widget).
    void handleDragChanged(QPointF at, Qt::KeyboardModifiers modifiers);
    void handleDragEnded(QPointF at, Qt::KeyboardModifiers modifiers);
    void handleToolChange(CanvasTool before, CanvasTool now);

    const RasterSession* session() const;
    bool cloneSourceSet() const { return cloneSourceSet_; }
    ProToolJobs& jobs() { return jobs_; }
    RasterPreviewView* previewView() const { return preview_; }
    // The selection outline as drawn (this widget's coordinates), and how often it moved.
    const QPainterPath& antsPath() const { return ants_; }
    int antsTicks() const { return antsTicks_; }
    bool antsRunning() const { return antsTimer_ != nullptr; }
    const std::optional<QPointF>& hover() const { return hover_; }
    // The rubber bands (this widget's coordinates).
    const std::optional<QRectF>& marquee() const { return marquee_; }
    const std::vector<QPointF>& lasso() const { return lasso_; }
    const std::vector<QPointF>& polygon() const { return polygon_; }
    const std::optional<std::pair<QPointF, QPointF>>& gradientLine() const { return gradientLine_; }
    // The mode fixed for the selection gesture in progress.
    const std::optional<SelectionMode>& gestureMode() const { return mode_; }
    // The liquify session kept between strokes.
    const RasterSession* liquifySession() const {
        return liquifySession_ ? liquifySession_->raster.get() : nullptr;
    }
    // The area the rubber bands cover now (this widget's coordinates).
    QRectF rubberBandBounds() const;

    // What the marks layer draws, for the drawing and the tests.
    void paintMarks(QPainter& painter, const QRect& dirty) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct OpenSession {
        std::unique_ptr<RasterSession> raster;
        std::shared_ptr<StrokeCommit> after;  // the queued stroke it started from
        std::optional<Uuid> base;             // what the layer showed when it opened
    };

    void follow(EditorField field);
    void refresh();
    void setActive(bool active);
    std::shared_ptr<OpenSession> openSession(const Layer& layer, RasterSession::Target target,
                                             bool forClone);
    void paint(const Layer& layer, QPointF page, bool alternate);
    void clone(const Layer& layer, QPointF page, bool alternate);
    void updatePreview();
    void endStroke();
    void commitStroke(std::shared_ptr<OpenSession> session, std::optional<CanvasTool> tool);
    // Drops the open stroke and the clone source without committing; a preview they show goes.
    void discard();
    void setHover(std::optional<QPointF> at);
    QRectF cursorRect(QPointF at) const;
    QRectF hintRect() const;
    void placeAnts();
    void tickAnts();

    // Selections (ProToolSelections.cpp).
    void selectionDragChanged(const Layer& layer, QPointF at, Qt::KeyboardModifiers modifiers);
    void selectionDragEnded(const Layer& layer, QPointF at, Qt::KeyboardModifiers modifiers);
    void finishPolygon(const Layer& layer);
    // The shape through overlay points, as a mask of the layer's picture, given to the editor.
    bool installShape(const Layer& layer, const std::vector<QPointF>& points, SelectionMode mode);
    // Strokes of a pixels session stay inside the pixel selection of its layer, if any.
    void limitToPixelSelection(RasterSession& raster) const;
    void magicWand(const Layer& layer, QPointF page, SelectionMode mode);
    void paintRubberBands(QPainter& painter) const;
    // Repaints what the rubber bands covered before a change and cover after it.
    void rubberBandsChanged(const QRectF& before);

    // Liquify, gradient, paint bucket and eyedropper (ProToolPixelTools.cpp).
    void liquify(const Layer& layer, QPointF page, bool alternate);
    void holdLiquify();
    void gradientDragChanged(QPointF at);
    void gradientDragEnded();
    void pickColor(const Layer& layer, QPointF page);

    ProjectEditor& editor_;
    PageView& page_;
    ProToolJobs jobs_;
    QWidget* marks_;
    RasterPreviewView* preview_;
    bool active_ = false;
    bool editorGone_ = false;
    CanvasTool tool_;
    std::shared_ptr<OpenSession> session_;
    std::shared_ptr<OpenSession> cloneSession_;
    bool cloneSourceSet_ = false;
    Scheduler::Clock::time_point lastPreview_{};
    std::optional<QPointF> hover_;
    std::optional<std::string_view> hint_;
    QPainterPath ants_;
    int antsTicks_ = 0;
    std::unique_ptr<ScheduledTask> antsTimer_;
    // Where the pointer went down, this widget's coordinates.
    std::optional<QPointF> dragStart_;
    std::optional<QRectF> marquee_;
    std::vector<QPointF> lasso_;
    std::vector<QPointF> polygon_;
    std::optional<SelectionMode> mode_;
    std::optional<std::pair<QPointF, QPointF>> gradientLine_;
    std::shared_ptr<OpenSession> liquifySession_;
    std::optional<Uuid> liquifyAsset_;
    bool liquifyAlternate_ = false;
};

}  // namespace pelmora
