/*
 * Draws a design's layers in list order, later ones over earlier ones, into one image the size of
 * the scaled page. makeContext gathers the settings and sorts layers under their parent groups;
 * compositeList then walks one such list and hands each layer, with the picture so far, to the
 * routine for its kind, and groups lead back into compositeList. Beside the picture runs a
 * signature of what lies beneath, in which 0 means none; it is handed to the backdrop cache at
 * adjustment layers. compositeAround cuts the page at one layer, so that the parts can be reused
 * while that layer moves.
 */
#include "render/LayerCompositor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "model/Hashing.h"
#include "model/PixelEffects.h"
#include "platform/core/Finite.h"
#include "render/AssetImageCache.h"
#include "render/BlendImage.h"
#include "render/ImageOps.h"
#include "render/LayerEffects.h"
#include "render/RenderSeams.h"

namespace pelmora {
namespace {

// Each colour value v becomes 1 - v, so 0.25 turns into 0.75; the bias adds nothing to alpha.
Image invertColors(const Image& image) {
    ColorMatrix m;
    m.r = {-1, 0, 0, 0};
    m.g = {0, -1, 0, 0};
    m.b = {0, 0, -1, 0};
    m.bias = {1, 1, 1, 0};
    return image.colorMatrix(m);
}

// Contents whose picture changes with time: a group holding one is never cached.
bool changesWithTime(const Layer& layer) {
    return layer.content.is<LayerContent::Video>() || layer.content.is<LayerContent::DesignRef>() ||
           layer.content.is<LayerContent::Caption>() || layer.content.is<LayerContent::SceneRef>();
}

// How one layer itself lies on the page and shows, its members aside.
void hashOwnPlacement(const LayerCompositor::Context& c, const Layer& layer, Hasher& h) {
    hashMember(h, layer.id);
    hashMember(h, layer.makeAppearance());
    hashInto(h, layer.frame);
    hashMember(h, layer.rotation);
    hashMember(h, layer.flipX);
    hashMember(h, layer.flipY);
    hashMember(h, layer.opacity);
    hashMember(h, layer.blend);
    hashMember(h, layer.isVisible);
    // Presence is hashed before the value, so that an unset flag and one set to false give
    // different hashes.
    h.combine(layer.clipped.has_value());
    if (layer.clipped) h.combine(*layer.clipped);
    h.combine(c.exclude.contains(layer.id));
}

// Feeds the members of a group into h in drawing order, nested groups included. timeDependent is
// only ever raised here, so the caller must start it at false; hashing goes on after it is raised.
void hashChildren(const LayerCompositor::Context& c, const Uuid& group, Hasher& h,
                  bool& timeDependent, std::set<Uuid>& seen) {
    // A group already visited is not entered again, which ends the recursion even when groups name
    // each other as parents.
    if (!seen.insert(group).second) return;
    const auto found = c.children.find(group);
    if (found == c.children.end()) return;
    for (const Layer& child : found->second) {
        if (changesWithTime(child)) timeDependent = true;
        hashOwnPlacement(c, child, h);
        if (child.isGroupLayer()) hashChildren(c, child.id, h, timeDependent, seen);
    }
}

// How a layer (and, for a group, its members) lies on the page: what a backdrop built from it
// depends on besides the pictures themselves.
void hashPlacement(const LayerCompositor::Context& c, const Layer& layer, Hasher& h) {
    hashOwnPlacement(c, layer, h);
    if (layer.isGroupLayer()) {
        // The flag is needed for the call but not used: this hash covers placement, not changing
        // contents.
        bool timeDependent = false;
        std::set<Uuid> seen;
        hashChildren(c, layer.id, h, timeDependent, seen);
    }
}

// Seeds of backdrop signatures: the page's own layers, and the members of a group.
constexpr std::uint64_t kPageSeed = 0x50a6e, kPassThroughSeed = 0x9a55, kIsolatedSeed = 0x1501;

// Keeps a real hash apart from 0, which stands for "no signature" and would switch the signatures
// off further down.
std::uint64_t nonZero(std::uint64_t v) {
    return v == 0 ? 1 : v;
}

}  // namespace

// Files every layer under its parent group's id, or under nullopt for the page itself, keeping the
// order of design.layers within each list. A parent that is missing, is the layer itself or is not
// a group counts as no parent, so such a layer is drawn at page level rather than lost.
std::map<std::optional<Uuid>, std::vector<Layer>> LayerCompositor::makeChildren(
    const Design& design) {
    // A first pass over all layers is needed because a child may come before its group in the
    // list. With duplicate ids the first layer decides, as try_emplace leaves an existing entry
    // alone.
    std::unordered_map<Uuid, const Layer*> first;
    for (const Layer& layer : design.layers) first.try_emplace(layer.id, &layer);
    std::map<std::optional<Uuid>, std::vector<Layer>> children;
    for (const Layer& layer : design.layers) {
        std::optional<Uuid> parent;
        if (layer.parentID && *layer.parentID != layer.id) {
            const auto found = first.find(*layer.parentID);
            if (found != first.end() && found->second->isGroupLayer()) parent = layer.parentID;
        }
        children[parent].push_back(layer);
    }
    return children;
}

// Builds what the drawing routines share, and sets `below` to the signature of the still empty
// page. On nullopt `below` is left untouched.
std::optional<LayerCompositor::Context> LayerCompositor::makeContext(
    const Design& design, const std::set<Uuid>& exclude, const GroupCache& groupCache,
    const LayerSource& source, double scale, const BackdropCache& backdropCache,
    std::uint64_t& below) {
    Context c;
    c.scale = scale;
    const double w = std::round(scale * design.size.width);
    const double h = std::round(scale * design.size.height);
    c.canvas = ImageRect::make(0, 0, w, h);
    // A page or scale that is not a number draws nothing rather than a wrong size.
    if (!finite(w) || !finite(h) || c.canvas.isEmpty()) return std::nullopt;
    c.children = makeChildren(design);
    c.design = design;
    c.exclude = exclude;
    c.source = source;
    c.groupCache = groupCache;
    // Signatures are worked out only on pages with an adjustment layer.
    if (std::any_of(design.layers.begin(), design.layers.end(),
                    [](const Layer& l) { return l.isAdjustmentLayer(); })) {
        // Left unset otherwise, and the test of c.backdropCache then doubles as the switch for all
        // signature work.
        c.backdropCache = backdropCache;
    }
    below = 0;
    if (c.backdropCache) {
        Hasher hasher;
        hasher.combine(kPageSeed);
        hashMember(hasher, scale);
        hasher.combine(design.size.width);
        hasher.combine(design.size.height);
        below = nonZero(hasher.finalize());
    }
    return c;
}

// A design without page-level layers yields the background cut to the page; a page without a
// usable size yields an empty image.
Image LayerCompositor::composite(const Design& design, const Image& background,
                                 const std::set<Uuid>& exclude, const GroupCache& groupCache,
                                 const LayerSource& source, double scale,
                                 const BackdropCache& backdropCache) {
    std::uint64_t below = 0;
    const std::optional<Context> made =
        makeContext(design, exclude, groupCache, source, scale, backdropCache, below);
    if (!made) return {};
    const Context& c = *made;
    const auto top = c.children.find(std::nullopt);
    const Image result =
        top == c.children.end() ? background : compositeList(c, top->second, background, below);
    return result.cropped(c.canvas);
}

// Prepares the page for redrawing while the layer `moving` changes place: what lies under it, the
// layer itself and what lies above are drawn apart. Returns nullopt whenever that separation could
// change the picture, so the caller needs another way to draw. Only a page-level layer can be
// found here, since the search covers the nullopt list alone.
std::optional<LayerCompositor::Split> LayerCompositor::compositeAround(
    const Design& design, const Image& background, const std::set<Uuid>& exclude,
    const GroupCache& groupCache, const LayerSource& source, double scale,
    const BackdropCache& backdropCache, const Uuid& moving, const std::function<void()>& parted) {
    std::uint64_t below = 0;
    std::optional<Context> made =
        makeContext(design, exclude, groupCache, source, scale, backdropCache, below);
    if (!made) return std::nullopt;
    // The two functions stored in the result run after this call has returned, so they share
    // ownership of the context instead of referring to a local.
    const auto held = std::make_shared<const Context>(std::move(*made));
    const Context& c = *held;
    const auto top = c.children.find(std::nullopt);
    if (top == c.children.end()) return std::nullopt;
    const std::vector<Layer>& layers = top->second;
    std::size_t k = 0;
    while (k < layers.size() && layers[k].id != moving) ++k;
    if (k == layers.size()) return std::nullopt;
    const Layer& layer = layers[k];
    // A clipped layer depends on its base, a group on its members and an adjustment layer on
    // everything beneath, so none of them is a single picture that can be moved by itself.
    if (layer.isClipped() || !isDrawable(c, layer) || layer.isGroupLayer() ||
        layer.isAdjustmentLayer()) {
        return std::nullopt;
    }
    std::size_t next = k + 1;
    // Layers clipped to the moving one would have to move with it. Hidden ones are passed over and
    // appear in neither `under` nor `above`; a drawable one ends the attempt.
    for (; next < layers.size() && layers[next].isClipped(); ++next) {
        if (isDrawable(c, layers[next])) return std::nullopt;
    }
    const std::vector<Layer> under(layers.begin(), layers.begin() + std::ptrdiff_t(k));
    const std::vector<Layer> above(layers.begin() + std::ptrdiff_t(next), layers.end());

    Split split;
    std::vector<const Layer*> blendedAbove;
    // Above the layer every run must be drawn over what lies beneath without reading it
    // (source-over), or stay out of the moving layer's way (checked per frame by extent).
    for (std::size_t i = 0; i < above.size(); ++i) {
        const Layer& base = above[i];
        // Clipped layers are looked at together with their base below, and a base that is not
        // drawn takes its clipped layers with it, as in compositeList.
        if (base.isClipped() || !isDrawable(c, base)) continue;
        if (base.isAdjustmentLayer()) return std::nullopt;
        bool anyClipped = false;
        for (std::size_t j = i + 1; j < above.size() && above[j].isClipped(); ++j)
            anyClipped = anyClipped || isDrawable(c, above[j]);
        BlendMode blend = base.blend;
        if (const auto* group = base.content.get<LayerContent::Group>()) {
            // Such a group draws its members straight onto the backdrop, so its result cannot be
            // prepared without knowing what lies beneath. With effects it is flattened first and
            // blended as normal, hence the next line.
            if (group->passThrough && !base.effects.hasAnyEffect()) return std::nullopt;
            if (group->passThrough) blend = BlendMode::normal;
        }
        if (blend == BlendMode::normal) continue;
        // The per-frame check works with the extent of one placed picture, which groups and clip
        // runs do not have.
        if (base.isGroupLayer() || anyClipped) return std::nullopt;
        blendedAbove.push_back(&base);
    }

    // The two placement hashes start from different seeds, so equal lists above and below do not
    // share a hash.
    Hasher placedUnder;
    placedUnder.combine(kPageSeed);
    for (const Layer& l : under) hashPlacement(c, l, placedUnder);
    split.underPlacement = placedUnder.finalize();
    Hasher placedAbove;
    placedAbove.combine(kIsolatedSeed);
    for (const Layer& l : above) hashPlacement(c, l, placedAbove);
    split.abovePlacement = placedAbove.finalize();

    // Only this part is drawn with the page signature. `parted`, if set, is called after this step
    // and again after the moving layer has been placed.
    const Image beneath = compositeList(c, under, background, below);
    if (parted) parted();
    const std::optional<Image> placed = placeLayer(c, layer);
    // Opacity is already worked into split.layer, while the blend mode travels beside it in
    // split.blend.
    if (placed) split.layer = withLayerOpacity(*placed, layer.opacity).cropped(c.canvas);
    split.blend = toBlendOp(layer.blend);
    if (parted) parted();
    // If the layer cannot be placed, `over` equals `beneath`, and split.whole then shows the same
    // picture as split.withoutLayer.
    const Image over = placed ? blendImage(*placed, beneath, layer.blend, layer.opacity) : beneath;
    split.above = compositeList(c, above, Image()).cropped(c.canvas);
    // Draws the upper layers again over the real picture instead of over nothing as in
    // split.above. The work is done only when the function is called, on captured copies of the
    // layers and images.
    split.whole = [held, above, over] {
        return compositeList(*held, above, over).cropped(held->canvas);
    };
    split.under = beneath.cropped(c.canvas);
    split.withoutLayer = [held, above, beneath] {
        return compositeList(*held, above, beneath).cropped(held->canvas);
    };
    for (const Layer* base : blendedAbove) {
        // Layers that give no picture add no extent, as they cannot get in the way of the moving
        // layer.
        if (const std::optional<Image> shown = placeLayer(c, *base))
            split.blendedAbove.push_back(shown->extent().intersected(c.canvas));
    }
    return split;
}

// Hashes the placement of each page-level layer by itself, in drawing order, without drawing
// anything. The context needs only children and exclude, since hashPlacement reads nothing else
// from it.
std::vector<std::pair<Uuid, std::uint64_t>> LayerCompositor::topPlacements(
    const Design& design, const std::set<Uuid>& exclude) {
    Context c;
    c.children = makeChildren(design);
    c.exclude = exclude;
    std::vector<std::pair<Uuid, std::uint64_t>> out;
    const auto top = c.children.find(std::nullopt);
    if (top == c.children.end()) return out;
    out.reserve(top->second.size());
    for (const Layer& layer : top->second) {
        Hasher h;
        hashPlacement(c, layer, h);
        out.emplace_back(layer.id, h.finalize());
    }
    return out;
}

bool LayerCompositor::isDrawable(const Context& c, const Layer& layer) {
    return layer.isVisible && !layer.content.is<LayerContent::Audio>() &&
           !c.exclude.contains(layer.id);
}

// Draws a list in runs: a base and the clipped layers directly after it. For A, B (clipped), C
// (clipped), D the runs are A with B and C, then D, and i goes 0, 3, 4. A clipped layer at the
// very start has no base and is treated as one itself.
Image LayerCompositor::compositeList(const Context& c, const std::vector<Layer>& layers,
                                     const Image& backdrop, std::uint64_t below) {
    // Signatures are worked out only where an adjustment layer may use one.
    if (below != 0 && (!c.backdropCache ||
                       std::none_of(layers.begin(), layers.end(), [](const Layer& l) {
                           return l.isAdjustmentLayer() || l.isGroupLayer();
                       }))) {
        below = 0;
    }
    Image result = backdrop;
    std::size_t i = 0;
    while (i < layers.size()) {
        const Layer& base = layers[i];
        std::vector<Layer> clipped;
        std::size_t j = i + 1;
        while (j < layers.size() && layers[j].isClipped()) clipped.push_back(layers[j++]);
        i = j;
        // `here` describes what lies under this run, while `below` moves on to include it. This
        // happens before the visibility test, so hidden layers enter the signature too.
        const std::uint64_t here = below;
        if (below != 0) {
            Hasher h;
            h.combine(below);
            hashPlacement(c, base, h);
            for (const Layer& layer : clipped) hashPlacement(c, layer, h);
            below = nonZero(h.finalize());
        }
        if (!isDrawable(c, base)) continue;
        if (const auto* adjustment = base.content.get<LayerContent::Adjustment>()) {
            // The cache receives the signature along with the backdrop it stands for, and whatever
            // it returns is what gets adjusted.
            const Image under = here != 0 ? c.backdropCache(base, here, result) : result;
            result = compositeAdjustment(c, base, *adjustment, clipped, under);
            continue;
        }
        const bool anyClipped = std::any_of(clipped.begin(), clipped.end(),
                                            [&](const Layer& l) { return isDrawable(c, l); });
        result = anyClipped ? compositeClipRun(c, base, clipped, result)
                            : compositeLayer(c, base, result, here);
    }
    return result;
}

// Draws one layer over the backdrop and returns the backdrop unchanged when the layer has no
// picture. A group takes one of three ways: without effects its members go either onto the
// backdrop (pass-through) or onto an empty image that is then blended as a whole; with effects it
// is flattened first.
Image LayerCompositor::compositeLayer(const Context& c, const Layer& layer, const Image& backdrop,
                                      std::uint64_t below) {
    if (const auto* adjustment = layer.content.get<LayerContent::Adjustment>())
        return compositeAdjustment(c, layer, *adjustment, {}, backdrop);
    if (const auto* group = layer.content.get<LayerContent::Group>()) {
        const auto found = c.children.find(layer.id);
        static const std::vector<Layer> none;
        const std::vector<Layer>& kids = found == c.children.end() ? none : found->second;
        const std::optional<Image> mask = makeCanvasMask(c, layer);
        if (!layer.effects.hasAnyEffect()) {
            double opacity = layer.opacity;
            if (layer.fillOpacity) opacity *= std::clamp(*layer.fillOpacity, 0.0, 1.0);
            // Tested after the product, so that a NaN from the layer's opacity or from its fill
            // opacity makes the group invisible.
            if (std::isnan(opacity)) opacity = 0;
            if (group->passThrough) {
                std::uint64_t seed = 0;
                if (below != 0) {
                    // The members start on the real backdrop, so their signature continues from
                    // `below`; the group's id and a separate seed set it apart from the page's own
                    // sequence.
                    Hasher h;
                    h.combine(below);
                    h.combine(kPassThroughSeed);
                    hashMember(h, layer.id);
                    seed = nonZero(h.finalize());
                }
                Image out = compositeList(c, kids, backdrop, seed);
                // Members have already been drawn at full strength, so fading the group means
                // mixing back towards the old backdrop: opacity 0.5 with fill opacity 0.4 keeps
                // 0.2 of the new picture.
                if (opacity < 0.999 || mask) {
                    // The mask carries the combined factor, so fill opacity is not lost.
                    out = out.blendedWithMask(backdrop, makeOpacityMask(c, layer, mask, opacity));
                }
                return out;
            }
            std::uint64_t seed = 0;
            if (c.backdropCache) {
                // An isolated group starts from nothing, so `below` is left out on purpose:
                // changes beneath the group do not alter the signatures inside it.
                Hasher h;
                h.combine(kIsolatedSeed);
                hashMember(h, layer.id);
                hashMember(h, c.scale);
                h.combine(c.design.size.width);
                h.combine(c.design.size.height);
                seed = nonZero(h.finalize());
            }
            Image g = compositeList(c, kids, Image(), seed);
            if (mask) g = g.blendedWithMask(Image(), *mask);
            return blendImage(g, backdrop, layer.blend, opacity);
        }
        const auto build = [&] { return renderGroup(c, kids, mask, layer); };
        // Flattening runs through the cache when there is one. Opacity and blend mode are applied
        // afterwards to the picture it returns; fill opacity has gone into the effects.
        const Image g =
            c.groupCache ? c.groupCache(layer, groupSignature(c, layer), build) : build();
        if (g.isEmpty()) return backdrop;
        return blendImage(g, backdrop, group->passThrough ? BlendMode::normal : layer.blend,
                          layer.opacity);
    }
    const std::optional<Image> placed = placeLayer(c, layer);
    if (!placed) return backdrop;
    return blendImage(*placed, backdrop, layer.blend, layer.opacity);
}

// Fetches a layer's picture and sets it on the canvas, without opacity or blending. Returns
// nullopt if there is no source or picture, or if a number in the placement is unusable, so no bad
// value reaches the transform.
std::optional<Image> LayerCompositor::placeLayer(const Context& c, const Layer& layer) {
    if (!c.source) return std::nullopt;
    const Rect& f = layer.frame;
    if (!finite(f.origin.x) || !finite(f.origin.y) || !finite(f.size.width) ||
        !finite(f.size.height) || !finite(layer.rotation))
        return std::nullopt;
    const std::optional<LayerPicture> picture = c.source(layer);
    if (!picture || picture->image.isEmpty()) return std::nullopt;
    const ImageRect e = picture->image.extent();
    // Written as !(x > 0), so zero and negative stretches are both refused.
    if (!e.isFinite() || !finite(picture->stretchX) || !finite(picture->stretchY) ||
        !(picture->stretchX > 0) || !(picture->stretchY > 0))
        return std::nullopt;
    // The order matters: the picture is centred on the origin first, so that stretching, flipping
    // and turning happen about its middle, and moved to its place last. The frame gives only that
    // place; its size does not scale the picture here.
    Affine t = Affine::translation(-e.width / 2, -e.height / 2);
    if (picture->stretchX != 1 || picture->stretchY != 1)
        t = t.then(Affine::scale(picture->stretchX, picture->stretchY));
    if (layer.flipX || layer.flipY)
        t = t.then(Affine::scale(layer.flipX ? -1 : 1, layer.flipY ? -1 : 1));
    if (layer.rotation != 0) t = t.then(Affine::rotation(-layer.rotation * M_PI / 180));
    // The page counts y downwards and the canvas upwards, which is also why the rotation is
    // negated. On a page 100 high at scale 2, a frame centred at y = 30 lands at 2 × (100 - 30) =
    // 140.
    t = t.then(
        Affine::translation(c.scale * f.midX(), c.scale * (c.design.size.height - f.midY())));
    // Whole-pixel moves keep the pixels exactly; anything else resamples.
    const Image placed = picture->image.transformed(t, picture->sampling);
    if (placed.isEmpty()) return std::nullopt;
    return placed;
}

// Draws a base with the layers clipped to it as one unit. The clipped layers are blended onto the
// base alone, the result is cut to the base's shape, and only then does it meet the backdrop.
Image LayerCompositor::compositeClipRun(const Context& c, const Layer& b,
                                        const std::vector<Layer>& clipped, const Image& backdrop) {
    if (b.isAdjustmentLayer()) return backdrop;
    Image B;
    if (b.isGroupLayer()) {
        // Opacity and blend mode are neutralised in a copy, because the last line applies them to
        // the whole run; otherwise they would count twice.
        Layer plain = b;
        plain.opacity = 1;
        plain.blend = BlendMode::normal;
        B = compositeLayer(c, plain, Image());
    } else {
        const std::optional<Image> placed = placeLayer(c, b);
        if (!placed) return backdrop;
        B = *placed;
    }
    if (B.isEmpty()) return backdrop;
    const double f = std::clamp(b.fillOpacity.value_or(1.0), 0.0, 1.0);
    const bool special = f < 0.999 || b.effects.hasAnyEffect();

    // S is the shape that cuts the run. With effects or reduced fill it is drawn again with full
    // fill and only the effects kept by pixelEffectsOnly; if that gives nothing, the base picture
    // serves.
    Image S = B;
    if (special) {
        Layer shape = b;
        shape.effects = pixelEffectsOnly(b.effects);
        shape.fillOpacity.reset();
        if (std::optional<Image> own = renderClipShape(c, shape); own && !own->isEmpty()) S = *own;
    }
    // With alpha forced to 1, the clipped layers blend against full colour even at soft edges. The
    // mask with S brings the transparency back once, so an edge pixel of alpha 0.5 ends at 0.5 and
    // not 0.25.
    Image C = makeOpaque(B);
    // Fill opacity weakens the base's own pixels before the clipped layers are added, so those
    // keep their full strength.
    if (f < 0.999) C = multiplyAlpha(C, f);
    for (const Layer& layer : clipped)
        if (isDrawable(c, layer)) C = compositeLayer(c, layer, C);
    Image L = C.cropped(S.extent()).blendedWithMask(Image(), S, MaskChannel::alpha);
    if (special) {
        // Keeps the part of the base picture that lies outside the shape, such as effects reaching
        // past it, which the cut has removed.
        const Image O = B.composited(Composite::sourceOut, S);
        L = L.over(O);
    }
    return blendImage(L, backdrop, b.blend, b.opacity);
}

// Adjusts the picture beneath within the canvas, draws the clipped layers on the result, and mixes
// it with the untouched backdrop. When compositeLayer calls it for a member of a clip run, the
// backdrop is that run's content, so the page below is not adjusted.
Image LayerCompositor::compositeAdjustment(const Context& c, const Layer& a,
                                           const AdjustmentLayerContent& adjustment,
                                           const std::vector<Layer>& clipped,
                                           const Image& backdrop) {
    std::vector<Layer> drawable;
    for (const Layer& layer : clipped)
        if (isDrawable(c, layer)) drawable.push_back(layer);
    const ImageRect R = backdrop.extent().intersected(c.canvas);
    Image Q;
    // There is nothing to adjust here, but clipped layers can still draw onto the empty backdrop.
    if (R.isEmpty() || !R.isFinite()) {
        if (drawable.empty()) return backdrop;
        Q = backdrop;
    } else {
        const Image P = backdrop.cropped(R);
        Image A = RenderSeams::current()->adjustmentLayer(adjustment, P, c.scale).cropped(R);
        A = makeOpaque(A);
        // Both sides are opaque for the blend, so partial transparency does not weaken it; the
        // alpha of P returns in the next step.
        if (a.blend != BlendMode::normal) A = blendImage(A, makeOpaque(P), a.blend, 1.0);
        // The backdrop's transparency is kept.
        Q = A.cropped(R).blendedWithMask(Image(), P, MaskChannel::alpha);
    }
    for (const Layer& layer : drawable) Q = compositeLayer(c, layer, Q);
    // Opacity and mask act on the clipped layers as well: at opacity 0.25 the result is a quarter
    // Q and three quarters backdrop.
    return Q.blendedWithMask(backdrop, makeOpacityMask(c, a, makeCanvasMask(c, a)));
}

// Loads a layer's mask and stretches it over the whole canvas, not over the layer's frame. A mask
// that is absent, disabled or cannot be loaded gives nullopt, and the layer is then drawn
// unmasked.
std::optional<Image> LayerCompositor::makeCanvasMask(const Context& c, const Layer& layer) {
    if (!layer.mask || !layer.mask->enabled) return std::nullopt;
    const double cw = c.canvas.width, ch = c.canvas.height;
    const std::optional<QImage> picture = loadAssetImage(layer.mask->assetID, std::max(cw, ch));
    if (!picture || picture->width() <= 0 || picture->height() <= 0) return std::nullopt;
    // Both axes scale independently: a 500 × 500 mask on a 1000 × 800 canvas is stretched by 2 and
    // 1.6.
    Image K = Image::fromBitmap(*picture).transformed(
        Affine::scale(cw / picture->width(), ch / picture->height()), Sampling::highQuality);
    const double feather = layer.mask->feather;
    if (feather > 0 && finite(feather)) {
        // Extending the edge pixels outwards before the blur keeps the mask from fading along the
        // canvas border; the crop then removes the extension.
        K = K.clampedToExtent().gaussianBlurred(feather * c.scale).cropped(c.canvas);
    }
    if (layer.mask->inverted) K = invertColors(K);
    if (K.isEmpty()) return std::nullopt;
    return K;
}

// Expresses an opacity as mask brightness, so that one blendedWithMask call applies both. A grey
// of 0.6 at opacity 0.5 becomes 0.3. `factor`, when given, replaces the layer's own opacity, and
// NaN counts as 0.
Image LayerCompositor::makeOpacityMask(const Context& c, const Layer& layer,
                                       const std::optional<Image>& mask,
                                       std::optional<double> factor) {
    double o = factor.value_or(layer.opacity);
    o = std::isnan(o) ? 0 : std::clamp(o, 0.0, 1.0);
    if (mask) {
        if (o >= 0.999) return *mask;
        ColorMatrix m;
        m.r = {float(o), 0, 0, 0};
        m.g = {0, float(o), 0, 0};
        m.b = {0, 0, float(o), 0};
        return mask->colorMatrix(m);
    }
    return Image::constant({float(o), float(o), float(o), 1}).cropped(c.canvas);
}

Image LayerCompositor::makeOpaque(const Image& image) {
    ColorMatrix m;
    // Alpha ignores its input and takes the bias of 1. The crop holds the result to the area of
    // the input image.
    m.a = {0, 0, 0, 0};
    m.bias = {0, 0, 0, 1};
    return image.colorMatrix(m).cropped(image.extent());
}

// Draws the shape for compositeClipRun, which has already set the effects and fill opacity in its
// copy. Group opacity and blend are neutralised here because a shape must not carry them.
std::optional<Image> LayerCompositor::renderClipShape(const Context& c, const Layer& layer) {
    if (layer.isAdjustmentLayer()) return std::nullopt;
    if (layer.isGroupLayer()) {
        Layer plain = layer;
        plain.opacity = 1;
        plain.blend = BlendMode::normal;
        return compositeLayer(c, plain, Image());
    }
    return placeLayer(c, layer);
}

Image LayerCompositor::renderGroup(const Context& c, const std::vector<Layer>& kids,
                                   const std::optional<Image>& mask, const Layer& group) {
    Image g = compositeList(c, kids, Image());
    // The mask comes before the effects, so they follow the masked outline rather than being cut
    // by it.
    if (mask) g = g.blendedWithMask(Image(), *mask);
    return applyGroupEffects(c, group, g);
}

// Runs the group's effects on its flattened picture. Effect measures are in page units and are
// scaled to pixels first: a padding of 10 at scale 2 is 20. An empty result makes compositeLayer
// leave the backdrop as it is.
Image LayerCompositor::applyGroupEffects(const Context& c, const Layer& group,
                                         const Image& flattened) {
    const double d = measurePadding(group.effects) * c.scale;
    const double n = measureInnerReach(group.effects) * c.scale;
    const ImageRect R = flattened.extent().intersected(c.canvas.insetBy(d + n));
    if (R.isEmpty() || !R.isFinite()) return {};
    const ImageRect W = R.insetBy(d).roundedOut();
    const double fill = group.fillOpacity.value_or(1.0);
    const Image E = renderEffects(group.effects, flattened.cropped(R), W, c.scale, fill);
    return E.cropped(c.canvas.insetBy(d));
}

// Key for the group cache, built from the group's appearance, blend mode and scale and the
// placement of its members at every depth. It is 0 for a group with time-dependent contents, so a
// real hash of 0 is moved to 1.
std::uint64_t LayerCompositor::groupSignature(const Context& c, const Layer& group) {
    Hasher h;
    hashMember(h, group.makeAppearance());
    hashMember(h, group.blend);
    hashMember(h, c.scale);
    bool timeDependent = false;
    std::set<Uuid> seen;
    hashChildren(c, group.id, h, timeDependent, seen);
    if (timeDependent) return 0;
    const std::uint64_t signature = h.finalize();
    return signature == 0 ? 1 : signature;
}

}  // namespace pelmora
