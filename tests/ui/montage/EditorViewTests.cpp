/*
 * Drives the project bar of a real main window through one session: open a project, switch
 * workspace, rename it, go home, then read the project back from storage. Clicks and direct editor
 * calls alternate, so the test covers both directions: a button changing the editor's state, and a
 * change in the editor reaching the bar.
 */
#include "ui/montage/EditorView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>

#include "support/ui/UiTest.h"

namespace pelmora {
namespace {

class EditorViewTest : public testing::UiTest {
protected:
    // Looked up on each call and dereferenced at once, so it is for use only while the editor is
    // on screen: after openProject and before going home.
    EditorView& view() { return *qobject_cast<EditorView*>(mainWindow().rootView()->contentView()); }
};

TEST_F(EditorViewTest, TheBarNamesTheProjectSwitchesWorkspacesAndGoesHome) {
    ProjectEditor& editor = openProject("Summer reel");
    EXPECT_EQ(view().nameLabel()->text(), "Summer reel");
    EXPECT_TRUE(view().designButton()->isChecked());
    testing::saveShot(grab(mainWindow()), "editor-design");

    testing::click(view().montageButton(), view().montageButton()->rect().center());
    EXPECT_EQ(editor.getWorkspace(), Workspace::montage);
    EXPECT_TRUE(view().montageButton()->isChecked());
    editor.renameProject("Summer reel 2");
    settle();
    EXPECT_EQ(view().nameLabel()->text(), "Summer reel 2");

    // Copied now because the editor is gone after the click on home, and the id is still needed to
    // find the saved project.
    const Uuid id = editor.getProject().id;
    testing::click(view().homeButton(), view().homeButton()->rect().center());
    settle();
    EXPECT_FALSE(app->getEditor());
    testing::drainBackgroundWork();
    ASSERT_TRUE(readSaved(id));
    EXPECT_EQ(readSaved(id)->name, "Summer reel 2");
}

}  // namespace
}  // namespace pelmora
