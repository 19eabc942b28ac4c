// The projects panel on a real project store of saved projects: the list (newest first, the
// open one left out), bringing another project's first page in (groups and clipping kept, one
// undo), the failures that change nothing, and opening another project.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>

#include "editor/ProjectEditor.h"
#include "state/ProjectStore.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiTest.h"
#include "ui/design/ProjectsPanel.h"
#include "ui/shell/ProjectThumb.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// A page holding a group (not pass-through) with a clipped layer inside it, and a loose layer.
Project makeGrouped(const std::string& name) {
    // Builds the source page for the import tests. Nothing here touches the store: SetUp() saves
    // the result and keeps a copy for comparison.
    Project project =
        Project::create(CanvasFormat{"square", "Square post", {1080, 1080}, "square", false}, name);
    Design page;
    page.id = Uuid::random();
    page.name = "Cover";
    page.size = {1080, 1080};
    Layer group;
    group.name = "Group";
    group.content = LayerContent::group(GroupContent{false, false});
    Layer base;
    base.name = "Base";
    // The children name their group by id, not by position, so a page copied under new ids keeps
    // its grouping only if these links are rewritten too.
    base.parentID = group.id;
    Layer clipped;
    clipped.name = "Clipped";
    clipped.parentID = group.id;
    clipped.clipped = true;
    Layer loose;
    loose.name = "Loose";
    // The import test finds the layers by these positions: 0 is the group, 1 and 2 its children, 3
    // the loose layer. The clipped layer comes right after the base inside the same group.
    page.layers = {group, base, clipped, loose};
    // Replaces the whole page list, so this page is the project's first and only one and the one
    // an import takes.
    project.designs = {page};
    return project;
}

// Matches the full text and gives null when no entry has it. The callers trigger the result at
// once, so a title changed in the panel's menu has to change in these tests too.
QAction* projectEntry(QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->text() == title) return action;
    return nullptr;
}

// Each test starts with "Open" in the editor, while "Empty" and "Holiday" are only in the store.
class ProjectsPanelTest : public testing::UiTest {
protected:
    // Saves three projects, oldest first, and opens the first.
    void SetUp() override {
        UiTest::SetUp();
        holiday = makeGrouped("Holiday");
        ProjectStore& store = app->getProjects();
        Project open = makeProject("Open");
        Project empty = makeProject("Empty");
        // Without designs there is no first page to bring in, which is the case the failure test
        // needs.
        empty.designs.clear();
        // The order of the saves matters: the list test expects the later "Holiday" above "Empty".
        ASSERT_TRUE(store.save(open));
        ASSERT_TRUE(store.save(empty));
        ASSERT_TRUE(store.save(holiday));
        emptyID = empty.id;
        app->openProject(open.id);
        settle();
        // A fatal failure in SetUp() keeps the test body from running, so editor() is not
        // dereferenced without an editor.
        ASSERT_TRUE(app->getEditor());
    }
    // Asks the app anew on each call, so once another project is open it gives that project's
    // editor. A panel made earlier was handed the editor of its own time.
    ProjectEditor& editor() { return *app->getEditor(); }
    ProjectsPanel& makePanel() {
        auto& panel = make<ProjectsPanel>(*app, editor());
        show(panel, {330, 720});
        return panel;
    }
    // Runs an import to its end through the menu entry. The page is read in the background, so the
    // work is drained first and the events it leaves are settled after; checks made sooner could
    // see the project unchanged.
    void importFrom(ProjectsPanel& panel, const Uuid& id) {
        std::unique_ptr<QMenu> menu(panel.buildMenu(id, nullptr));
        projectEntry(*menu, "Import its page here")->trigger();
        testing::drainBackgroundWork();
        settle();
    }

    // The project as it was saved, for comparing an imported page with its source.
    Project holiday;
    Uuid emptyID;
};

