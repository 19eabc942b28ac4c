#pragma once
// Where a new block goes on a canvas, and how a block layer keeps its size and anchor when
// its settings change.

#include <optional>

#include "model/BlockContent.h"
#include "model/Geometry.h"
#include "model/Layer.h"

namespace pelmora::Blocks {

// The frame of a new block layer on a canvas, at the scene's own size (one layer point per
// scene unit): centred (comment, countUp, progress), low and centred (follow), at the top
// (notification) or at the lower left (the name straps). A canvas is portrait when
// width x 1.2 < height.
Rect placeOnCanvas(const BlockContent& block, double canvasWidth, double canvasHeight);

// After a block layer's content was replaced (`previous` is the content before): the layer
// keeps its scale and the anchor its kind is placed by. Nothing for a layer without a block
// or a previous scene without size.
void refitLayer(Layer& layer, const BlockContent& previous);

// The refitted frame of a layer of `kind` from its old frame and the scene sizes before and
// after; the old frame when the size before is not positive.
Rect refitFrame(BlockKind kind, const Rect& old, Size before, Size after);

// The placed frame of a block whose built scene is `scene` big: centred on (cx, cy) at scale
// s. Nothing when a number of it is not finite (the frame then stays).
std::optional<Rect> placedFrame(const Size& scene, double s, double cx, double cy);

}  // namespace pelmora::Blocks
