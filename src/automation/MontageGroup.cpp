// The "montage" group: the demo video open in the editor, its captions regrouped, animated and
// (where this computer can) translated, then the side panels one by one, a text clip given two
// keyframes, the blurred canvas behind a fitted clip, the full preview and the switch of a
// clip to the design side. Every change is a named editor edit; the translation is undone
// after its shot.

#include <optional>
#include <set>

#include "appmodel/AppModel.h"
#include "appmodel/SpeechCaptions.h"
#include "automation/SceneLookups.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorCaptions.h"
#include "editor/ProjectEditorClipKeyframes.h"
#include "editor/ProjectEditorClipLooks.h"
#include "editor/ProjectEditorClipSettings.h"
#include "platform/core/Pause.h"
#include "video/MontagePlayer.h"

namespace pelmora::Shots {

namespace {

// Seconds the editor is given to come up after openEditor; if shareEditor still answers none when
// they have run out, the group ends without a shot.
constexpr double kMontageOpenWait = 1.5;

// Answers a copy, so it stays usable while the editor changes. The series asks again after its
// edits and waits instead of keeping one clip, because regrouping may replace the captions.
std::optional<Clip> firstCaptionClip(const ProjectEditor& editor) {
    const std::vector<Clip> captions = editor.listCaptionClips();
    if (captions.empty()) return std::nullopt;
    return captions.front();
}

void seekMontageTo(ProjectEditor& editor, double time) { editor.getPlayer().seek(time); }

// The track at the main track's index (the first track when none is marked main).
const Track* montageMainTrack(const Timeline& timeline) {
    // The pointer reaches into the caller's timeline, so callers hold a named Timeline for as long
    // as they use the track.
    if (timeline.tracks.empty()) return nullptr;
    const std::size_t index = timeline.findMainTrackIndex();
    return index < timeline.tracks.size() ? &timeline.tracks[index] : nullptr;
}

// Sets the same animation change on every caption of the first caption's track.
void animateCaptionTrack(ProjectEditor& editor, const Clip& caption, const ClipMotionChange& change) {
    // With no targets the edit is left out, so no empty "Animation" step is made.
    const std::set<Uuid> targets = editor.resolveCaptionTargets(caption.id, true);
    if (!targets.empty()) setClipMotion(editor, targets, change, "Animation");
}

// Each awaited task is named: GCC 12 destroys temporaries of a co_await expression twice.
Task<void> snapMontage(std::shared_ptr<ShotSession> session, const char* name, double delay) {
    // The name travels as a bare pointer across the wait, so callers pass string literals.
    auto shot = snapWindow(std::move(session), name, delay);
    co_await shot;
}

// The caption series; it ends early without a caption track or a translation.
Task<void> runCaptionSeries(std::shared_ptr<ShotSession> session,
                            std::shared_ptr<ProjectEditor> editor) {
    const std::optional<Track> track = firstCaptionTrack(editor->getTimeline().tracks.toVector());
    if (!track) co_return;

    // Regrouping comes before the first caption lookup, so the clips animated and selected below
    // are the regrouped ones.
    setWordsPerCaption(*editor, track->id, 3);
    if (const std::optional<Clip> caption = firstCaptionClip(*editor)) {
        animateCaptionTrack(*editor, *caption, lineRevealWave());
        editor->setSelectedClips({caption->id});
        editor->setClipInspectorTab("anim");
        // Playhead times in this series are counted from the caption's own start: a caption
        // starting at 2.0 s is shown here at 2.25 s and in the next shot at 2.95 s.
        seekMontageTo(*editor, caption->start + 0.25);
    }
    {
        auto shot = snapMontage(session, "10a-caption-list-animation", 2.0);
        co_await shot;
    }

    if (const std::optional<Clip> caption = firstCaptionClip(*editor))
        seekMontageTo(*editor, caption->start + 0.95);
    {
        auto shot = snapMontage(session, "10z-site-captions", 1.5);
        co_await shot;
    }

    // The playhead stays where the previous shot put it; only the animation changes.
    if (const std::optional<Clip> caption = firstCaptionClip(*editor))
        animateCaptionTrack(*editor, *caption, springFromCentre());
    editor->setInspectorAnchor(std::string("tuning"));
    {
        auto shot = snapMontage(session, "10aa-animation-tuning", 1.5);
        co_await shot;
    }

    editor->setClipInspectorTab("caption");
    {
        auto shot = snapMontage(session, "10b-caption-style", 1.0);
        co_await shot;
    }

    editor->setClipInspectorTab("base");
    int made = 0;
    {
        auto translating = translateCaptions(editor, "fr", std::nullopt);
        // The task answers how many captions were made, and 0 stands for no translation.
        made = co_await translating;
    }
    // Leaving here also skips the undo below, which with nothing translated would take back an
    // earlier edit. The shared pointer keeps the editor object through the wait, so isAlive has to
    // be asked whether it is still in use.
    if (made < 1 || !editor->isAlive()) co_return;
    if (const std::optional<Clip> caption = firstCaptionClip(*editor)) {
        editor->setSelectedClips({caption->id});
        seekMontageTo(*editor, caption->start + 0.4);
    }
    {
        auto shot = snapMontage(session, "10c-captions-translated", 1.5);
        co_await shot;
    }
    // Takes back the latest edit, so no other named edit may be put between the translation and
    // this line.
    editor->undo();
    // Clears any message still showing, so that it does not stand in the shots that follow.
    session->app().setToast(std::nullopt);
}

// Runs after the captions in a fixed order: panel, selection, playhead and canvas fill carry over
// from one shot to the next, so moving a step changes the pictures after it.
Task<void> runStudioAndKeyframes(std::shared_ptr<ShotSession> session,
                                 std::shared_ptr<ProjectEditor> editor) {
    editor->setMontagePanel(MontagePanel::ai);
    {
        auto shot = snapMontage(session, "11-ai-studio", 1.0);
        co_await shot;
    }

    editor->setMontagePanel(MontagePanel::transitions);
    {
        const Timeline timeline = editor->getTimeline();
        // A transition is kept on the clip that comes in, so index 1 is the first clip with one
        // before it. With fewer than two clips the selection is left as it was and the shot is
        // still taken.
        if (const Track* main = montageMainTrack(timeline); main && main->clips.size() > 1)
            editor->setSelectedClips({main->clips[1].id});
    }
    {
        auto shot = snapMontage(session, "11b-transitions", 2.0);
        co_await shot;
    }

    editor->setMontagePanel(MontagePanel::audio);
    {
        auto shot = snapMontage(session, "12-audio", 1.0);
        co_await shot;
    }

    editor->setMontagePanel(MontagePanel::media);
    // An empty selection leaves no clip to inspect, which is what lets the project's details show.
    editor->setSelectedClips({});
    {
        auto shot = snapMontage(session, "12b-project-details", 1.0);
        co_await shot;
    }

    std::vector<Clip> clips;
    for (const Track& track : editor->getTimeline().tracks)
        clips.insert(clips.end(), track.clips.begin(), track.clips.end());
    // Unlike the other steps, this one skips its shot too when there is no text clip. The clip
    // found is a copy, so the keyframes are worked out from its state before the edit.
    if (const std::optional<Clip> text = findTextClip(clips)) {
        editor->setSelectedClips({text->id});
        setClipKeyframes(*editor, text->id, riseKeyframes(*text), "Keyframes");
        seekMontageTo(*editor, 0.9);
        auto shot = snapMontage(session, "12c-keyframes", 2.5);
        co_await shot;
    }

    editor->editCanvasFill("Canvas", CanvasFill::blur());
    {
        const Timeline timeline = editor->getTimeline();
        if (const Track* main = montageMainTrack(timeline); main && !main->clips.empty()) {
            // Refers into the local timeline copy, so last.id and last.start stay valid after
            // setClipFields changes the editor's own timeline.
            const Clip& last = main->clips.back();
            const Size page = editor->getCanvasSize();
            const Clip fitted = fitPictureFrame(last, page);
            // The fitted clip is only a source of values: its kenBurns and frame are sent as the
            // change, and the real clip's other fields stay untouched.
            ClipFieldsChange fit;
            fit.kenBurns = fitted.kenBurns;
            fit.frame = fitted.layer.frame;
            setClipFields(*editor, last.id, fit, "Fit");
            seekMontageTo(*editor, last.start + 0.5);
        }
    }
    editor->setSelectedClips({});
    {
        auto shot = snapMontage(session, "12d-blur-canvas", 2.5);
        co_await shot;
    }

    editor->setShowsFullPreview(true);
    {
        auto shot = snapMontage(session, "12e-full-preview", 1.5);
        co_await shot;
    }

    // Switched off before the clip moves to the design side, so the last shot is not taken in full
    // preview.
    editor->setShowsFullPreview(false);
    {
        const Timeline timeline = editor->getTimeline();
        // Both checks are needed, as front() on an empty list is undefined. This takes the first
        // track, which need not be the main one.
        if (!timeline.tracks.empty() && !timeline.tracks.front().clips.empty())
            editor->editInDesign(timeline.tracks.front().clips.front().id);
    }
    auto shot = snapMontage(session, "13-switch-to-design", 2.0);
    co_await shot;
}

}  // namespace

// Opens the demo video, waits, then runs the caption series and the remaining panels on one shared
// editor.
Task<void> runMontageGroup(std::shared_ptr<ShotSession> session,
                           std::shared_ptr<const Seed::Result> demo) {
    AppModel& app = session->app();
    app.openEditor(demo->videoProject);
    // A cancelled wait counts as finished: the group goes on and lets the editor check below
    // decide.
    try {
        auto wait = pause(session->clock(), std::chrono::duration_cast<Scheduler::Clock::duration>(
                                                std::chrono::duration<double>(kMontageOpenWait)));
        co_await wait;
    } catch (const TaskCancelled&) {
    }
    const std::shared_ptr<ProjectEditor> editor = app.shareEditor();
    if (!editor) co_return;

    // The editor's playhead and the player's position are set separately, so both get the same
    // time.
    editor->setPlayhead(1.2);
    seekMontageTo(*editor, 1.2);
    {
        const Timeline timeline = editor->getTimeline();
        if (!timeline.tracks.empty() && !timeline.tracks.front().clips.empty())
            editor->setSelectedClips({timeline.tracks.front().clips.front().id});
    }
    {
        auto shot = snapMontage(session, "09-montage", 2.5);
        co_await shot;
    }

    editor->setMontagePanel(MontagePanel::captions);
    {
        auto shot = snapMontage(session, "10-captions", 1.0);
        co_await shot;
    }

    {
        auto captions = runCaptionSeries(session, editor);
        co_await captions;
    }
    // The caption series may end early for want of captions or a translation, and the rest still
    // runs; only a closed editor stops the group.
    if (!editor->isAlive()) co_return;
    auto rest = runStudioAndKeyframes(session, editor);
    co_await rest;
}

}  // namespace pelmora::Shots
