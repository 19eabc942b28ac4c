#pragma once
// QR codes (ISO/IEC 18004) through libqrencode, at error correction level M, as a picture of
// one pixel per module: dark modules black, light ones white, with no quiet zone.

#include <optional>
#include <string_view>

#include <QImage>

namespace pelmora {

// The code of the bytes, as an 8-bit greyscale picture; none when the bytes do not fit a
// level-M code (or the encoder fails).
std::optional<QImage> encodeQRModules(std::string_view bytes);

}  // namespace pelmora
