/*
 * Turns the actions of the montage's side panels into named edits on the project editor. The edits
 * that span the main track share one helper, which first tries the change on copies and opens an
 * undo entry only if a clip would differ. Shapes and single-clip transitions go straight to the
 * editor's own insert and update calls, and the selection's edits are handed out as a pair of
 * callbacks that outlive the call.
 */
#include "editor/MontagePanelEdits.h"

#include <algorithm>
#include <string>

#include <QPointer>

#include "model/TransitionDuration.h"

namespace pelmora::MontagePanelEdits {

namespace {

constexpr double shapeSideFraction = 0.3;
constexpr double shapeClipLength = 3;

// The main track's index when the timeline has one.
std::optional<std::size_t> mainTrackOf(const Project& project) {
    const std::size_t index = project.timeline.findMainTrackIndex();
    if (index >= project.timeline.tracks.size()) return std::nullopt;
    return index;
}

// Applies `change` to every clip of the main track, as one entry, when it changes something.
void editMainTrackClips(ProjectEditor& editor, std::string_view name, std::size_t firstClip,
                        const ProjectEditor::ClipChange& change) {
    const Project& project = editor.getProject();
    const std::optional<std::size_t> main = mainTrackOf(project);
    if (!main) return;
    const Track& track = project.timeline.tracks[*main];
    // A trial run on copies that stops at the first clip that differs. `change` therefore runs
    // again on the same clips below, so it must give the same result each time and touch nothing
    // but the clip it receives.
    bool changes = false;
    for (std::size_t i = firstClip; i < track.clips.size() && !changes; ++i) {
        Clip clip = track.clips[i];
        change(clip);
        changes = !(clip == track.clips[i]);
    }
    if (!changes) return;
    editor.editProject(name, [&](Project& p) {
        Track& edited = p.timeline.tracks.mutableAt(*main);
        for (std::size_t i = firstClip; i < edited.clips.size(); ++i) edited.clips.edit(i, change);
    });
}

}  // namespace

Clip makeShapeClip(const ProjectEditor& editor, ShapeKind kind) {
    const Size canvas = editor.getProject().format.size;
    // On a 1920 × 1080 canvas the side is 0.3 * 1080 = 324 and the frame starts at (798, 378).
    const double side = shapeSideFraction * std::min(canvas.width, canvas.height);
    Layer layer;
    layer.name = std::string(getTitle(kind));
    layer.content = LayerContent::shape(ShapeContent(
        kind, Fill::color(RGBA{59.0 / 255, 130.0 / 255, 246.0 / 255, 1}), std::nullopt, 0, false));
    layer.frame = Rect{{canvas.width / 2 - side / 2, canvas.height / 2 - side / 2}, {side, side}};
    Clip clip;
    clip.layer = std::move(layer);
    clip.start = editor.getPlayhead();
    clip.duration = shapeClipLength;
    clip.motionIn = MotionPreset::pop;
    clip.motionOut = MotionPreset::none;
    return clip;
}

void addShapeClip(ProjectEditor& editor, ShapeKind kind) {
    editor.insertClip(makeShapeClip(editor, kind), TrackKind::overlay, addShapeName);
}

LayerEditing selectedClipsEditing(ProjectEditor& editor) {
    // Both callbacks hold this weak pointer and test it on every call, as they may run after the
    // editor is torn down.
    const QPointer<ProjectEditor> target(&editor);
    return LayerEditing{
        [target](std::string_view name, const LayerEditing::Change& change) {
            if (!target || !target->isAlive()) return;
            target->editSelectedClips(name, [&](Clip& clip) { change(clip.layer); });
        },
        [target](std::string_view name, const LayerEditing::Change& change) {
            if (!target || !target->isAlive()) return;
            // The selection is read at each call, not when the callbacks are made.
            target->updateClips(target->getSelectedClips(), name, true,
                                [&](Clip& clip) { change(clip.layer); });
        }};
}

void applyFilterToMainTrack(ProjectEditor& editor, const std::optional<FilterPreset>& filter) {
    editMainTrackClips(editor, trackFilterName, 0, [&](Clip& clip) { clip.layer.filter = filter; });
}

void setClipTransition(ProjectEditor& editor, const Uuid& clipID, std::optional<TransitionKind> kind) {
    std::optional<Transition> transition;
    // Without a kind `transition` stays empty, and assigning it below clears the clip's own.
    if (kind) transition = Transition{*kind, getDefaultDuration(*kind)};
    editor.updateClip(clipID, transitionName, [&](Clip& clip) { clip.transition = transition; });
}

void crossfadeEveryCut(ProjectEditor& editor) {
    const std::optional<std::size_t> main = mainTrackOf(editor.getProject());
    if (!main || editor.getProject().timeline.tracks[*main].clips.size() < 2) return;
    const Transition dissolve{TransitionKind::dissolve, crossfadeLength};
    // A transition belongs to the clip that enters, so three clips have two cuts, set on clips 1
    // and 2. Clip 0 keeps whatever it has.
    editMainTrackClips(editor, transitionsName, 1,
                       [&](Clip& clip) { clip.transition = dissolve; });
}

void removeAllTransitions(ProjectEditor& editor) {
    editMainTrackClips(editor, transitionsName, 0, [](Clip& clip) { clip.transition.reset(); });
}

}  // namespace pelmora::MontagePanelEdits
