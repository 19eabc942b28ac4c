/*
 * Edits tracks of media on an integer tick clock and answers what plays at a given tick. Inserting
 * and rescaling follow one pattern: split the edits at the boundaries, find the affected ones by
 * binary search, move the later ones, then tidy. The searches rely on edits staying in time order
 * and abutting, so each change restores that before it returns. Products of two tick counts go
 * through 128 bits, as they can exceed 64.
 */
#include "video/Composition.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelmora {

// At a timescale of 6000, 0.12345 s is 740.7 units, rounded to 741 and so 7410 ticks.
std::optional<MediaTicks> ticksFromSeconds(double seconds, int timescale) {
    if (!std::isfinite(seconds) || timescale <= 0) return std::nullopt;
    // Rounded to the timescale first, so pieces made at a coarser scale line up exactly.
    const double units = std::round(seconds * timescale);
    const double ticks = units * (static_cast<double>(kMediaTicksPerSecond) / timescale);
    // Just under the largest 64-bit value, so the conversions below cannot overflow.
    constexpr double limit = 9.2e18;
    if (!std::isfinite(ticks) || std::abs(ticks) >= limit) return std::nullopt;
    // When the timescale divides 60000 the ticks are an exact integer multiple of the units;
    // otherwise the floating-point product is rounded.
    if (kMediaTicksPerSecond % timescale == 0) {
        return static_cast<MediaTicks>(units) * (kMediaTicksPerSecond / timescale);
    }
    return static_cast<MediaTicks>(std::llround(ticks));
}

double secondsFromTicks(MediaTicks ticks) {
    return static_cast<double>(ticks) / static_cast<double>(kMediaTicksPerSecond);
}

// Maps proportionally and truncates to a whole tick. With a target of 100 ticks from 0 and a
// source of 200 from 1000, t 25 gives 1050. Times outside the target are held at the source's
// ends, and an edit of no length gives its source start, which avoids a division by zero.
MediaTicks CompositionEdit::sourceTimeAt(MediaTicks t) const {
    if (target.duration <= 0) return source.start;
    const MediaTicks offset = std::clamp<MediaTicks>(t - target.start, 0, target.duration);
    const __int128 scaled = static_cast<__int128>(offset) * source.duration / target.duration;
    return source.start + static_cast<MediaTicks>(scaled);
}

