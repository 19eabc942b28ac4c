// The 3D workspace in the real window: the scene check, the key table (and what it leaves to
// the menus), the three quick starts, the transport and the inspector's rows.

#include <QColorDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>

#include "editor/ProjectEditor.h"
#include "model/Timecode.h"
#include "support/PictureFixtures.h"
#include "ui/scene3d/Scene3DFixture.h"
#include "ui/kit/Controls.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Switch.h"
#include "ui/scene3d/AddPanel3D.h"
#include "ui/scene3d/EmptyScene3D.h"
#include "ui/scene3d/Inspector3D.h"
#include "ui/scene3d/ObjectInspector3D.h"
#include "ui/scene3d/PictureTile3D.h"
#include "ui/scene3d/ScrubField.h"
#include "ui/scene3d/Transport3D.h"

namespace pelmora {
namespace {

using testing::Scene3DTest;

// Whether the workspace claims a key before the menus do.
bool claims(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Qt sends ShortcutOverride to the widget before it tries shortcuts. A widget that accepts it
    // gets the key as an ordinary press, and the menu's shortcut stays quiet.
    QKeyEvent event(QEvent::ShortcutOverride, key, modifiers);
    // Qt builds events already accepted, so without this a widget that pays no attention to the
    // key would read as claiming it.
    event.ignore();
    QCoreApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// The names come in the stack's own order, oldest first, so a test can compare the whole history
// at once.
std::vector<std::string> undoNames(const ProjectEditor& editor) {
    std::vector<std::string> names;
    for (const UndoEntry& entry : editor.getUndoStack()) names.push_back(entry.name);
    return names;
}

// Each pass starts with no scene, presses one button, and undoes its way back to no scene, which
// leaves the three rows independent of one another.
TEST_F(Scene3DTest, EachQuickStartAddsItsObjectAndMotion) {
    // The index picks both the button in the window and the entry in quickStarts(), so the two
    // lists must keep the same order.
    struct Row {
        int index;
        MeshSource mesh;
        Motion3D motion;
    };
    const Row rows[] = {
        {0, MeshSource::primitive(Primitive3D::crown), Motion3D::spin},
        {1, MeshSource::text("HELLO", "Avenir Next Heavy", 0.35f), Motion3D::float_},
        {2, MeshSource::primitive(Primitive3D::roundedCube), Motion3D::tumble},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        ProjectEditor& editor = openScene3D();
        // No scene exists yet, so the button has to make one before it can add an object. That is
        // why two undo entries are expected further down.
        EXPECT_FALSE(editor.getCurrentScene());
        EmptyScene3D* empty = viewport().emptyState();
        ASSERT_TRUE(empty->isVisible());
        // An ASSERT, because the lines below index into the list and must not run on a shorter
        // one.
        ASSERT_EQ(empty->buttons().size(), 3u);
        EXPECT_EQ(empty->buttons()[std::size_t(row.index)]->text().toStdString(),
                  EmptyScene3D::quickStarts()[std::size_t(row.index)].title);
        press(empty->buttons()[std::size_t(row.index)]);
        const std::optional<Scene3D> scene = editor.getCurrentScene();
        ASSERT_TRUE(scene);
        ASSERT_EQ(scene->objects.size(), 1u);
        const Object3D& object = scene->objects[0];
        EXPECT_EQ(object.mesh, row.mesh);
        EXPECT_EQ(object.motions, std::vector<Motion3D>{row.motion});
        EXPECT_EQ(editor.getSelected3D(), object.id);
        // Comparing the full list also proves that the motion and the selection add no entries of
        // their own: one press leaves exactly these two.
        EXPECT_EQ(undoNames(editor),
                  (std::vector<std::string>{"New 3D scene", "Add " + object.mesh.makeTitle()}));
        EXPECT_FALSE(empty->isVisible());
        // One undo for each entry: the first takes back the object, the second the scene, after
        // which there is no current scene again.
        editor.undo();
        editor.undo();
        EXPECT_FALSE(editor.getCurrentScene());
    }
}

// The project is put together by hand and never names a current scene, so the choice is left to
// the check made when the editor opens.
TEST_F(Scene3DTest, TheSceneCheckPicksTheFirstSceneWhenNoneIsSet) {
    CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
    Project project = Project::create(format, "Scenes");
    Scene3D first;
    first.id = Uuid::random();
    first.name = "First";
    Scene3D second = first;
    // The copy above took the first scene's id and name along. Without a fresh id the comparison
    // at the end could not tell which scene was picked.
    second.id = Uuid::random();
    project.scenes = std::vector<Scene3D>{first, second};
    // The project opens straight into the 3D workspace, so no switch of workspace by the test can
    // be what chooses the scene.
    project.workspace = Workspace::scene3D;
    app->openEditor(std::move(project));
    settle();
    mainWindow();
    settle();
    EXPECT_EQ(editor().getCurrentSceneID(), first.id);
    // A scene without objects renders under the empty state.
    EXPECT_TRUE(viewport().emptyState()->isVisible());
}

// The claims are checked first with nothing selected and then with an object selected, since for
// Delete and Ctrl+D the answer depends on the selection.
TEST_F(Scene3DTest, TheKeyTableAndWhatItLeavesToTheMenus) {
    ProjectEditor& editor = openScene3D();
    Workspace3D& space = workspace();
    space.setFocus();
    settle();
    // Space toggles playback whatever is selected.
    EXPECT_TRUE(claims(&space, Qt::Key_Space, {}));
    // Two presses, on and off again, so the rest of the test runs with playback stopped.
    testing::keyClick(&space, Qt::Key_Space);
    EXPECT_TRUE(editor.getPlaying3D());
    testing::keyClick(&space, Qt::Key_Space);
    EXPECT_FALSE(editor.getPlaying3D());
    // Without a selection Delete and Ctrl+D are not the workspace's.
    EXPECT_FALSE(claims(&space, Qt::Key_Delete, {}));
    EXPECT_FALSE(claims(&space, Qt::Key_Backspace, {}));
    EXPECT_FALSE(claims(&space, Qt::Key_D, Qt::ControlModifier));
    // Handling has to agree with claiming: with nothing selected the key is turned down here as
    // well, not swallowed without effect.
    EXPECT_FALSE(space.handleKey(Qt::Key_Delete, {}, {}, false));
    // Escape is claimed even with nothing selected, unlike Delete and Ctrl+D.
    EXPECT_TRUE(claims(&space, Qt::Key_Escape, {}));

    // Adding an object also selects it. No line here sets the selection, yet Ctrl+D changes from
    // unclaimed to claimed.
    const Object3D crown = editor.addObject3D(MeshSource::primitive(Primitive3D::crown));
    settle();
    EXPECT_TRUE(claims(&space, Qt::Key_D, Qt::ControlModifier));
    // The modifiers must match exactly: Ctrl+Shift+D is another shortcut and stays with the menus.
    EXPECT_FALSE(claims(&space, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier));
    testing::keyClick(&space, Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(editor.getCurrentScene()->objects.size(), 2u);
    EXPECT_EQ(editor.getUndoName(), "Duplicate object");
    // The copy goes in after its source, at index 1, and takes over the selection. The Delete that
    // follows therefore removes the copy and leaves the crown.
    const Uuid copy = editor.getCurrentScene()->objects[1].id;
    EXPECT_EQ(editor.getSelected3D(), copy);
    EXPECT_TRUE(claims(&space, Qt::Key_Delete, {}));
    testing::keyClick(&space, Qt::Key_Delete);
    ASSERT_EQ(editor.getCurrentScene()->objects.size(), 1u);
    EXPECT_EQ(editor.getCurrentScene()->objects[0].id, crown.id);
    // The selection is cleared with the deleted object and does not pass to the crown that
    // remains.
    EXPECT_FALSE(editor.getSelected3D());
    EXPECT_EQ(editor.getUndoName(), "Delete object");
    // Escape clears the selection.
    editor.setSelected3D(crown.id);
    testing::keyClick(&space, Qt::Key_Escape);
    EXPECT_FALSE(editor.getSelected3D());
}

// One scene is taken through the whole bar: the readings before it exists, looping at the shortest
// length, scrubbing, and last its way onto the timeline as a clip.
TEST_F(Scene3DTest, TheTransportPlaysLoopsScrubsAndAddsTheSceneToTheVideo) {
    ProjectEditor& editor = openScene3D();
    Transport3D& bar = *workspace().transport();
    // There is no scene yet, so the bar falls back to a length of 4 seconds, and its time text
    // counts at 30 frames a second.
    EXPECT_DOUBLE_EQ(bar.sliderUpper(), 4);
    EXPECT_EQ(bar.timeText()->text().toStdString(),
              formatTimecodeFrames(0, 30) + " / " + formatTimecodeFrames(4, 30));
    // With no scene there is nothing to put over the video. The button comes alive below, once an
    // object has been added.
    EXPECT_FALSE(bar.addToVideoButton()->isEnabled());
    EXPECT_EQ(bar.addToVideoButton()->toolTip(),
              "Puts this scene over the video at the playhead, for its whole length");
    EXPECT_EQ(bar.playButton()->toolTip(), "Play (space)");

    editor.addObject3D(MeshSource::primitive(Primitive3D::crown));
    // A length of zero is the edge case here. It is written without undo, so the history holds
    // only what the user's own actions would leave.
    editor.applyWithoutUndo([](Project& p) { p.scenes->front().duration = 0; });
    settle();
    EXPECT_TRUE(bar.addToVideoButton()->isEnabled());
    // The bar never goes below 0.1 s, so even a scene of zero length keeps a usable slider range
    // and a loop that time can wrap in.
    EXPECT_DOUBLE_EQ(bar.sliderUpper(), 0.1);
    press(bar.playButton());
    EXPECT_TRUE(editor.getPlaying3D());
    EXPECT_EQ(bar.playButton()->symbol(), "pause.fill");
    // Each tick of the clock adds the time since the last one, wrapping every 0.1 s.
    bool wrapped = false;
    double previous = editor.getTime3D();
    // Nine ticks of 1/30 s make 0.3 s, three times round the 0.1 s loop, so a wrap is certain to
    // be seen.
    for (int i = 1; i <= 9; ++i) {
        advance(1.0 / 30);
        const double now = editor.getTime3D();
        EXPECT_GE(now, 0);
        EXPECT_LT(now, 0.1);
        // The distance between expected and shown time, measured round the loop. For i = 4, 4/30 =
        // 0.1333 wraps to 0.0333; a clock at 0.0333 gives 0 + 0.2, which wraps to 0. Adding 0.2
        // keeps the value positive whatever the clock shows.
        const double apart = std::fmod(std::fmod(i / 30.0, 0.1) - now + 0.2, 0.1);
        // Rounding can put a matching time just below 0.1 instead of at 0, so the shorter way
        // round counts.
        EXPECT_LT(std::min(apart, 0.1 - apart), 1e-5) << i;
        // Time only runs forward during playback, so a smaller reading than the last one means the
        // loop has started over.
        wrapped = wrapped || now < previous;
        previous = now;
    }
    EXPECT_TRUE(wrapped);
    // Scrubbing stops playback where the slider was let go.
    bar.scrubTo(0.05);
    EXPECT_FALSE(editor.getPlaying3D());
    EXPECT_DOUBLE_EQ(editor.getTime3D(), 0.05);
    EXPECT_FALSE(bar.isClockRunning());
    // A whole second, ten loops long, would show up if the clock were still adding time after the
    // scrub.
    advance(1);
    EXPECT_DOUBLE_EQ(editor.getTime3D(), 0.05);

    // Three seconds differs from both the 4 second fallback and the 0.1 second minimum, so the
    // clip's length below can only come from the scene.
    editor.applyWithoutUndo([](Project& p) { p.scenes->front().duration = 3; });
    // The video's playhead is separate from the 3D time, which still stands at 0.05. The clip has
    // to start at the playhead.
    editor.setPlayhead(1.5);
    const Uuid scene = editor.getCurrentScene()->id;
    press(bar.addToVideoButton());
    // Adding the scene also leaves the 3D workspace for the montage, where the new clip can be
    // seen.
    EXPECT_EQ(editor.getWorkspace(), Workspace::montage);
    EXPECT_EQ(editor.getUndoName(), "Add 3D scene");
    // The search goes through every track and matches by content, so the test does not depend on
    // which track the clip lands on.
    std::optional<Clip> added;
    for (const Track& track : editor.getProject().timeline.tracks)
        for (const Clip& clip : track.clips)
            if (clip.layer.content == LayerContent::scene3D(scene)) added = clip;
    ASSERT_TRUE(added);
    EXPECT_DOUBLE_EQ(added->start, 1.5);
    EXPECT_DOUBLE_EQ(added->duration, 3);
    // A single undo must take the clip away again, though the press also changed the workspace.
    editor.undo();
    bool still = false;
    for (const Track& track : editor.getProject().timeline.tracks)
        for (const Clip& clip : track.clips)
            if (clip.layer.content == LayerContent::scene3D(scene)) still = true;
    EXPECT_FALSE(still);
}

// The rows are used in turn on one object, each checked for the value it writes and the name of
// its undo entry. Then the selection is dropped and the scene's own rows are tried.
TEST_F(Scene3DTest, TheObjectInspectorsRowsMakeTheirUndoEntries) {
    ProjectEditor& editor = openScene3D();
    const Object3D crown = editor.addObject3D(MeshSource::primitive(Primitive3D::crown));
    // Three different values, none of them zero, so a row that edits y but resets or mixes up x
    // and z is caught.
    editor.applyWithoutUndo([](Project& p) { p.scenes->front().objects[0].position = {1, 2, 3}; });
    settle();
    Inspector3D& inspector = *workspace().inspector();
    ObjectInspector3D* rows = inspector.objectInspector();
    ASSERT_TRUE(rows);
    ASSERT_TRUE(rows->isVisible());
    EXPECT_EQ(rows->objectID(), crown.id);
    // Counted after the setup, so the difference below covers the switch presses alone.
    const std::size_t before = editor.getUndoStack().size();
    press(rows->cartoonSwitch());
    EXPECT_TRUE(getSelectedObject3D(editor)->material.toon);
    press(rows->cartoonSwitch());
    EXPECT_FALSE(getSelectedObject3D(editor)->material.toon);
    // On and off again are two entries: presses of a switch do not merge the way a drag does.
    EXPECT_EQ(editor.getUndoStack().size(), before + 2);
    EXPECT_EQ(editor.getUndoName(), "Cartoon");
    press(rows->outlineSwitch());
    EXPECT_TRUE(getSelectedObject3D(editor)->outline);
    EXPECT_EQ(editor.getUndoName(), "Outline");

    // A colour drag: many colours, one entry.
    const std::size_t colours = editor.getUndoStack().size();
    press(rows->colorWell());
    ASSERT_TRUE(rows->colorWell()->panel());
    // The red values run 0, 40, 80, 120, 160, each replacing the last, as when dragging through
    // the picker.
    for (int i = 0; i < 5; ++i) rows->colorWell()->panel()->setCurrentColor(QColor(40 * i, 90, 200));
    rows->colorWell()->panel()->close();
    advance(1);
    // Five colours went in and one entry came out, so a single undo returns to the colour from
    // before the drag.
    EXPECT_EQ(editor.getUndoStack().size(), colours + 1);
    EXPECT_EQ(editor.getUndoName(), "Colour");
    // The last colour wins, 160 / 255 = 0.627. One step of red is about 0.0039, so the tolerance
    // would not let 159 or 161 pass.
    EXPECT_NEAR(getSelectedObject3D(editor)->material.color.r, 160 / 255.0, 1e-3);

    // Typing a new y keeps x and z, as one live "Move".
    QLineEdit* y = rows->positionFields()[1]->field();
    y->setFocus();
    // The old value has to be selected, or the typed digits would be added to it instead of
    // replacing it.
    y->selectAll();
    QTest::keyClicks(y, "-1.25");
    QTest::keyClick(y, Qt::Key_Return);
    settle();
    // -1.25 has an exact binary form, so the vectors can be compared for equality without a
    // tolerance.
    EXPECT_EQ(getSelectedObject3D(editor)->position, (Vector3{1, -1.25f, 3}));
    EXPECT_EQ(editor.getUndoName(), "Move");
    advance(1);
    rows->rotationFields()[2]->field()->setText("45");
    // setText does not send editingFinished, the signal that Return or leaving the field would
    // send, so the test sends it by hand.
    emit rows->rotationFields()[2]->field()->editingFinished();
    // The third field is z. The other two angles stay at 0.
    EXPECT_EQ(getSelectedObject3D(editor)->rotation, (Vector3{0, 0, 45}));
    EXPECT_EQ(editor.getUndoName(), "Turn");
    advance(1);

    // Names commit as "Rename".
    rows->nameField()->setText("Queen");
    emit rows->nameField()->editingFinished();
    EXPECT_EQ(getSelectedObject3D(editor)->name, "Queen");
    EXPECT_EQ(editor.getUndoName(), "Rename");
    press(rows->duplicateButton());
    EXPECT_EQ(editor.getCurrentScene()->objects.size(), 2u);
    // The inspector is asked for again instead of using the pointer from above, since duplicating
    // may have changed which object it shows.
    press(inspector.objectInspector()->deleteButton());
    EXPECT_EQ(editor.getCurrentScene()->objects.size(), 1u);
    // Without a selection the scene's inspector shows.
    editor.setSelected3D(std::nullopt);
    settle();
    // The object's inspector is gone altogether, not merely hidden, so pointers to its rows must
    // not be used from here on.
    EXPECT_FALSE(inspector.objectInspector());
    EXPECT_TRUE(inspector.sceneInspector()->isVisible());
    inspector.sceneNameField()->setText("Finale");
    emit inspector.sceneNameField()->editingFinished();
    EXPECT_EQ(editor.getCurrentScene()->name, "Finale");
    // Renaming a scene uses the same undo name as renaming an object.
    EXPECT_EQ(editor.getUndoName(), "Rename");
    press(inspector.backgroundSwitch());
    EXPECT_TRUE(editor.getCurrentScene()->background);
    EXPECT_EQ(editor.getUndoName(), "Background");
    inspector.durationField()->field()->setText("2.5");
    emit inspector.durationField()->field()->editingFinished();
    EXPECT_DOUBLE_EQ(editor.getCurrentScene()->duration, 2.5);
    testing::saveShot(grab(workspace()), "scene3d-inspector");
}

// An imported picture is turned into an object in both ways its tile offers, then the panel's
// shape and text buttons are tried on the same scene.
TEST_F(Scene3DTest, PicturesInflateOrExtrudeIntoObjectsNamedAfterThem) {
    const std::filesystem::path png = testing::writePng(scratch / "Badge.png", 64, 48, true);
    app->getLibrary().importFiles({png}, AssetOrigin::imported());
    // The import finishes in the background. It has to be done before the workspace opens, as
    // exactly one tile is expected right after.
    testing::drainBackgroundWork();
    ProjectEditor& editor = openScene3D();
    AddPanel3D& panel = *workspace().addPanel();
    ASSERT_EQ(panel.pictureTiles().size(), 1u);
    PictureTile3D* tile = panel.pictureTiles()[0];
    const Asset picture = tile->picture();
    // The menu belongs to the caller, who deletes it below once both entries have been triggered.
    QMenu* menu = tile->makeMenu();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Inflate (rounded, both sides)");
    EXPECT_EQ(menu->actions()[1]->text(), "Extrude (a slab with its outline)");
    // The entries are triggered without showing the menu. Their order fixes the order of the
    // objects: inflated first, extruded second.
    menu->actions()[0]->trigger();
    menu->actions()[1]->trigger();
    delete menu;
    const std::vector<Object3D> objects = editor.getCurrentScene()->objects;
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].name, picture.name);
    EXPECT_EQ(objects[0].mesh, MeshSource::inflate(picture.id, 0.5f));
    // The two ways differ in motion as well as shape: an inflated picture floats, an extruded one
    // stands still.
    EXPECT_EQ(objects[0].motions, std::vector<Motion3D>{Motion3D::float_});
    EXPECT_EQ(objects[1].name, picture.name);
    EXPECT_EQ(objects[1].mesh, MeshSource::extrude(picture.id, 0.12f));
    EXPECT_TRUE(objects[1].motions.empty());
    // The object added last holds the selection.
    EXPECT_EQ(editor.getSelected3D(), objects[1].id);
    // The shapes: sixteen, each adds its primitive.
    ASSERT_EQ(panel.shapeButtons().size(), 16u);
    // Index 12 is the crown, as the mesh and the tooltip below confirm. The size check above keeps
    // the index in range.
    press(panel.shapeButtons()[12]);
    EXPECT_EQ(editor.getCurrentScene()->objects.back().mesh, MeshSource::primitive(Primitive3D::crown));
    EXPECT_EQ(panel.shapeButtons()[12]->toolTip(), "Crown");
    panel.textField()->setText("WOW");
    press(panel.addTextButton());
    // Typed text gets the same face and the same 0.35 as the HELLO quick start; only the words
    // differ.
    EXPECT_EQ(editor.getCurrentScene()->objects.back().mesh,
              MeshSource::text("WOW", "Avenir Next Heavy", 0.35f));
}

}  // namespace
}  // namespace pelmora
