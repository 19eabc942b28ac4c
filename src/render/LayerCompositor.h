#pragma once
// Assembles a page from layer pictures: walks the layer tree (groups linked by parentID), asks
// a source for each layer's picture, places it (centre, flips, rotation, position) and blends
// the pictures bottom to top with their blend modes and opacities, honouring clipping runs,
// isolated and pass-through groups (masks, effects, fill opacity) and adjustment layers.
//
// Everything here builds a lazy image; nothing is rendered. Stateless; any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "model/Design.h"
#include "platform/imaging/BlendOp.h"
#include "platform/imaging/Image.h"
#include "render/LayerRasterizer.h"

namespace pelmora {

// A layer's picture at the composite's scale, extent from (0, 0): its frame plus padding.
using LayerSource = std::function<std::optional<LayerPicture>(const Layer&)>;
// A group's flattened picture: a stored one for the signature, or `build`'s (empty: none).
// Signature 0 asks not to keep it.
using GroupCache = std::function<Image(const Layer& group, std::uint64_t signature,
                                       const std::function<Image()>& build)>;
// What lies under an adjustment layer, given the backdrop's signature (the placement of every
// layer beneath; the caller adds the pictures it handed out): the backdrop itself, or the same
// pixels kept from an earlier frame.
using BackdropCache = std::function<Image(const Layer& adjustment, std::uint64_t signature,
                                          const Image& backdrop)>;

class LayerCompositor {
public:
    // The page parted around one top-level layer that may be drawn alone over kept pixels: the
    // composite of what lies under it, the layer's own picture with its opacity applied, and
    // the layers above it drawn over nothing. Source-over is associative, so where only
    // normal layers lie above, the page is `above` over `layer` blended onto `under`.
    struct Split {
        Image under;
        Image layer;
        BlendOp blend = BlendOp::sourceOver;
        Image above;
        // The extents of the layers above drawn otherwise than source-over: there `above` is
        // not what the page shows.
        std::vector<ImageRect> blendedAbove;
        // Build the page as composite gives it, from the same parts, and the page without the
        // layer (outside the layer's bounds the same pixels). They call the source and caches
        // again: only while those given are alive.
        std::function<Image()> whole;
        std::function<Image()> withoutLayer;
        // How the layers under and above lie on the page (their pictures aside).
        std::uint64_t underPlacement = 0, abovePlacement = 0;
    };

    struct Context {
        Design design;
        double scale = 1;
        ImageRect canvas;  // (0, 0, round(s W), round(s H)), y up
        std::set<Uuid> exclude;
        LayerSource source;
        std::map<std::optional<Uuid>, std::vector<Layer>> children;
        GroupCache groupCache;
        BackdropCache backdropCache;
    };

    // The page over the background at `scale`, cropped to the canvas.
    static Image composite(const Design& design, const Image& background,
                           const std::set<Uuid>& exclude, const GroupCache& groupCache,
                           const LayerSource& source, double scale,
                           const BackdropCache& backdropCache = {});

    // The page parted around the top-level layer `moving` (see Split); none when that layer
    // is not a plain picture drawn alone (a group, an adjustment, a base of clipped layers,
    // hidden) or an adjustment layer or pass-through group lies above it. `parted` is called
    // once the under part and once the layer's picture are built, so the caller can tell
    // which pictures each part drew.
    static std::optional<Split> compositeAround(const Design& design, const Image& background,
                                                const std::set<Uuid>& exclude,
                                                const GroupCache& groupCache,
                                                const LayerSource& source, double scale,
                                                const BackdropCache& backdropCache,
                                                const Uuid& moving,
                                                const std::function<void()>& parted);
    // Each top-level layer's placement hash (its members' too), in page order: a frame that
    // differs from the one before in one entry has one layer moved or changed.
    static std::vector<std::pair<Uuid, std::uint64_t>> topPlacements(const Design& design,
                                                                     const std::set<Uuid>& exclude);

    // The tree rule: layers under their valid group (none: the top level), in page order.
    static std::map<std::optional<Uuid>, std::vector<Layer>> makeChildren(const Design& design);

    // `below` is the backdrop's signature for the backdrop cache; 0: none (not cached).
    static Image compositeList(const Context& c, const std::vector<Layer>& layers,
                               const Image& backdrop, std::uint64_t below = 0);
    static Image compositeLayer(const Context& c, const Layer& layer, const Image& backdrop,
                                std::uint64_t below = 0);
    static Image compositeClipRun(const Context& c, const Layer& base,
                                  const std::vector<Layer>& clipped, const Image& backdrop);
    static Image compositeAdjustment(const Context& c, const Layer& layer,
                                     const AdjustmentLayerContent& adjustment,
                                     const std::vector<Layer>& clipped, const Image& backdrop);
    // The layer's picture moved onto the page; none without a picture.
    static std::optional<Image> placeLayer(const Context& c, const Layer& layer);
    static Image renderGroup(const Context& c, const std::vector<Layer>& kids,
                             const std::optional<Image>& mask, const Layer& group);
    static Image applyGroupEffects(const Context& c, const Layer& group, const Image& flattened);
    // 0 when anything in the group changes with time (video, nested page, caption, 3D scene).
    static std::uint64_t groupSignature(const Context& c, const Layer& group);
    static std::optional<Image> makeCanvasMask(const Context& c, const Layer& layer);
    // Grey of the opacity factor, over the canvas or through the mask. `factor` is the
    // opacity to use (a pass-through group's opacity x fill opacity); none: the layer's.
    static Image makeOpacityMask(const Context& c, const Layer& layer,
                                 const std::optional<Image>& mask,
                                 std::optional<double> factor = std::nullopt);
    static std::optional<Image> renderClipShape(const Context& c, const Layer& layer);
    // Alpha 1 everywhere in the image's extent, colours kept.
    static Image makeOpaque(const Image& image);

    static bool isDrawable(const Context& c, const Layer& layer);

private:
    // The context of a composite and the page's backdrop signature; none when the page or
    // scale draws nothing.
    static std::optional<Context> makeContext(const Design& design, const std::set<Uuid>& exclude,
                                              const GroupCache& groupCache,
                                              const LayerSource& source, double scale,
                                              const BackdropCache& backdropCache,
                                              std::uint64_t& below);
};

}  // namespace pelmora
