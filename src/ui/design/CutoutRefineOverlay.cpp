/*
 * Lies over the page while a cut-out is refined, and turns pointer drags into strokes on the
 * layer's mask. The first drag event opens a raster session, further ones paint into it, and the
 * release closes it, shows the result at once and hands it to jobs_ for storing. Between strokes,
 * refresh follows the editor and reloads the pictures when the key in loaded_ no longer matches.
 * An open session blocks that reload, so a stroke is never swapped out under the pointer. Painting
 * composes the session's mask live during a stroke and otherwise draws a cached preview.
 */
#include "ui/design/CutoutRefineOverlay.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "editor/ProjectEditor.h"
#include "editor/StrokeCommitQueue.h"
#include "platform/ui/InterfaceFonts.h"
#include "render/AssetImageCache.h"
#include "render/CutoutComposite.h"
#include "ui/design/PageView.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

// The drawable's long side stays within this many pixels.
constexpr double kRefineLargestShownSide = 8192;

// The pixels a box of points takes on screen at the ratio, capped.
QSize refineShownPixels(QSizeF points, double ratio) {
    // The cap keeps the proportions: 5000 × 2500 points at ratio 2 make 10000 × 5000 pixels, which
    // shrink to 8192 × 4096.
    double w = points.width() * ratio, h = points.height() * ratio;
    const double longest = std::max(w, h);
    if (longest > kRefineLargestShownSide) {
        w *= kRefineLargestShownSide / longest;
        h *= kRefineLargestShownSide / longest;
    }
    // An infinite or undefined side gives an empty size, which the callers test before they scale.
    // Rounding such a value to an integer would have no defined result.
    if (!std::isfinite(w) || !std::isfinite(h)) return {};
    // A very thin box still gets one pixel: 0.3 rounds to 0 and is lifted to 1.
    return {std::max(1, int(std::lround(w))), std::max(1, int(std::lround(h)))};
}

}  // namespace

// A child of the page view, so its geometry is in the view's coordinates. It stays hidden until
// refresh finds a cut-out being refined.
CutoutRefineOverlay::CutoutRefineOverlay(ProjectEditor& editor, PageView& page)
    : QWidget(&page), editor_(editor), page_(page), jobs_(editor) {
    setObjectName("cutoutRefineOverlay");
    setAttribute(Qt::WA_NoSystemBackground);
    // Moves must arrive without a button held, or the brush ring would follow the pointer only
    // during a drag.
    setMouseTracking(true);
    hide();
    connect(&editor, &ProjectEditor::settled, this, &CutoutRefineOverlay::follow);
    // An open stroke cannot be stored without the editor, so the session is dropped along with the
    // commit it follows.
    connect(&editor, &QObject::destroyed, this, [this] {
        editorGone_ = true;
        session_.reset();
        sessionAfter_.reset();
    });
    // A refinement may already be under way when the overlay is made, and no signal would announce
    // it.
    refresh();
}

CutoutRefineOverlay::~CutoutRefineOverlay() = default;

// Reads the layer afresh on each call. The result is empty when nothing is being refined or the
// layer is not on the current page, for instance after an undo.
std::optional<Layer> CutoutRefineOverlay::layer() const {
    if (editorGone_) return std::nullopt;
    const std::optional<Uuid>& id = editor_.getCutoutRefineID();
    if (!id) return std::nullopt;
    return editor_.getCurrentDesign().findLayer(*id);
}

// Falls back to 1 for a zero, negative or non-finite zoom, because pointer positions and the brush
// size are divided by it.
double CutoutRefineOverlay::zoom() const {
    const double z = editorGone_ ? 1 : editor_.getZoom();
    return std::isfinite(z) && z > 0 ? z : 1;
}

// In screen points, whatever the zoom: a brush size of 20 gives a ring of 40. The stroke divides
// this by the zoom, so the painted width matches the ring.
double CutoutRefineOverlay::cursorDiameter() const {
    return editor_.getCutoutBrush().size * 1.7 + 6;
}

