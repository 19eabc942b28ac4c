#pragma once
// How an edit of a text layer refits its box.

#include "model/Layer.h"

namespace pelmora {

// The text's box after an edit of the layer from `before`: its height follows the text
// (refitTextHeight); after a change of the face (font, weight, italic) a word now wider than
// the box first widens it, up to `pageWidth`, so no word breaks while it fits the page. Other
// edits keep the box's width.
void refitTextAfterEdit(Layer& layer, const Layer& before, double pageWidth);

}  // namespace pelmora
