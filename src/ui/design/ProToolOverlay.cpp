/*
 * Turns pointer drags over a page into brush strokes, clone strokes, selections, fills and colour
 * picks, and draws the marks that go with them. follow() watches the editor and refresh() decides
 * whether the overlay takes the pointer at all, then places the preview, the ants and the hint. A
 * drag passes through handleDragChanged(), which opens a raster session on its first usable point
 * and feeds it, and ends in handleDragEnded(), which hands the finished image to the jobs object.
 * The open session is the shared state: it is either committed once or discarded, and it is taken
 * out of its member before either happens.
 */
#include "ui/design/ProToolOverlay.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include "editor/ProjectEditor.h"
#include "platform/ui/InterfaceFonts.h"
#include "render/LiveRaster.h"
#include "ui/design/MarchingAnts.h"
#include "ui/design/PageView.h"
#include "ui/design/RasterPreviewView.h"
#include "ui/kit/Theme.h"

namespace pelmora {

namespace {

// Draws what lies above the preview: the ants, the brush cursor and the hint.
class OverlayMarks : public QWidget {
public:
    explicit OverlayMarks(ProToolOverlay& overlay) : QWidget(&overlay), overlay_(overlay) {
        setObjectName("toolMarks");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        overlay_.paintMarks(painter, event->rect());
    }

private:
    ProToolOverlay& overlay_;
};

// Clone and liquify are left out because handleDragChanged() sends them down paths of their own;
// showsBrushCursor() adds them back for the ring.
bool isPaintingTool(CanvasTool tool) {
    switch (tool) {
        case CanvasTool::brush:
        case CanvasTool::eraser:
        case CanvasTool::maskBrush:
        case CanvasTool::heal:
        case CanvasTool::tone:
        case CanvasTool::focus:
            return true;
        default:
            return false;
    }
}

// Tools whose ring follows the pointer.
bool showsBrushCursor(CanvasTool tool) {
    return isPaintingTool(tool) || tool == CanvasTool::clone || tool == CanvasTool::liquify;
}

// Decides whether the overlay takes the pointer. A refinement stands in the way only when its
// layer is on the given design; one on another page changes nothing here.
bool overlayWorksFor(const ProjectEditor& editor, const Design& design) {
    const CanvasTool tool = editor.getTool();
    if (tool == CanvasTool::move || tool == CanvasTool::hand) return false;
    // A cut-out being refined on this page takes the canvas instead.
    if (const std::optional<Uuid>& refine = editor.getCutoutRefineID())
        if (design.findLayer(*refine)) return false;
    return true;
}

// The clock reading serves as the phase of the ants, so how far they have moved depends on the
// time of painting and not on how many ticks arrived.
double secondsOf(Scheduler::Clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

}  // namespace

ProToolOverlay::ProToolOverlay(ProjectEditor& editor, PageView& page)
    : QWidget(&page), editor_(editor), page_(page), jobs_(editor), tool_(editor.getTool()) {
    setObjectName("proToolOverlay");
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    // Until a painting tool is chosen the pointer goes to the page beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The marks are created after the preview and so are stacked above it; in the other order the
    // preview would cover the ants and the ring.
    preview_ = new RasterPreviewView(this);
    marks_ = new OverlayMarks(*this);
    connect(&editor, &ProjectEditor::settled, this, &ProToolOverlay::follow);
    connect(&editor, &QObject::destroyed, this, [this] {
        editorGone_ = true;
        antsTimer_.reset();
        session_.reset();
        cloneSession_.reset();
    });
    refresh();
}

ProToolOverlay::~ProToolOverlay() {
    // discard() asks the editor about its preview, so it runs only while there is an editor.
    // Otherwise the preview of an unfinished stroke would stay set after the overlay is gone.
    if (!editorGone_) discard();
}

QPointF ProToolOverlay::pageOrigin() const { return page_.pageOrigin(); }

double ProToolOverlay::zoom() const {
    const double z = editorGone_ ? 1 : editor_.getZoom();
    // The result is always finite and above zero, which toPage() needs in order to divide by it.
    return std::isfinite(z) && z > 0 ? z : 1;
}

// With the page's origin at (40, 20) and a zoom of 0.5, the pointer at (140, 70) is the page point
// (200, 100).
QPointF ProToolOverlay::toPage(QPointF overlay) const {
    return (overlay - pageOrigin()) / zoom();
}

const RasterSession* ProToolOverlay::session() const {
    return session_ ? session_->raster.get() : nullptr;
}

// Finds the layer the tools work on, or none. With several layers selected it is the first of the
// set, which is ordered by id and not by the order of selecting. A layer with moved corners is
// refused for every tool; otherwise an image layer suits them all, and the mask brush also takes
// the other kinds except audio.
std::optional<Layer> ProToolOverlay::targetLayer() const {
    if (editorGone_) return std::nullopt;
    const std::set<Uuid>& selection = editor_.getSelection();
    if (selection.empty()) return std::nullopt;
    std::optional<Layer> layer = editor_.getCurrentDesign().findLayer(*selection.begin());
    if (!layer) return std::nullopt;
    if (layer->corners && !layer->corners->isZero()) return std::nullopt;
    if (layer->isImageLayer()) return layer;
    if (editor_.getTool() == CanvasTool::maskBrush && !layer->content.is<LayerContent::Audio>())
        return layer;
    return std::nullopt;
}

// Says why a drag would do nothing, so it stays empty as soon as targetLayer() finds a layer. The
// gradient line works without one and needs no hint. Distorted corners are tested before the
// general texts because they are the more exact reason.
std::optional<std::string_view> ProToolOverlay::hint() const {
    if (editorGone_ || !active_ || targetLayer()) return std::nullopt;
    const CanvasTool tool = editor_.getTool();
    if (tool == CanvasTool::gradient && !editor_.getBucketFill()) return std::nullopt;
    if (const std::optional<Layer> single = editor_.getSelectedLayer())
        if (single->corners && !single->corners->isZero()) return distortedHint;
    if (tool == CanvasTool::maskBrush) return maskHint;
    return imageHint;
}

RetouchOptions ProToolOverlay::retouchOptions(bool alternate) const {
    RetouchOptions options;
    options.toneMode = editor_.getToneMode();
    options.toneRange = editor_.getToneRange();
    options.focusMode = editor_.getFocusMode();
    options.liquifyMode = editor_.getLiquifyMode();
    options.alternate = alternate;
    return options;
}

std::string ProToolOverlay::strokeName(CanvasTool tool) {
    const std::string_view help = getHelp(tool);
    // Cuts the help text at the bracket: a text such as "Brush (B)" would give "Brush". Without a
    // bracket, find() returns npos and the whole text is used.
    return std::string(help.substr(0, help.find(" (")));
}

// --- Following the editor ------------------------------------------------------------------

void ProToolOverlay::follow(EditorField field) {
    if (editorGone_) return;
    switch (field) {
        case EditorField::tool: {
            const CanvasTool before = std::exchange(tool_, editor_.getTool());
            // This must come before refresh(). A stroke left open by a switch to another canvas
            // tool is committed here under the old tool; after a switch to move or hand it is left
            // open, and refresh() then discards it through setActive().
            if (before != tool_) handleToolChange(before, tool_);
            refresh();
            break;
        }
        case EditorField::project:
        case EditorField::currentDesignID:
        case EditorField::selection:
        case EditorField::zoom:
        case EditorField::rasterPreview:
        case EditorField::pixelSelection:
        case EditorField::cutoutRefineID:
        case EditorField::bucketFill:
        case EditorField::brush:
        case EditorField::marqueeEllipse:
            refresh();
            break;
        default:
            break;
    }
}

void ProToolOverlay::setActive(bool active) {
    if (active == active_) return;
    // Set before the clean-up below, so that a refresh arriving while the preview is being cleared
    // finds the state already changed and stops at the test above.
    active_ = active;
    setAttribute(Qt::WA_TransparentForMouseEvents, !active);
    if (!active) {
        // Esc, "v" or a refine panel mid-drag: the stroke goes, and so does what it showed;
        // an open polygon and the kept liquify session start afresh next time.
        discard();
        // The bounds are read before the bands are cleared, as afterwards there would be nothing
        // left to tell which area to repaint.
        const QRectF bands = rubberBandBounds();
        marquee_.reset();
        lasso_.clear();
        polygon_.clear();
        mode_.reset();
        gradientLine_.reset();
        dragStart_.reset();
        liquifySession_.reset();
        liquifyAsset_.reset();
        if (!bands.isEmpty()) marks_->update(bands.toAlignedRect());
        setHover(std::nullopt);
        if (jobs_.isHolding()) jobs_.cancelHold();
    }
}

void ProToolOverlay::refresh() {
    if (editorGone_) return;
    const Design& design = editor_.getCurrentDesign();
    // Comes first, because the preview, the ants and the hint below all depend on active_.
    setActive(overlayWorksFor(editor_, design));
    const double scale = zoom();
    const QPointF origin = pageOrigin();

    // The preview, over its layer (a group's or adjustment layer's over the whole page).
    const std::optional<RasterPreview>& preview = editor_.getRasterPreview();
    std::optional<Layer> previewLayer;
    if (active_ && preview) previewLayer = design.findLayer(preview->layerID);
    if (previewLayer) {
        if (previewLayer->isGroupLayer() || previewLayer->isAdjustmentLayer()) {
            // Changes a copy of the layer, not the design: the preview is laid over the page
            // unturned and unflipped.
            previewLayer->frame = Rect{{0, 0}, design.size};
            previewLayer->rotation = 0;
            previewLayer->flipX = previewLayer->flipY = false;
        }
        preview_->showPreview(preview, *previewLayer, scale, origin);
    } else {
        preview_->clear();
    }

    // The ants and the hint.
    const QRectF before = MarchingAnts::paintedBounds(ants_).translated(0, 0);
    // hintRect() measures the current hint_, so the old rectangle has to be taken before hint_ is
    // replaced.
    const std::optional<QRectF> hintBefore = hint_ ? std::optional(hintRect()) : std::nullopt;
    placeAnts();
    hint_ = hint();
    // Old and new places are joined, so that what moved or vanished is wiped as well as drawn
    // again.
    QRect dirty = before.toAlignedRect().united(MarchingAnts::paintedBounds(ants_).toAlignedRect());
    if (hintBefore) dirty |= hintBefore->toAlignedRect();
    if (hint_) dirty |= hintRect().toAlignedRect();
    if (hover_) dirty |= cursorRect(*hover_).toAlignedRect();
    if (!dirty.isEmpty()) marks_->update(dirty);
}

void ProToolOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    preview_->setGeometry(rect());
    marks_->setGeometry(rect());
    refresh();
}

// --- The ants -------------------------------------------------------------------------------

void ProToolOverlay::placeAnts() {
    ants_ = QPainterPath();
    const std::optional<PixelSelection>& selection = editor_.getPixelSelection();
    if (active_ && selection && selection->mask) {
        if (const std::optional<Layer> layer =
                editor_.getCurrentDesign().findLayer(selection->layerID)) {
            const QSizeF source(selection->mask->width(), selection->mask->height());
            ants_ = MarchingAnts::place(selection->outline, *layer, zoom(), source)
                        .translated(pageOrigin());
        }
    }
    // A timer already running is left alone. Restarting it on each refresh would put off the next
    // tick for as long as refreshes kept coming.
    if (ants_.isEmpty()) {
        antsTimer_.reset();
    } else if (!antsTimer_) {
        tickAnts();
    }
}

void ProToolOverlay::tickAnts() {
    // Twelve moves a second, only while the outline shows.
    antsTimer_ = editor_.getApp().getScheduler().after(
        std::chrono::microseconds(1'000'000 / MarchingAnts::ticksPerSecond), [this] {
            if (editorGone_ || ants_.isEmpty()) return antsTimer_.reset();
            ++antsTicks_;
            marks_->update(MarchingAnts::paintedBounds(ants_).toAlignedRect());
            tickAnts();
        });
}

// --- Drawing --------------------------------------------------------------------------------

QRectF ProToolOverlay::cursorRect(QPointF at) const {
    // The ring's box, with 2 points to spare for its pen. A brush of 20 at zoom 0.5 gives d = 10,
    // r = 5 and a box 14 wide. The least diameter of 4 keeps a tiny brush visible, and the upper
    // limit and the finite test keep the box within what an integer rectangle can hold.
    const double d = std::max(editor_.getBrush().size * zoom(), 4.0);
    const double r = std::isfinite(d) ? std::min(d, 1e5) / 2 : 2;
    return {at.x() - r - 2, at.y() - r - 2, 2 * r + 4, 2 * r + 4};
}

QRectF ProToolOverlay::hintRect() const {
    if (!hint_) return {};
    // The font must match the one paintMarks() draws with, or the text would not fit its capsule.
    // The padding comes to 12 at each side and 7 above and below.
    const QFont font = makeInterfaceFont(12.5, QFont::Medium);
    const QFontMetricsF metrics(font);
    const double w = metrics.horizontalAdvance(QString::fromUtf8(hint_->data(), int(hint_->size()))) + 24;
    const double h = metrics.height() + 14;
    const Size page = editor_.getCurrentDesign().size;
    const QPointF centre = pageOrigin() + QPointF(page.width, page.height) * zoom() / 2;
    return {centre.x() - w / 2, centre.y() - h / 2, w, h};
}

void ProToolOverlay::paintMarks(QPainter& painter, const QRect& dirty) const {
    if (editorGone_ || !active_) return;
    if (!ants_.isEmpty() && MarchingAnts::paintedBounds(ants_).intersects(dirty))
        MarchingAnts::draw(painter, ants_, secondsOf(editor_.getApp().getScheduler().now()));
    if (rubberBandBounds().intersects(dirty)) paintRubberBands(painter);
    if (hover_ && showsBrushCursor(editor_.getTool())) {
        const double d = std::max(editor_.getBrush().size * zoom(), 4.0);
        const QRectF circle(hover_->x() - d / 2, hover_->y() - d / 2, d, d);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0, 0, 0, int(0.5 * 255)), 2));
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
        painter.setPen(QPen(QColor(255, 255, 255, int(0.9 * 255)), 1));
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (hint_) {
        const QRectF capsule = hintRect();
        painter.setPen(QPen(Theme::strokeStrong(), 1));
        painter.setBrush(QColor(20, 24, 44, 214));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.setFont(makeInterfaceFont(12.5, QFont::Medium));
        painter.setPen(Theme::textPrimary());
        painter.drawText(capsule, Qt::AlignCenter, QString::fromUtf8(hint_->data(), int(hint_->size())));
    }
}

