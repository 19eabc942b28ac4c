/*
 * Builds a clip's context menu in one pass through the constructor, which reads the clip to decide
 * which entries exist and wires each one to a call on the project editor. Most entries go through
 * a local helper that checks the editor is still there before it runs the edit; the transition
 * entries make the same check themselves. Entries capture the clip's id and not the clip, so the
 * set of entries reflects the moment of opening, while a click hands the editor just the id.
 */
#include "ui/montage/ClipMenu.h"

#include <algorithm>
#include <functional>

#include "appmodel/AppModel.h"
#include "editor/MontagePanelEdits.h"
#include "editor/ProjectEditor.h"
#include "editor/SpeechClips.h"
#include "model/TransitionKind.h"
#include "ui/kit/MenuText.h"
#include "ui/shell/UnbuiltViews.h"

namespace pelmora {
namespace {

// The submenu lists the kinds in this order. A new TransitionKind has to be added here too, or the
// menu does not offer it.
constexpr TransitionKind allTransitions[] = {
    TransitionKind::fade,      TransitionKind::dissolve,    TransitionKind::slideLeft,
    TransitionKind::slideUp,   TransitionKind::zoom,        TransitionKind::flash,
    TransitionKind::blur,      TransitionKind::whip,        TransitionKind::zoomThrough,
    TransitionKind::spin,      TransitionKind::push,        TransitionKind::glitch,
    TransitionKind::wipe,      TransitionKind::iris,        TransitionKind::lightLeak,
    TransitionKind::shatter,   TransitionKind::pixelate,
};

}  // namespace

ClipMenu::ClipMenu(ProjectEditor& editor, const Clip& clip, QWidget* parent)
    : QMenu(parent), editor_(&editor), clipID_(clip.id) {
    setObjectName("clipMenu");
    // Every action finds the editor again: the menu may outlive it.
    auto act = [this](const QString& label, std::function<void(ProjectEditor&)> run) {
        QAction* action = addAction(label);
        // editor_ is a QPointer and turns null when the editor is destroyed; isAlive is asked as
        // well, and a click does nothing if either test fails.
        connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
            if (editor_ && editor_->isAlive()) run(*editor_);
        });
        return action;
    };
    const Uuid id = clip.id;
    // Calls such as splitClipsAtPlayhead and deleteSelectedClips take no clip, so without this
    // step they would act on whatever was selected before the menu opened.
    auto selectIt = [id](ProjectEditor& e) { e.setSelectedClips({id}); };
    const LayerContent& content = clip.layer.content;
    const bool audio = content.is<LayerContent::Audio>();

    act(QStringLiteral("Split here (Ctrl+B)"), [=](ProjectEditor& e) {
        selectIt(e);
        e.splitClipsAtPlayhead();
    });
    act(QStringLiteral("Duplicate"), [=](ProjectEditor& e) {
        selectIt(e);
        e.duplicateSelectedClips();
    });
    act(QStringLiteral("Select all on this track (Ctrl+Shift+A)"), [=](ProjectEditor& e) {
        selectIt(e);
        e.selectWholeTracks();
    });
    if (!audio && !clip.layer.isTextLayer())
        act(QStringLiteral("Edit in Design"), [id](ProjectEditor& e) { e.editInDesign(id); });
    if (content.is<LayerContent::Video>())
        act(QStringLiteral("Detach audio"), [id](ProjectEditor& e) { e.detachAudio(id); });
    const std::vector<Clip> speech = collectSpeechClips(editor);
    if (std::any_of(speech.begin(), speech.end(), [&](const Clip& c) { return c.id == id; })) {
        act(QStringLiteral("Transcript…"), [=](ProjectEditor& e) {
            // Asked before selectIt, so when the answer is true the selection stays as it was.
            if (UnbuiltViews::answer(e.getApp(), UnbuiltView::transcriptSheet)) return;
            selectIt(e);
            // With an app object that is not an AppModel, the click only selects the clip. The
            // random id makes two requests for the same clip differ.
            if (auto* app = dynamic_cast<AppModel*>(&e.getApp()))
                app->setTranscriptRequest(
                    TranscriptRequest{Uuid::random(), TranscriptRequest::Source::timeline(id)});
        });
    }
    if (!audio) {
        act(QStringLiteral("Keyframe at playhead"), [=](ProjectEditor& e) {
            selectIt(e);
            e.toggleKeyframe(id);
        });
        if (clip.hasKeyframes())
            act(QStringLiteral("Clear keyframes"), [id](ProjectEditor& e) { e.clearKeyframes(id); });
    }
    act(QStringLiteral("Trim start to playhead (Q)"), [=](ProjectEditor& e) {
        selectIt(e);
        e.trimToPlayhead(true);
    });
    act(QStringLiteral("Trim end to playhead (W)"), [=](ProjectEditor& e) {
        selectIt(e);
        e.trimToPlayhead(false);
    });

    transitions_ = addMenu(QStringLiteral("Transition in"));
    transitions_->setObjectName("transitionMenu");
    auto transition = [this, id](const QString& label, std::optional<TransitionKind> kind) {
        QAction* action = transitions_->addAction(label);
        // The clip is passed by id, so choosing a transition leaves the selection alone. "None"
        // arrives here as nullopt.
        connect(action, &QAction::triggered, this, [this, id, kind] {
            if (editor_ && editor_->isAlive()) MontagePanelEdits::setClipTransition(*editor_, id, kind);
        });
    };
    transition(QStringLiteral("None"), std::nullopt);
    for (const TransitionKind kind : allTransitions) transition(makeMenuText(getTitle(kind)), kind);

    addSeparator();
    QAction* remove = act(QStringLiteral("Delete"), [=](ProjectEditor& e) {
        selectIt(e);
        e.deleteSelectedClips();
    });
    // How a destructive entry looks is the platform's; it is named for those who look it up.
    remove->setObjectName("destructive");
}

void ClipMenu::popUp(ProjectEditor& editor, const Uuid& clipID, QPoint global) {
    // An id that is no longer on the timeline opens nothing.
    const std::optional<Clip> clip = editor.getProject().timeline.findClip(clipID);
    if (!clip) return;
    // popup returns at once, so the menu must live on the heap; it has no parent, and
    // WA_DeleteOnClose is what frees it.
    auto* menu = new ClipMenu(editor, *clip);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(global);
}

}  // namespace pelmora
