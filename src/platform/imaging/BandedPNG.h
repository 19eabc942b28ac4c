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

// 8-bit grey and 8-bit RGBA pictures (straight or premultiplied, either byte order) without a
// colour space, text or offset are written here; any other picture by Qt's writer. Nothing for a
// null picture or when encoding fails.
std::optional<std::string> encodeBandedPNG(const QImage& image);

}  // namespace pelmora
