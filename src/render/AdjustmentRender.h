#pragma once
// A layer's Adjustments as a chain of image filters (exposure, colour controls, highlights and
// shadows, vibrance, white balance, hue, tone table, clarity, sharpening, blur, vignette,
// grain, colour mixer, colour grading, invert), the tone curves, and film grain. Each stage
// is skipped when its setting is neutral; nothing renders here but the tone table.
//
// Pure functions of their inputs (apart from the cube cache); safe from any thread.

#include <array>
#include <optional>
#include <vector>

#include "model/Adjustments.h"
#include "model/Geometry.h"
#include "platform/imaging/Image.h"

namespace pelmora {

// The adjustments applied to `image`; `scale` is output pixels per design point and
// multiplies every radius. Neutral adjustments return the very input; otherwise the result
// has the input's extent.
Image apply(const Adjustments& adjustments, const Image& image, double scale);

// Levels, whites and blacks, fade and the four curves as one table of 256 entries per
// channel, applied to every channel.
Image applyToneTable(const Image& image, const Adjustments& adjustments);

// The monotone cubic (Hermite) curve through the points, sorted by x; the end values beyond
// the first and last point. No points: x itself.
double evaluateCurve(const std::vector<Point>& points, double x);
// The curve at x = 0, 0.25, 0.5, 0.75 and 1.
std::array<Point, 5> resampleCurve(const std::vector<Point>& points);
// The image through the tone curve of five points (the points themselves when there are
// exactly five, else the curve resampled).
Image applyToneCurve(const Image& image, const std::vector<Point>& points);

// The time of the video frame being drawn (seconds), bound for as long as the scope lives on
// this thread and read when a graph with grain is built: each frame's render binds its own,
// so concurrent renders never see each other's. Scopes nest; without one there is no time.
class GrainTimeScope {
public:
    explicit GrainTimeScope(std::optional<double> seconds);
    ~GrainTimeScope();
    GrainTimeScope(const GrainTimeScope&) = delete;
    GrainTimeScope& operator=(const GrainTimeScope&) = delete;

private:
    std::optional<double> previous_;
};
// The time bound on this thread, if any.
std::optional<double> currentGrainTime();

// Film grain soft-lit over the image: noise grey at alpha 0.35 x amount, scaled by max(scale,
// 1), its pattern moved every 1/24 s of `grainTime` (still without one). The grain stays
// inside the image's own alpha.
Image applyGrain(const Image& image, double amount, double scale, std::optional<double> grainTime);
// The same with the time bound by GrainTimeScope on this thread.
Image applyGrain(const Image& image, double amount, double scale);

}  // namespace pelmora
