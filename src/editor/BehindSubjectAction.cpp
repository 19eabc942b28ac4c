/*
 * Collects the stretches of video lying under the target clips, has them looked at in the
 * background, and sets the clips behind the subject if the result allows it. The targets are
 * checked against the project twice, before the look and after it, because clips can be deleted in
 * between. One verdict covers all targets together: they are all placed or none is.
 */
#include "editor/BehindSubjectAction.h"

#include <algorithm>
#include <string>
#include <utility>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorClipLooks.h"
#include "storage/AssetFiles.h"

namespace pelmora::BehindSubject {
namespace {

// The targets that are still in the project.
std::set<Uuid> stillThere(const Project& project, const std::set<Uuid>& targets) {
    std::set<Uuid> out;
    for (const Uuid& id : targets)
        if (project.timeline.locateClip(id)) out.insert(id);
    return out;
}

}  // namespace

std::vector<FootageSubject::Span> footageBeneath(const Project& project,
                                                 const std::set<Uuid>& targets) {
    std::vector<FootageSubject::Span> out;
    const auto& tracks = project.timeline.tracks;
    for (const Uuid& id : targets) {
        const std::optional<ClipLocation> at = project.timeline.locateClip(id);
        if (!at) continue;
        const Clip& target = tracks[at->trackIndex].clips[at->clipIndex];
        // Only tracks before the target's own count, so a target on the first track has nothing
        // beneath it.
        for (std::size_t ti = 0; ti < at->trackIndex; ++ti) {
            const Track& track = tracks[ti];
            if (track.isHidden || track.kind == TrackKind::audio || track.kind == TrackKind::camera)
                continue;
            for (const Clip& clip : track.clips) {
                if (!clip.layer.content.is<LayerContent::Video>()) continue;
                const double from = std::max(clip.start, target.start);
                const double to = std::min(clip.start + clip.duration, target.start + target.duration);
                // Only a real overlap counts: a video over 2–8 s under a target over 5–10 s gives
                // the span 5–8 s, while clips that just touch give none. A video under two targets
                // is listed once for each.
                if (!(to > from)) continue;
                const std::optional<Uuid> asset = clip.layer.content.getAssetID();
                if (!asset) continue;
                const std::optional<std::filesystem::path> file =
                    AssetFiles::shared().lookupURL(*asset);
                if (!file) continue;
                out.push_back({*file, clip, from, to});
            }
        }
    }
    return out;
}

void placeBehindSubject(ProjectEditor& editor, const std::set<Uuid>& targets,
                        std::string_view undoName, std::function<void(Outcome)> done) {
    // An own copy of the ids, which the callback can keep after the caller's set is gone.
    const std::set<Uuid> found = stillThere(editor.getProject(), targets);
    if (found.empty()) {
        if (done) done(Outcome::leftAlone);
        return;
    }
    std::vector<FootageSubject::Span> spans = footageBeneath(editor.getProject(), found);
    if (spans.empty()) {
        setBehindSubject(editor, found, true, undoName);
        if (done) done(Outcome::placed);
        return;
    }
    editor.runInBackground(
        [spans = std::move(spans)] { return FootageSubject::lookAt(spans); },
        // Runs only while the editor lives.
        [&editor, found, name = std::string(undoName),
         done = std::move(done)](FootageSubject::Looked looked) {
            // With no frame read there is no verdict, so the code goes on and places the clips;
            // only frames that were read and showed no subject stop it.
            if (looked.read > 0 && !looked.subjectFound()) {
                editor.getApp().showToast(std::string(kNoSubjectMessage), Toast::Style::error);
                if (done) done(Outcome::noSubject);
                return;
            }
            // Found again: clips deleted meanwhile get nothing.
            const std::set<Uuid> now = stillThere(editor.getProject(), found);
            if (now.empty()) {
                if (done) done(Outcome::leftAlone);
                return;
            }
            // The name was copied into a string for this call, as the caller's string_view may no
            // longer point to live text.
            setBehindSubject(editor, now, true, name);
            if (done) done(Outcome::placed);
        });
}

}  // namespace pelmora::BehindSubject
