#pragma once
// Colour filters of the image engine: point operations on unpremultiplied, gamma-encoded sRGB
// colour. Where a public formula exists it is used as such (the sRGB transfer curve, exposure
// as 2^EV in linear light, colour controls, hue rotation about the grey axis, sepia); the
// others follow the design stated at each function. Every function builds a lazy image and
// renders nothing; an empty input gives the empty image.

#include <array>
#include <memory>
#include <vector>

#include "platform/imaging/Image.h"

namespace pelmora {

// Rec. 709 luma weights, as the engine's luminance masks use.
inline constexpr float kLumaR = 0.2126f, kLumaG = 0.7152f, kLumaB = 0.0722f;

// The sRGB transfer curve and its inverse, odd-symmetric for values below 0.
float srgbToLinear(float c);
float linearToSRGB(float c);

// Colour times 2^ev in linear light (decoded and encoded with the sRGB curve in one pass).
Image exposureAdjusted(const Image& image, double ev);

// Saturation about the Rec. 709 grey (grey + s (c - grey)), then brightness added, then
// contrast about 0.5: ((c + brightness) - 0.5) contrast + 0.5.
Image colorControls(const Image& image, double brightness, double contrast, double saturation);

// Saturation raised (amount > 0) or lowered most where a colour is least saturated: the
// colour's distance from its grey scaled by 1 + amount (1 - chroma), chroma = max - min.
Image vibranceAdjusted(const Image& image, double amount);

// White balance between two neutrals (temperature in kelvin, tint): in linear light each
// channel is multiplied by white(neutral) / white(target), where white(T) is the colour of a
// black body at T (Tanner Helland's fit) and tint moves green by 2^(-tint / 150); the gains are
// scaled so that a grey keeps its luma. A target warmer in kelvin than the neutral makes the
// picture warmer, as a camera's white balance does.
Image temperatureAndTint(const Image& image, double neutralKelvin, double neutralTint,
                         double targetKelvin, double targetTint);

// The colour rotated about the grey axis (1, 1, 1) by `radians`.
Image hueAdjusted(const Image& image, double radians);

// Each channel through its own table: `table` holds `entries` triples (red, green, blue)
// over the domain lower...upper, read with linear interpolation; inputs beyond the domain take
// the end entries.
Image colorCurves(const Image& image, std::shared_ptr<const std::vector<float>> table, int entries,
                  float lower = 0, float upper = 1);

// Every channel through a natural cubic spline through five points (sorted by x); beyond the
// first and last point the end values hold.
Image toneCurve(const Image& image, const std::array<ImagePoint, 5>& points);

// 1 - c per channel, alpha kept.
Image colorInverted(const Image& image);

// Every channel clamped to lower...upper (alpha kept).
Image colorClamped(const Image& image, float lower = 0, float upper = 1);

// The sepia matrix (0.393 0.769 0.189 / 0.349 0.686 0.168 / 0.272 0.534 0.131) mixed with the
// colour by intensity (0 none, 1 full).
Image sepiaTone(const Image& image, double intensity);

// Ready-made photo looks, each a fixed point operation of our own:
// noir: luma through a strong S curve; tonal: luma with a mild S curve; transfer: warm,
// lifted and slightly faded; instant: cream highlights, lifted shadows, less saturation;
// chrome: more saturation and contrast; fade: lifted blacks and less saturation.
enum class PhotoEffect : std::uint8_t { noir, tonal, transfer, instant, chrome, fade };
Image photoEffect(const Image& image, PhotoEffect effect);

}  // namespace pelmora
