/*
 * Shows one design page and turns pointer input on it into edits of the project. sync copies the
 * page, zoom and viewport from the editor, lays out the child widgets and keeps the inline text
 * editor in step. A transparent overlay receives the mouse and calls pointerPress, pointerMove and
 * pointerRelease, which share one gesture: the press records what was hit, enough movement opens
 * an editor gesture, and the release either closes it or counts as a click. Drag changes are
 * worked out from the state saved at the start of the drag. Pointer positions are in screen points
 * from the page's top-left corner, and dividing by the zoom gives page points.
 */
#include "ui/design/PageView.h"

#include "editor/ProjectEditor.h"
#include "ui/design/WorkspaceSlots.h"

#include <cmath>
#include <numbers>
#include <utility>

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPainterPath>
#include <QHelpEvent>
#include <QToolTip>
#include <QUrl>

#include "editor/ProjectEditorGuides.h"
#include "editor/ProjectEditorLayerDrags.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/SoftShadow.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/design/CanvasPainting.h"
#include "ui/design/DesignCanvas.h"
#include "ui/design/InlineTextEditor.h"
#include "ui/design/LayerContextMenu.h"
#include "ui/design/PageCanvas.h"
#include "ui/kit/Theme.h"

namespace pelmora {

// Takes the pointer over the whole page view and draws everything above the rendered page.
class PageOverlay : public QWidget {
public:
    explicit PageOverlay(PageView& page) : QWidget(&page), page_(page) {
        // Without tracking, moves would arrive only while a button is held, and the cursor could
        // not change over a guide.
        setMouseTracking(true);
        // Files dragged over the overlay are left to the page view below, which handles the drop.
        setAcceptDrops(false);
    }

    // The tooltip of the rotate knob.
    static constexpr const char* rotateHelp = "Rotate (⇧ for 15°)";

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // After this shift the drawing code can use page points times zoom directly, the same
        // coordinates as the hit test.
        painter.translate(page_.pageOrigin());
        page_.paintOverlay(painter);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // An ignored event goes on to the parent widget, so other buttons are not swallowed here.
        if (event->button() != Qt::LeftButton) return event->ignore();
        page_.pointerPress(page_.toPage(event->position()), event->modifiers());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton)) return hover(event->position());
        page_.pointerMove(page_.toPage(event->position()), event->modifiers());
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            // The tooltip uses the same hit test as a press, so it shows exactly where a press
            // would take the knob.
            const PageView::Target target = page_.hitTest(page_.toPage(help->pos()));
            if (std::holds_alternative<PageView::RotateKnob>(target)) {
                QToolTip::showText(help->globalPos(), QString::fromUtf8(rotateHelp), this);
            } else {
                QToolTip::hideText();
            }
            return true;
        }
        return QWidget::event(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return event->ignore();
        page_.pointerRelease(page_.toPage(event->position()), event->modifiers());
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        event->accept();
        page_.openContextMenu(page_.toPage(event->pos()), event->globalPos());
    }
    // Qt sends this in place of the second press, so the handler also has to set up the gesture
    // for the move and release that follow.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return event->ignore();
        page_.pointerDoubleClick(page_.toPage(event->position()), event->modifiers());
    }

private:
    // Over a guide the cursor tells which way it moves; elsewhere the arrow.
    void hover(QPointF at) {
        const PageView::Target target = page_.hitTest(page_.toPage(at));
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (auto* guide = std::get_if<PageView::GuideTarget>(&target)) {
            shape = page_.guideIsVertical(guide->id) ? Qt::SizeHorCursor : Qt::SizeVerCursor;
        }
        // Setting the cursor only on a change spares work on each mouse move.
        if (cursor().shape() != shape) setCursor(shape);
    }

    PageView& page_;
};

