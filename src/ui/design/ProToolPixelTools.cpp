// Liquify, the gradient line, and the eyedropper of the raster tool overlay (the paint bucket's
// fill is a job of ProToolJobs).

#include <cmath>

#include <QClipboard>
#include <QGuiApplication>

#include "editor/LayerPixels.h"
#include "editor/ProjectEditor.h"
#include "render/ColorSample.h"
#include "render/LiveRaster.h"
#include "ui/design/ProToolOverlay.h"

namespace pelmora {

void ProToolOverlay::liquify(const Layer& layer, QPointF p, bool alternate) {
    liquifyAlternate_ = alternate;
    if (!session_) {
        const std::optional<Uuid> shown = ProToolJobs::shownAsset(layer, RasterSession::Target::pixels);
        if (liquifySession_ && liquifySession_->raster->layerID() == layer.id &&
            liquifyAsset_ == shown) {
            // The same picture: the warp field goes on, over the layer's placement now.
            liquifySession_->raster->placeLayer(layer);
            const std::optional<ProToolJobs::Continuation> pending =
                jobs_.pendingImage(layer, RasterSession::Target::pixels);
            liquifySession_->after = pending ? pending->after : nullptr;
            liquifySession_->base = shown;
            // The selection may have changed since the last stroke.
            limitToPixelSelection(*liquifySession_->raster);
            session_ = liquifySession_;
        } else {
            session_ = openSession(layer, RasterSession::Target::pixels, true);
            liquifySession_ = session_;
            liquifyAsset_ = shown;
        }
    }
    // Restarted on every move: the resting dabs start 33 ms after the pointer stops.
    jobs_.startHold([this] { holdLiquify(); });
    if (!session_) return;
    session_->raster->strokeTo(editor_.getBrush(), CanvasTool::liquify, false,
                               retouchOptions(alternate), Point{p.x(), p.y()});
    updatePreview();
}

void ProToolOverlay::holdLiquify() {
    // The drag's end cancels the hold; until then a tick without a stroke does nothing.
    if (editorGone_ || !session_) return;
    RasterSession& raster = *session_->raster;
    raster.applyLiquify(editor_.getBrush(), retouchOptions(liquifyAlternate_));
    if (const std::shared_ptr<LiveRaster>& live = raster.live()) emit live->refresh();
}

void ProToolOverlay::gradientDragChanged(QPointF at) {
    const QRectF before = rubberBandBounds();
    gradientLine_ = std::pair(dragStart_.value_or(at), at);
    rubberBandsChanged(before);
}

void ProToolOverlay::gradientDragEnded() {
    const QRectF before = rubberBandBounds();
    const std::optional<std::pair<QPointF, QPointF>> line = std::exchange(gradientLine_, std::nullopt);
    rubberBandsChanged(before);
    if (!line) return;
    const auto [start, end] = *line;
    if (!(std::hypot(end.x() - start.x(), end.y() - start.y()) > gradientMinimum)) return;
    const QPointF from = toPage(start), to = toPage(end);
    editor_.addGradientLayer(editor_.getGradientRadial(), Point{from.x(), from.y()},
                             Point{to.x(), to.y()}, editor_.getBrush().color);
}

void ProToolOverlay::pickColor(const Layer& layer, QPointF p) {
    const std::optional<LayerPixels> pixels = loadLayerPicture(layer);
    if (!pixels) return;
    const QImage& picture = pixels->picture;
    const QPointF at =
        RasterSession::mapToPixels(layer, picture.width(), picture.height(), Point{p.x(), p.y()});
    const std::optional<RGBA> color = sampleColor(picture, at);
    if (!color) return;  // outside the picture, or a transparent pixel
    BrushSettings brush = editor_.getBrush();
    brush.color = *color;
    editor_.setBrush(brush);
    const std::string hex = color->makeHexString();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(hex));
    editor_.getApp().showToast("Color " + hex + " copied", Toast::Style::success);
}

}  // namespace pelmora
