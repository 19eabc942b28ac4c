/*
 * Shows a raster tool's unfinished result over the canvas, in one of two ways. showPreview either
 * passes a live raster to a child LiveRasterLayer or prepares a cropped, display-sized bitmap that
 * paintEvent draws. The two exclude each other: a live preview empties the bitmap, and anything
 * else retires the live view. bitmapBounds and paintEvent build the same placement from layer_,
 * zoom_ and origin_, so they must change together or repaints will miss part of the picture.
 */
#include "ui/design/RasterPreviewView.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QWindow>

#include "render/LiveRaster.h"
#include "ui/design/LiveRasterLayer.h"

namespace pelmora {

RasterPreviewView::RasterPreviewView(QWidget* parent) : QWidget(parent) {
    setObjectName("rasterPreview");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

LiveRasterLayer* RasterPreviewView::liveLayer() const {
    return live_ && live_->isVisible() ? live_.data() : nullptr;
}

// The crop is in fractions of the picture. For a width of 100, a crop from 0.255 to 0.5 gives x0 =
// 25 and x1 = 50; QRect's corner points are inclusive, so the right one is 49 and 25 columns are
// copied.
QImage RasterPreviewView::cropToLayer(const QImage& image, const Layer& layer) {
    const ImageContent* content = layer.content.get<LayerContent::Image>();
    if (!content) return image;
    const Rect& k = content->crop;
    const double w = image.width(), h = image.height();
    const int x0 = int(std::floor(k.minX() * w)), y0 = int(std::floor(k.minY() * h));
    const int x1 = int(std::ceil(k.maxX() * w)), y1 = int(std::ceil(k.maxY() * h));
    const QRect wanted = QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)) & image.rect();
    if (wanted.isEmpty() || wanted == image.rect()) return image;
    return image.copy(wanted);
}

// Keeps the last zoom and origin; having no preview is what drops both the live view and the
// bitmap.
void RasterPreviewView::clear() {
    showPreview(std::nullopt, Layer{}, zoom_, origin_);
}

void RasterPreviewView::showPreview(const std::optional<RasterPreview>& preview, const Layer& layer,
                                    double zoom, QPointF origin) {
    // Taken before the fields change, so that the area the old bitmap covered is repainted too.
    const QRectF before = bitmapBounds();
    preview_ = preview;
    layer_ = layer;
    zoom_ = zoom;
    origin_ = origin;
    if (preview && preview->live) {
        if (!live_) live_ = new LiveRasterLayer(this);
        RasterLook look;
        if (preview->isMaskOverlay) look = &LiveRaster::maskLookInto;
        live_->updateView(preview->live, layer, zoom, std::move(look));
        // The live view places itself in page coordinates; this view starts at the margin.
        live_->move(live_->pos() + origin.toPoint());
        live_->show();
    } else if (live_) {
        // Done with it: a later stroke's raster gets a view of its own.
        live_->hide();
        live_->deleteLater();
        // The old view exists until the event loop deletes it, so the pointer is cleared by hand;
        // otherwise a new stroke could pick up the dying view.
        live_ = nullptr;
    }
    const std::shared_ptr<const QImage> image =
        preview && !preview->live && preview->image && !preview->image->isNull() ? preview->image
                                                                               : nullptr;
    if (!image) {
        bitmap_ = QImage();
        bitmapSource_.reset();
    } else {
        // One copy at the size the screen shows, made again only for a new bitmap or size.
        const QWindow* handle = window() ? window()->windowHandle() : nullptr;
        const double ratio = handle ? handle->devicePixelRatio() : 1.0;
        const double w = std::abs(layer.frame.width() * zoom) * ratio;
        const double h = std::abs(layer.frame.height() * zoom) * ratio;
        // A non-finite side becomes 1, as converting it to int is undefined. Limiting the sides
        // separately can change the bitmap's proportions, but painting stretches it to bitmapRect,
        // so just sharpness is lost.
        const QSize size(std::clamp(int(std::ceil(std::isfinite(w) ? w : 1)), 1, 8192),
                         std::clamp(int(std::ceil(std::isfinite(h) ? h : 1)), 1, 8192));
        // Pictures are compared by address. bitmapSource_ keeps the old one alive, so its address
        // cannot be reused by a new picture.
        if (image != bitmapSource_ || size != bitmapSize_) {
            QImage cropped = cropToLayer(*image, layer);
            if (cropped.format() == QImage::Format_Grayscale8) cropped = LiveRaster::maskLook(cropped);
            bitmap_ = cropped.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            bitmap_.setDevicePixelRatio(ratio);
            bitmapSource_ = image;
            bitmapSize_ = size;
        }
    }
    update(before.toAlignedRect().united(bitmapBounds().toAlignedRect()));
}

// Centred on zero, because the painter is first moved to the layer's centre and then turned about
// it.
QRectF RasterPreviewView::bitmapRect() const {
    const double w = layer_.frame.width() * zoom_, h = layer_.frame.height() * zoom_;
    return {-w / 2, -h / 2, w, h};
}

// Mirroring is left out since it maps the centred rectangle onto itself. A 100 by 50 layer at zoom
// 1 turned by 90 degrees gives 50 by 100, and the margin of 2 for smoothed edges makes it 54 by
// 104.
QRectF RasterPreviewView::bitmapBounds() const {
    if (bitmap_.isNull()) return {};
    QTransform t;
    t.translate(origin_.x() + layer_.frame.midX() * zoom_, origin_.y() + layer_.frame.midY() * zoom_);
    t.rotate(layer_.rotation);
    return t.mapRect(bitmapRect()).adjusted(-2, -2, 2, 2);
}

void RasterPreviewView::paintEvent(QPaintEvent*) {
    if (bitmap_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Mirrored first, then turned, about the layer's centre.
    painter.translate(origin_.x() + layer_.frame.midX() * zoom_,
                      origin_.y() + layer_.frame.midY() * zoom_);
    painter.rotate(layer_.rotation);
    painter.scale(layer_.flipX ? -1 : 1, layer_.flipY ? -1 : 1);
    painter.drawImage(bitmapRect(), bitmap_);
}

}  // namespace pelmora
