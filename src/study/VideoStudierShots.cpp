// Each stretch between two bounds becomes a shot: when it starts and ends, how it begins, what
// the camera does over it, how bright it is, its dominant colours and how far its start lies
// from the nearest beat.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <numeric>

#include "study/VideoStudier.h"

namespace pelmora::VideoStudier {
namespace {

// Floor for the divisor when totals become rates per second, so a shot of one frame, whose first
// and last times coincide, doesn't divide by zero.
constexpr double kShortestSpan = 0.05;
// Zoom is judged as the ratio over the whole shot: above 1.06 or below 0.94 earns a label, and
// anything between counts as no zoom.
constexpr double kPushIn = 1.06;
constexpr double kPullOut = 0.94;
constexpr double kPanTotal = 0.08;
constexpr double kTurnDegrees = 6;
constexpr double kShakeSpread = 0.012;
// A bin must hold more than this share, averaged over the shot's frames, to be named as a colour.
constexpr double kColourShare = 0.05;
constexpr std::size_t kMostColours = 3;

// Reads the bin as three base-3 digits, red first, and maps digits 0, 1, 2 to 0, 127, 254. Bin 5
// has digits 0, 1, 2 and gives "#007FFE". The eight bytes fit '#', six hex digits and the
// terminator exactly, which holds for bins 0 to 26.
std::string shotColourText(int bin) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", 127 * (bin / 9), 127 * ((bin / 3) % 3),
                  127 * (bin % 3));
    return text;
}

}  // namespace

// Adds up the frame-to-frame motions: the totals choose the labels, while pan and rotation are
// returned as rates per second. Frames without a motion add nothing, yet their times still count
// towards the span.
CameraMove describeCamera(std::span<const Frame> frames) {
    std::vector<Motion> motions;
    for (const Frame& frame : frames)
        if (frame.motion) motions.push_back(*frame.motion);
    const double span =
        frames.empty() ? kShortestSpan
                       : std::max(frames.back().time - frames.front().time, kShortestSpan);
    CameraMove move{"static", 1, {0, 0}, 0, 0};
    // One motion has no spread to measure, so below two the shot stays "static" with zoom 1 and no
    // movement.
    if (motions.size() < 2) return move;

    const double n = double(motions.size());
    double zoom = 0, x = 0, y = 0, turn = 0;
    for (const Motion& m : motions) {
        zoom += m.zoom;
        x += m.dx;
        y += m.dy;
        turn += m.rot;
    }
    // Shake is the root mean square distance of the steps from their mean, so a steady pan has
    // none. Horizontal steps of 0.03 and -0.01 have mean 0.01, each lies 0.02 away, and the shake
    // of 0.02 passes the 0.012 limit.
    double spread = 0;
    for (const Motion& m : motions) {
        const double ex = m.dx - x / n, ey = m.dy - y / n;
        spread += ex * ex + ey * ey;
    }
    // The steps are logarithms of zoom, so their sum is the logarithm of the product: two steps of
    // 0.03 give exp(0.06), about 1.062, just enough for "push in".
    move.zoom = std::exp(zoom);
    move.shake = std::sqrt(spread / n);
    const double degrees = turn * 180 / std::numbers::pi;

    std::vector<std::string> labels;
    if (move.zoom > kPushIn) labels.emplace_back("push in");
    else if (move.zoom < kPullOut) labels.emplace_back("pull out");
    // Either axis can pass the limit, but only the larger total is named; a tie goes to the tilt.
    // The picture moves against the camera, so a negative x reads as "pan right".
    if (std::abs(x) > kPanTotal || std::abs(y) > kPanTotal) {
        if (std::abs(x) > std::abs(y)) labels.emplace_back(x < 0 ? "pan right" : "pan left");
        else labels.emplace_back(y < 0 ? "tilt down" : "tilt up");
    }
    if (std::abs(degrees) > kTurnDegrees) labels.emplace_back("rotate");
    if (move.shake > kShakeSpread) labels.emplace_back("shake");
    if (!labels.empty()) {
        move.label = labels.front();
        for (std::size_t i = 1; i < labels.size(); ++i) move.label += " + " + labels[i];
    }
    // The sign is flipped to describe the camera rather than the picture: a total x of -0.10 over
    // 2 seconds becomes 0.05 per second.
    move.pan = {-x / span, -y / span};
    move.rotation = degrees / span;
    return move;
}

