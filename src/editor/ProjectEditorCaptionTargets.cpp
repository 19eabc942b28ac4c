// Which captions an edit of one caption reaches, and the captions of the project.

#include <algorithm>

#include "editor/ProjectEditor.h"

namespace pelmora {

namespace {

bool isCaption(const Clip& clip) {
    return clip.layer.content.is<LayerContent::Caption>();
}

}  // namespace

// An id that is not on the timeline gives an empty set. The clip asked for is in the answer
// whatever its layer holds, since only the clips of its track are tested for being captions.
std::set<Uuid> ProjectEditor::resolveCaptionTargets(const Uuid& clipID, bool wholeTrack) const {
    const std::optional<ClipLocation> at = project_.timeline.locateClip(clipID);
    if (!at) return {};
    if (!wholeTrack) return {clipID};
    std::set<Uuid> ids{clipID};
    for (const Clip& clip : project_.timeline.tracks[at->trackIndex].clips)
        if (isCaption(clip)) ids.insert(clip.id);
    return ids;
}

std::vector<Clip> ProjectEditor::listCaptionClips() const {
    std::vector<Clip> clips;
    for (const Track& track : project_.timeline.tracks)
        for (const Clip& clip : track.clips)
            if (isCaption(clip)) clips.push_back(clip);
    // The tracks are walked in order and the sort is stable, so captions that start together keep
    // the order of their tracks. The front clip is the earliest, which placeCaptionClips relies on
    // for its template.
    std::stable_sort(clips.begin(), clips.end(),
                     [](const Clip& a, const Clip& b) { return a.start < b.start; });
    return clips;
}

}  // namespace pelmora
