#pragma once
// The context menu of a clip on the timeline: split, duplicate, select the track, edit in
// design, detach the sound, the transcript, keyframes, trims to the playhead, the transition
// into the clip, and delete. Built when it is opened, from the clip it was opened on; the
// entries that act on the selection first make that clip the only selected one.

#include <QMenu>
#include <QPointer>

#include "model/Clip.h"

namespace pelmora {

class ProjectEditor;

class ClipMenu : public QMenu {
    Q_OBJECT

public:
    ClipMenu(ProjectEditor& editor, const Clip& clip, QWidget* parent = nullptr);

    // Opens the menu of the clip with the id at a point of the screen; what the timeline's
    // clips show on a secondary click.
    static void popUp(ProjectEditor& editor, const Uuid& clipID, QPoint global);

    QMenu* transitionMenu() const { return transitions_; }

private:
    QPointer<ProjectEditor> editor_;
    Uuid clipID_;
    QMenu* transitions_ = nullptr;
};

}  // namespace pelmora
