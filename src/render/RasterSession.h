#pragma once
// The working bitmap of one pixel-tool stroke sequence on one layer: brush, eraser, mask brush,
// healing brush, clone stamp and the retouch tools. It paints the layer's pixels (premultiplied
// sRGB, R, G, B, A memory; B, G, R, A when it paints into a live raster) or its mask (grey,
// 0 hides, 255 shows). The caller takes the picture and commits it; the session never writes
// to the document. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QPointF>
#include <QRectF>

#include "model/Geometry.h"
#include "model/Layer.h"
#include "model/Uuid.h"
#include "render/GrayMask.h"
#include "render/LiquifyField.h"
#include "render/LiveRaster.h"
#include "render/PaintTools.h"

namespace pelmora {

class RasterSession {
public:
    enum class Target { pixels = 0, mask = 1 };

    // Largest working side of an image layer's picture: its own size up to this bucket.
    static constexpr int kLargestPictureSide = 8192;
    // Largest working side of a mask on a layer that is not an image.
    static constexpr int kLargestMaskSide = 4096;

    // Opens a session, or nothing: a pixels target on a layer that is not an image; a picture
    // that does not load; a group or adjustment-layer mask without a page size; a bitmap that
    // cannot be made. `startPicture` is the layer's current picture (pixels) or mask picture
    // (mask); `maskAssetID` starts a mask from that asset instead of the layer's own mask.
    static std::unique_ptr<RasterSession> make(const Layer& layer, Target target,
                                               const std::optional<Uuid>& maskAssetID,
                                               bool useLiveRaster,
                                               const std::optional<Size>& pageSize,
                                               const std::optional<QImage>& startPicture);

    const Uuid& layerID() const { return layerID_; }
    Target target() const { return target_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const Layer& layer() const { return layer_; }
    // The live raster the session paints into (or made and unusable), when one was asked for.
    const std::shared_ptr<LiveRaster>& live() const { return live_; }
    // True when the layer's picture was loaded smaller than its own pixel size (it is larger than
    // the working limit): committing the result lowers its resolution, so the caller can warn.
    bool isReduced() const { return reduced_; }
    // The working bitmap's memory, top row first, in `format()`: Grayscale8 (mask),
    // RGBA8888_Premultiplied, or ARGB32_Premultiplied (B, G, R, A) over a live raster's memory.
    const std::uint8_t* constBits() const { return bits_; }
    qsizetype rowBytes() const { return rowBytes_; }
    QImage::Format format() const { return format_; }
    const std::optional<QPointF>& lastPoint() const { return lastPoint_; }
    const LiquifyField* warpField() const { return warp_.get(); }
    const std::vector<float>& carried() const { return carried_; }
    const std::optional<QPointF>& cloneOffset() const { return cloneOffset_; }
    const std::optional<QPointF>& cloneSourcePixel() const { return cloneSourcePixel_; }
    // The coverage of the heal stroke so far, when a heal dab was stamped.
    const GrayMaskContext* healCoverage() const { return coverage_ ? &*coverage_ : nullptr; }

    // Canvas point (page points) to bitmap position, through the layer's frame, rotation, flips
    // and an image layer's crop. Not clamped.
    QPointF mapToPixels(const Point& point) const;
    // The same mapping onto a picture of `width` × `height` pixels shown by the layer.
    static QPointF mapToPixels(const Layer& layer, int width, int height, const Point& point);
    // Takes the layer's new placement (moved, resized, turned) for a pixels session kept from
    // one stroke to the next; a layer of another id, or a mask session, is left alone.
    void placeLayer(const Layer& layer);
    double pixelsPerPoint() const;

    // One stroke step to a canvas point; the first step of a stroke stamps twice at its point.
    void strokeTo(const BrushSettings& brush, CanvasTool tool, bool alternate,
                  const RetouchOptions& options, const Point& point);
    void endStroke();
    // Heals under the coverage of the heal stroke with a fresh secure seed, then drops it.
    void finishHeal();
    // An Option-click of the clone stamp.
    void setCloneSource(const Point& point);
    // The first position of a clone stroke; false when no source was picked.
    bool beginClone(const Point& point);

    // From now on strokes change only the selected pixels: `mask` is grey (255 selected),
    // stretched over the bitmap, and what the bitmap holds now outside it is kept (partly
    // selected pixels change partly). A pixels session only; a null mask lifts the limit.
    void limitToSelection(const QImage& mask);
    bool isLimitedToSelection() const { return selected_.has_value(); }

    // A copy of the bitmap: RGBA8888_Premultiplied for pixels, Grayscale8 for a mask.
    std::optional<QImage> makeImage() const;
    std::optional<std::string> makePNGData() const;

    // Retouch (pixels sessions only). One step of a tone, focus or liquify stroke to bitmap
    // position p with brush radius R in pixels.
    void retouchStroke(const BrushSettings& brush, CanvasTool tool, const RetouchOptions& options,
                       QPointF p, double radius);
    // A stationary liquify dab at the last point (called on a timer while a drag rests).
    void applyLiquify(const BrushSettings& brush, const RetouchOptions& options);
    void toneDab(QPointF p, double radius, const BrushSettings& brush,
                 const RetouchOptions& options);
    void focusDab(QPointF p, double radius, const BrushSettings& brush, bool sharpen);
    void pickUpSmudge(QPointF p, double radius);
    void smudgeDab(QPointF p, double radius, const BrushSettings& brush);
    std::array<int, 3> channelOrder() const;

private:
    RasterSession() = default;
    bool hasMemory() const { return bits_ != nullptr; }
    // Holds the live raster's lock while pixels change, so its view never reads half a dab.
    std::unique_lock<std::recursive_mutex> lockPixels() const {
        return live_ ? std::unique_lock(live_->pixelsLock()) : std::unique_lock<std::recursive_mutex>();
    }
    // Tells the live raster's view which pixels changed (a box around a dab).
    void markChanged(QPointF centre, double radius) const;
    void markChanged(const QRectF& area) const;
    // A picture over the working memory (no copy) for QPainter.
    QImage wrapBitmap() const;
    void stampDab(const BrushSettings& brush, CanvasTool tool, bool alternate, QPointF centre,
                  double radius);
    void cloneDab(const BrushSettings& brush, QPointF centre, double radius);
    // Puts back what lies outside the selection in the pixels changed since the last call.
    void keepOutsideSelection();
    // Parameter range [t0, t1] of the segment q + (p - q) t, t in [0, 1], inside the box.
    static bool clipSegment(QPointF q, QPointF p, const QRectF& box, double& t0, double& t1);

    Uuid layerID_;
    Target target_ = Target::pixels;
    std::uint8_t* bits_ = nullptr;
    qsizetype rowBytes_ = 0;
    QImage::Format format_ = QImage::Format_Invalid;
    // Owners of the memory when the session does not paint into the live raster.
    QImage ownPixels_;
    std::optional<GrayMaskContext> ownMask_;
    int width_ = 1;
    int height_ = 1;
    Layer layer_;
    std::optional<GrayMaskContext> coverage_;
    std::optional<QPointF> lastPoint_;
    std::unique_ptr<LiquifyField> warp_;
    std::vector<float> carried_;
    std::optional<QPointF> cloneOffset_;
    std::optional<QImage> sourceImage_;
    std::shared_ptr<LiveRaster> live_;
    std::optional<QPointF> cloneSourcePixel_;
    bool reduced_ = false;
    // The selection strokes stay in, the pixels kept outside it, and the box changed since
    // they were last put back.
    std::optional<QImage> selected_;
    QImage keptPixels_;
    mutable QRectF touched_;
};

}  // namespace pelmora
