// Every control that leads to a view not built yet, in the real main window: each answers at
// once with its view's toast and leaves the editor's state, the library and the stored project
// as they were. The table covers the whole list of views not built yet; the montage's empty
// surfaces say what will appear there, and a project kept in the 3D workspace opens in it.

#include "ui/shell/UnbuiltViews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>
#include <functional>
#include <iterator>
#include <set>

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QMenu>

#include "app/AppCommands.h"
#include "editor/ProjectEditor.h"
#include "state/ProjectStore.h"
#include "support/ui/UiTest.h"
#include "ui/frame/EditorTopBar.h"
#include "ui/frame/EditorView.h"
#include "ui/frame/EditorViews.h"
#include "ui/frame/ModeSwitch.h"
#include "ui/frame/QuickStart.h"
#include "ui/kit/Theme.h"
#include "ui/montage/MontageWorkspace.h"
#include "ui/montage/TimelineToolbar.h"

namespace pelmora {
namespace {

// The editor's observed state, but for what follows the pointer or the layout.
struct EditorState {
#define PELMORA_STATE_FIELD_(Type, name, Name, initial) Type name;
    PELMORA_EDITOR_OBSERVED_FIELDS(PELMORA_STATE_FIELD_)
#undef PELMORA_STATE_FIELD_
    Workspace workspace = Workspace::design;
    Project project;
    bool unsaved = false;

