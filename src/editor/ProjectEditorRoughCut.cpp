// A clip cut down to the stretches of its source worth keeping, from a list of ranges or from
// a rush plan (ProjectEditor.h, RoughCut).

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "autoedit/RushPlan.h"
#include "editor/ProjectEditor.h"
#include "editor/TimedClipCarry.h"
#include "model/PlaybackRate.h"
#include "model/Timecode.h"

namespace pelmora {

namespace {

// A range that can be played: finite and increasing.
bool isPlayableRange(const KeptRange& range) {
    return std::isfinite(range.start) && std::isfinite(range.end) && range.start < range.end;
}

}  // namespace

KeptRange ProjectEditor::getSourceWindow(const Clip& clip) {
    return {clip.trimIn, clip.trimIn + withUsableSpeed(clip).computeSourceDuration()};
}

void ProjectEditor::applyRushPlan(const RushPlan& plan) {
    const std::optional<Clip> clip = project_.timeline.findClip(plan.clipID);
    if (!clip) return;
    const KeptRange window = getSourceWindow(*clip);
    applyRoughCut(plan.clipID, RushPlan::findKeptRanges(plan, window.start, window.end));
}

void ProjectEditor::applyRoughCut(const Uuid& clipID, const std::vector<KeptRange>& ranges) {
    const std::optional<ClipLocation> location = project_.timeline.locateClip(clipID);
    if (!location) return;
    std::vector<KeptRange> playable;
    for (const KeptRange& range : ranges)
        if (isPlayableRange(range)) playable.push_back(range);
    if (playable.empty()) {
        app_.showToast(std::string(nothingToKeepMessage), Toast::Style::error);
        return;
    }

    const Clip& clip = project_.timeline.tracks[location->trackIndex].clips[location->clipIndex];
    // The rate the piece's own timing plays its source at: each piece keeps the clip's ramp,
    // so it is sized by the ramp's mean rate, else by the plain speed.
    const double rate = getMeanRate(clip);
    std::vector<Clip> pieces;
    pieces.reserve(playable.size());
    double position = clip.start;
    double kept = 0;
    for (const KeptRange& range : playable) {
        Clip piece = clip;
        piece.id = Uuid::random();
        piece.layer.id = Uuid::random();
        piece.trimIn = range.start;
        piece.duration = (range.end - range.start) / rate;
        piece.start = position;
        piece.transition.reset();
        position += piece.duration;
        kept += piece.duration;
        pieces.push_back(std::move(piece));
    }
    const double removed = clip.duration - kept;
    const Uuid cutID = clip.id;

    const bool applied = editProject("Rough cut", [&](Project& p) {
        // What is timed to the main track moves with it, in the same entry: each moment the
        // clip showed goes where its piece now shows it.
        TimedClipCarry carry(p.timeline);
        for (const Clip& piece : pieces) carry.addPiece(piece.id, cutID);
        Track& track = p.timeline.tracks.mutableAt(location->trackIndex);
        track.clips.erase(location->clipIndex);
        for (std::size_t i = 0; i < pieces.size(); ++i)
            track.clips.insert(location->clipIndex + i, pieces[i]);
        const bool isMainTrack =
            track.isMain && p.timeline.findMainTrackIndex() == location->trackIndex;
        if (!isMainTrack) return;
        // On another track only the clip itself was cut and nothing else moved.
        p.timeline.packMainTrack();
        carry.apply(p.timeline);
    });
    if (!applied) return;

    std::set<Uuid> selected;
    for (const Clip& piece : pieces) selected.insert(piece.id);
    setSelectedClips(std::move(selected));
    app_.showToast(fmt::format("Rough cut: {} shots, {} removed", pieces.size(), formatTimecode(removed)),
                   Toast::Style::success);
}

}  // namespace pelmora