void ProToolOverlay::setHover(std::optional<QPointF> at) {
    if (hover_ == at) return;
    // The polygon's last side follows the pointer.
    const QRectF bands = polygon_.empty() ? QRectF() : rubberBandBounds();
    QRect dirty = bands.toAlignedRect();
    if (hover_) dirty = cursorRect(*hover_).toAlignedRect();
    hover_ = at;
    if (hover_) dirty |= cursorRect(*hover_).toAlignedRect();
    if (!polygon_.empty()) dirty |= rubberBandBounds().toAlignedRect();
    if (!dirty.isEmpty()) marks_->update(dirty);
}

// --- The pointer ----------------------------------------------------------------------------

void ProToolOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return event->ignore();
    setHover(event->position());
    dragStart_ = event->position();
    // The press itself counts as the first point of the drag, so a click without any movement
    // already leaves a dab.
    handleDragChanged(event->position(), event->modifiers());
}

void ProToolOverlay::mouseMoveEvent(QMouseEvent* event) {
    setHover(event->position());
    if (event->buttons() & Qt::LeftButton) handleDragChanged(event->position(), event->modifiers());
}

void ProToolOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return event->ignore();
    handleDragEnded(event->position(), event->modifiers());
}

void ProToolOverlay::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHover(std::nullopt);
}

