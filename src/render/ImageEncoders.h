#pragma once
// The PNG and JPEG encoders of rendered bitmaps, usable from any thread. Nothing throws and
// nothing is logged.

#include <optional>
#include <string>

#include <QImage>

namespace pelmora {

// PNG (with alpha) and JPEG (quality 0...1, clamped; alpha dropped as over black) file bytes;
// none for a null picture or when the encoder refuses it. encodePNG writes for speed (the
// application's own pictures: layers, masks, library assets); encodeCompactPNG spends several
// times longer for a smaller file (pages exported, pictures sent away), decoding to the same.
std::optional<std::string> encodePNG(const QImage& image);
std::optional<std::string> encodeCompactPNG(const QImage& image);
std::optional<std::string> encodeJPEG(const QImage& image, double quality);

}  // namespace pelmora