bool CutoutRefineOverlay::erases(Qt::KeyboardModifiers modifiers) const {
    // Alt swaps the mode for as long as it is held: an erasing brush restores and a restoring
    // brush erases.
    const bool alt = modifiers & Qt::AltModifier;
    return (editor_.getCutoutBrush().mode == CutoutBrush::Mode::erase) != alt;
}

// --- Following the editor ------------------------------------------------------------------

void CutoutRefineOverlay::follow(EditorField field) {
    if (editorGone_) return;
    // Zoom and page changes move the overlay, while the brush counts because its showsOriginal
    // flag changes the picture shown.
    switch (field) {
        case EditorField::project:
        case EditorField::currentDesignID:
        case EditorField::zoom:
        case EditorField::cutoutRefineID:
        case EditorField::cutoutBrush:
            refresh();
            break;
        default:
            break;
    }
}

// Names the stored picture and mask on show and whether the original is shown. refresh compares it
// with loaded_ to decide on a reload.
CutoutRefineOverlay::Key CutoutRefineOverlay::currentKey(const std::optional<Layer>& layer) const {
    Key key;
    if (layer) {
        if (const ImageContent* image = layer->content.get<LayerContent::Image>()) key.asset = image->assetID;
        if (layer->mask) key.mask = layer->mask->assetID;
    }
    key.showsOriginal = editor_.getCutoutBrush().showsOriginal;
    return key;
}

void CutoutRefineOverlay::refresh() {
    if (editorGone_) return;
    const std::optional<Layer> refined = layer();
    const ImageContent* image = refined ? refined->content.get<LayerContent::Image>() : nullptr;
    // Only an image layer that has a cut-out mask can be refined. Once this is true, refined holds
    // a value, which the dereference further down relies on.
    const bool active = image && image->cutoutMaskID.has_value();
    if (active != active_) {
        active_ = active;
        if (!active_) {
            // The refinement ended (or its layer is no longer a cut-out): an open stroke goes
            // unsaved, and the next refinement starts from the stored pictures.
            session_.reset();
            sessionAfter_.reset();
            hover_.reset();
            // Without this, the next refinement of the same layer would match the old key and
            // never load its pictures.
            loaded_.reset();
            sourceAsset_.reset();
            source_ = QImage();
            preview_ = QImage();
            shown_ = QImage();
            liveSource_ = QImage();
            hide();
            return;
        }
        show();
        raise();
    }
    if (!active_) return;
    const Size page = editor_.getCurrentDesign().size;
    const double z = zoom();
    const QPointF origin = page_.pageOrigin();
    // The size is rounded up, so a partly covered last pixel still belongs to the overlay: 1080 at
    // zoom 0.333 is 359.64 and becomes 360.
    const QRect place(int(std::lround(origin.x())), int(std::lround(origin.y())),
                      int(std::ceil(page.width * z)), int(std::ceil(page.height * z)));
    if (geometry() != place) setGeometry(place);
    // A stroke under way is not disturbed: its end rebuilds what is shown.
    if (!session_ && loaded_ != currentKey(refined)) reload(*refined);
    // Repaints even when the key is unchanged, since the layer may have been moved, turned or
    // flipped.
    update();
}

void CutoutRefineOverlay::reload(const Layer& layer) {
    const ImageContent* image = layer.content.get<LayerContent::Image>();
    if (!image) return;
    // The picture is read again whenever the layer shows another one (an undo, the agent).
    if (sourceAsset_ != image->assetID) {
        // Noted before the load, so a picture that fails to load is not tried again at every
        // reload. source_ is then null and only the checkerboard shows.
        sourceAsset_ = image->assetID;
        ++sourceLoads_;
        const std::optional<QImage> loaded = loadAssetImage(image->assetID, kSourceSide);
        source_ = loaded ? loaded->convertToFormat(QImage::Format_ARGB32_Premultiplied) : QImage();
        // drawLive checks only size and crop, so it would go on using the old picture if this copy
        // stayed.
        liveSource_ = QImage();
    }
    std::optional<QImage> mask;
    // With the original shown the mask stays empty, and the preview is made without one.
    if (!editor_.getCutoutBrush().showsOriginal) {
        // A stroke still on its way to the library shows as it will be stored.
        if (const std::optional<ProToolJobs::Continuation> pending =
                jobs_.pendingImage(layer, RasterSession::Target::mask)) {
            mask = pending->image;
        } else if (layer.mask) {
            mask = loadAssetImage(layer.mask->assetID, kMaskSide);
        }
    }
    setPreview(mask, layer);
    loaded_ = currentKey(layer);
}