void ProToolOverlay::handleDragChanged(QPointF at, Qt::KeyboardModifiers modifiers) {
    // Sends one point of a drag to the current tool. The bucket and the eyedropper have no branch
    // here, because they act once, on release.
    if (editorGone_ || !active_) return;
    const QPointF p = toPage(at);
    if (!std::isfinite(p.x()) || !std::isfinite(p.y())) return;
    const CanvasTool tool = editor_.getTool();
    if (!dragStart_) dragStart_ = at;
    // The gradient line needs no layer.
    if (tool == CanvasTool::gradient && !editor_.getBucketFill()) return gradientDragChanged(at);
    const std::optional<Layer> layer = targetLayer();
    if (!layer) return;  // the hint says why
    const bool alternate = modifiers & Qt::AltModifier;
    if (isPaintingTool(tool)) {
        paint(*layer, p, alternate);
    } else if (tool == CanvasTool::clone) {
        clone(*layer, p, alternate);
    } else if (isSelectionTool(tool)) {
        selectionDragChanged(*layer, at, modifiers);
    } else if (tool == CanvasTool::liquify) {
        liquify(*layer, p, alternate);
    }
}

void ProToolOverlay::handleDragEnded(QPointF at, Qt::KeyboardModifiers modifiers) {
    if (editorGone_) return;
    if (jobs_.isHolding()) jobs_.cancelHold();
    dragStart_.reset();
    if (!active_) return;
    const CanvasTool tool = editor_.getTool();
    if (tool == CanvasTool::gradient && !editor_.getBucketFill()) return gradientDragEnded();
    // Strokes end without asking for a target layer: the session knows its own layer, so a stroke
    // is still finished if the selection changed during the drag.
    if (isPaintingTool(tool) || tool == CanvasTool::clone || tool == CanvasTool::liquify)
        return endStroke();
    const std::optional<Layer> layer = targetLayer();
    const QPointF p = toPage(at);
    if (!layer || !std::isfinite(p.x()) || !std::isfinite(p.y())) {
        // Without a layer no band was drawn; one left from before goes.
        const QRectF bands = rubberBandBounds();
        marquee_.reset();
        lasso_.clear();
        mode_.reset();
        if (!bands.isEmpty()) marks_->update(bands.toAlignedRect());
        return;
    }
    if (isSelectionTool(tool)) {
        selectionDragEnded(*layer, at, modifiers);
    } else if (tool == CanvasTool::gradient) {
        jobs_.paintBucketAt(*layer, p);
    } else if (tool == CanvasTool::eyedropper) {
        pickColor(*layer, p);
    }
}

