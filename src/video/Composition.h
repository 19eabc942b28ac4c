#pragma once
// The montage's media composition: tracks of edits that place stretches of media files on one
// clock of 60000 ticks a second. Only media that must be decoded lives here (the pictures of
// video clips, the sound of sounding clips); everything else is drawn from the render plan.
//
// A track's edits abut from time 0 in time order: a gap is an empty edit. An edit plays its
// source stretch over its target stretch, faster or slower when the two lengths differ.
// Source times are ticks of the file's own timeline (counted from its start).
//
// A composition is built by one task and then only read, from any thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "model/Geometry.h"
#include "sound/VoiceProcessor.h"
#include "sound/VolumeAutomation.h"
#include "video/PLInstruction.h"

namespace pelmora {

using MediaTicks = std::int64_t;
inline constexpr MediaTicks kMediaTicksPerSecond = 60000;

struct TickRange {
    MediaTicks start = 0;
    MediaTicks duration = 0;
    MediaTicks end() const { return start + duration; }
    bool contains(MediaTicks t) const { return t >= start && t < end(); }
    bool operator==(const TickRange&) const = default;
};

// Seconds on the tick clock at a timescale (60000, or 6000 for the pieces of a speed ramp:
// rounded to that timescale first), the nearest tick; none when not a finite number or beyond
// what 64 bits count.
std::optional<MediaTicks> ticksFromSeconds(double seconds, int timescale = 60000);
double secondsFromTicks(MediaTicks ticks);

enum class CompositionMediaKind { video, audio };

struct CompositionEdit {
    // None for an empty edit (a gap).
    std::optional<std::filesystem::path> file;
    TickRange source;  // stretch of the file played (ticks of the file's timeline)
    TickRange target;  // where it plays on the composition's clock
    bool isEmpty() const { return !file.has_value(); }
    // The file time shown at composition time t within the target.
    MediaTicks sourceTimeAt(MediaTicks t) const;
    bool operator==(const CompositionEdit&) const = default;
};

class CompositionTrack {
public:
    CompositionTrack(std::int32_t trackID, CompositionMediaKind kind)
        : trackID_(trackID), kind_(kind) {}

    std::int32_t trackID() const { return trackID_; }
    CompositionMediaKind kind() const { return kind_; }
    const std::vector<CompositionEdit>& edits() const { return edits_; }

    // The end of the last edit; 0 for an empty track.
    MediaTicks end() const;
    // A gap over the range (from the track's end when it starts there).
    void insertEmpty(TickRange range);
    // The file's source stretch at `at`, lasting as long as the source; edits from `at` on
    // move later by that length.
    void insertSource(const std::filesystem::path& file, TickRange source, MediaTicks at);
    // The edits inside `range` stretched or squeezed to last `duration`; later edits move.
    void scale(TickRange range, MediaTicks duration);
    // The edit playing at t; none in a gap, before 0 or past the end.
    const CompositionEdit* editAt(MediaTicks t) const;

private:
    std::int32_t trackID_;
    CompositionMediaKind kind_;
    std::vector<CompositionEdit> edits_;
};

class Composition {
public:
    // A new track; IDs are 1, 2, 3, ... in the order tracks are added.
    CompositionTrack& addTrack(CompositionMediaKind kind);
    const std::vector<CompositionTrack>& tracks() const { return tracks_; }
    std::vector<CompositionTrack>& tracks() { return tracks_; }
    const CompositionTrack* track(std::int32_t trackID) const;
    CompositionTrack* track(std::int32_t trackID);
    bool hasTrack(CompositionMediaKind kind) const;
    // The latest end of any track.
    MediaTicks duration() const;

private:
    std::vector<CompositionTrack> tracks_;
};

// How one sound track of the composition is mixed: its volume over time, whether its speed
// changes keep the pitch, and the voice clean-up applied to it (none without spans).
struct AudioMixInputParameters {
    std::int32_t trackID = 0;
    VolumeAutomation volume;
    bool keepsPitch = false;  // set for every track the builder makes (spectral time-pitch)
    std::shared_ptr<VoiceProcessor> tap;
};

struct CompositionAudioMix {
    std::vector<AudioMixInputParameters> inputParameters;  // one per sound track, track order
    const AudioMixInputParameters* parameters(std::int32_t trackID) const;
};

// Everything the frame loop needs to ask the compositor for every frame: render size in pixels,
// the frame rate (frames last 1 / frameRate s) and the instructions covering 0 to the duration
// without gaps, in time order.
struct VideoComposition {
    int width = 0;
    int height = 0;
    std::int32_t frameRate = 30;
    std::vector<std::shared_ptr<const PLInstruction>> instructions;
    // The instruction whose range holds t (seconds); the last one at or past its end; none
    // without instructions or before 0.
    std::shared_ptr<const PLInstruction> instructionAt(double t) const;
};

}  // namespace pelmora
