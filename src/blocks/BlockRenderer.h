#pragma once
// A block layer's picture at a time: the scene's parts evaluated on the block's clocks, each
// rastered (through the layer rasterizer's cache for static parts), placed, revealed, moved,
// clipped and faded, then composited in order. Pure: reads only values and the shared scene
// cache, so frames render on any thread at once.

#include <cstdint>
#include <optional>

#include "blocks/BlockScene.h"
#include "model/BlockContent.h"
#include "model/Layer.h"
#include "model/Uuid.h"
#include "platform/imaging/ImageGeometry.h"
#include "render/LayerRasterizer.h"
#include "render/RenderScope.h"

namespace pelmora::Blocks {

// The renderers' largest picture side: an output or scene beyond it draws nothing.
inline constexpr double kLargestSide = 19999;

// The picture of a block layer (its frame and id are used). `time`: seconds since the clip's
// start, none for a still of the built state; `duration`: the clip's length, none for a block
// without an end; `scale`: output pixels per layer point. The image's origin is (0, 0) and it
// covers the frame plus the padding (returned in layer points) on every side; a time pads it
// by ceil(reach x k). Empty with padding 0 for a degenerate or oversized scene or frame.
LayerPicture renderImage(const BlockContent& block, const Layer& layer,
                         std::optional<double> time, std::optional<double> duration,
                         const RenderScope& scope, double scale);

// renderImage of a given scene (the block's scene comes from the scene cache).
LayerPicture renderScene(const Scene& scene, const Layer& layer, std::optional<double> time,
                         std::optional<double> duration, const RenderScope& scope, double scale);

// The id of part `index` of a block layer: the layer's id with bytes 12...15 XORed with the
// 32-bit (index + 1) x 0x9E3779B1, least significant byte into byte 12. Stable per frame, so
// the rasterizer's cache keeps each part's raster.
Uuid partLayerID(std::size_t index, const Layer& blockLayer);

// A scene rectangle in image pixels (y up): scaled by k, flipped, shifted by the padding.
ImageRect toImageRect(const Scene& scene, const Rect& rect, double padding, double k);

}  // namespace pelmora::Blocks
