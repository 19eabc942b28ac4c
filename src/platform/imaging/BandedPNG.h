#pragma once
// PNG files made fast: every row filtered with Paeth and deflated as literals and runs
// (RunDeflate.h), the picture cut into bands of rows deflated side by side on the worker pool and
// joined into one stream. A decoder reads the pixels it reads from Qt's writer's file: colour is
// made straight by Qt's own conversion. Photographs come out about as large as Qt's files, in a
// fraction of the time; the same picture always gives the same bytes.

#include <optional>
#include <string>
#include <vector>

#include <QImage>

namespace pelmora {

// 8-bit grey, RGB and RGBA pictures (straight or premultiplied, either byte order) are written
// here, with their resolution, colour space, offset and text, in the colour type Qt's writer
// gives (RGBA with an alpha channel, RGB without, grey for grey); any other picture (palettes,
// 16 bits, floating point) by Qt's writer. Nothing for a null picture or when encoding fails.
std::optional<std::string> encodeBandedPNG(const QImage& image);

// The same file made in two steps, for a picture that is still changing in some rows: the bands
// that read none of those rows are made first (while another thread writes the changing rows),
// the rest once the picture is done.
class BandedPNGBands {
public:
    BandedPNGBands();
    ~BandedPNGBands();
    BandedPNGBands(const BandedPNGBands&) = delete;
    BandedPNGBands& operator=(const BandedPNGBands&) = delete;

    // Makes, over the worker pool, the bands of `image` that read no row flagged in `changing`
    // (a flag a row; flags of another count make nothing). Flagged rows may be written
    // meanwhile, no others.
    void encodeSteadyRows(const QImage& image, const std::vector<bool>& changing);
    // The file of `image`, the bytes encodeBandedPNG gives: the bands made before are kept when
    // `image` has their size and format and differs from the picture they were made from only
    // in the flagged rows; the rest are made now. Forgets the bands made before.
    std::optional<std::string> finish(const QImage& image);

    struct Band;

private:
    std::vector<Band> bands_;
    int width_ = 0, height_ = 0;
    QImage::Format format_ = QImage::Format_Invalid;
};

}  // namespace pelmora
