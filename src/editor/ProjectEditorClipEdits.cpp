// Changes of clips already on the timeline: the generic wrappers, dragging, deleting,
// duplicating, splitting, detaching sound, markers and the track switches.

#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/LayerChanges.h"
#include "editor/ProjectEditor.h"
#include "editor/TimedClipCarry.h"
#include "model/PlaybackRate.h"

namespace pelmora {

namespace {

// Clips closer than this to an end are not split there.
constexpr double splitMargin = 0.05;

// The change on the clip at `at`, its text refitted, the main track packed when it holds it
// (what lies over the main track moving with it: inside a gesture, from where all stood when
// it began, `origin`).
void changeOneClip(Project& p, ClipLocation at, const ProjectEditor::ClipChange& change,
                   const Timeline* origin) {
    const TimedClipCarry carry(origin ? *origin : p.timeline);
    p.timeline.tracks.edit(at.trackIndex, [&](Track& track) {
        track.clips.edit(at.clipIndex, [&](Clip& clip) {
            change(clip);
            refitTextHeight(clip.layer);
        });
    });
    if (at.trackIndex != p.timeline.findMainTrackIndex()) return;
    p.timeline.packMainTrack();
    carry.apply(p.timeline, origin != nullptr, origin);
}

// The change on every clip with an id in `targets`, in track and clip order, each text
// refitted, then the main track packed once.
void changeSelectedClips(Project& p, const std::set<Uuid>& targets,
                         const ProjectEditor::ClipChange& change, const Timeline* origin) {
    const TimedClipCarry carry(origin ? *origin : p.timeline);
    for (std::size_t t = 0; t < p.timeline.tracks.size(); ++t) {
        const std::size_t count = p.timeline.tracks[t].clips.size();
        for (std::size_t c = 0; c < count; ++c) {
            if (!targets.contains(p.timeline.tracks[t].clips[c].id)) continue;
            p.timeline.tracks.mutableAt(t).clips.edit(c, [&](Clip& clip) {
                change(clip);
                refitTextHeight(clip.layer);
            });
        }
    }
    p.timeline.packMainTrack();
    carry.apply(p.timeline, origin != nullptr, origin);
}

// A copy that is a clip of its own: new ids for the clip and its layer.
Clip makeCopy(const Clip& clip) {
    Clip copy = clip;
    copy.id = Uuid::random();
    copy.layer.id = Uuid::random();
    return copy;
}

// The two pieces of a clip cut at the timeline time `t`.
std::pair<Clip, Clip> splitClip(const Clip& clip, double t) {
    Clip left = clip;
    Clip right = makeCopy(clip);
    const double end = clip.start + clip.duration;
    const double d = t - clip.start;

    left.duration = d;
    left.fadeOut = 0;

    // The right piece starts at the cut itself: start + (t - start) can miss it by a unit in
    // the last place.
    right.start = t;
    right.duration = end - t;
    right.fadeIn = 0;
    right.transition.reset();
    // The right piece begins where the source had got to at the cut.
    right.trimIn = withUsableSpeed(clip).computeSourceTime(d);

    if (clip.speedRamp) {
        const double u = d / clip.duration;
        left.speedRamp = SpeedRamp{clip.speedRamp->sliceRange(0, u), std::nullopt};
        right.speedRamp = SpeedRamp{clip.speedRamp->sliceRange(u, 1), std::nullopt};
    }

    if (clip.keyframes) {
        for (ClipKeyframe& k : *right.keyframes) {
            k.id = Uuid::random();
            k.time -= d;
        }
    }

    if (const CaptionContent* caption = clip.layer.content.get<LayerContent::Caption>()) {
        std::vector<CaptionWord> before, after;
        for (const CaptionWord& word : caption->words) {
            if (word.start < d) {
                before.push_back(word);  // a word across the cut stays whole on the left
            } else {
                CaptionWord moved = word;
                moved.start -= d;
                moved.end -= d;
                after.push_back(std::move(moved));
            }
        }
        left.layer.content.getMutable<LayerContent::Caption>()->words = std::move(before);
        right.layer.content.getMutable<LayerContent::Caption>()->words = std::move(after);
    }
    return {std::move(left), std::move(right)};
}

}  // namespace

void ProjectEditor::updateClip(const Uuid& clipID, std::string_view undoName,
                               const ClipChange& change) {
    const std::optional<ClipLocation> at = project_.timeline.locateClip(clipID);
    if (!at) return;
    editProject(undoName, [&](Project& p) { changeOneClip(p, *at, change, nullptr); });
}

void ProjectEditor::updateClipLive(const Uuid& clipID, const ClipChange& change) {
    const std::optional<ClipLocation> at = project_.timeline.locateClip(clipID);
    if (!at) return;
    const Timeline origin = getGestureSnapshot() ? getGestureSnapshot()->timeline : project_.timeline;
    editProjectLive([&](Project& p) { changeOneClip(p, *at, change, &origin); });
}

void ProjectEditor::updateClips(const std::set<Uuid>& clipIDs, std::string_view undoName, bool live,
                                const ClipChange& change) {
    if (clipIDs.empty()) return;
    if (!live) {
        editClips(undoName, clipIDs, change);
        return;
    }
    applyLiveEdit(undoName, [&](Project& p) {
        for (std::size_t t = 0; t < p.timeline.tracks.size(); ++t) {
            const std::size_t count = p.timeline.tracks[t].clips.size();
            for (std::size_t c = 0; c < count; ++c) {
                if (!clipIDs.contains(p.timeline.tracks[t].clips[c].id)) continue;
                p.timeline.tracks.mutableAt(t).clips.edit(c, change);
            }
        }
    });
}

void ProjectEditor::editSelectedClips(std::string_view undoName, const ClipChange& change) {
    const std::set<Uuid> targets = selectedClips_;
    editProject(undoName, [&](Project& p) { changeSelectedClips(p, targets, change, nullptr); });
}

void ProjectEditor::editSelectedClipsLive(std::string_view undoName, const ClipChange& change) {
    const std::set<Uuid> targets = selectedClips_;
    const Timeline origin = getGestureSnapshot() ? getGestureSnapshot()->timeline : project_.timeline;
    applyLiveEdit(undoName, [&](Project& p) { changeSelectedClips(p, targets, change, &origin); });
}

void ProjectEditor::moveClipLive(const Uuid& clipID, int trackIndex, double start) {
    const std::optional<ClipLocation> at = project_.timeline.locateClip(clipID);
    if (!at) return;
    // Not even -infinity counts as "below 0": a drag that yields no number moves nothing.
    if (!std::isfinite(start)) {
        refuseNonFinite();
        return;
    }
    editProjectLive([&](Project& p) {
        auto& tracks = p.timeline.tracks;
        const double s = std::max(start, 0.0);
        tracks.edit(at->trackIndex,
                    [&](Track& track) { track.clips.mutableAt(at->clipIndex).start = s; });
        const bool otherTrack = trackIndex >= 0 &&
                                static_cast<std::size_t>(trackIndex) < tracks.size() &&
                                static_cast<std::size_t>(trackIndex) != at->trackIndex;
        if (!otherTrack) return;
        Clip moved = tracks[at->trackIndex].clips[at->clipIndex];
        tracks.mutableAt(at->trackIndex).clips.erase(at->clipIndex);
        tracks.mutableAt(static_cast<std::size_t>(trackIndex)).clips.push_back(std::move(moved));
    });
}

void ProjectEditor::deleteSelectedClips() {
    if (selectedClips_.empty()) return;
    const std::set<Uuid> doomed = selectedClips_;
    editProject("Delete clip", [&](Project& p) {
        const TimedClipCarry carry(p.timeline);
        auto& tracks = p.timeline.tracks;
        const std::size_t main = p.timeline.findMainTrackIndex();
        for (std::size_t i = tracks.size(); i-- > 0;) {
            const auto& clips = tracks[i].clips;
            if (std::any_of(clips.begin(), clips.end(),
                            [&](const Clip& c) { return doomed.contains(c.id); })) {
                tracks.mutableAt(i).clips.eraseIf(
                    [&](const Clip& c) { return doomed.contains(c.id); });
            }
            // Emptied tracks go, and so do tracks that were empty before; the main track stays.
            if (i != main && tracks[i].clips.empty()) tracks.erase(i);
        }
        p.timeline.packMainTrack();
        carry.apply(p.timeline);
    });
    setSelectedClips({});
}

void ProjectEditor::duplicateSelectedClips() {
    std::set<Uuid> copies;
    editProject("Duplicate clip", [&](Project& p) {
        const TimedClipCarry carry(p.timeline);
        auto& tracks = p.timeline.tracks;
        const std::size_t main = p.timeline.findMainTrackIndex();
        bool mainChanged = false;
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            // From the last to the first, so that the earlier positions stay right.
            for (std::size_t c = tracks[t].clips.size(); c-- > 0;) {
                const Clip& clip = tracks[t].clips[c];
                if (!selectedClips_.contains(clip.id)) continue;
                Clip copy = makeCopy(clip);
                copy.start = clip.start + clip.duration;
                copies.insert(copy.id);
                tracks.mutableAt(t).clips.insert(c + 1, std::move(copy));
                mainChanged = mainChanged || t == main;
            }
        }
        // The copies push the later clips of the main track back.
        if (!mainChanged) return;
        p.timeline.packMainTrack();
        carry.apply(p.timeline);
    });
    setSelectedClips(std::move(copies));
}

