#pragma once
// The displacement grid of the liquify brush: each pixel shows the pristine picture (copied when
// the field is made) at its position minus the displacement, so dabs never resample pixels
// cumulatively.

#include <cstdint>
#include <vector>

#include <QRectF>

#include "render/PaintTools.h"

namespace pelmora {

struct Displacement {
    float x = 0;
    float y = 0;
};

class LiquifyField {
public:
    // A field over a bitmap of 4 bytes per pixel; keeps a copy of its rows (rowBytes × height).
    LiquifyField(const std::uint8_t* bits, int width, int height, std::int64_t rowBytes);

    int width() const { return width_; }
    int height() const { return height_; }
    // Grid spacing in pixels: 2 above 4194304 pixels, else 1.
    int cell() const { return cell_; }
    int columns() const { return fw_; }
    int rows() const { return fh_; }
    std::int64_t rowBytes() const { return rowBytes_; }
    const std::vector<std::uint8_t>& pristine() const { return pristine_; }

    // The displacement at a bitmap position, bilinear between grid nodes, clamped to the grid.
    Displacement sample(float x, float y) const;
    // One dab: moves the nodes under the brush (plus one ring) by the mode's rule, all computed
    // from the field as it was before the dab.
    void warp(LiquifyMode mode, bool alternate, float cx, float cy, float radius, float hardness,
              float strength, Displacement movement);
    // Redraws the bitmap over the rectangle (made integral, clipped to the bitmap) from the
    // pristine copy through the field; sources outside the picture become transparent. `bits`
    // has the field's geometry.
    void render(std::uint8_t* bits, const QRectF& rect) const;

private:
    int width_;
    int height_;
    int cell_;
    int fw_;
    int fh_;
    std::vector<float> dx_;
    std::vector<float> dy_;
    std::vector<std::uint8_t> pristine_;
    std::int64_t rowBytes_;
    // Scratch of the last warp, kept so steady dabs allocate nothing.
    std::vector<float> scratch_;
};

}  // namespace pelmora
