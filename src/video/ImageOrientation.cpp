/*
 * Turns a decoded picture upright in two steps: a matrix chosen by orientation turns or mirrors it
 * about the origin, then a shift brings its extent back to (0, 0).
 */
#include "video/ImageOrientation.h"

namespace pelmora {

Image orientedImage(const Image& image, ImageOrientation orientation) {
    // The linear part of each orientation in image space (y up); the move to the origin
    // follows from the turned extent.
    Affine m;
    switch (orientation) {
        case ImageOrientation::up:
            return image;
        case ImageOrientation::upMirrored:
            m = Affine::scale(-1, 1);
            break;
        case ImageOrientation::down:
            m = Affine::scale(-1, -1);
            break;
        case ImageOrientation::downMirrored:
            m = Affine::scale(1, -1);
            break;
        case ImageOrientation::leftMirrored:
            m = {0, -1, -1, 0, 0, 0};
            break;
        case ImageOrientation::right:
            // x' = y and y' = -x: a 4 by 3 picture at the origin lands on x 0 to 3, y -4 to 0, so
            // the shift below is (0, 4).
            m = {0, -1, 1, 0, 0, 0};
            break;
        case ImageOrientation::rightMirrored:
            m = {0, 1, 1, 0, 0, 0};
            break;
        case ImageOrientation::left:
            m = {0, 1, -1, 0, 0, 0};
            break;
        default:
            return image;
    }
    const ImageRect e = image.extent();
    // An infinite extent has no corner that could be moved to the origin.
    if (!e.isFinite()) return image;
    const ImageRect turned = m.mapRect(e);
    return image.transformed(m.then(Affine::translation(-turned.x, -turned.y)));
}

}  // namespace pelmora
