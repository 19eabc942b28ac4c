#pragma once
// Places one picture on another with a layer's blend mode and opacity.

#include "model/BlendMode.h"
#include "platform/imaging/Image.h"

namespace pelmora {

// The imaging blend of a layer blend mode (normal is plain source-over).
BlendOp toBlendOp(BlendMode mode);

// The image blended onto the backdrop. Below an opacity of 0.999 the image's alpha is first
// scaled by the opacity (at least 0; not a number draws nothing of the image); at 0.999 and
// above it is drawn whole.
// The image as blendImage draws it: its alpha scaled by the opacity below 0.999.
Image withLayerOpacity(const Image& image, double opacity);

Image blendImage(const Image& image, const Image& backdrop, BlendMode mode, double opacity);

}  // namespace pelmora