    bool operator==(const EditorState&) const = default;
};

EditorState stateOf(const ProjectEditor& editor) {
    EditorState state;
#define PELMORA_STATE_READ_(Type, name, Name, initial) state.name = editor.get##Name();
    PELMORA_EDITOR_OBSERVED_FIELDS(PELMORA_STATE_READ_)
#undef PELMORA_STATE_READ_
    state.pageInViewport = {};
    state.canvasReadout.reset();
    state.clipReadout.reset();
    state.workspace = editor.getWorkspace();
    state.project = editor.getProject();
    state.unsaved = editor.hasUnsavedChanges();
    return state;
}

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class UnbuiltViewsTest : public testing::UiTest {
protected:
    ProjectEditor& editor() { return *app->getEditor(); }
    EditorView& view() { return *qobject_cast<EditorView*>(mainWindow().rootView()->contentView()); }
    AppCommands& commands() { return *mainWindow().findChild<AppCommands*>(); }

    // A design page with one picture, selected; `cutOut` gives it a cut-out mask.
    void openPicture(bool cutOut) {
        ProjectEditor& ed = openProject("Poster");
        Layer picture = ProjectEditor::makePlainLayer("Picture", LayerContent::image({}),
                                                      {{100, 100}, {500, 400}});
        if (cutOut) {
            ImageContent* content = picture.content.getMutable<LayerContent::Image>();
            content->cutoutMaskID = Uuid::random();
        }
        pictureID_ = picture.id;
        ed.applyWithoutUndo([&](Project& p) { p.designs.mutableAt(0).layers.push_back(picture); });
        ed.setSelection({picture.id});
        mainWindow();
        settle();
    }
    // A montage with one video clip on the main track.
    void openVideo() {
        ProjectEditor& ed = openProject("Reel", Workspace::montage);
        ed.applyWithoutUndo([](Project& p) {
            Clip clip;
            clip.start = 0;
            clip.duration = 3;
            clip.layer = ProjectEditor::makePlainLayer("Clip", LayerContent::video({Uuid::random()}),
                                                       {{0, 0}, {1080, 1920}});
            p.timeline.tracks.mutableAt(0).clips.push_back(clip);
        });
        mainWindow();
        settle();
    }
    QAbstractButton* button(const char* name) {
        auto* found = mainWindow().findChild<QAbstractButton*>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
    TimelineToolbar& timelineTools() { return *mainWindow().findChild<TimelineToolbar*>(); }
    void clickOn(QAbstractButton* b) {
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
        testing::click(b, b->rect().center());
        settle();
    }
    void choose(const QStringList& path) {
        QAction* item = commands().action(path);
        ASSERT_TRUE(item) << path.join(" > ").toStdString();
        item->trigger();
        settle();
    }

    Uuid pictureID_;
};

TEST_F(UnbuiltViewsTest, EveryControlOfAViewNotBuiltAnswersAndChangesNothing) {
    enum class Setup { picture, cutOut, video };
    struct Row {
        const char* control;
        Setup setup;
        UnbuiltView view;
        std::function<void()> act;
        std::function<void()> prepare = {};
    };
    // Every listed view with a control of its own is built now; a new entry adds its row here.
    const std::vector<Row> rows;
    std::set<UnbuiltView> covered;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control);
        switch (row.setup) {
            case Setup::picture: openPicture(false); break;
            case Setup::cutOut: openPicture(true); break;
            case Setup::video: openVideo(); break;
        }
        if (row.prepare) row.prepare();
        editor().save();
        testing::drainBackgroundWork();
        settle();
        const std::filesystem::path stored = ProjectStore::makeProjectURL(editor().getProject().id);
        const std::string storedBefore = fileText(stored);
        ASSERT_FALSE(storedBefore.empty());
        ProjectEditor* open = app->getEditor();
        const EditorState before = stateOf(editor());
        const std::size_t assets = app->getLibrary().assets().size();
        const std::size_t panels = desktop.panels.size();
        app->setToast(std::nullopt);

        row.act();
        ASSERT_TRUE(app->getToast());
        EXPECT_EQ(app->getToast()->message, UnbuiltViews::message(row.view));
        EXPECT_EQ(app->getToast()->style, Toast::Style::info);
        advance(5);  // past any debounced save
        testing::drainBackgroundWork();
        settle();
        ASSERT_EQ(app->getEditor(), open);
        EditorState after = stateOf(editor());
        EXPECT_TRUE(after == before);
        EXPECT_EQ(after.workspace, before.workspace);
        EXPECT_EQ(after.tool, before.tool);
        EXPECT_EQ(after.imageEditLayerID, before.imageEditLayerID);
        EXPECT_EQ(after.cutoutRefineID, before.cutoutRefineID);
        EXPECT_EQ(after.showsPro, before.showsPro);
        EXPECT_EQ(after.documentSheet, before.documentSheet);
        EXPECT_FALSE(app->getCarouselRequest());
        EXPECT_FALSE(app->getTranscriptRequest());
        EXPECT_FALSE(app->getShowsCreate());
        EXPECT_EQ(app->getLibrary().assets().size(), assets);
        EXPECT_EQ(desktop.panels.size(), panels);  // no file was asked for
        EXPECT_EQ(fileText(stored), storedBefore);
        EXPECT_TRUE(mainWindow().findChildren<QDialog*>().isEmpty() ||
                    std::none_of(mainWindow().findChildren<QDialog*>().begin(),
                                 mainWindow().findChildren<QDialog*>().end(),
                                 [](QDialog* d) { return d->isVisible(); }));
        covered.insert(row.view);
    }
    // The montage's empty surface is covered by its own test below, its side panels not built
    // yet by the panel host's dock test (their buttons are disabled), the Pro panel's tabs
    // whose editors are not built by the Pro panel's tab table.
    for (UnbuiltView surface : {UnbuiltView::designPanel})
        covered.insert(surface);
    for (const UnbuiltViewEntry& entry : UnbuiltViews::list())
        EXPECT_TRUE(covered.count(entry.view)) << "no control checked for " << entry.name;
}

TEST_F(UnbuiltViewsTest, TheListSaysEachViewsNameOnceAndTheSurfacesWhatWillAppear) {
    std::set<UnbuiltView> seen;
    for (const UnbuiltViewEntry& entry : UnbuiltViews::list()) {
        EXPECT_TRUE(seen.insert(entry.view).second) << entry.name;
        // The design dock's panels are all installed by the window: their row answers built.
        if (entry.view == UnbuiltView::designPanel) {
            installEditorViews();
            EXPECT_FALSE(UnbuiltViews::isUnbuilt(entry.view));
            EXPECT_TRUE(std::string_view(entry.emptyLine).ends_with("will appear here."));
            continue;
        }
        EXPECT_TRUE(UnbuiltViews::isUnbuilt(entry.view)) << entry.name;
        EXPECT_EQ(UnbuiltViews::message(entry.view),
                  std::string(entry.name) + " isn't available in this build yet.");
    }
    // The 3D workspace is built: nothing answers for it.
    EXPECT_FALSE(UnbuiltViews::isUnbuilt(UnbuiltView::scene3D));
    EXPECT_TRUE(UnbuiltViews::message(UnbuiltView::scene3D).empty());
    // Built views answer nothing.
    EXPECT_FALSE(UnbuiltViews::isUnbuilt(UnbuiltView::carouselSheet));
    EXPECT_TRUE(UnbuiltViews::message(UnbuiltView::carouselSheet).empty());
    EXPECT_EQ(UnbuiltViews::shownWorkspace(Workspace::scene3D), Workspace::scene3D);
    EXPECT_EQ(UnbuiltViews::shownWorkspace(Workspace::design), Workspace::design);
    EXPECT_EQ(UnbuiltViews::shownWorkspace(Workspace::montage), Workspace::montage);
}

TEST_F(UnbuiltViewsTest, TheMontagesInspectorColumnShowsBuiltViewsOnly) {
    openVideo();
    auto* montage = mainWindow().findChild<MontageWorkspace*>();
    ASSERT_TRUE(montage);
    testing::saveShot(grab(mainWindow()), "montage-inspector-column");
    // With no clip inspected the project inspector fills the column: no empty surface is left.
    EXPECT_TRUE(montage->projectInspectorSlot()->isVisible());
    EXPECT_TRUE(montage->projectInspectorSlot()->content());
    EXPECT_TRUE(montage->projectInspectorSlot()->emptyLine().isEmpty());
    // A selected clip brings the clip inspector, which is built.
    editor().setSelectedClips({editor().getProject().timeline.tracks[0].clips[0].id});
    settle();
    EXPECT_TRUE(montage->clipInspectorSlot()->isVisible());
    EXPECT_TRUE(montage->clipInspectorSlot()->content());
}

TEST_F(UnbuiltViewsTest, AProjectKeptInThe3DWorkspaceOpensInIt) {
    Project project = makeProject("Scene");
    project.workspace = Workspace::scene3D;
    ASSERT_TRUE(app->getProjects().save(project, QImage()));
    testing::drainBackgroundWork();
    mainWindow();
    app->openEditor(*app->getProjects().load(project.id));
    settle();
    ASSERT_TRUE(app->getEditor());
    EXPECT_EQ(editor().getWorkspace(), Workspace::scene3D);
    EXPECT_EQ(view().topBar()->workspaceSwitch()->mode(), Workspace::scene3D);
    EXPECT_EQ(view().workspaceView()->objectName(), QStringLiteral("scene3D"));
}

}  // namespace
}  // namespace pelmora
