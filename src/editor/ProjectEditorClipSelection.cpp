// The montage's clip selection: what is selected, what the inspector shows and edits, and the
// commands that select tracks and everything.

#include <algorithm>

#include <fmt/format.h>

#include "editor/ProjectEditor.h"

namespace pelmora {

namespace {

// The layer as its keyframes show it at a pose: the frame scaled about the pose's centre, the
// pose's rotation and opacity.
Layer poseLayer(Layer layer, const KeyframeSample& pose) {
    // A 400 x 200 frame at scale 1.5 with its pose centre at (500, 300) becomes 600 x 300 with its
    // origin at (200, 150). The centre comes from the pose alone, so the frame's stored origin has
    // no effect.
    const double width = layer.frame.width() * pose.scale;
    const double height = layer.frame.height() * pose.scale;
    layer.frame = {{pose.center.x - width / 2, pose.center.y - height / 2}, {width, height}};
    layer.rotation = pose.rotation;
    layer.opacity = pose.opacity;
    return layer;
}

}  // namespace

// The words are more than labels: getInspectedClip compares them to decide whether a selection is
// of one kind, and getSelectionSummary appends a plain "s", so a new word must form its plural
// that way. Contents not tested here share "clip" and therefore count as one kind.
std::string_view ProjectEditor::getClipKindWord(const Clip& clip) {
    const LayerContent& content = clip.layer.content;
    if (content.is<LayerContent::Image>()) return "picture";
    if (content.is<LayerContent::Text>()) return "title";
    if (content.is<LayerContent::Video>()) return "video";
    if (content.is<LayerContent::Audio>()) return "sound";
    if (content.is<LayerContent::Caption>()) return "caption";
    if (content.is<LayerContent::Block>()) return "block";
    return "clip";
}

std::optional<Clip> ProjectEditor::getSelectedClip() const {
    if (selectedClips_.size() != 1) return std::nullopt;
    return project_.timeline.findClip(*selectedClips_.begin());
}

// Ids that match no clip in the timeline drop out here, so the result can be shorter than the
// selection, or empty.
std::vector<Clip> ProjectEditor::getSelectedClipsInOrder() const {
    std::vector<Clip> clips;
    for (const Track& track : project_.timeline.tracks)
        for (const Clip& clip : track.clips)
            if (selectedClips_.contains(clip.id)) clips.push_back(clip);
    // Clips with the same start keep their track order, so the front clip, which the summary and
    // the inspector rely on, does not vary between calls.
    std::stable_sort(clips.begin(), clips.end(),
                     [](const Clip& a, const Clip& b) { return a.start < b.start; });
    return clips;
}

std::optional<std::string> ProjectEditor::getSelectionSummary() const {
    const std::vector<Clip> clips = getSelectedClipsInOrder();
    if (clips.size() < 2) return std::nullopt;
    return fmt::format("{} {}s", clips.size(), getClipKindWord(clips.front()));
}

// While paused, a keyframed clip is returned with its layer posed for the playhead; during
// playback the stored layer comes back unchanged. The pose goes into a copy, and the project keeps
// its own layer.
std::optional<Clip> ProjectEditor::getSelectedClipAtPlayhead() const {
    std::optional<Clip> clip = getSelectedClip();
    if (!clip || !clip->hasKeyframes() || isPlaying_) return clip;
    // Keyframes are sampled in the clip's own time: with the playhead at 7 and a start of 5, the
    // sample is taken at 2.
    if (const std::optional<KeyframeSample> pose = clip->sampleKeyframes(playhead_ - clip->start))
        clip->layer = poseLayer(clip->layer, *pose);
    return clip;
}

// For several clips the earliest one stands for all of them, with its stored layer rather than a
// keyframe pose, and only when every clip has the same kind word.
std::optional<Clip> ProjectEditor::getInspectedClip() const {
    if (selectedClips_.size() < 2) return getSelectedClipAtPlayhead();
    const std::vector<Clip> clips = getSelectedClipsInOrder();
    if (clips.empty()) return std::nullopt;
    const std::string_view kind = getClipKindWord(clips.front());
    const bool oneKind = std::all_of(clips.begin(), clips.end(),
                                     [&](const Clip& c) { return getClipKindWord(c) == kind; });
    if (!oneKind) return std::nullopt;
    return clips.front();
}

bool ProjectEditor::isTrackFullySelected(const Track& track) const {
    // all_of is true for an empty range, so without this test an empty track would count as
    // selected.
    if (track.clips.empty()) return false;
    return std::all_of(track.clips.begin(), track.clips.end(),
                       [&](const Clip& c) { return selectedClips_.contains(c.id); });
}

std::set<Uuid> ProjectEditor::resolveEditTargets(const Uuid& clipID, bool applyToAll) const {
    // An edit on a clip outside a multiple selection does not touch that selection; it falls
    // through to the caption rule, as does a single selected clip.
    if (selectedClips_.size() >= 2 && selectedClips_.contains(clipID)) return selectedClips_;
    return resolveCaptionTargets(clipID, applyToAll);
}

void ProjectEditor::selectTrackClips(const Uuid& trackID, bool extend) {
    const auto& tracks = project_.timeline.tracks;
    const auto track =
        std::find_if(tracks.begin(), tracks.end(), [&](const Track& t) { return t.id == trackID; });
    if (track == tracks.end() || track->clips.empty()) return;
    std::set<Uuid> ids;
    for (const Clip& clip : track->clips) ids.insert(clip.id);
    if (!extend) {
        setSelectedClips(std::move(ids));
        return;
    }
    std::set<Uuid> selection = selectedClips_;
    // Extending toggles the whole track: with two of its three clips selected, the first call adds
    // the third and the next removes all three. Clips selected on other tracks stay.
    if (isTrackFullySelected(*track)) {
        for (const Uuid& id : ids) selection.erase(id);
    } else {
        selection.insert(ids.begin(), ids.end());
    }
    setSelectedClips(std::move(selection));
}

void ProjectEditor::selectAllClips() {
    std::set<Uuid> ids;
    for (const Track& track : project_.timeline.tracks)
        if (!track.isLocked)
            for (const Clip& clip : track.clips) ids.insert(clip.id);
    setSelectedClips(std::move(ids));
}

void ProjectEditor::selectWholeTracks() {
    const auto& tracks = project_.timeline.tracks;
    std::vector<const Track*> taken;
    for (const Track& track : tracks) {
        const bool holdsSelected =
            std::any_of(track.clips.begin(), track.clips.end(),
                        [&](const Clip& c) { return selectedClips_.contains(c.id); });
        if (holdsSelected) taken.push_back(&track);
    }
    // With nothing selected on any track, every caption track is taken instead.
    if (taken.empty()) {
        for (const Track& track : tracks)
            if (track.kind == TrackKind::caption) taken.push_back(&track);
    }
    if (taken.empty()) {
        app_.showToast("No captions yet", Toast::Style::info);
        return;
    }
    std::set<Uuid> ids;
    for (const Track* track : taken)
        for (const Clip& clip : track->clips) ids.insert(clip.id);
    setSelectedClips(std::move(ids));
}

}  // namespace pelmora
