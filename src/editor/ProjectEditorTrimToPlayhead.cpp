// The quick trims at the playhead (keys Q and W) and where the playhead lies within a clip.
//
// The freeze frame belongs here too; it needs frame grabs and still rendering of the montage,
// and arrives with them.

#include <algorithm>

#include "editor/ProjectEditor.h"

namespace pelmora {

namespace {

// A playhead exactly on a cut lies within both neighbouring clips.
constexpr double playheadTolerance = 0.001;

bool liesUnder(const Clip& clip, double t) {
    return clip.start <= t && t < clip.start + clip.duration;
}

}  // namespace

std::optional<double> ProjectEditor::getPlayheadTimeInClip(const Clip& clip) const {
    const double d = playhead_ - clip.start;
    if (d >= -playheadTolerance && d <= clip.duration + playheadTolerance) return d;
    return std::nullopt;
}

void ProjectEditor::trimToPlayhead(bool trimStart) {
    const double t = playhead_;
    std::set<Uuid> targets;
    for (const Track& track : project_.timeline.tracks) {
        for (const Clip& clip : track.clips) {
            if (!selectedClips_.empty() && !selectedClips_.contains(clip.id)) continue;
            if (liesUnder(clip, t)) targets.insert(clip.id);
        }
    }
    if (targets.empty()) {
        app_.showToast(std::string(trimHintMessage), Toast::Style::info);
        return;
    }

    // The split leaves the left pieces under the targets' ids and selects the right pieces;
    // when nothing could be split the selection stays on the targets.
    setSelectedClips(targets);
    splitClipsAtPlayhead();
    const std::set<Uuid> rightPieces = selectedClips_;

    if (!trimStart) {
        setSelectedClips(rightPieces);
        deleteSelectedClips();
        return;
    }

    setSelectedClips(targets);
    deleteSelectedClips();
    // The right pieces stay selected even when nothing was split and they went with the
    // targets (ids that name no clip are ignored by every reader of the selection). Packing
    // moved the kept pieces; the playhead follows the earliest of them.
    setSelectedClips(rightPieces);
    std::optional<double> earliest;
    for (const Track& track : project_.timeline.tracks) {
        for (const Clip& clip : track.clips) {
            if (!rightPieces.contains(clip.id)) continue;
            earliest = earliest ? std::min(*earliest, clip.start) : clip.start;
        }
    }
    if (earliest) setPlayhead(*earliest);
}

}  // namespace pelmora