void ProToolOverlay::handleToolChange(CanvasTool before, CanvasTool) {
    if (jobs_.isHolding()) jobs_.cancelHold();
    // The rubber bands belong to the tool they were drawn with.
    const QRectF bands = rubberBandBounds();
    marquee_.reset();
    lasso_.clear();
    polygon_.clear();
    mode_.reset();
    gradientLine_.reset();
    if (!bands.isEmpty()) marks_->update(bands.toAlignedRect());
    if (!session_) return;
    // A tool that leaves the canvas drops the stroke (the overlay stops working); another
    // painting tool commits it under the old tool's name.
    if (!overlayWorksFor(editor_, editor_.getCurrentDesign())) return;
    std::shared_ptr<OpenSession> open = std::exchange(session_, nullptr);
    // The clone stamp's session and its picked source are one object shared by two members, so
    // both have to be let go before the stroke is committed.
    if (before == CanvasTool::clone) {
        cloneSession_.reset();
        cloneSourceSet_ = false;
    }
    open->raster->endStroke();
    commitStroke(std::move(open), before);
}

// --- Strokes --------------------------------------------------------------------------------

std::shared_ptr<ProToolOverlay::OpenSession> ProToolOverlay::openSession(
    const Layer& layer, RasterSession::Target target, bool forClone) {
    // If an earlier stroke on the same layer and target is still pending, its image becomes the
    // starting picture, so that quick strokes build on each other instead of the later one losing
    // the earlier.
    const std::optional<ProToolJobs::Continuation> pending = jobs_.pendingImage(layer, target);
    const std::optional<Size> pageSize =
        forClone ? std::nullopt : std::optional<Size>(editor_.getCurrentDesign().size);
    std::unique_ptr<RasterSession> raster =
        RasterSession::make(layer, target, std::nullopt, true, pageSize,
                            pending ? std::optional<QImage>(pending->image) : std::nullopt);
    if (!raster) return nullptr;
    limitToPixelSelection(*raster);
    auto open = std::make_shared<OpenSession>();
    open->raster = std::move(raster);
    open->after = pending ? pending->after : nullptr;
    // Remembers what the layer showed when the session opened; commitStroke() passes it on with
    // the finished image.
    open->base = ProToolJobs::shownAsset(layer, target);
    return open;
}

