#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <QImage>

namespace pelmora {

// Loads a picture no larger than `maxPixelSize` on its longer side, upright, in
// Format_ARGB32_Premultiplied. A null image when the file cannot be read.
// - SVG (by extension, any case): drawn at its natural size (512 x 512 when it states none) fitted
//   into a maxPixelSize square, enlarged as well as reduced; sides are truncated to whole pixels.
//   Text needs fonts and fonts need a QGuiApplication: without one, an SVG that may hold text
//   (or is compressed) is not drawn.
// - Any other file: decoded with its EXIF orientation applied and reduced (never enlarged) so that
//   its longer side is at most max(16, maxPixelSize).
QImage readImageScaled(const std::filesystem::path& path, double maxPixelSize);

// An SVG file drawn as readImageScaled draws it, whatever its extension.
QImage drawSvgImage(const std::filesystem::path& path, double maxPixelSize);
// SVG bytes drawn the same way, with no base address (nothing outside the bytes is read).
QImage drawSvgData(std::string_view bytes, double maxPixelSize);
// True when the bytes' first 4 KB, after a byte order mark, white space, an XML prolog,
// comments and a document type, open an "<svg" element.
bool looksLikeSvg(std::string_view bytes);

// The first picture of encoded file bytes (any format Qt reads), whole and upright, in
// Format_ARGB32_Premultiplied or, when opaque, Format_RGB32. A null image when undecodable.
QImage decodeImageData(std::string_view bytes);

// The picture reduced (never enlarged) so that its longer side is at most `maxSide`, each
// pixel the average of the area it covers; the picture itself when it fits already.
QImage fitWithin(const QImage& image, int maxSide);

// PNG bytes of a picture by Qt's writer (with alpha when the picture has it). Nothing for a null
// picture or when encoding fails.
std::optional<std::string> encodePng(const QImage& image);

// JPEG bytes of a picture at a quality from 0 (smallest) to 1 (best); a transparent picture is
// written as it shows over black. Nothing for a null picture or when encoding fails.
std::optional<std::string> encodeJpeg(const QImage& image, double quality);

// Encodes as encodeJpeg does and writes the file atomically. False when either step fails; the
// old file then stays as it was.
bool writeJpegAtomically(const std::filesystem::path& path, const QImage& image, double quality);

}  // namespace pelmora
