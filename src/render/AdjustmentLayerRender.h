#pragma once
// Adjustment layers: each of the sixteen kinds turned into an image graph over the backdrop
// (the page composited so far). Most kinds are a cached colour cube of an exact colour
// function; the rest reuse the adjustment chain or one filter. The compositor applies the
// layer's opacity, mask and clipping to the result.

#include <string>
#include <vector>

#include "model/AdjustmentLayerContent.h"
#include "model/Fill.h"
#include "platform/imaging/Image.h"
#include "render/ColorCubes.h"

namespace pelmora {

// The backdrop as the content's kind changes it; covers the backdrop's extent. A content at
// its kind's neutral settings returns the backdrop itself where the kind has a neutral test.
Image apply(const AdjustmentLayerContent& content, const Image& backdrop, double scale);

// --- Colour functions (r, g, b in 0...1; the cube clamps what they return) ---------------------

// Colorize: hue h in 0...1, saturation S, lightness L.
RGB colorizeColorAt(double h, double S, double L, const RGB& rgb);
// Every channel towards white (L > 0) or black (L < 0).
RGB lightnessColorAt(double L, const RGB& rgb);
RGB colorAt(const ColorBalance& balance, const RGB& rgb);
// The grey value of the black-and-white mix (before any tint).
double greyAt(const BlackWhite& blackWhite, const RGB& rgb);
// The grey value, tinted when the tint has colour.
RGB colorAt(const BlackWhite& blackWhite, const RGB& rgb);
RGB colorAt(const PhotoFilter& filter, const RGB& rgb);
// The families are applied in their declared order, each to the inks the one before left.
RGB colorAt(const SelectiveColor& selective, const RGB& rgb);
RGB posterizeColorAt(int levels, const RGB& rgb);
RGB thresholdColorAt(double threshold, const RGB& rgb);
// The colour of sorted stops at t: no stops give (t, t, t).
RGB sampleGradient(const std::vector<GradientStop>& sortedStops, double t);
// Sorted by location, stable.
std::vector<GradientStop> sortedStops(const std::vector<GradientStop>& stops);

// --- Cube keys: the kind's word and every setting's number --------------------------------------

std::string colorizeKey(double hue, double saturation, double lightness);
std::string lightnessKey(double lightness);
std::string balanceKey(const ColorBalance& balance);
std::string blackWhiteKey(const BlackWhite& blackWhite);
std::string photoKey(const PhotoFilter& filter);
std::string selectiveKey(const SelectiveColor& selective);
std::string posterizeKey(int levels);
std::string thresholdKey(double threshold);
std::string gradientKey(const std::vector<GradientStop>& sortedStops);

}  // namespace pelmora