namespace {

// Splits the edit holding t strictly inside it into two that abut at t; the source divides
// in the same proportion.
void splitAt(std::vector<CompositionEdit>& edits, MediaTicks t) {
    for (std::size_t i = 0; i < edits.size(); ++i) {
        CompositionEdit& edit = edits[i];
        // A t on an edge needs no split, so calling this twice with the same t changes nothing
        // more.
        if (t <= edit.target.start || t >= edit.target.end()) continue;
        CompositionEdit tail = edit;
        // Taken while the edit still has its full lengths; shortening it first would change the
        // proportion.
        const MediaTicks sourceSplit = edit.sourceTimeAt(t);
        tail.target = {t, edit.target.end() - t};
        tail.source = {sourceSplit, edit.source.end() - sourceSplit};
        edit.target.duration = t - edit.target.start;
        edit.source.duration = sourceSplit - edit.source.start;
        // The insertion comes last because it may move the vector's storage and leave the
        // reference to the edit dangling.
        edits.insert(edits.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
        return;
    }
}

// The index of the first edit starting at or after t (the edits' count when none does).
std::size_t firstFrom(const std::vector<CompositionEdit>& edits, MediaTicks t) {
    const auto found = std::lower_bound(
        edits.begin(), edits.end(), t,
        [](const CompositionEdit& edit, MediaTicks time) { return edit.target.start < time; });
    return static_cast<std::size_t>(found - edits.begin());
}

// The amount is negative when a stretch was squeezed.
void shift(std::vector<CompositionEdit>& edits, std::size_t from, MediaTicks by) {
    for (std::size_t i = from; i < edits.size(); ++i) edits[i].target.start += by;
}

// Joins neighbouring gaps, and drops edits that last no time.
void tidy(std::vector<CompositionEdit>& edits) {
    std::vector<CompositionEdit> kept;
    kept.reserve(edits.size());
    for (CompositionEdit& edit : edits) {
        if (edit.target.duration <= 0) continue;
        // Only gaps are joined; two neighbouring pieces of one file stay separate edits.
        if (edit.isEmpty() && !kept.empty() && kept.back().isEmpty()) {
            kept.back().target.duration += edit.target.duration;
            continue;
        }
        kept.push_back(std::move(edit));
    }
    edits = std::move(kept);
}

// Inserts an edit at its target start, moving later edits by its length; a start past the end
// is reached through a gap first.
void insertEdit(std::vector<CompositionEdit>& edits, MediaTicks end, CompositionEdit edit) {
    if (edit.target.duration <= 0) return;
    // With the track ending at 100 and an edit starting at 150, a gap of 50 ticks from 100 comes
    // first, so the edits still abut.
    if (edit.target.start > end) {
        edits.push_back({std::nullopt, {}, {end, edit.target.start - end}});
    }
    edit.target.start = std::max<MediaTicks>(edit.target.start, 0);
    // Splitting first makes the rest of an edit that spans this point start exactly here, where
    // firstFrom finds it. The shift runs before the insertion so that the new edit is not moved
    // itself.
    splitAt(edits, edit.target.start);
    const std::size_t index = firstFrom(edits, edit.target.start);
    shift(edits, index, edit.target.duration);
    edits.insert(edits.begin() + static_cast<std::ptrdiff_t>(index), std::move(edit));
    tidy(edits);
}

}  // namespace

MediaTicks CompositionTrack::end() const {
    return edits_.empty() ? 0 : edits_.back().target.end();
}

void CompositionTrack::insertEmpty(TickRange range) {
    insertEdit(edits_, end(), {std::nullopt, {}, range});
}

void CompositionTrack::insertSource(const std::filesystem::path& file, TickRange source,
                                    MediaTicks at) {
    if (source.duration <= 0) return;
    insertEdit(edits_, end(), {file, source, {at, source.duration}});
}

void CompositionTrack::scale(TickRange range, MediaTicks duration) {
    // A duration of 0 is allowed and removes the range: its edits shrink to nothing and tidy drops
    // them.
    if (range.duration <= 0 || duration < 0 || duration == range.duration) return;
    // After both splits the range holds only whole edits, so nothing outside it is stretched.
    splitAt(edits_, range.start);
    splitAt(edits_, range.end());
    const std::size_t first = firstFrom(edits_, range.start);
    const std::size_t last = firstFrom(edits_, range.end());
    // Each edit's new bounds are the old ones mapped onto the new length, so the pieces still
    // abut and the last one ends exactly at start + duration.
    auto mapped = [&](MediaTicks t) {
        // For a range of 200 ticks from 100 squeezed to 100, tick 150 maps to 125.
        const __int128 offset = static_cast<__int128>(t - range.start) * duration / range.duration;
        return range.start + static_cast<MediaTicks>(offset);
    };
    for (std::size_t i = first; i < last; ++i) {
        CompositionEdit& edit = edits_[i];
        const MediaTicks start = mapped(edit.target.start);
        const MediaTicks stop = mapped(edit.target.end());
        // The source stretch is left alone, so a target half as long plays twice as fast.
        edit.target = {start, stop - start};
    }
    shift(edits_, last, duration - range.duration);
    tidy(edits_);
}

const CompositionEdit* CompositionTrack::editAt(MediaTicks t) const {
    if (t < 0 || t >= end()) return nullptr;
    // Finds the first edit starting after t; the one before it is the only one that can hold t.
    const auto found = std::upper_bound(
        edits_.begin(), edits_.end(), t,
        [](MediaTicks time, const CompositionEdit& edit) { return time < edit.target.start; });
    if (found == edits_.begin()) return nullptr;
    const CompositionEdit& edit = *(found - 1);
    if (edit.isEmpty() || !edit.target.contains(t)) return nullptr;
    return &edit;
}

// The reference points into a vector, so adding another track may invalidate it; look the track up
// again by its ID afterwards.
CompositionTrack& Composition::addTrack(CompositionMediaKind kind) {
    const auto id = static_cast<std::int32_t>(tracks_.size() + 1);
    return tracks_.emplace_back(id, kind);
}

const CompositionTrack* Composition::track(std::int32_t trackID) const {
    // IDs count from 1 and positions from 0, so 0, negative and too large IDs give null.
    if (trackID < 1 || static_cast<std::size_t>(trackID) > tracks_.size()) return nullptr;
    return &tracks_[static_cast<std::size_t>(trackID) - 1];
}

CompositionTrack* Composition::track(std::int32_t trackID) {
    if (trackID < 1 || static_cast<std::size_t>(trackID) > tracks_.size()) return nullptr;
    return &tracks_[static_cast<std::size_t>(trackID) - 1];
}

bool Composition::hasTrack(CompositionMediaKind kind) const {
    return std::any_of(tracks_.begin(), tracks_.end(),
                       [kind](const CompositionTrack& track) { return track.kind() == kind; });
}

MediaTicks Composition::duration() const {
    MediaTicks longest = 0;
    for (const CompositionTrack& track : tracks_) longest = std::max(longest, track.end());
    return longest;
}

const AudioMixInputParameters* CompositionAudioMix::parameters(std::int32_t trackID) const {
    for (const AudioMixInputParameters& input : inputParameters) {
        if (input.trackID == trackID) return &input;
    }
    return nullptr;
}

}  // namespace pelmora