// Sums each bin over the frames and names the fullest ones. The stable sort lets the lower bin win
// a tie, so equal input gives equal output.
std::vector<std::string> findColors(std::span<const Frame> frames) {
    std::array<double, histogramBins> totals{};
    for (const Frame& frame : frames)
        for (std::size_t k = 0; k < totals.size(); ++k) totals[k] += frame.hist[k];
    std::array<int, histogramBins> order{};
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return totals[std::size_t(a)] > totals[std::size_t(b)];
    });
    std::vector<std::string> colours;
    // Comparing the sum with the share times the frame count is a test of the mean: over 40 frames
    // a bin needs more than 2 in total. With no frames nothing exceeds zero and the list is empty.
    for (std::size_t i = 0; i < kMostColours; ++i)
        if (totals[std::size_t(order[i])] > kColourShare * double(frames.size()))
            colours.push_back(shotColourText(order[i]));
    return colours;
}

// Expects bounds in rising frame order, since each shot runs from its own bound up to the next
// one, and the last runs to the final frame.
std::vector<VideoStudy::Shot> makeShots(std::span<const Frame> frames,
                                        std::span<const Bound> bounds, double duration,
                                        std::span<const double> beats) {
    std::vector<VideoStudy::Shot> shots;
    const std::size_t count = frames.size();
    for (std::size_t k = 0; k < bounds.size(); ++k) {
        const std::size_t a = std::size_t(std::max<std::int64_t>(bounds[k].frame, 0));
        const std::size_t b =
            k + 1 < bounds.size()
                ? std::min(std::size_t(std::max<std::int64_t>(bounds[k + 1].frame, 0)), count)
                : count;
        // Two bounds on one frame, or a bound past the last frame, leave nothing to describe.
        // Skipping them keeps frames[a] in range and the brightness mean from dividing by zero.
        if (a >= b) continue;
        const std::span<const Frame> stretch = frames.subspan(a, b - a);
        const double start = frames[a].time;
        // A shot that reaches the last frame ends with the video, not at that frame's time; the
        // others end exactly where the next frame begins.
        const double end = b == count ? duration : frames[b].time;
        const CameraMove camera = describeCamera(stretch);
        double brightness = 0;
        for (const Frame& frame : stretch) brightness += frame.brightness;
        brightness /= double(stretch.size());

        VideoStudy::Shot shot;
        // Counted from the shots made, not from the bounds, so skipped stretches leave no holes in
        // the numbering.
        shot.index = std::int64_t(shots.size());
        shot.start = roundStudyValue(start);
        shot.end = roundStudyValue(end);
        shot.boundary = bounds[k].kind;
        shot.camera = camera.label;
        shot.zoom = roundStudyValue(camera.zoom);
        shot.pan = {roundStudyValue(camera.pan[0]), roundStudyValue(camera.pan[1])};
        shot.rotation = roundStudyValue(camera.rotation);
        shot.shake = roundStudyValue(camera.shake);
        shot.brightness = roundStudyValue(brightness);
        shot.colors = findColors(stretch);
        // Measured from the unrounded start and positive when the shot begins after the beat: a
        // start of 2.1 with beats at 2.0 and 2.5 gives 0.1. Between equally near beats the one
        // listed first wins, and without beats the offset stays absent.
        if (!beats.empty()) {
            double nearest = beats.front();
            for (double beat : beats)
                if (std::abs(beat - start) < std::abs(nearest - start)) nearest = beat;
            shot.beatOffset = roundStudyValue(start - nearest);
        }
        shots.push_back(std::move(shot));
    }
    return shots;
}

}  // namespace pelmora::VideoStudier
