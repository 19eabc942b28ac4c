// Durations, main-track packing, source times and motion lengths of timelines and clips.

#include <algorithm>
#include <cmath>

#include "model/Clip.h"
#include "model/Timeline.h"

namespace pelmora {

// The largest end is taken as it is, even below 0; only an empty list answers 0.
double Track::computeEndTime() const {
    if (clips.empty()) return 0;
    double end = clips[0].start + clips[0].duration;
    for (const Clip& clip : clips) end = std::max(end, clip.start + clip.duration);
    return end;
}

double Timeline::computeDuration() const {
    if (tracks.empty()) return 0;
    // A track without clips counts as ending at 0, so beside one that ends at -2 the result is 0.
    double end = tracks[0].computeEndTime();
    for (const Track& track : tracks) end = std::max(end, track.computeEndTime());
    return end;
}

void Timeline::packMainTrack() {
    std::size_t i = findMainTrackIndex();
    if (i >= tracks.size()) return;
    // Only clips whose start moves are unshared.
    tracks.edit(i, [](Track& track) {
        // Sorting comes first because the loop overwrites the starts it orders by; clips with
        // equal starts keep their list order. Starts 5 and 0 with durations 2 and 3 become the 3
        // long clip at 0, then the other at 3.
        track.clips.stableSort([](const Clip& a, const Clip& b) { return a.start < b.start; });
        double t = 0;
        for (std::size_t c = 0; c < track.clips.size(); ++c) {
            if (track.clips[c].start != t) track.clips.mutableAt(c).start = t;
            t += track.clips[c].duration;
        }
    });
}

double Clip::computeSourceTime(double t) const {
    // The ramp is integrated over the fraction of the clip played, so a duration of 0 must not
    // reach the division and falls to the constant speed.
    if (speedRamp && duration > 0)
        return trimIn + duration * speedRamp->integrateSpeed(t / duration);
    return trimIn + t * speed;
}

double Clip::computeSourceDuration() const {
    if (speedRamp && duration > 0) {
        double end = trimIn + duration * speedRamp->integrateSpeed(1);
        return end - trimIn;
    }
    return duration * speed;
}

namespace {

double cappedMotionDuration(MotionPreset preset, const std::optional<double>& stored, double cap) {
    if (preset == MotionPreset::none) return 0;
    // A stored length replaces the preset's default, and both are capped: 0.8 stored on an
    // entrance of a clip of duration 1 gives 0.6.
    double length = stored ? *stored : getDefaultDuration(preset);
    return cap < length ? cap : length;
}

}  // namespace

double Clip::getMotionInDuration() const {
    return cappedMotionDuration(motionIn, motionInDuration, 0.6 * duration);
}

double Clip::getMotionOutDuration() const {
    return cappedMotionDuration(motionOut, motionOutDuration, 0.5 * duration);
}

double Clip::getMotionDurationLimit(MotionSide side) const {
    double k = side == MotionSide::entrance ? 0.6 : 0.5;
    // Rounded down to steps of 0.05, at least 0.2; the 0.0001 keeps a product just under a whole
    // step from losing that step. An entrance at duration 1.12 goes from 0.672 to 0.65.
    return std::max(std::floor(k * duration * 20 + 0.0001) / 20, 0.2);
}

}  // namespace pelmora