void ProToolOverlay::limitToPixelSelection(RasterSession& raster) const {
    const std::optional<PixelSelection>& selection = editor_.getPixelSelection();
    // A pixel selection limits only work on the pixels of its own layer. Mask strokes, and strokes
    // on other layers, get a null image in place of a limit.
    const bool limits = raster.target() == RasterSession::Target::pixels && selection &&
                        selection->layerID == raster.layerID() && selection->mask;
    raster.limitToSelection(limits ? *selection->mask : QImage());
}

void ProToolOverlay::paint(const Layer& layer, QPointF p, bool alternate) {
    const CanvasTool tool = editor_.getTool();
    // The first point opens the session and later points reuse it, so the layer and target are
    // fixed for the whole stroke even though both are passed in or read again each time.
    if (!session_) {
        session_ = openSession(layer,
                               tool == CanvasTool::maskBrush ? RasterSession::Target::mask
                                                             : RasterSession::Target::pixels,
                               false);
        if (!session_) return;  // tried again on the next update
    }
    session_->raster->strokeTo(editor_.getBrush(), tool, alternate, retouchOptions(alternate),
                               Point{p.x(), p.y()});
    updatePreview();
}

// Works in two steps that share one session: an Alt-drag opens it and sets the source, and the
// next plain drag paints with it. The source lasts for one stroke, as endStroke() clears it, so
// each stroke needs a new Alt-click.
void ProToolOverlay::clone(const Layer& layer, QPointF p, bool alternate) {
    if (alternate) {
        // Picks (or moves) the source; paints nothing.
        if (!cloneSession_) cloneSession_ = openSession(layer, RasterSession::Target::pixels, true);
        if (!cloneSession_) return;
        cloneSession_->raster->setCloneSource(Point{p.x(), p.y()});
        cloneSourceSet_ = true;
        return;
    }
    if (!cloneSourceSet_) {
        editor_.getApp().showToast(std::string(cloneSourceToast), Toast::Style::info);
        return;
    }
    if (!session_) {
        if (!cloneSession_) cloneSession_ = openSession(layer, RasterSession::Target::pixels, true);
        session_ = cloneSession_;
        if (!session_) return;
        // Called once for the stroke, at its first point and before any strokeTo(), to tie the
        // source to the place where painting starts.
        session_->raster->beginClone(Point{p.x(), p.y()});
    }
    session_->raster->strokeTo(editor_.getBrush(), CanvasTool::clone, false, RetouchOptions{},
                               Point{p.x(), p.y()});
    updatePreview();
}