void CutoutRefineOverlay::setPreview(const std::optional<QImage>& mask, const Layer& layer) {
    const ImageContent* image = layer.content.get<LayerContent::Image>();
    // The crop is given in fractions of the picture, so this default takes all of it.
    const Rect crop = image ? image->crop : Rect{{0, 0}, {1, 1}};
    preview_ = source_.isNull() ? QImage() : makeCutoutPreview(source_, mask, crop);
    // paintEvent makes the scaled copy again only when it is null or has another size, so a new
    // preview has to clear it.
    shown_ = QImage();
    update();
}

// --- Strokes --------------------------------------------------------------------------------

void CutoutRefineOverlay::handleDragChanged(QPointF at, Qt::KeyboardModifiers modifiers) {
    if (editorGone_ || !active_) return;
    // Comes before the checks below, so the ring follows the pointer even when no stroke can
    // start.
    setHover(at, modifiers);
    const std::optional<Layer> refined = layer();
    if (!refined) return;
    const double z = zoom();
    // From overlay points to page units: at zoom 0.5 the point (100, 50) is (200, 100) on the
    // page.
    const QPointF p = at / z;
    if (!std::isfinite(p.x()) || !std::isfinite(p.y())) return;
    // The session opens with the first event of a drag, so a press without any movement already
    // paints.
    if (!session_) {
        // Starts from the last stroke still being stored, never from an older mask.
        const std::optional<ProToolJobs::Continuation> pending =
            jobs_.pendingImage(*refined, RasterSession::Target::mask);
        session_ = RasterSession::make(*refined, RasterSession::Target::mask, std::nullopt, false,
                                       std::nullopt,
                                       pending ? std::optional<QImage>(pending->image) : std::nullopt);
        if (!session_) return;  // the picture does not load: the drag only moves the ring
        // The commit this stroke builds on, if one is still being stored; it goes along with the
        // stroke when that is committed.
        sessionAfter_ = pending ? pending->after : nullptr;
        // The mask asset at the start of the stroke, kept because the layer may show another one
        // by the time the stroke ends.
        sessionBase_ = ProToolJobs::shownAsset(*refined, RasterSession::Target::mask);
    }
    BrushSettings brush;
    // A ring of 40 points at zoom 2 paints 20 page units wide.
    brush.size = cursorDiameter() / z;
    brush.hardness = 0.6;
    brush.opacity = 1;
    brush.color = {96.0 / 255, 165.0 / 255, 250.0 / 255, 1};
    session_->strokeTo(brush, CanvasTool::maskBrush, !erases(modifiers), RetouchOptions{},
                       Point{p.x(), p.y()});
    update();
}

// A release without a session has nothing to store, as when the picture did not load at the press.
void CutoutRefineOverlay::handleDragEnded() {
    if (editorGone_ || !session_) return;
    finishStroke();
}

