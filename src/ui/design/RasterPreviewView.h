#pragma once
// The in-progress result of a raster tool (the editor's `rasterPreview`) where its layer sits
// on the canvas, before it is committed: a live raster straight from its surface (through the
// live raster view, tinted when it is a mask), else a finished bitmap cropped, sized, mirrored
// and turned like the layer. The bitmap is drawn from a copy at display size made once per
// bitmap, never from the full picture per paint. It takes no pointer input; it covers its
// parent, with the page's top-left corner at `origin`.

#include <memory>
#include <optional>

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "editor/RasterPreview.h"
#include "model/Layer.h"

namespace pelmora {

class LiveRasterLayer;

class RasterPreviewView : public QWidget {
    Q_OBJECT

public:
    explicit RasterPreviewView(QWidget* parent = nullptr);

    // What to show; none shows nothing.
    void showPreview(const std::optional<RasterPreview>& preview, const Layer& layer, double zoom,
              QPointF origin);
    void clear();

    // The live raster's view while a live raster is shown, else none.
    LiveRasterLayer* liveLayer() const;
    // The bitmap shown (at display size), null when none.
    const QImage& shownBitmap() const { return bitmap_; }
    // Where the bitmap's layer rectangle lies before its turn, in this view.
    QRectF bitmapRect() const;

    // The bitmap cropped to the layer's visible part, rounded outward to whole pixels; the
    // whole bitmap when the crop yields nothing.
    static QImage cropToLayer(const QImage& image, const Layer& layer);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF bitmapBounds() const;

    std::optional<RasterPreview> preview_;
    Layer layer_;
    double zoom_ = 1;
    QPointF origin_;
    QPointer<LiveRasterLayer> live_;
    // The finished bitmap at display size, and the picture it was made from.
    QImage bitmap_;
    std::shared_ptr<const QImage> bitmapSource_;
    QSize bitmapSize_;
};

}  // namespace pelmora
