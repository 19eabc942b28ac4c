/*
 * Forwards each picture unchanged to the platform's encoders; encodePNG here and the platform's
 * encodePng are two functions whose names differ only in case.
 */
#include "render/ImageEncoders.h"

#include "platform/imaging/BandedPNG.h"
#include "platform/imaging/ImageFiles.h"

namespace pelmora {

std::optional<std::string> encodePNG(const QImage& image) {
    return encodeBandedPNG(image);
}

std::optional<std::string> encodeCompactPNG(const QImage& image) {
    return encodePng(image);
}

std::optional<std::string> encodeJPEG(const QImage& image, double quality) {
    return encodeJpeg(image, quality);
}

}  // namespace pelmora