TEST_F(ProjectsPanelTest, TheOtherProjectsAreListedNewestFirst) {
    ProjectsPanel& panel = makePanel();
    std::vector<std::string> names;
    for (QWidget* row : panel.rows()) names.push_back(row->accessibleName().toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"Holiday", "Empty"}));
    ASSERT_EQ(panel.thumbs().size(), 2u);
    EXPECT_EQ(panel.thumbs()[0]->id(), holiday.id);
    EXPECT_EQ(panel.thumbs()[0]->size(), QSize(64, 48));
    // Takes the row's second label in the order findChildren() gives, so a label added ahead of it
    // shifts this index.
    QLabel* format = panel.rows()[0]->findChildren<QLabel*>().at(1);
    EXPECT_EQ(format->text().toStdString(), holiday.format.name);
    std::unique_ptr<QMenu> menu(panel.buildMenu(holiday.id, nullptr));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Import its page here");
    EXPECT_EQ(menu->actions()[1]->text(), "Open");

    // A project saved elsewhere joins the list; a thumbnail written reloads.
    Project later = makeProject("Later");
    // Saved straight to the store with no call on the panel, so the new row shows that the panel
    // follows the store by itself.
    ASSERT_TRUE(app->getProjects().save(later));
    settle();
    ASSERT_EQ(panel.rows().size(), 3u);
    EXPECT_EQ(panel.rows()[0]->accessibleName(), "Later");
    // 320 x 240 has the same 4:3 shape as the 64 x 48 thumb, a fifth of it each way.
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(200, 90, 30));
    app->getProjects().setThumbnail(later.id, picture);
    ASSERT_TRUE(testing::runEventsUntil([&] { return panel.thumbs()[0]->hasImage(); }));
    settle();
    const QImage shot = grab(panel);
    testing::saveShot(shot, "projects-panel");
    // The shot is of the whole panel, so the thumb's corner is mapped into panel coordinates
    // before its pixels are counted.
    const QRect thumb(panel.thumbs()[0]->mapTo(&panel, QPoint(0, 0)), panel.thumbs()[0]->size());
    // The thumb covers 64 x 48 = 3072 points, so more than 1536 pixels must lie near the picture's
    // colour. A placeholder would not reach that.
    EXPECT_GT(testing::countNear(shot, QColor(200, 90, 30), 6, thumb), 64 * 48 / 2);
}

TEST_F(ProjectsPanelTest, ImportingAPageKeepsItsGroupsUnderNewIdsAsOneUndo) {
    ProjectsPanel& panel = makePanel();
    // Counted before the import, this is also the index the first imported page gets: with one
    // page at the start, the import lands at designs[1].
    const std::size_t pages = editor().getProject().designs.size();
    importFrom(panel, holiday.id);
    const Project& project = editor().getProject();
    ASSERT_EQ(project.designs.size(), pages + 1);
    const Design& page = project.designs.back();
    // The name comes from the source project, not from its page, which is called "Cover".
    EXPECT_EQ(page.name, "Holiday · page");
    EXPECT_EQ(editor().getCurrentDesignID(), page.id);
    ASSERT_EQ(editor().getUndoStack().size(), 1u);
    EXPECT_EQ(editor().getUndoStack().back().name, "Import a page");
    const Design& source = holiday.designs[0];
    EXPECT_NE(page.id, source.id);
    EXPECT_EQ(page.size, source.size);
    ASSERT_EQ(page.layers.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NE(page.layers[i].id, source.layers[i].id);
        EXPECT_EQ(page.layers[i].name, source.layers[i].name);
    }
    // The group links follow the group to its new id: clipping and pass-through stay.
    EXPECT_EQ(page.layers[1].parentID, page.layers[0].id);
    EXPECT_EQ(page.layers[2].parentID, page.layers[0].id);
    EXPECT_TRUE(page.layers[2].isClipped());
    EXPECT_FALSE(page.layers[3].parentID);
    EXPECT_FALSE(page.layers[0].content.get<LayerContent::Group>()->passThrough);

    // Again: a second page with other ids.
    importFrom(panel, holiday.id);
    const Design& again = editor().getProject().designs.back();
    EXPECT_NE(again.id, page.id);
    // designs[pages] is the first import and back() the second, so their groups are compared
    // directly.
    EXPECT_NE(again.layers[0].id, editor().getProject().designs[pages].layers[0].id);
    EXPECT_EQ(again.layers[2].parentID, again.layers[0].id);

    // One undo takes the last import away.
    editor().undo();
    // Two imports made pages + 2; undoing one leaves the first in place.
    EXPECT_EQ(editor().getProject().designs.size(), pages + 1);
}

