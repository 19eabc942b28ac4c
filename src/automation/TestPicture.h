#pragma once
// The synthetic landscape that stands in for photographs in the screenshot run and the demo
// content: a gradient sky with stars, a sun or moon disc and two mountain ridges. The same
// size and palette always give the same pixels.

#include <cstdint>

#include <QImage>

namespace pelmora {

namespace Shots {

// Palette 0 is the sunset, any other the night (palettes differ in their stars). Null for an
// empty size, a side of 20000 pixels or more, or a palette below -7.
QImage drawTestPicture(int width, int height, int palette);

// The star generator: xorshift64 (13, 7, 17) from ((palette + 7) × the golden-ratio constant)
// with its lowest bit set; each step's value is (state mod 1 000 000) / 1 000 000.
class StarSequence {
public:
    explicit StarSequence(int palette);
    double next();

private:
    std::uint64_t state_;
};

}  // namespace Shots

}  // namespace pelmora