namespace {

constexpr double kPi = std::numbers::pi;

bool finitePoint(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool isLineShape(const Layer& layer) {
    const ShapeContent* shape = layer.content.get<LayerContent::Shape>();
    return shape && isLine(shape->kind);
}

// The pointer within a rectangle of `size` centred at `centre` and turned by `degrees`.
bool insideTurned(Point p, QPointF centre, QSizeF size, double degrees) {
    // The pointer is turned back by the angle and then compared with the upright rectangle. At 90
    // degrees a point 10 below the centre gives lx = 10 and ly = 0, so it is measured along the
    // width.
    const double t = degrees * kPi / 180;
    const double dx = p.x - centre.x(), dy = p.y - centre.y();
    const double lx = dx * std::cos(t) + dy * std::sin(t);
    const double ly = dy * std::cos(t) - dx * std::sin(t);
    return std::fabs(lx) <= size.width() / 2 && std::fabs(ly) <= size.height() / 2;
}

}  // namespace

// The children stack from bottom to top as rendered page, overlay, raster tools, cut-out refining.
// The inline text editor is raised when sync creates it, so it lies above those present at that
// time.
PageView::PageView(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor), canvas_(new PageCanvas(this)),
      overlay_(new PageOverlay(*this)) {
    setObjectName("pageView");
    setAcceptDrops(true);
    inlineFactory_ = [](PageView& view, const Layer& layer, double zoom) -> QWidget* {
        return new InlineTextEditor(view.editor_, layer, zoom, view.pageOrigin(), &view);
    };
    // The overlay alone handles the pointer; the rendered page must let it through.
    canvas_->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay_->raise();
    // The raster tools work over everything else, when their overlay is installed.
    if (const WorkspaceSlots::OverlayFactory& make = WorkspaceSlots::installed().toolOverlay) {
        toolOverlay_ = make(editor_, *this);
        if (toolOverlay_) {
            toolOverlay_->setParent(this);
            toolOverlay_->raise();
            toolOverlay_->show();
        }
    }
    // A cut-out being refined takes the page from the raster tools; the overlay places itself.
    if (const WorkspaceSlots::OverlayFactory& make = WorkspaceSlots::installed().refineOverlay) {
        // The factory may return nothing, and it may already have given the widget this parent.
        // Setting the parent again would hide the widget, hence the test.
        if (QWidget* refine = make(editor_, *this)) {
            if (refine->parentWidget() != this) refine->setParent(this);
            refine->raise();
        }
    }
    // A view can outlive its editor by a turn of the event loop (another project opened): it
    // then shows and does nothing.
    connect(&editor_, &QObject::destroyed, this, [this] {
        // The editor reference must not be used from here on. The sync, pointer, overlay drawing
        // and drop methods test this flag before they touch it.
        editorGone_ = true;
        gesture_.reset();
        hide();
    });
}

PageView::~PageView() = default;

bool PageView::guideIsVertical(const Uuid& id) const {
    if (!design_.guides) return false;
    for (const PageGuide& guide : *design_.guides) {
        if (guide.id == id) return guide.axis == PageGuide::Axis::vertical;
    }
    // An id that is no longer on the page answers as a horizontal guide.
    return false;
}

Rect PageView::visibleRect() const {
    return pelmora::visibleRect(design_.size, zoom_, viewport_, inViewport_);
}

SnapLines PageView::snapLines() const {
    return makeSnapLines(design_, editor_.getShowsGuides(), editor_.getShowsGrid(),
                         editor_.getGridSpacing());
}

void PageView::sync(Size viewport, Rect inViewport) {
    if (editorGone_) return;
    // These copies come first because the layout, the snap lines and the page origin below are
    // derived from them.
    design_ = editor_.getCurrentDesign();
    zoom_ = editor_.getZoom();
    viewport_ = viewport;
    inViewport_ = inViewport;
    // Rounded up so a fraction of a point is not cut off: a width of 333 at zoom 0.5 is 166.5 and
    // becomes 167, plus the margin on both sides.
    const int w = int(std::ceil(design_.size.width * zoom_)) + 2 * margin;
    const int h = int(std::ceil(design_.size.height * zoom_)) + 2 * margin;
    if (size() != QSize(w, h)) resize(w, h);
    layoutChildren();

    const SnapLines lines = snapLines();
    // These lists are shared through DesignCanvas; moveChanged and resizeChanged read them as
    // additional snap positions.
    if (DesignCanvas::extraSnapX() != lines.x) DesignCanvas::extraSnapX() = lines.x;
    if (DesignCanvas::extraSnapY() != lines.y) DesignCanvas::extraSnapY() = lines.y;

    // The inline text editor's slot.
    const std::optional<Uuid> editing = editor_.getEditingTextID();
    // Stays empty when no text is being edited or its layer has left the page. Both cases close
    // the inline editor below.
    std::optional<Layer> edited = editing ? design_.findLayer(*editing) : std::nullopt;
    // Also true when editing moved to another layer: the old editor goes first, and the next step
    // makes a new one.
    if (!edited || !inlineFactory_ || inlineFor_ != editing) {
        // The editor may be ending itself from inside its own key or focus handling: it goes
        // from the event loop.
        // Taken out first: closing its gesture announces a change, which syncs again.
        const QPointer<QWidget> old = std::exchange(inlineEditor_, nullptr);
        inlineFor_.reset();
        if (auto* typing = qobject_cast<InlineTextEditor*>(old.data())) typing->dismiss();
        // The guarded pointer is tested again because dismissing can run other code that deletes
        // the widget.
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    // The last test matters after a nested sync, which may have created the new editor already; it
    // is then only updated instead of being made twice.
    if (edited && inlineFactory_ && !inlineEditor_) {
        inlineEditor_ = inlineFactory_(*this, *edited, zoom_);
        inlineFor_ = editing;
        if (inlineEditor_) inlineEditor_->raise();
    } else if (auto* typing = qobject_cast<InlineTextEditor*>(inlineEditor_.data()); typing && edited) {
        // The same layer is still being edited, so the widget is kept and takes over the layer's
        // new value, zoom and place.
        typing->follow(*edited, zoom_, pageOrigin());
    }
    overlay_->update();
    update();
}

// Called from sync once the page, zoom and viewport are stored. The overlays cover the whole view
// including the margin, while the canvas covers just the visible part of the page.
void PageView::layoutChildren() {
    overlay_->setGeometry(rect());
    if (toolOverlay_) toolOverlay_->setGeometry(rect());
    const Rect visible = visibleRect();
    // With less than one point showing, the canvas is hidden and gets no new content, so no frame
    // is asked for.
    if (visible.width() >= 1 && visible.height() >= 1) {
        // The margin shifts page coordinates into the view. A visible part starting at 10.6 and
        // 300.2 wide is placed at 10 plus the margin with a width of 301.
        const QRect place(int(std::floor(visible.minX())) + margin,
                          int(std::floor(visible.minY())) + margin, int(std::ceil(visible.width())),
                          int(std::ceil(visible.height())));
        if (canvas_->geometry() != place) canvas_->setGeometry(place);
        canvas_->show();
        PageCanvas::Content content;
        content.design = design_;
        content.scope = editor_.makeRenderScope();
        content.zoom = zoom_;
        content.visible = visible;
        // The inline editor shows this text itself; drawn by the canvas as well, it would appear
        // twice.
        if (editor_.getEditingTextID()) content.exclude = {*editor_.getEditingTextID()};
        canvas_->updateView(std::move(content));
    } else {
        canvas_->hide();
    }
}

std::vector<Layer> PageView::hitLayers() const {
    std::vector<Layer> out;
    for (const Layer& layer : design_.layers) {
        // Groups are reached through their members, in click and beginDrag. Locked layers stay in
        // the list: they can be clicked, and beginDrag keeps them from moving.
        if (layer.content.is<LayerContent::Group>() || layer.isAdjustmentLayer() ||
            layer.content.is<LayerContent::Audio>() || !design_.isEffectivelyVisible(layer.id)) {
            continue;
        }
        out.push_back(layer);
    }
    return out;
}

// The result follows the page's layer order, not the order of selecting. Selected ids that are not
// on this page drop out.
std::vector<Layer> PageView::selectedLayers() const {
    std::vector<Layer> out;
    const std::set<Uuid>& selection = editor_.getSelection();
    for (const Layer& layer : design_.layers) {
        if (selection.count(layer.id) && !layer.isAdjustmentLayer()) out.push_back(layer);
    }
    return out;
}

bool PageView::showsSelectionOverlay() const {
    const CanvasTool tool = editor_.getTool();
    if (tool != CanvasTool::move && tool != CanvasTool::hand) return false;
    // Refining a cut-out replaces the tool overlays.
    if (const auto& refine = editor_.getCutoutRefineID()) {
        std::optional<Layer> layer = design_.findLayer(*refine);
        // An id whose layer is gone, is no image or has no cut-out mask does not count as
        // refining, so the handles stay visible.
        if (layer && layer->isImageLayer() &&
            layer->content.get<LayerContent::Image>()->cutoutMaskID) {
            return false;
        }
    }
    return true;
}

// Each entry pairs a handle's place on screen with its direction: -1, 0 or 1 across and down.
// paintOverlay draws these places and hitTest tests the same ones, so the two cannot drift apart.
std::vector<std::pair<QPointF, std::pair<double, double>>> PageView::handlePlaces(
    const Layer& layer) const {
    static constexpr std::pair<double, double> handles[8] = {
        {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
    std::vector<std::pair<QPointF, std::pair<double, double>>> out;
    const bool line = isLineShape(layer);
    // The handles follow the frame and the rotation only, never the flips.
    Layer plain = layer;
    plain.flipX = plain.flipY = false;
    for (auto [hx, hy] : handles) {
        // A line keeps only its two ends, the handles at {1, 0} and {-1, 0}.
        if (line && hy != 0) continue;
        // The direction times half the size is an offset from the layer's centre: for a frame of
        // 200 by 100, {1, -1} gives (100, -50).
        Point q = toScreen(plain, zoom_, {hx * layer.frame.width() / 2, hy * layer.frame.height() / 2});
        out.push_back({QPointF(q.x, q.y), {hx, hy}});
    }
    return out;
}

QPointF PageView::rotateKnobPlace(const Layer& layer) const {
    const double t = layer.rotation * kPi / 180;
    // The distance is half the height on screen plus a fixed 26 points, so the gap to the edge is
    // the same at each zoom. A height of 100 at zoom 2 gives 126.
    const double d = layer.frame.height() * zoom_ / 2 + 26;
    // Without rotation the knob sits straight below the layer; at 90 degrees it sits to the left,
    // since y runs down.
    return {layer.frame.midX() * zoom_ - d * std::sin(t), layer.frame.midY() * zoom_ + d * std::cos(t)};
}

// The order of the tests is the order of priority: handles of a single selected layer, then
// guides, then layers. Lists are searched from the end, so of two overlapping items the later one
// wins. The result is a value holding ids, not pointers, and stays usable when the page changes.
PageView::Target PageView::hitTest(Point p) const {
    if (editorGone_ || !finitePoint(p)) return Nothing{};
    const CanvasTool tool = editor_.getTool();
    const std::optional<Uuid>& editing = editor_.getEditingTextID();
    if (showsSelectionOverlay()) {
        std::vector<Layer> selected = selectedLayers();
        if (selected.size() == 1 && !editing) {
            const Layer& layer = selected.front();
            const bool distort = editor_.getDistortMode() &&
                                 !layer.content.is<LayerContent::Group>() &&
                                 !layer.isAdjustmentLayer();
            if (distort) {
                const CornerPins pins = layer.corners.value_or(CornerPins{});
                const auto base = baseCorners(layer.frame.size);
                // Distort mode replaces the knob and resize handles with four corners. Each is hit
                // within 13 screen points across and down, measured on the screen axes even when
                // the layer is turned.
                for (int i = 3; i >= 0; --i) {
                    Point b = base[std::size_t(i)], pin = pins.getCorner(i);
                    Point q = toScreen(layer, zoom_, {b.x + pin.x, b.y + pin.y});
                    if (std::fabs(p.x - q.x) <= 13 && std::fabs(p.y - q.y) <= 13) {
                        return CornerHandle{layer.id, i};
                    }
                }
            } else if (!layer.isLocked) {
                // The knob comes before the resize handles, so it wins where their areas overlap
                // on a small layer.
                if (insideTurned(p, rotateKnobPlace(layer), {24, 24}, layer.rotation)) {
                    return RotateKnob{layer.id};
                }
                auto places = handlePlaces(layer);
                for (auto it = places.rbegin(); it != places.rend(); ++it) {
                    if (insideTurned(p, it->first, {26, 26}, layer.rotation)) {
                        return ResizeHandle{layer.id, it->second.first, it->second.second};
                    }
                }
            }
        }
    }
    if (editor_.getShowsGuides() && tool == CanvasTool::move && design_.guides) {
        const auto& guides = *design_.guides;
        for (auto it = guides.rbegin(); it != guides.rend(); ++it) {
            const double at = it->position * zoom_;
            const double d = it->axis == PageGuide::Axis::vertical ? p.x - at : p.y - at;
            // The reach is 8.5 screen points to each side at any zoom. A guide at 100 with zoom 2
            // lies at 200 and is hit from 191.5 to 208.5.
            if (std::fabs(d) <= 4.5 + 4) return GuideTarget{it->id};
        }
    }
    if (tool == CanvasTool::move) {
        std::vector<Layer> layers = hitLayers();
        for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
            // The text being edited is passed over, so a press here finds what lies beneath it or
            // nothing.
            if (editing && *editing == it->id) continue;
            // Thin or tiny layers get at least 8 screen points each way: a height of 1 at zoom 0.5
            // would otherwise leave half a point to hit.
            const QSizeF size(std::max(it->frame.width() * zoom_, 8.0),
                              std::max(it->frame.height() * zoom_, 8.0));
            const QPointF centre(it->frame.midX() * zoom_, it->frame.midY() * zoom_);
            if (insideTurned(p, centre, size, it->rotation)) return LayerTarget{it->id};
        }
    }
    return Nothing{};
}

// --- Pointer ---------------------------------------------------------------------------------

void PageView::pointerPress(Point at, Qt::KeyboardModifiers) {
    if (editorGone_ || !finitePoint(at)) return;
    // A drag can still be open if its release never arrived. It is closed first, so that the
    // editor's gesture has its end before another begins.
    if (gesture_ && gesture_->dragging) endDrag(at);
    // The press only records. Selecting waits for the release, or for the drag to begin, so
    // pressing on one of several selected layers does not break up the selection.
    gesture_ = Gesture{hitTest(at), at};
}

void PageView::pointerMove(Point at, Qt::KeyboardModifiers modifiers) {
    if (editorGone_ || !gesture_ || !finitePoint(at)) return;
    if (!gesture_->dragging) {
        if (std::holds_alternative<Nothing>(gesture_->target)) return;
        // The move drag starts after 2 points, the handles' drags after 1.
        const double least = std::holds_alternative<LayerTarget>(gesture_->target) ? 2 : 1;
        // Measured from the press and in screen points, so slow movement adds up and the zoom has
        // no influence.
        if (std::hypot(at.x - gesture_->pressAt.x, at.y - gesture_->pressAt.y) < least) return;
        gesture_->dragging = true;
        beginDrag(at, modifiers);
        // beginDrag drops the gesture when the layer to change no longer exists.
        if (!gesture_) return;
    }
    // The move that starts the drag is applied at once, with the full distance from the press.
    changeDrag(at, modifiers);
}

void PageView::pointerRelease(Point at, Qt::KeyboardModifiers modifiers) {
    if (editorGone_ || !gesture_) return;
    // A copy, because the gesture is cleared before click runs and changes the selection.
    Gesture gesture = *gesture_;
    if (gesture.dragging) {
        // endDrag reads the stored gesture, so the reset has to come after it. An unusable release
        // position is replaced by that of the press.
        endDrag(finitePoint(at) ? at : gesture.pressAt);
        gesture_.reset();
        return;
    }
    gesture_.reset();
    // Without a drag, a layer is clicked and empty space clears the selection; on a handle or
    // guide nothing happens.
    if (auto* layer = std::get_if<LayerTarget>(&gesture.target)) {
        click(layer->id, modifiers & Qt::ShiftModifier);
    } else if (std::holds_alternative<Nothing>(gesture.target)) {
        DesignCanvas::deselect(editor_);
    }
}

void PageView::pointerDoubleClick(Point at, Qt::KeyboardModifiers modifiers) {
    gesture_.reset();
    if (editorGone_) return;
    Target target = hitTest(at);
    if (auto* layer = std::get_if<LayerTarget>(&target)) {
        click(layer->id, modifiers & Qt::ShiftModifier);
        openLayer(layer->id);
    }
    // A second press that stays still is not a drag of anything.
    gesture_ = Gesture{Nothing{}, at};
    // The target found before the layer was opened is kept, so holding and moving after a double
    // click can still start a drag.
    gesture_->target = target;
    if (std::holds_alternative<Nothing>(target)) gesture_.reset();
}

LayerContextMenu* PageView::openContextMenu(Point at, QPoint globalAt) {
    // The menu belongs to the move tool and to layers; elsewhere the result is null.
    if (editorGone_ || !finitePoint(at) || editor_.getTool() != CanvasTool::move) return nullptr;
    const Target target = hitTest(at);
    const auto* layer = std::get_if<LayerTarget>(&target);
    if (!layer) return nullptr;
    auto* menu = new LayerContextMenu(editor_, layer->id, this);
    // The menu deletes itself on closing, so callers must not keep or delete the returned pointer.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalAt);
    return menu;
}

void PageView::click(const Uuid& layerID, bool shift) {
    const Uuid target = editor_.getAutoSelectGroup() ? editor_.findOutermostGroupID(layerID) : layerID;
    std::set<Uuid> selection = editor_.getSelection();
    if (shift) {
        // erase returns how many ids it removed, so Shift toggles: a selected layer leaves the
        // selection, any other joins it.
        if (!selection.erase(target)) selection.insert(target);
    } else {
        selection = {target};
    }
    editor_.setSelection(std::move(selection));
    // Compared with the layer under the pointer, not the group picked for it, so clicking the
    // edited image inside a group keeps its editing open.
    if (const auto& open = editor_.getImageEditLayerID(); open && *open != layerID) {
        editor_.setImageEditLayerID(std::nullopt);
    }
}

void PageView::openLayer(const Uuid& layerID) {
    std::optional<Layer> layer = design_.findLayer(layerID);
    if (!layer) return;
    // Opening selects the layer itself, even inside a group where a click would pick the group.
    editor_.setSelection({layerID});
    if (layer->isImageLayer()) {
        editor_.setImageEditLayerID(layerID);
    } else if (const Uuid* page = layer->content.get<LayerContent::DesignRef>()) {
        editor_.setCurrentDesignID(*page);
        // The selected id belongs to the page being left, so it is cleared after the switch.
        editor_.setSelection({});
    } else if (layer->isTextLayer() && !layer->isLocked) {
        // This only sets the editor's state; the inline text widget is made by the next sync.
        editor_.setEditingTextID(layerID);
    }
}

void PageView::beginDrag(Point, Qt::KeyboardModifiers) {
    Gesture& g = *gesture_;
    const Design& page = editor_.getCurrentDesign();
    if (auto* target = std::get_if<LayerTarget>(&g.target)) {
        std::set<Uuid> selection = editor_.getSelection();
        bool selected = selection.count(target->id) > 0;
        // A layer also counts as selected through a group around it. The drag then moves the whole
        // selection instead of replacing it.
        for (const Layer& group : page.findAncestors(target->id)) {
            selected = selected || selection.count(group.id) > 0;
        }
        if (!selected) {
            const Uuid pick = editor_.getAutoSelectGroup() ? editor_.findOutermostGroupID(target->id)
                                                            : target->id;
            editor_.setSelection({pick});
        }
        // Groups are expanded because only their members get a starting frame. Locked layers, and
        // those below a locked group, are left out and stay in place while the rest moves.
        const std::set<Uuid> ids = page.expandWithDescendants(editor_.getSelection());
        for (const Layer& layer : page.layers) {
            if (!ids.count(layer.id) || layer.content.is<LayerContent::Group>() ||
                layer.isAdjustmentLayer() || layer.isLocked) {
                continue;
            }
            bool lockedAbove = false;
            for (const Layer& group : page.findAncestors(layer.id)) lockedAbove |= group.isLocked;
            if (!lockedAbove) g.dragStart[layer.id] = layer.frame;
        }
        editor_.beginGesture("Move");
        return;
    }
    Uuid id;
    if (auto* h = std::get_if<ResizeHandle>(&g.target)) id = h->id;
    if (auto* k = std::get_if<RotateKnob>(&g.target)) id = k->id;
    if (auto* c = std::get_if<CornerHandle>(&g.target)) id = c->id;
    if (auto* guide = std::get_if<GuideTarget>(&g.target)) {
        // A guide needs no saved start, since each move sets its position from the pointer.
        editor_.beginGesture("Move guide");
        (void)guide;
        return;
    }
    std::optional<Layer> layer = page.findLayer(id);
    if (!layer) {
        // Dropped before any editor gesture was begun, so there is nothing to close; pointerMove
        // checks for this.
        gesture_.reset();
        return;
    }
    // The layer as it was at the start. Resizing and turning compute from it each time, so
    // rounding does not build up over a long drag.
    g.start = *layer;
    if (std::holds_alternative<CornerHandle>(g.target)) {
        g.startPins = layer->corners.value_or(CornerPins{});
        editor_.beginGesture(editor_.getDistortMode() == DistortMode::perspective ? "Perspective"
                                                                                    : "Distort");
        return;
    }
    // Changing a group means changing its members, so their starting values are saved as well.
    if (layer->content.is<LayerContent::Group>()) g.startBlock = page.findDescendants(layer->id);
    if (std::holds_alternative<RotateKnob>(g.target)) {
        const double cx = layer->frame.midX() * zoom_, cy = layer->frame.midY() * zoom_;
        // Angles are taken around the layer's centre on screen: 0 to the right of it and a quarter
        // turn straight below, since y runs down.
        g.angle0 = std::atan2(g.pressAt.y - cy, g.pressAt.x - cx);
        editor_.beginGesture("Rotate");
    } else {
        editor_.beginGesture("Resize");
    }
}

void PageView::changeDrag(Point at, Qt::KeyboardModifiers modifiers) {
    // The pointer is divided by the zoom below, so a zero, negative or non-finite zoom stops here.
    if (!gesture_ || !std::isfinite(zoom_) || zoom_ <= 0) return;
    Gesture& g = *gesture_;
    if (std::holds_alternative<LayerTarget>(g.target)) return moveChanged(at, modifiers);
    if (auto* h = std::get_if<ResizeHandle>(&g.target)) return resizeChanged(*h, at, modifiers);
    if (std::holds_alternative<RotateKnob>(g.target)) return rotateChanged(at, modifiers);
    if (auto* c = std::get_if<CornerHandle>(&g.target)) return cornerChanged(*c, at);
    if (auto* guide = std::get_if<GuideTarget>(&g.target)) {
        const auto& guides = design_.guides;
        if (!guides) return;
        for (const PageGuide& pg : *guides) {
            if (pg.id != guide->id) continue;
            editor_.moveGuide(pg.id, (pg.axis == PageGuide::Axis::vertical ? at.x : at.y) / zoom_,
                              true);
        }
    }
}

void PageView::endDrag(Point at) {
    if (!gesture_) return;
    // A copy, so the target stays readable whatever ending the editor's gesture sets off.
    Gesture g = *gesture_;
    editor_.endGesture();
    if (auto* guide = std::get_if<GuideTarget>(&g.target)) {
        const Design& page = editor_.getCurrentDesign();
        if (!page.guides) return;
        for (const PageGuide& pg : *page.guides) {
            if (pg.id != guide->id) continue;
            const bool vertical = pg.axis == PageGuide::Axis::vertical;
            const double p = (vertical ? at.x : at.y) / zoom_;
            const double extent = vertical ? page.size.width : page.size.height;
            // A guide let go outside the page is removed. On a page 800 wide at zoom 0.5,
            // releasing at 410 means 820 and deletes it; exactly 0 or 800 keeps it.
            if (p < 0 || p > extent) {
                deletePageGuide(editor_, pg.id);
            }
            break;
        }
    }
}

void PageView::moveChanged(Point at, Qt::KeyboardModifiers modifiers) {
    Gesture& g = *gesture_;
    // Empty when nothing in the selection may move, for example when all of it is locked.
    if (g.dragStart.empty()) return;
    const Design& page = editor_.getCurrentDesign();
    // The moving layers snap as one block, whose box is the union of their starting frames. The
    // first frame seeds it, so no artificial extreme enters.
    Rect box = g.dragStart.begin()->second;
    double x0 = box.minX(), y0 = box.minY(), x1 = box.maxX(), y1 = box.maxY();
    for (const auto& [id, frame] : g.dragStart) {
        x0 = std::min(x0, frame.minX());
        y0 = std::min(y0, frame.minY());
        x1 = std::max(x1, frame.maxX());
        y1 = std::max(y1, frame.maxY());
    }
    box = Rect{{x0, y0}, {x1 - x0, y1 - y0}};
    std::vector<Rect> candidates;
    for (const Layer& layer : page.layers) {
        // Layers that move along are left out, as the block would otherwise snap to itself.
        if (g.dragStart.count(layer.id) || !layer.isVisible ||
            layer.content.is<LayerContent::Group>() || layer.isAdjustmentLayer()) {
            continue;
        }
        candidates.push_back(layer.frame);
    }
    // The distance since the press, not since the last event: from 100 to 160 at zoom 2 it is 30
    // page points. It is applied to the starting frames, so each move replaces the one before.
    const double tx = (at.x - g.pressAt.x) / zoom_, ty = (at.y - g.pressAt.y) / zoom_;
    const SnapLines extra{DesignCanvas::extraSnapX(), DesignCanvas::extraSnapY()};
    MoveStep step = moveStep(box, tx, ty, modifiers & Qt::ShiftModifier,
                             modifiers & Qt::ControlModifier, candidates, page.size, zoom_, extra);
    editor_.setSnapGuides(std::move(step.guides));
    // A copy: the edit's notifications may end the gesture that holds the starts.
    const std::map<Uuid, Rect> starts = g.dragStart;
    moveLayersLive(editor_, starts, step.dx, step.dy);
    // The readout keeps its place in page points; paintOverlay multiplies by the zoom again.
    editor_.setCanvasReadout(CanvasReadout{positionReadout(box.minX() + step.dx, box.minY() + step.dy),
                                           {at.x / zoom_, at.y / zoom_}});
}

std::vector<Rect> PageView::resizeCandidates(const Layer& layer) const {
    const Design& page = editor_.getCurrentDesign();
    // The layer's members change along with it and its enclosing groups contain it, so neither
    // offers a steady edge to snap to.
    std::set<Uuid> leave{layer.id};
    for (const Layer& d : page.findDescendants(layer.id)) leave.insert(d.id);
    for (const Layer& a : page.findAncestors(layer.id)) leave.insert(a.id);
    std::vector<Rect> out;
    for (const Layer& l : page.layers) {
        if (leave.count(l.id) || !l.isVisible || l.content.is<LayerContent::Group>() ||
            l.isAdjustmentLayer()) {
            continue;
        }
        out.push_back(l.frame);
    }
    return out;
}

void PageView::applyGroupMembers(const std::vector<Layer>& members) {
    replaceLayersLive(editor_, members);
}

void PageView::resizeChanged(const ResizeHandle& h, Point at, Qt::KeyboardModifiers modifiers) {
    Gesture& g = *gesture_;
    const Layer& start = *g.start;
    const bool shift = modifiers & Qt::ShiftModifier;
    const Point p{at.x / zoom_, at.y / zoom_};
    // The first result ignores snapping; its frame is what gets compared with the neighbouring
    // edges.
    Layer next = resizeLayer(start, shift, h.hx, h.hy, p);
    std::vector<SnapGuide> guides;
    // Snapping works on upright edges, so it is left out for a turned layer, and holding Control
    // turns it off.
    if (start.rotation == 0 && !(modifiers & Qt::ControlModifier)) {
        const Design& page = editor_.getCurrentDesign();
        const SnapLines extra{DesignCanvas::extraSnapX(), DesignCanvas::extraSnapY()};
        // Dividing by the zoom keeps the catching distance the same on screen: zoomed in, it
        // covers fewer page points.
        SnapResult s = snapResizedEdges(resizeCandidates(start), next.frame, h.hx, h.hy,
                                        page.size.width, page.size.height, kSnapScreenPoints / zoom_,
                                        extra);
        if (keepsAspect(start, shift, h.hx, h.hy)) {
            const Rect& f = start.frame;
            const double w = f.width(), hh = f.height();
            // The new size relative to the old, per axis. For a 200 by 100 layer centred at (100,
            // 50), the bottom-right handle at (260, 110) gives rx = 260 / 200 = 1.3 and ry = 110 /
            // 100 = 1.1, so the width leads. The lower bound of 1 avoids dividing by zero.
            const double rx = h.hx * (p.x - f.midX() + h.hx * w / 2) / std::max(w, 1.0);
            const double ry = h.hy * (p.y - f.midY() + h.hy * hh / 2) / std::max(hh, 1.0);
            const auto axis = rx >= ry ? SnapGuide::Axis::vertical : SnapGuide::Axis::horizontal;
            for (const SnapGuide& guide : s.guides) {
                if (guide.axis == axis) guides.push_back(guide);
            }
            // With a fixed aspect only the leading axis may snap. The layer is resized again from
            // its start with a shifted pointer, because moving one edge of the result would break
            // the proportions.
            if (rx >= ry && s.dx != 0) next = resizeLayer(start, shift, h.hx, h.hy, {p.x + s.dx, p.y});
            if (rx < ry && s.dy != 0) next = resizeLayer(start, shift, h.hx, h.hy, {p.x, p.y + s.dy});
        } else {
            guides = s.guides;
            if (s.dx != 0 || s.dy != 0) {
                next = resizeLayer(start, shift, h.hx, h.hy, {p.x + s.dx, p.y + s.dy});
            }
        }
    }
    editor_.setSnapGuides(std::move(guides));
    if (start.content.is<LayerContent::Group>()) {
        // The saved members are mapped from the group's starting frame to the new one, with no
        // turn.
        applyGroupMembers(ProjectEditor::transformLayers(g.startBlock, start.frame, next.frame, 0));
    } else {
        resizeLayerLive(editor_, start.id, next.frame, next.content);
    }
    // The size shown is read back from the editor, as the stored frame may differ from the one
    // asked for; if the layer is gone, the computed frame serves.
    std::optional<Layer> now = editor_.getCurrentDesign().findLayer(start.id);
    const Rect& shown = now ? now->frame : next.frame;
    editor_.setCanvasReadout(CanvasReadout{sizeReadout(shown.width(), shown.height()), p});
}

void PageView::rotateChanged(Point at, Qt::KeyboardModifiers modifiers) {
    Gesture& g = *gesture_;
    const Layer& start = *g.start;
    const double cx = start.frame.midX() * zoom_, cy = start.frame.midY() * zoom_;
    const double a = std::atan2(at.y - cy, at.x - cx);
    const double r = dragRotation(start.rotation, g.angle0, a, modifiers & Qt::ShiftModifier);
    if (start.content.is<LayerContent::Group>()) {
        // Members turn by the difference from the group's starting rotation, within an unchanged
        // frame, while a single layer below takes the full angle.
        applyGroupMembers(
            ProjectEditor::transformLayers(g.startBlock, start.frame, start.frame, r - start.rotation));
    } else {
        rotateLayerLive(editor_, start.id, r);
    }
    editor_.setCanvasReadout(CanvasReadout{rotationReadout(r), {at.x / zoom_, at.y / zoom_}});
}

void PageView::cornerChanged(const CornerHandle& c, Point at) {
    Gesture& g = *gesture_;
    const bool perspective = editor_.getDistortMode() == DistortMode::perspective;
    // Worked out from the starting layer and pins, with the pointer still in screen points; the
    // zoom is passed along for the conversion.
    std::optional<CornerPins> pins = dragCorner(*g.start, zoom_, g.startPins, c.index, at, perspective);
    setLayerCornersLive(editor_, g.start->id, pins);
}

// --- Drawing ---------------------------------------------------------------------------------

void PageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF page(pageOrigin(), QSizeF(design_.size.width * zoom_, design_.size.height * zoom_));
    QPainterPath shape;
    shape.addRect(QRectF(QPointF(0, 0), page.size()));
    shape.translate(page.topLeft());
    // The shadow falls into the margin that sync adds around the page.
    drawSoftShadow(painter, QStringLiteral("page"), shape, QColor::fromRgbF(0, 0, 0, 0.45), 24,
                   {0, 10});
    // A plain colour stands under the canvas, so the page has a surface before the first frame is
    // ready. This method uses only the view's own copies, never the editor.
    const RGBA bg = design_.background.getSolidColor();
    painter.fillRect(page, QColor::fromRgbF(float(bg.r), float(bg.g), float(bg.b), float(bg.a)));
}

// Later items cover earlier ones: grid, page guides, snap guides, selection, and the readout on
// top. The painter must already be moved to the page's corner.
void PageView::paintOverlay(QPainter& painter) const {
    if (editorGone_) return;
    const Size size = design_.size;
    if (editor_.getShowsGrid()) paintGrid(painter, size, zoom_, editor_.getGridSpacing());
    if (editor_.getShowsGuides()) paintGuides(painter, design_, zoom_);
    if (showsSelectionOverlay()) {
        paintSnapGuides(painter, editor_.getSnapGuides(), size, zoom_);
        std::vector<Layer> selected = selectedLayers();
        const bool editing = editor_.getEditingTextID().has_value();
        if (selected.size() >= 2) {
            paintMultiSelection(painter, selected, zoom_);
        } else if (selected.size() == 1 && !editing) {
            const Layer& layer = selected.front();
            if (editor_.getDistortMode() && !layer.content.is<LayerContent::Group>()) {
                paintDistortHandles(painter, layer, zoom_);
            } else {
                paintSingleSelection(painter, layer, zoom_, handlePlaces(layer), rotateKnobPlace(layer));
            }
        }
    } else {
        paintSnapGuides(painter, editor_.getSnapGuides(), size, zoom_);
    }
    if (const auto& readout = editor_.getCanvasReadout()) {
        // The label sits 18 right of and 26 below the pointer in screen points: a pointer at (50,
        // 20) with zoom 2 puts it at (118, 66).
        paintReadoutPill(painter, readout->text,
                         QPointF(readout->at.x * zoom_ + 18, readout->at.y * zoom_ + 26));
    }
}

// --- Drops -----------------------------------------------------------------------------------

void PageView::dragEnterEvent(QDragEnterEvent* event) {
    // Any link is let in here; dropEvent then picks out the local files.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void PageView::dropEvent(QDropEvent* event) {
    if (editorGone_) return;
    std::vector<std::filesystem::path> urls;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) urls.emplace_back(url.toLocalFile().toStdString());
    }
    const Point at = toPage(event->position());
    // Accepted before the checks, so a drop without local files still ends here instead of passing
    // to another widget.
    event->acceptProposedAction();
    if (urls.empty() || !finitePoint(at) || zoom_ <= 0) return;
    const bool onPage = at.x >= 0 && at.y >= 0 && at.x <= design_.size.width * zoom_ &&
                        at.y <= design_.size.height * zoom_;
    std::optional<Point> point;
    // A drop in the margin leaves the point empty, and the files are imported without a given
    // place.
    if (onPage) point = Point{at.x / zoom_, at.y / zoom_};
    // Placed from the event loop: the drop answers at once.
    QMetaObject::invokeMethod(
        this,
        [editor = QPointer<ProjectEditor>(&editor_), urls, point] {
            if (editor) editor->importDroppedFiles(urls, point);
        },
        Qt::QueuedConnection);
}

}  // namespace pelmora