TEST_F(ProjectsPanelTest, AGoneFileOrAProjectWithoutPagesImportsNothing) {
    ProjectsPanel& panel = makePanel();
    const Project before = editor().getProject();
    importFrom(panel, emptyID);
    // The file goes after the panel was built, so the import is asked for a project the panel had
    // already found in the store.
    fs::remove(ProjectStore::makeProjectURL(holiday.id));
    importFrom(panel, holiday.id);
    // An id that was never saved, beside a project without pages and one whose file is gone.
    importFrom(panel, Uuid::random());
    EXPECT_EQ(editor().getProject(), before);
    EXPECT_TRUE(editor().getUndoStack().empty());
    // A failed import stays silent, unlike a failed "Open", which shows a toast.
    EXPECT_FALSE(app->getToast().has_value());
}

TEST_F(ProjectsPanelTest, APageImportFinishingAfterItsEditorClosedChangesNoProject) {
    ProjectsPanel& panel = makePanel();
    // Both values are taken now because openProject() below replaces the editor they are read
    // from.
    const Uuid openID = editor().getProject().id;
    const std::size_t pages = editor().getProject().designs.size();
    std::unique_ptr<QMenu> menu(panel.buildMenu(holiday.id, nullptr));
    // Triggered by hand, since importFrom() would drain the background work before the other
    // project could open.
    projectEntry(*menu, "Import its page here")->trigger();
    // Another project opens before the read comes back.
    app->openProject(emptyID);
    testing::drainBackgroundWork();
    settle();
    ASSERT_TRUE(app->getEditor());
    EXPECT_EQ(app->getEditor()->getProject().id, emptyID);
    EXPECT_TRUE(app->getEditor()->getUndoStack().empty());
    // The first project is read back from the store, as a late import could also have reached its
    // saved file while the open editor looked untouched.
    const std::optional<Project> saved = app->getProjects().load(openID);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->designs.size(), pages);
}

TEST_F(ProjectsPanelTest, OpenSavesThisProjectAndOpensThatOne) {
    ProjectsPanel& panel = makePanel();
    const Uuid openID = editor().getProject().id;
    // Nothing saves the new name here; it must reach the store through "Open" alone.
    editor().renameProject("Renamed");
    std::unique_ptr<QMenu> menu(panel.buildMenu(holiday.id, nullptr));
    projectEntry(*menu, "Open")->trigger();
    settle();
    ASSERT_TRUE(app->getEditor());
    EXPECT_EQ(app->getEditor()->getProject().id, holiday.id);
    // The load below reads the store, so pending background work has to finish first.
    testing::drainBackgroundWork();
    EXPECT_EQ(app->getProjects().load(openID)->name, "Renamed");

    // A project that is gone: the error toast, and the open project stays.
    auto& other = make<ProjectsPanel>(*app, *app->getEditor());
    // The first panel belongs to the editor that was just replaced, so this half uses a panel made
    // for the present one.
    const Uuid gone = Uuid::random();
    menu.reset(other.buildMenu(gone, nullptr));
    projectEntry(*menu, "Open")->trigger();
    settle();
    ASSERT_TRUE(app->getToast().has_value());
    EXPECT_EQ(app->getToast()->message, "Project not found");
    EXPECT_EQ(app->getEditor()->getProject().id, holiday.id);
}

}  // namespace
}  // namespace pelmora
