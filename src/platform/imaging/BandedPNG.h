#pragma once
// PNG files made fast: every row filtered with Paeth and deflated as literals and runs
// (RunDeflate.h), the picture cut into bands of rows deflated side by side on the worker pool and
// joined into one stream. A decoder reads the pixels it reads from Qt's writer's file: colour is
// made straight by Qt's own conversion. Photographs come out about as large as Qt's files, in a
// fraction of the time; the same picture always gives the same bytes.

#include <optional>
#include <string>

#include <QImage>

namespace pelmora {

// 8-bit grey, RGB and RGBA pictures (straight or premultiplied, either byte order) are written
// here, with their resolution, colour space, offset and text, in the colour type Qt's writer
// gives (RGBA with an alpha channel, RGB without, grey for grey); any other picture (palettes,
// 16 bits, floating point) by Qt's writer. Nothing for a null picture or when encoding fails.
std::optional<std::string> encodeBandedPNG(const QImage& image);

}  // namespace pelmora
