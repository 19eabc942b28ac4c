#pragma once
// Putting another picture or video into a layer.

#include "model/Asset.h"
#include "model/Layer.h"

namespace pelmora {

// The layer shows the asset instead: its frame keeps its centre and width and takes the
// asset's aspect (its proportions when the asset's pixel size is unknown); the content becomes
// the whole picture of the image or video asset, with no original or cut-out; the layer takes
// the asset's name. Other kinds of asset change nothing.
void replaceMedia(Layer& layer, const Asset& asset);

}  // namespace pelmora
