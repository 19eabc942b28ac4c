#pragma once
// Library pictures placed on the current page as ready-made elements: a downloaded icon,
// illustration or community picture, and an AI sticker. Each is one undo entry that puts the
// new layer on top and selects it.

#include "model/Asset.h"
#include "model/Geometry.h"
#include "model/Layer.h"

namespace pelmora {

class ProjectEditor;

// The frame of an element on a format of size W × H: its longer side 0.3 × min(W, H), the
// picture's proportions kept (a square when the asset has no usable pixel size), centred.
Rect makeElementFrame(const Size& format, std::int64_t pixelWidth, std::int64_t pixelHeight);
// The frame of a sticker: a square of 0.35 × min(W, H), centred, whatever the picture's shape.
Rect makeStickerFrame(const Size& format);
// A new image layer of the whole asset in `frame`, named after it.
Layer makeAssetLayer(const Asset& asset, const Rect& frame);

// "Add element": the asset in the element frame of the project's format.
Layer addElementLayer(ProjectEditor& editor, const Asset& asset);
// "AI sticker": the asset in the sticker frame of the project's format.
Layer addStickerLayer(ProjectEditor& editor, const Asset& asset);

}  // namespace pelmora
