#pragma once
// The QR code picture the apps panel places: the level-M code of a text, every module a sharp
// 24 × 24 square, as PNG bytes of an 8-bit RGBA picture. Any thread.

#include <optional>
#include <string>
#include <string_view>

#include <QImage>

namespace pelmora {

namespace QRCodePicture {

inline constexpr int moduleSide = 24;
// The picture's sides must stay below this.
inline constexpr int maxSide = 20000;

// The scaled picture of a text's code; none when the text has no level-M code or the picture
// would be empty or too large.
std::optional<QImage> render(std::string_view text);
// That picture as PNG bytes; none when any step gives nothing.
std::optional<std::string> makePNG(std::string_view text);

}  // namespace QRCodePicture

}  // namespace pelmora