void ProjectEditor::splitClipsAtPlayhead() {
    splitClipsAt(playhead_);
}

void ProjectEditor::splitClipsAt(double t) {
    std::set<Uuid> targets = selectedClips_;
    if (targets.empty()) {
        for (const Track& track : project_.timeline.tracks)
            for (const Clip& clip : track.clips)
                if (clip.start <= t && t < clip.start + clip.duration) targets.insert(clip.id);
    }
    std::set<Uuid> rightPieces;
    const bool applied = editProject("Split", [&](Project& p) {
        auto& tracks = p.timeline.tracks;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            for (std::size_t c = 0; c < tracks[i].clips.size(); ++c) {
                const Clip& clip = tracks[i].clips[c];
                if (!targets.contains(clip.id)) continue;
                if (!(clip.start + splitMargin < t && t < clip.start + clip.duration - splitMargin))
                    continue;
                auto [left, right] = splitClip(clip, t);
                rightPieces.insert(right.id);
                Track& track = tracks.mutableAt(i);
                track.clips.set(c, std::move(left));
                track.clips.insert(c + 1, std::move(right));
                ++c;  // past the right piece
            }
        }
    });
    if (applied && !rightPieces.empty()) setSelectedClips(std::move(rightPieces));
}

void ProjectEditor::detachAudio(const Uuid& clipID) {
    const std::optional<Clip> video = project_.timeline.findClip(clipID);
    if (!video) return;
    const MediaContent* media = video->layer.content.get<LayerContent::Video>();
    if (!media) return;

    Clip sound;
    sound.layer.name = "Audio · " + video->layer.name;
    sound.layer.content = LayerContent::audio(MediaContent{media->assetID});
    sound.start = video->start;
    sound.duration = video->duration;
    sound.trimIn = video->trimIn;
    sound.speed = video->speed;
    sound.volume = video->volume;

    editProject("Detach audio", [&](Project& p) {
        if (const std::optional<ClipLocation> at = p.timeline.locateClip(clipID)) {
            p.timeline.tracks.edit(at->trackIndex, [&](Track& track) {
                track.clips.mutableAt(at->clipIndex).volume = 0;
            });
        }
        Track track;
        track.kind = TrackKind::audio;
        track.clips.push_back(std::move(sound));
        p.timeline.tracks.push_back(std::move(track));
    });
}

void ProjectEditor::addMarker() {
    editProject("Marker", [&](Project& p) {
        p.timeline.markers.push_back(Marker{Uuid::random(), playhead_, ""});
    });
}

void ProjectEditor::toggleTrackHidden(const Uuid& trackID) {
    editProject("Track", [&](Project& p) {
        for (std::size_t i = 0; i < p.timeline.tracks.size(); ++i) {
            if (p.timeline.tracks[i].id != trackID) continue;
            Track& track = p.timeline.tracks.mutableAt(i);
            track.isHidden = !track.isHidden;
            return;
        }
    });
}

void ProjectEditor::toggleTrackMuted(const Uuid& trackID) {
    editProject("Track", [&](Project& p) {
        for (std::size_t i = 0; i < p.timeline.tracks.size(); ++i) {
            if (p.timeline.tracks[i].id != trackID) continue;
            Track& track = p.timeline.tracks.mutableAt(i);
            track.isMuted = !track.isMuted;
            return;
        }
    });
}

}  // namespace pelmora
