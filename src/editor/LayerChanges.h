#pragma once
// Changes of one layer that the editor's operations and their callers hand to
// ProjectEditor::updateLayer and the other change wrappers.

#include "model/Asset.h"
#include "model/Fill.h"
#include "model/Layer.h"
#include "model/Uuid.h"

namespace pelmora {

// The paint of a new shape that is not a line.
Fill makeDefaultShapeFill();

// A text layer's height follows its text: the wrapped height at the frame's width replaces
// the frame's height when they differ by more than half a point. A word wider than the frame
// (a wider font, a larger size) first widens it, up to `pageWidth`, on the side its alignment
// leaves free, so no word breaks while it fits the page (no widening without a page width).
// Other layers are left alone. Needs a QGuiApplication (fonts).
void refitTextHeight(Layer& layer, double pageWidth = 0);

// Shows the asset in the layer: same centre and width, the height from the asset's aspect
// (the frame's own when the asset has no pixel size), whole-picture crop, the asset's name.
void replacePicture(Layer& layer, const Asset& asset);

// An image layer shows an edited picture; the picture it showed before its first edit is kept
// as the original across later edits.
void useEditedPicture(Layer& layer, const Uuid& assetID);

// An image layer with an original shows it again and forgets it.
void restoreOriginalPicture(Layer& layer);

}  // namespace pelmora
