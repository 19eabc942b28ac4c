#pragma once
// A frame of the page canvas while one layer moves alone over layers that stay as they are.
// What lies under the layer, the layers above it drawn over nothing, and the frame's bytes
// without the layer are kept once; each frame then places the layer's picture and blends it
// over the kept pixels inside the layer's own bounds only, and takes the kept bytes elsewhere.
//
// Exact up to the order of the source-over steps above the layer: the layers above are drawn
// over the moving one as one flattened picture, where the full composite draws them one after
// another, so a value within a hair of a half may round to the other 8-bit level.

#include <memory>
#include <mutex>

#include <QImage>
#include <opencv2/core.hpp>

#include "platform/imaging/BlendOp.h"
#include "platform/imaging/Image.h"

namespace pelmora {

struct KeptAroundLayer {
    PixelRect rect;  // the frame's pixels, y up
    cv::Mat under;   // CV_32FC4, premultiplied, top row first: what lies under the layer
    cv::Mat above;   // the same size: the layers above over nothing (all source-over there)
    QImage without;  // Format_ARGB32_Premultiplied, the same size: the frame without the layer

    // The layer's placed pixels of the frame being drawn, reused from frame to frame and let
    // go with the kept pixels.
    mutable std::mutex scratchLock;
    mutable cv::Mat scratch;

    // The three hold rect's pixels.
    bool fits() const;
};

// The frame over kept.rect: `above` over `layer` (its picture in frame pixels, opacity
// applied) blended with `op` onto `under`, and rendered to BGRA bytes, the kept bytes outside
// the layer's bounds. The empty image when the kept pixels don't fit.
Image layerOverKept(std::shared_ptr<const KeptAroundLayer> kept, const Image& layer, BlendOp op);

}  // namespace pelmora