void ProToolOverlay::updatePreview() {
    if (!session_) return;
    RasterSession& raster = *session_->raster;
    const bool mask = raster.target() == RasterSession::Target::mask;
    if (const std::shared_ptr<LiveRaster>& live = raster.live()) {
        const std::optional<RasterPreview>& shown = editor_.getRasterPreview();
        // The live raster is set on the editor only once for a stroke; after that a refresh signal
        // is enough, which spares a change of the editor's state on each move of the pointer.
        if (!shown || shown->live != live)
            editor_.setRasterPreview(RasterPreview{raster.layerID(), nullptr, live, mask});
        emit live->refresh();
        return;
    }
    // Without a live raster: a copy, at most 24 a second.
    const Scheduler::Clock::time_point now = editor_.getApp().getScheduler().now();
    // A default time point means that no copy has been made yet, so the first one is let through
    // whatever the clock says. The time is noted before the image is made, so a failed copy also
    // waits for its next turn.
    if (now - lastPreview_ <= bitmapPreviewInterval && lastPreview_ != Scheduler::Clock::time_point{})
        return;
    lastPreview_ = now;
    std::optional<QImage> image = raster.makeImage();
    if (!image) return;
    if (mask) *image = LiveRaster::maskLook(*image);
    editor_.setRasterPreview(
        RasterPreview{raster.layerID(), std::make_shared<const QImage>(std::move(*image)), nullptr, mask});
}

