/*
 * Edits one layer in place without touching the editor or its undo history, which stay the
 * caller's concern. A text layer gets its box resized to the measured text, and refitTextAfterEdit
 * compares the layer with its earlier state to decide whether the box may also widen. An image
 * layer gets its picture swapped, either outright or as an edit that can be taken back through
 * originalAssetID.
 */
#include "editor/LayerChanges.h"

#include "editor/LayerTextFit.h"

#include <algorithm>
#include <cmath>

#include "model/AspectFit.h"
#include "model/RGBA.h"
#include "render/TextLayout.h"

namespace pelmora {

namespace {

// A layer's height only follows its text when the two differ by more than this.
constexpr double refitTolerance = 0.5;

}  // namespace

Fill makeDefaultShapeFill() {
    return Fill::color(RGBA{59.0 / 255, 130.0 / 255, 246.0 / 255, 1});
}

namespace {

// The natural width of the text's widest word; 0 when it has no word.
double widestWord(const TextContent& text) {
    double widest = 0;
    std::size_t at = 0;
    const std::string& all = text.text;
    const auto isGap = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (at < all.size()) {
        while (at < all.size() && isGap(all[at])) ++at;
        std::size_t end = at;
        while (end < all.size() && !isGap(all[end])) ++end;
        // Each word is measured alone in the text's own style, and the maximum counts, not the
        // sum: words of 40 and 70 give 70.
        if (end > at) widest = std::max(widest, measureWidth(TextContent{all.substr(at, end - at), text.style}));
        at = end;
    }
    return widest;
}

}  // namespace

void refitTextHeight(Layer& layer, double pageWidth) {
    const TextContent* text = layer.content.get<LayerContent::Text>();
    if (!text) return;
    const double width = layer.frame.size.width;
    // Only a text that wraps can break a word.
    if (std::isfinite(pageWidth) && pageWidth > width && measureWidth(*text) > width) {
        // The page caps the widening: with a frame of 100 and a page of 300, a word of 180 makes
        // the box 180 wide, and a word of 400 makes it 300 and still breaks.
        const double wanted = std::min(widestWord(*text), pageWidth);
        if (std::isfinite(wanted) && wanted > width) {
            // The origin moves so that the text keeps its anchor: growing by 80, a centred text
            // shifts left by 40, a trailing one by 80, and any other stays put.
            const double grow = wanted - width;
            if (text->style.alignment == TextAlign::center) layer.frame.origin.x -= grow / 2;
            else if (text->style.alignment == TextAlign::trailing) layer.frame.origin.x -= grow;
            layer.frame.size.width = wanted;
        }
    }
    // Measured only after the widening, because a wider box can wrap into fewer lines.
    const double height = measureHeight(*text, layer.frame.size.width).height;
    // A text that cannot be measured keeps its box rather than take a height no file holds.
    if (!std::isfinite(height)) return;
    if (std::abs(height - layer.frame.size.height) > refitTolerance)
        layer.frame.size.height = height;
}

void replacePicture(Layer& layer, const Asset& asset) {
    const Size fitted = asset.pixelWidth > 0 ? aspectFitSize(asset.pixelSize(), layer.frame.size)
                                             : layer.frame.size;
    // Only the ratio of the fitted size is used. A zero height counts as square, and the floor of
    // 0.01 keeps a zero width from making the division below run to infinity.
    const double ratio = fitted.height == 0 ? 1.0 : std::max(fitted.width / fitted.height, 0.01);
    const double midX = layer.frame.midX(), midY = layer.frame.midY();
    const double width = layer.frame.size.width;
    const double height = width / ratio;
    // A frame 300 wide with a 3:2 picture becomes 200 high around the same centre.
    layer.frame = Rect{{midX - width / 2, midY - height / 2}, {width, height}};
    if (asset.kind == AssetKind::video) {
        layer.content = LayerContent::video(MediaContent{asset.id, Rect{{0, 0}, {1, 1}}});
    } else {
        layer.content = LayerContent::image(
            ImageContent{asset.id, Rect{{0, 0}, {1, 1}}, std::nullopt, std::nullopt});
    }
    layer.name = asset.name;
}

void useEditedPicture(Layer& layer, const Uuid& assetID) {
    ImageContent* image = layer.content.getMutable<LayerContent::Image>();
    if (!image) return;
    // The first original stays across later edits.
    if (!image->originalAssetID) image->originalAssetID = image->assetID;
    image->assetID = assetID;
}

void restoreOriginalPicture(Layer& layer) {
    ImageContent* image = layer.content.getMutable<LayerContent::Image>();
    if (!image || !image->originalAssetID) return;
    // Copied before the reset, which destroys the value read here. With the original forgotten,
    // the next edit records the restored picture as the original again.
    image->assetID = *image->originalAssetID;
    image->originalAssetID.reset();
}

void refitTextAfterEdit(Layer& layer, const Layer& before, double pageWidth) {
    const TextContent* text = layer.content.get<LayerContent::Text>();
    const TextContent* old = before.content.get<LayerContent::Text>();
    const bool newFace = text && old &&
                         (text->style.fontName != old->style.fontName ||
                          text->style.weight != old->style.weight ||
                          text->style.italic != old->style.italic);
    // A page width of 0 turns widening off in refitTextHeight. Only a change of font name, weight
    // or italic may widen the box; a longer text or another size changes just the height.
    refitTextHeight(layer, newFace ? pageWidth : 0);
}

}  // namespace pelmora