void CutoutRefineOverlay::finishStroke() {
    // Moved out first: refresh reloads nothing while session_ is set, and paintEvent would keep
    // drawing the live stroke instead of the preview.
    std::unique_ptr<RasterSession> ended = std::move(session_);
    std::shared_ptr<StrokeCommit> after = std::exchange(sessionAfter_, nullptr);
    ended->endStroke();
    const std::optional<Layer> refined = layer();
    const std::optional<QImage> image = ended->makeImage();
    // With no image or no layer left there is nothing to commit. Clearing the key makes refresh go
    // back to the stored mask.
    if (!image || !refined) {
        loaded_.reset();
        refresh();
        return;
    }
    // Shows the finished stroke without waiting for it to be stored, unless the original is being
    // shown.
    setPreview(editor_.getCutoutBrush().showsOriginal ? std::nullopt : image, *refined);
    ProToolJobs::PendingStroke stroke;
    stroke.layerID = ended->layerID();
    stroke.target = RasterSession::Target::mask;
    stroke.base = sessionBase_;
    stroke.image = *image;
    stroke.after = std::move(after);
    stroke.tool = "cutout-mask";
    stroke.assetName = refined->name + std::string(assetSuffix);
    // The callback holds a weak pointer, because the overlay may be gone by the time the save
    // reports back.
    jobs_.commitStroke(std::move(stroke), std::string(strokeName),
                       [self = QPointer<CutoutRefineOverlay>(this)](bool stored) {
                           if (self) self->strokeSaved(stored);
                       });
    // What shows is the stroke; the reload after its save finds the same picture.
    loaded_ = currentKey(refined);
}

void CutoutRefineOverlay::strokeSaved(bool stored) {
    if (editorGone_) return;
    if (!stored) {
        // What shows must be what is stored: the mask is read again.
        editor_.getApp().showToast(std::string(saveFailedToast), Toast::Style::error);
        loaded_.reset();
    }
    // After a successful save the layer names a new mask, so the key differs and the stored
    // picture is loaded.
    refresh();
}

// --- Drawing --------------------------------------------------------------------------------

QRectF CutoutRefineOverlay::layerBox(const Layer& layer) const {
    // Centred on the origin, because paintEvent moves the origin to the layer's middle and turns
    // and flips around it. A layer of 200 × 100 at zoom 2 gives (-200, -100, 400, 200).
    const double z = zoom();
    const double w = layer.frame.size.width * z, h = layer.frame.size.height * z;
    return {-w / 2, -h / 2, w, h};
}

