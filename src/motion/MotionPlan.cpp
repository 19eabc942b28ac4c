/*
 * Writes the choices of a JSON motion plan into the clips of a project. Small readers turn a
 * missing or wrongly typed value into null or an empty optional, so one bad field is dropped while
 * the rest of its entry still counts. decodePlan finds the clip of an entry and calls applyEntry,
 * which leaves entrance and exit to decodeMotion and settles loop and transition itself. Entries
 * run in order, so a later one for the same clip writes over an earlier one.
 */
#include "motion/MotionPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "model/Curve.h"
#include "model/Json.h"
#include "model/Timeline.h"
#include "model/TransitionDuration.h"

namespace pelmora::MotionDirector {

namespace {

// Needs its own test for loop and transition: an unknown name clears those fields, so without the
// test this word would erase what the clip has.
constexpr std::string_view keep = "keep";

// A member of an object, or null.
const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(std::string(key));
    return it == object.end() ? nullptr : &*it;
}

// A finite JSON number (integers count; Booleans do not).
std::optional<double> readNumber(const Json* value) {
    if (!value || !value->is_number()) return std::nullopt;
    const double number = value->get<double>();
    // Infinity would pass the callers' `> 0` tests and be clamped to the upper limit; dropped
    // here, it counts as absent.
    return std::isfinite(number) ? std::optional(number) : std::nullopt;
}

const std::string* readString(const Json* value) {
    return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

std::optional<Curve> readCurve(const Json* value) {
    const std::string* name = readString(value);
    if (!name) return std::nullopt;
    for (const CurvePreset& preset : Curve::presets())
        if (preset.name == *name) return preset.curve;
    return std::nullopt;
}

template <NamedEnum E>
std::optional<E> readRaw(const Json* value) {
    const std::string* name = readString(value);
    return name ? parseRawValue<E>(*name) : std::nullopt;
}

MotionOptions readOptions(const Json& motion) {
    MotionOptions options;
    options.curve = readCurve(member(motion, "curve"));
    // An intensity within about 0.02 of 1 stays unset, so 1.01 still counts as default; 0.1 is
    // stored as 0.2 and 4 as 2.5.
    if (auto intensity = readNumber(member(motion, "intensity"));
        intensity && *intensity > 0 && std::abs(*intensity - 1) > 0.02)
        options.intensity = std::clamp(*intensity, 0.2, 2.5);
    options.unit = readRaw<TextUnit>(member(motion, "unit"));
    options.order = readRaw<TextOrder>(member(motion, "order"));
    // Zero is a real overlap, one unit after another, so negative numbers such as -1 mean unset;
    // 1.5 becomes 1.
    if (auto overlap = readNumber(member(motion, "overlap")); overlap && *overlap >= 0)
        options.overlap = std::min(*overlap, 1.0);
    return options;
}

// The main track's index, or none without tracks.
std::optional<std::size_t> mainTrack(const Timeline& timeline) {
    const std::size_t index = timeline.findMainTrackIndex();
    return index < timeline.tracks.size() ? std::optional(index) : std::nullopt;
}

void applyEntry(Clip& clip, const Json& entry, bool takesTransition) {
    if (const Json* in = member(entry, "in"); in && in->is_object())
        decodeMotion(*in, clip.motionIn, clip.motionInDuration, clip.motionInOptions);
    if (const Json* out = member(entry, "out"); out && out->is_object())
        decodeMotion(*out, clip.motionOut, clip.motionOutDuration, clip.motionOutOptions);
    // Missing and "keep" leave the loop alone, while "none" and unknown names clear it, so the
    // field is never set to LoopMotion::none here.
    if (const std::string* loop = readString(member(entry, "loop")); loop && *loop != keep) {
        const std::optional<LoopMotion> motion = parseRawValue<LoopMotion>(*loop);
        if (motion && *motion != LoopMotion::none)
            clip.motionLoop = motion;
        else
            clip.motionLoop.reset();
    }
    if (!takesTransition) return;
    const std::string* name = readString(member(entry, "transition"));
    if (!name || *name == keep) return;
    const std::optional<TransitionKind> kind = parseRawValue<TransitionKind>(*name);
    if (!kind) {
        clip.transition.reset();  // "none" and unknown names alike
        return;
    }
    // A missing length, or one of 0 or less, takes the kind's default, which is not clamped; 0.05
    // becomes 0.15 and 3 becomes 1.2.
    const std::optional<double> length = readNumber(member(entry, "transition_duration"));
    clip.transition = Transition{
        *kind, length && *length > 0 ? std::clamp(*length, 0.15, 1.2) : getDefaultDuration(*kind)};
}

}  // namespace

std::vector<Json> readPlanEntries(const Json& plan) {
    const Json* clips = member(plan, "clips");
    if (!clips || !clips->is_array()) return {};
    std::vector<Json> entries;
    entries.reserve(clips->size());
    for (const Json& entry : *clips) {
        if (!entry.is_object()) return {};
        entries.push_back(entry);
    }
    return entries;
}

void decodeMotion(const Json& motion, MotionPreset& preset, std::optional<double>& duration,
                  std::optional<MotionOptions>& options) {
    const std::optional<MotionPreset> chosen = readRaw<MotionPreset>(member(motion, "preset"));
    if (!chosen) return;  // "keep" is no preset name either
    // From here the plan replaces the whole motion: a duration or options it does not give are
    // reset, not carried over from the former preset.
    preset = *chosen;
    if (auto seconds = readNumber(member(motion, "duration")); seconds && *seconds > 0)
        duration = std::clamp(*seconds, 0.1, 3.0);
    else
        duration.reset();
    const MotionOptions read = readOptions(motion);
    if (preset == MotionPreset::none || read.isDefault())
        options.reset();
    else
        options = read;
}

void decodePlan(Project& project, const Json& plan, const std::vector<Json>& entries,
                int& appliedCount) {
    Timeline& timeline = project.timeline;
    if (const Json* blur = member(plan, "motion_blur"); blur && blur->is_boolean()) {
        // Absent means on.
        if (blur->get<bool>())
            timeline.motionBlur.reset();
        else
            timeline.motionBlur = false;
    }
    const std::optional<std::size_t> main = mainTrack(timeline);
    for (const Json& entry : entries) {
        const std::string* text = readString(member(entry, "clip_id"));
        const std::optional<Uuid> id = text ? Uuid::parse(*text) : std::nullopt;
        const std::optional<ClipLocation> at = id ? timeline.locateClip(*id) : std::nullopt;
        if (!at) continue;
        const bool caption = timeline.tracks[at->trackIndex].kind == TrackKind::caption;
        timeline.tracks.edit(at->trackIndex, [&](Track& track) {
            if (caption) {
                // With two entries for clips of one caption track, the later one decides for the
                // whole track wherever it does not say "keep".
                for (std::size_t i = 0; i < track.clips.size(); ++i)
                    track.clips.edit(i, [&](Clip& clip) { applyEntry(clip, entry, false); });
                return;
            }
            // Without a main track `main` is empty and equals no index. The first clip is left out
            // because no clip stands before it to change from.
            const bool takesTransition = main == at->trackIndex && at->clipIndex > 0;
            track.clips.edit(at->clipIndex,
                             [&](Clip& clip) { applyEntry(clip, entry, takesTransition); });
        });
        ++appliedCount;
    }
}

}  // namespace pelmora::MotionDirector
