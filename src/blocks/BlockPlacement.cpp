/*
 * Works out where a block's frame sits: first on a canvas, then again when its settings change its
 * size, or from a given scale and centre. Sizes come from the block's kept scene, so the frame
 * takes the scene's proportions. Placement and refitting both switch on the kind, and a new kind
 * falls in with the name straps unless it is given a case in each.
 */
#include "blocks/BlockPlacement.h"

#include <cmath>

#include "blocks/BlockSceneCache.h"

namespace pelmora::Blocks {
namespace {

// A block without a scene counts as zero-sized, which refitFrame relies on to detect that there is
// nothing to scale from.
Size sceneSize(const BlockContent& block) {
    const std::shared_ptr<const Scene> scene = Kept::fetchScene(block);
    return scene ? scene->size : Size{};
}

}  // namespace

Rect placeOnCanvas(const BlockContent& block, double Wc, double Hc) {
    const Size size = sceneSize(block);
    const double w = size.width, h = size.height;
    // Portrait needs a height more than 1.2 times the width: 1080 x 1920 qualifies, while a square
    // or 1000 x 1200 does not.
    const bool portrait = Wc * 1.2 < Hc;
    double x = 0, y = 0;
    switch (block.kind) {
        case BlockKind::comment:
        case BlockKind::countUp:
        case BlockKind::progress:
            x = (Wc - w) / 2;
            y = (Hc - h) / 2;
            break;
        case BlockKind::follow:
            x = (Wc - w) / 2;
            // The fraction sets the bottom edge, so a taller block grows upward. On a landscape
            // canvas 1000 high, a block 100 high starts at 920 - 100 = 820.
            y = (portrait ? Hc * 0.78 : Hc * 0.92) - h;
            break;
        case BlockKind::notification:
            if (portrait) {
                x = (Wc - w) / 2;
                y = Hc * 0.09;
            } else {
                x = Wc - w - 48 * block.unit;
                y = Hc * 0.045;
            }
            break;
        default:  // the name straps
            x = Wc * 0.065;
            y = (portrait ? Hc * 0.76 : Hc * 0.895) - h;
            break;
    }
    return Rect{{x, y}, {w, h}};
}

Rect refitFrame(BlockKind kind, const Rect& old, Size before, Size after) {
    // Guards the division below, and keeps the old frame when the earlier scene was empty.
    if (!(before.width > 0) || !(before.height > 0)) return old;
    // The user's scale is taken from the widths alone and applied to both sides. A frame 300 wide
    // from a scene 200 wide gives 1.5, so a new scene of 240 x 80 becomes 360 x 120.
    const double f = old.width() / before.width;
    const double w = after.width * f, h = after.height * f;
    // Each kind keeps one anchor fixed while its size changes: the centre, the bottom centre, the
    // top centre, or the bottom left for the straps.
    double x = 0, y = 0;
    switch (kind) {
        case BlockKind::comment:
        case BlockKind::countUp:
        case BlockKind::progress:
            x = old.midX() - w / 2;
            y = old.midY() - h / 2;
            break;
        case BlockKind::follow:
            x = old.midX() - w / 2;
            y = old.maxY() - h;
            break;
        case BlockKind::notification:
            x = old.midX() - w / 2;
            y = old.minY();
            break;
        default:  // the name straps
            x = old.minX();
            y = old.maxY() - h;
            break;
    }
    return Rect{{x, y}, {w, h}};
}

// Call this after the new block is in the layer but while its frame is still the old one;
// `previous` holds the settings that frame was made for.
void refitLayer(Layer& layer, const BlockContent& previous) {
    const BlockContent* block = layer.content.get<LayerContent::Block>();
    if (!block) return;
    layer.frame = refitFrame(block->kind, layer.frame, sceneSize(previous), sceneSize(*block));
}

// `s` scales the scene and (cx, cy) is the frame's centre: 200 x 100 at 1.5 around (500, 400)
// gives 300 x 150 from (350, 325).
std::optional<Rect> placedFrame(const Size& scene, double s, double cx, double cy) {
    const Rect frame{{cx - scene.width * s / 2, cy - scene.height * s / 2},
                     {scene.width * s, scene.height * s}};
    // Numbers so large that the frame is not finite leave the block where it was.
    if (!std::isfinite(frame.minX()) || !std::isfinite(frame.minY()) ||
        !std::isfinite(frame.width()) || !std::isfinite(frame.height()))
        return std::nullopt;
    return frame;
}

}  // namespace pelmora::Blocks