void CutoutRefineOverlay::paintEvent(QPaintEvent*) {
    if (editorGone_ || !active_) return;
    const std::optional<Layer> refined = layer();
    if (!refined) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double z = zoom();
    const QRectF box = layerBox(*refined);
    painter.save();
    // The painter applies these from last to first: the flip acts in the layer's own axes, then
    // the rotation, then the move to its place. Another order would mirror a turned layer along
    // the wrong axis.
    painter.translate(refined->frame.midX() * z, refined->frame.midY() * z);
    painter.rotate(refined->rotation);
    painter.scale(refined->flipX ? -1 : 1, refined->flipY ? -1 : 1);
    // The checkerboard draws from a corner at (0, 0), so the origin moves there for this one call.
    painter.save();
    painter.translate(box.topLeft());
    drawCheckerboard(painter, box.width(), box.height());
    painter.restore();
    if (session_) {
        drawLive(painter, *refined);
    } else if (!preview_.isNull()) {
        // Scaled once to the pixels on screen and kept, so moving the ring does not scale the
        // whole picture again.
        const QSize pixels = refineShownPixels(box.size(), devicePixelRatioF());
        if (!pixels.isEmpty() && (shown_.isNull() || shown_.size() != pixels)) {
            shown_ = preview_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        painter.drawImage(box, shown_);
    }
    painter.restore();

    // Drawn after the restore, in overlay coordinates, so the ring and its sign are neither turned
    // nor mirrored with the layer.
    if (hover_) {
        painter.setRenderHint(QPainter::Antialiasing);
        const double d = cursorDiameter();
        const QRectF ring(hover_->x() - d / 2, hover_->y() - d / 2, d, d);
        painter.setBrush(Qt::NoBrush);
        // A dark line under a light one keeps the ring visible on any picture. Each is inset by
        // half its pen width, 1.25 and 0.6, so neither reaches past the diameter.
        painter.setPen(QPen(QColor(0, 0, 0, int(0.45 * 255)), 2.5));
        painter.drawEllipse(ring.adjusted(1.25, 1.25, -1.25, -1.25));
        painter.setPen(QPen(QColor(255, 255, 255, int(0.95 * 255)), 1.2));
        painter.drawEllipse(ring.adjusted(0.6, 0.6, -0.6, -0.6));
        // The sign: minus erases, plus restores.
        const QPointF c = *hover_;
        const double arm = 3;
        const auto sign = [&](QColor colour, QPointF shift) {
            painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(c + shift + QPointF(-arm, 0), c + shift + QPointF(arm, 0));
            if (!hoverErases_) painter.drawLine(c + shift + QPointF(0, -arm), c + shift + QPointF(0, arm));
        };
        // The dark copy, 0.8 lower, is drawn first and serves as a shadow that sets the white sign
        // off.
        sign(QColor(0, 0, 0, int(0.33 * 255)), QPointF(0, 0.8));
        sign(Qt::white, QPointF(0, 0));
    }
}

// Composes the picture with the mask as it is at this moment of the stroke. Where a step fails it
// draws nothing, which leaves the checkerboard.
void CutoutRefineOverlay::drawLive(QPainter& painter, const Layer& layer) {
    const ImageContent* image = layer.content.get<LayerContent::Image>();
    if (!image || source_.isNull() || !session_) return;
    const QRectF box = layerBox(layer);
    const QSize pixels = refineShownPixels(box.size(), devicePixelRatioF());
    if (pixels.isEmpty()) return;
    // The picture at display size: made once while the size and the crop stay.
    if (liveSource_.size() != pixels || liveCrop_ != image->crop) {
        liveCrop_ = image->crop;
        const std::optional<QRect> part = cropPixels(image->crop, source_.width(), source_.height());
        if (!part) return;
        liveSource_ = source_.copy(*part).scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        liveSource_ = liveSource_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (editor_.getCutoutBrush().showsOriginal) {
        painter.drawImage(box, liveSource_);
        return;
    }
    // The session's mask read in place, no copy.
    const QImage mask(session_->constBits(), session_->width(), session_->height(),
                      session_->rowBytes(), QImage::Format_Grayscale8);
    // The scaled mask and the composed picture go into members, which keep their buffers from one
    // paint to the next.
    if (!scaleMaskCrop(mask, image->crop, pixels, liveMask_)) return;
    composeCutout(liveSource_, liveMask_, liveOut_);
    painter.drawImage(box, liveOut_);
}

// --- The pointer ----------------------------------------------------------------------------

void CutoutRefineOverlay::setHover(std::optional<QPointF> at, Qt::KeyboardModifiers modifiers) {
    const bool erase = erases(modifiers);
    // Stops repaints for a pointer that stayed where it was, but not when Alt has just changed the
    // sign.
    if (hover_ == at && hoverErases_ == erase) return;
    QRectF dirty;
    // Three points of margin all round take in soft edges, and the sign when the ring is small.
    const double d = cursorDiameter() + 6;
    if (hover_) dirty = QRectF(hover_->x() - d / 2, hover_->y() - d / 2, d, d);
    hover_ = at;
    hoverErases_ = erase;
    // The old and the new place are repainted together; without the old one a trail of rings would
    // stay behind.
    if (hover_) dirty |= QRectF(hover_->x() - d / 2, hover_->y() - d / 2, d, d);
    update(dirty.toAlignedRect());
}

void CutoutRefineOverlay::mousePressEvent(QMouseEvent* event) {
    // Other buttons are ignored, so the event goes on to the page view underneath.
    if (event->button() != Qt::LeftButton) return event->ignore();
    handleDragChanged(event->position(), event->modifiers());
}

void CutoutRefineOverlay::mouseMoveEvent(QMouseEvent* event) {
    // A move event carries no button of its own, so the held buttons are asked instead.
    if (event->buttons() & Qt::LeftButton) {
        handleDragChanged(event->position(), event->modifiers());
    } else {
        setHover(event->position(), event->modifiers());
    }
}

void CutoutRefineOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return event->ignore();
    handleDragEnded();
}

void CutoutRefineOverlay::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Takes the ring away but leaves an open stroke alone, since only the release ends it.
    setHover(std::nullopt, {});
}

}  // namespace pelmora