void ProToolOverlay::endStroke() {
    if (!session_) return;  // an Alt-click of the clone stamp ends here
    // The member is emptied before the commit, so whatever the commit sets off finds no open
    // stroke.
    std::shared_ptr<OpenSession> open = std::exchange(session_, nullptr);
    if (editor_.getTool() == CanvasTool::clone) {
        cloneSession_.reset();
        cloneSourceSet_ = false;
    }
    open->raster->endStroke();
    commitStroke(std::move(open), std::nullopt);
}

// Takes a finished session and hands its image to the jobs. The tool is given when the editor has
// already moved on to another one; otherwise the current tool names the stroke.
void ProToolOverlay::commitStroke(std::shared_ptr<OpenSession> open, std::optional<CanvasTool> given) {
    const CanvasTool tool = given.value_or(editor_.getTool());
    RasterSession& raster = *open->raster;
    const bool mask = raster.target() == RasterSession::Target::mask;
    // Healing is completed before the image is taken, otherwise the commit would carry the
    // unhealed stroke.
    if (tool == CanvasTool::heal) raster.finishHeal();
    const std::optional<QImage> image = raster.makeImage();
    // A copy rather than a reference, since it is still needed after the editor's preview has been
    // replaced below.
    const std::optional<RasterPreview> shown = editor_.getRasterPreview();
    const bool showsThis = shown && shown->layerID == raster.layerID() &&
                           (raster.live() ? shown->live == raster.live() : !shown->live);
    // With no image there is nothing to commit, and only a preview that belongs to this session is
    // taken down.
    if (!image) {
        if (showsThis) editor_.setRasterPreview(std::nullopt);
        return;
    }
    std::optional<RasterPreview> left;
    if (!mask) {
        // The finished pixels stay on screen while the live raster goes.
        left = RasterPreview{raster.layerID(), std::make_shared<const QImage>(*image), nullptr, false};
        editor_.setRasterPreview(left);
    } else if (showsThis) {
        left = shown;  // the live mask stays until the layer shows it
    }
    ProToolJobs::PendingStroke stroke;
    stroke.layerID = raster.layerID();
    stroke.target = raster.target();
    stroke.base = open->base;
    stroke.image = *image;
    stroke.after = open->after;
    stroke.tool = std::string(getRawValue(tool));
    stroke.preview = left;
    std::function<void(bool)> done;
    if (tool == CanvasTool::liquify) {
        // The kept session stays valid over the picture it just made.
        done = [self = QPointer<ProToolOverlay>(this), layerID = raster.layerID(),
                session = std::weak_ptr<OpenSession>(open)](bool changed) {
            if (!changed || !self || self->editorGone_) return;
            if (self->liquifySession_ != session.lock()) return;
            // The layer is looked up again, because its asset is now the one the stroke has just
            // produced.
            if (const std::optional<Layer> now =
                    self->editor_.getCurrentDesign().findLayer(layerID))
                self->liquifyAsset_ = ProToolJobs::shownAsset(*now, RasterSession::Target::pixels);
        };
    }
    jobs_.commitStroke(std::move(stroke),
                       mask ? std::string(ProToolJobs::maskStrokeName) : strokeName(tool),
                       std::move(done));
}

// Drops the open stroke and the picked clone source without committing. The preview is cleared
// only if it shows the live raster of one of them, so the finished picture of an earlier stroke
// stays on screen.
void ProToolOverlay::discard() {
    const std::shared_ptr<OpenSession> open = std::exchange(session_, nullptr);
    const std::shared_ptr<OpenSession> source = std::exchange(cloneSession_, nullptr);
    cloneSourceSet_ = false;
    if (editorGone_ || !editor_.isAlive()) return;
    const std::optional<RasterPreview>& shown = editor_.getRasterPreview();
    for (const std::shared_ptr<OpenSession>& dropped : {open, source}) {
        if (!dropped || !shown) continue;
        const std::shared_ptr<LiveRaster>& live = dropped->raster->live();
        if (live && shown->live == live) {
            editor_.setRasterPreview(std::nullopt);
            return;
        }
    }
}

}  // namespace pelmora
