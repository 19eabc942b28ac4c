#pragma once
// Small helpers of the block tests: plain rectangle parts, scenes of them, block layers and
// the render of a block picture to 8-bit pixels.

#include <QImage>

#include <optional>

#include "blocks/BlockMaker.h"
#include "blocks/BlockRenderer.h"
#include "blocks/BlockScene.h"
#include "platform/imaging/ImageRenderer.h"
#include "support/PixelProbes.h"

namespace pelmora::testing {

inline Blocks::Part rectanglePart(const Rect& frame, const RGBA& color = {1, 0, 0, 1}) {
    Blocks::Part part;
    part.layer = Blocks::makeShapeLayer("Rect", color, frame);
    return part;
}

inline Blocks::Scene sceneOf(Size size, std::vector<Blocks::Part> parts, double reach = 0,
                             double built = 1, double exit = 0.4) {
    Blocks::Scene scene;
    scene.size = size;
    scene.parts = std::move(parts);
    scene.reach = reach;
    scene.built = built;
    scene.exit = exit;
    return scene;
}

inline Layer blockLayer(const BlockContent& block, const Rect& frame) {
    Layer layer;
    layer.name = "Block";
    layer.content = LayerContent::block(block);
    layer.frame = frame;
    return layer;
}

inline BlockContent strap(BlockKind kind, std::string name, std::string role, double maxWidth = 0,
                          double unit = 1) {
    BlockContent block;
    block.kind = kind;
    block.texts = {{"name", std::move(name)}, {"role", std::move(role)}};
    block.unit = unit;
    block.maxWidth = maxWidth;
    return block;
}

// The picture's pixels over its whole extent, top row first.
inline QImage pixelsOf(const LayerPicture& picture) {
    const ImageRect e = picture.image.extent();
    if (!e.isFinite()) return {};
    return renderImage(picture.image, PixelRect{0, 0, std::int64_t(e.width), std::int64_t(e.height)});
}

}  // namespace pelmora::testing
