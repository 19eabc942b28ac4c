#pragma once
// What is certain about an image's opacity, so a layer known opaque can hide what lies under it
// without that being drawn.

#include "platform/imaging/Image.h"

namespace pelmora {

// True when every pixel whose centre lies in `rect` is known to be fully opaque (a bitmap
// without transparency, crops and whole-pixel moves of one, an opaque colour); false when
// unknown, and always false with the renderer's shortcuts off.
bool isOpaqueOver(const Image& image, const ImageRect& rect);

}  // namespace pelmora
