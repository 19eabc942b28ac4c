/*
 * Turns an asset into an image layer centred on the project's format and inserts it through the
 * editor as one named step. Each add function works out a frame from the format's size, builds the
 * layer in it, inserts it and returns that same layer to the caller.
 */
#include "editor/ProjectEditorElements.h"

#include <algorithm>

#include "editor/ProjectEditor.h"

namespace pelmora {
namespace {

constexpr double elementShare = 0.3;
constexpr double stickerShare = 0.35;

// The origin lies half the frame's size back from the format's centre: 240 × 120 on a 1000 × 800
// format starts at (380, 340).
Rect centredElementFrame(const Size& format, double width, double height) {
    return Rect{{format.width * 0.5 - width * 0.5, format.height * 0.5 - height * 0.5},
                {width, height}};
}

}  // namespace

Rect makeElementFrame(const Size& format, std::int64_t pixelWidth, std::int64_t pixelHeight) {
    const double side = std::min(format.width, format.height) * elementShare;
    // A width below 1 or a zero height counts as a square, which also keeps the division from
    // meeting zero.
    const double aspect = pixelWidth >= 1 && pixelHeight != 0
                              ? static_cast<double>(pixelWidth) / static_cast<double>(pixelHeight)
                              : 1.0;
    // Only the shorter side is scaled down: with a side of 240, a 400 × 200 picture gets 240 × 120
    // and a 200 × 400 one 120 × 240.
    const double width = aspect < 1 ? side * aspect : side;
    const double height = side / std::max(aspect, 1.0);
    return centredElementFrame(format, width, height);
}

Rect makeStickerFrame(const Size& format) {
    const double side = std::min(format.width, format.height) * stickerShare;
    return centredElementFrame(format, side, side);
}

Layer makeAssetLayer(const Asset& asset, const Rect& frame) {
    return ProjectEditor::makePlainLayer(
        asset.name, LayerContent::image(ImageContent{asset.id, Rect{{0, 0}, {1, 1}}, {}, {}}), frame);
}

Layer addElementLayer(ProjectEditor& editor, const Asset& asset) {
    const Layer layer = makeAssetLayer(
        asset, makeElementFrame(editor.getProject().format.size, asset.pixelWidth, asset.pixelHeight));
    editor.insertLayer(layer, "Add element");
    return layer;
}

Layer addStickerLayer(ProjectEditor& editor, const Asset& asset) {
    const Layer layer = makeAssetLayer(asset, makeStickerFrame(editor.getProject().format.size));
    editor.insertLayer(layer, "AI sticker");
    return layer;
}

}  // namespace pelmora
