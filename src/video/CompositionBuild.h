#pragma once
// The working state of one composition build and the steps its video and sound layouts share.
// Internal to the builder's sources.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "video/CompositionBuilder.h"

namespace pelmora::CompositionBuilder {

struct BuildState {
    const Project& project;
    Composition composition;
    RenderPlan::ClipTracks clipTracks;
    RenderPlan::Orientations orientations;
    std::map<Uuid, SoundProfile> profiles;
    std::vector<AudioMixInputParameters> inputs;
    std::vector<Segment> segments;
};

// A clip's times as the builder uses them: a speed of 0 or below at the editor's usable
// speed; none when any time is not a finite number (such a clip is left out).
struct ClipTiming {
    double start = 0;
    double duration = 0;
    double trimIn = 0;
    double speed = 1;
};
std::optional<ClipTiming> usableTiming(const Clip& clip);

// One constant-speed piece of a speed-ramped clip, on the tick clock.
struct RampPiece {
    TickRange source;
    MediaTicks length = 0;  // on the composition
};
// The pieces of a ramped clip whose file lasts `assetDuration` s, up to where its source runs
// out; empty when nothing can be placed.
std::vector<RampPiece> rampPieces(const Clip& clip, double assetDuration);

// The composition track of a lane (the timeline track's own tracks of one kind) on which
// something starting at `at` fits: the preferred member when its end lies at or before `at`
// (a millisecond of rounding allowed), else the first other free one, else a new track added
// to the lane. Overlapping clips thus play at their own start, never moved behind another.
std::int32_t laneTrack(Composition& composition, std::vector<std::int32_t>& lane,
                       std::size_t preferred, MediaTicks at, CompositionMediaKind kind);
// Fills the track up to `at` with a gap; returns where the next insertion goes (`at`, or the
// track's end when that lies a hair later).
MediaTicks reach(CompositionTrack& track, MediaTicks at);

// The sound side of a build: the profile pre-pass, and the sound of one timeline track.
void loadProfiles(BuildState& state);
void placeSound(BuildState& state, const Track& track);

}  // namespace pelmora::CompositionBuilder
