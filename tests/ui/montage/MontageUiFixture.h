#pragma once
// The montage on a real editor and player: a project of coloured clips opened in the main
// window's montage workspace, keys sent through the window, and the player torn down at the end.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

#include "support/ui/UiTest.h"
#include "ui/frame/EditorView.h"
#include "ui/frame/EditorViews.h"
#include "ui/montage/MontageWorkspace.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/RootView.h"
#include "video/MontagePlayer.h"

namespace pelmora::testing {

inline Clip makeColourClip(double start, double duration, RGBA colour, Rect frame,
                           const std::string& name = "Colour") {
    Clip clip;
    clip.start = start;
    clip.duration = duration;
    clip.layer.name = name;
    clip.layer.content = LayerContent::color(Fill::color(colour));
    clip.layer.frame = frame;
    return clip;
}

class MontageUiTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        installEditorViews();
        // No sound device: the player keeps time by the clock.
        setenv("PULSE_SERVER", "unix:/nonexistent-montage-test", 1);
    }
    void TearDown() override {
        if (app && app->getEditor()) app->getEditor()->getPlayer().teardown();
        UiTest::TearDown();
    }

    // A montage of `canvas` whose main track holds `clips` coloured clips of 2 s each.
    ProjectEditor& openMontage(Size canvas = {1080, 1920}, int clips = 2) {
        ProjectEditor& editor = openProject("Reel", Workspace::montage);
        editor.applyWithoutUndo([&](Project& p) {
            p.format = {"story", "Story", canvas, "rectangle.portrait", false};
            Track& main = p.timeline.tracks.mutableAt(p.timeline.findMainTrackIndex());
            const RGBA colours[] = {{0.9, 0.3, 0.2, 1}, {0.2, 0.6, 0.9, 1}, {0.3, 0.8, 0.4, 1}};
            for (int i = 0; i < clips; ++i) {
                main.clips.push_back(makeColourClip(2.0 * i, 2, colours[i % 3],
                                                    {{0, 0}, {canvas.width, canvas.height}}));
            }
        });
        settle();
        return editor;
    }

    EditorView& view() {
        return *qobject_cast<EditorView*>(mainWindow().rootView()->contentView());
    }
    MontageWorkspace& workspace() {
        auto* shown = qobject_cast<MontageWorkspace*>(view().workspaceView());
        EXPECT_TRUE(shown);
        return *shown;
    }

    // A key pressed and released through the window, as the window system delivers it to the
    // focused view: its text, and whether the press repeats a held key.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {},
               bool autoRepeat = false) {
        QWindow* window = windowOf(&mainWindow());
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text, autoRepeat);
        QCoreApplication::sendEvent(window, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text, autoRepeat);
        QCoreApplication::sendEvent(window, &up);
        settle();
    }
};

}  // namespace pelmora::testing
