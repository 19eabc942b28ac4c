/*
 * Drives a real project editor through adding, duplicating, deleting, recolouring and drawing
 * pages. The usual path is to build a project in memory, open it, act on a page found by its ID,
 * and compare page names, current page, selection, toast and undo stack with the expected state.
 * The editor changes its project in place, so a copy is taken right before the edit and the shared
 * undo check compares with that copy at the end. Refused deletions differ in their toast: a page
 * in use raises an error, while the last remaining page is kept silently.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <cmath>

#include "editor/EditorFixture.h"
#include "editor/ProjectEditor.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::makeLayer;

// Fixture for projects whose pages can be told apart by a one-letter name. Its helpers read
// through the editor on each call, so they show the state after the latest edit.
class PagesTest : public EditorTest {
protected:
    // Pages named A, B, C ... of 1080 x 1080 with one layer each, the first one current.
    ProjectEditor& openPages(int count) {
        Project project = makeProject();
        // The pages that makeProject brings along are dropped, so that index 0 is page A and the
        // page count is exactly the one asked for.
        project.designs.clear();
        for (int i = 0; i < count; ++i) {
            Design page;
            // Index 0 gives "A" and index 2 gives "C"; a count above 26 would run past the
            // letters.
            page.name = std::string(1, static_cast<char>('A' + i));
            page.size = {1080, 1080};
            // The red part grows with the index: A is black, B has 0.1, C has 0.2. A copied
            // background therefore tells which page it was taken from.
            page.background = Fill::color(RGBA{0.1 * i, 0, 0, 1});
            page.layers = {makeLayer("Layer")};
            project.designs.push_back(page);
        }
        return open(std::move(project));
    }
    static std::vector<std::string> names(const ProjectEditor& editor) {
        std::vector<std::string> out;
        for (const Design& page : editor.getProject().designs) out.push_back(page.name);
        return out;
    }
    static Uuid pageID(const ProjectEditor& editor, std::size_t index) {
        return editor.getProject().designs[index].id;
    }
    // Undo brings the project back exactly and the entry was the only one.
    static void expectOneEntryUndone(ProjectEditor& editor, const Project& before,
                                     const std::string& name) {
        // A failed ASSERT leaves only this helper, not the test that called it, so statements
        // after the call still run.
        ASSERT_EQ(editor.getUndoStack().size(), 1u);
        EXPECT_EQ(editor.getUndoName(), name);
        // The undo really changes the editor. Checks on the edited state must come before this
        // helper is called, and whatever follows works on the restored project.
        editor.undo();
        EXPECT_EQ(editor.getProject(), before);
    }
};

TEST_F(PagesTest, AddingAPageAfterTheLastCopiesTheCurrentBackground) {
    ProjectEditor& editor = openPages(2);
    // B becomes current because its background (red 0.1) differs from A's black; taking the first
    // page's background would be noticed below.
    editor.setCurrentDesignID(pageID(editor, 1));
    // Selecting a layer first gives the later check for an empty selection something to prove.
    editor.setSelection({editor.getProject().designs[1].layers[0].id});
    const Project before = editor.getProject();

    editor.addPage();
    ASSERT_EQ(names(editor), (std::vector<std::string>{"A", "B", "Page 3"}));
    // Refers into the live project, so it is read before the undo that takes the page away.
    const Design& added = editor.getProject().designs[2];
    EXPECT_EQ(editor.getCurrentDesignID(), added.id);
    EXPECT_TRUE(editor.getSelection().empty());
    EXPECT_EQ(added.size, editor.getProject().format.size);
    EXPECT_EQ(added.background, before.designs[1].background);
    EXPECT_EQ(added.duration, 5.0);
    EXPECT_TRUE(added.layers.empty());
    EXPECT_FALSE(added.guides);
    expectOneEntryUndone(editor, before, "Add page");
}

TEST_F(PagesTest, AddingAPageGoesRightAfterTheGivenIndex) {
    struct Row {
        // No value means the end of the list, not the place after the current page: page A is
        // current here, yet the new page lands after C.
        std::optional<std::size_t> after;
        std::vector<std::string> names;
    };
    const Row rows[] = {
        {0, {"A", "Page 4", "B", "C"}},
        {1, {"A", "B", "Page 4", "C"}},
        {std::nullopt, {"A", "B", "C", "Page 4"}},
        {9, {"A", "B", "C", "Page 4"}},  // past the end
    };
    // Every row opens its own project, since the expected "Page 4" depends on starting with
    // exactly three pages.
    for (const Row& row : rows) {
        ProjectEditor& editor = openPages(3);
        editor.addPage(row.after);
        // A row without an index is printed as 99 when it fails.
        EXPECT_EQ(names(editor), row.names) << row.after.value_or(99);
    }
}

// The number in a new name is the page count plus one, not the highest number used so far. Three
// pages less A leave two, so "Page 3" and "Page 4" follow. Deleting "Page 3" leaves three pages,
// and the next one is "Page 4" a second time.
TEST_F(PagesTest, PageNamesCountThePagesAndMayRepeat) {
    ProjectEditor& editor = openPages(3);
    editor.deletePage(pageID(editor, 0));
    editor.addPage();
    editor.addPage();
    EXPECT_EQ(names(editor), (std::vector<std::string>{"B", "C", "Page 3", "Page 4"}));
    editor.deletePage(pageID(editor, 2));
    editor.addPage();
    EXPECT_EQ(names(editor), (std::vector<std::string>{"B", "C", "Page 4", "Page 4"}));
}

TEST_F(PagesTest, DuplicatingAPageGivesEveryLayerANewIDAndKeepsTheGroups) {
    Project project = makeProject();
    Design& cover = project.designs.mutableAt(0);
    cover.name = "Cover";
    Layer group = makeLayer("Group");
    group.content = LayerContent::group(GroupContent{true, false});
    Layer first = makeLayer("First");
    Layer second = makeLayer("Second");
    first.parentID = second.parentID = group.id;
    Layer stray = makeLayer("Stray");
    stray.parentID = Uuid::random();  // names no layer of the page
    // The children stand before their group. A copy that replaced IDs in one walk through the list
    // would reach them before the group's new ID was known.
    cover.layers = {first, second, group, stray};
    cover.addGuide(PageGuide::Axis::vertical, 100);
    // With a page behind the cover, the copy has to go right after its original; appending it
    // would give another order.
    project.designs.push_back(Design{.name = "Back", .size = {1080, 1080}});
    ProjectEditor& editor = open(std::move(project));
    editor.setSelection({first.id});
    const Project before = editor.getProject();

    editor.duplicatePage(before.designs[0].id);
    ASSERT_EQ(names(editor), (std::vector<std::string>{"Cover", "Cover (copy)", "Back"}));
    const Design& copy = editor.getProject().designs[1];
    EXPECT_EQ(editor.getCurrentDesignID(), copy.id);
    EXPECT_EQ(editor.getSelection(), std::set<Uuid>{first.id});  // left as it was
    EXPECT_NE(copy.id, before.designs[0].id);
    EXPECT_EQ(copy.guides, before.designs[0].guides);
    ASSERT_EQ(copy.layers.size(), 4u);
    // Differing from the originals is not enough, as the copies could still share one ID among
    // themselves. The set keeps four entries only if the four IDs are distinct.
    std::set<Uuid> ids;
    for (std::size_t i = 0; i < 4; ++i) {
        const Layer& original = before.designs[0].layers[i];
        const Layer& layer = copy.layers[i];
        EXPECT_EQ(layer.name, original.name);
        EXPECT_EQ(layer.frame, original.frame);
        EXPECT_NE(layer.id, original.id);
        ids.insert(layer.id);
    }
    EXPECT_EQ(ids.size(), 4u);
    // The group is at index 2, so both children must name the copied group, not the original one.
    EXPECT_EQ(copy.layers[0].parentID, copy.layers[2].id);
    EXPECT_EQ(copy.layers[1].parentID, copy.layers[2].id);
    // A parent that is not on the page has no new ID to map to, so the copy gets no parent at all.
    EXPECT_EQ(copy.layers[3].parentID, std::nullopt);
    EXPECT_EQ(copy.findDescendants(copy.layers[2].id).size(), 2u);
    expectOneEntryUndone(editor, before, "Duplicate page");

    // The helper above has already undone the one entry, so anything left to undo here would come
    // from this call with an unknown ID.
    editor.duplicatePage(Uuid::random());
    EXPECT_FALSE(editor.canUndo());
}

TEST_F(PagesTest, DeletingAPageMakesItsNeighbourCurrent) {
    struct Row {
        std::size_t deleted;
        std::size_t current;  // before
        std::string nowCurrent;
    };
    // The page before the deleted one becomes current, or the new first page if the first was
    // deleted. Deleting index 2 leads to B at index 1, deleting index 1 leads to A, and deleting
    // index 0 leaves B in front.
    const Row rows[] = {
        {0, 0, "B"}, {1, 1, "A"},
        {2, 2, "B"}, {2, 0, "B"},  // not the current page: the current page still moves
        {0, 2, "B"},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = openPages(3);
        editor.setCurrentDesignID(pageID(editor, row.current));
        // The selected layer is on the current page, which in two rows is not the deleted one; the
        // selection is emptied there as well.
        editor.setSelection({editor.getProject().designs[row.current].layers[0].id});
        const Project before = editor.getProject();

        editor.deletePage(pageID(editor, row.deleted));
        EXPECT_EQ(editor.getProject().designs.size(), 2u);
        EXPECT_EQ(editor.getCurrentDesign().name, row.nowCurrent) << row.deleted;
        EXPECT_TRUE(editor.getSelection().empty());
        expectOneEntryUndone(editor, before, "Delete page");
    }
}

TEST_F(PagesTest, APageThatIsShownElsewhereIsNotDeleted) {
    // The places that keep a page alive: a clip on the first track, a clip on an added overlay
    // track, a layer on another page, and such a layer inside a group.
    enum class Shown { byClip, byOverlayClip, byPageLayer, byNestedPageLayer };
    struct Row {
        Shown shown;
        std::string_view message;
    };
    const Row rows[] = {
        {Shown::byClip, ProjectEditor::pageUsedInVideoMessage},
        {Shown::byOverlayClip, ProjectEditor::pageUsedInVideoMessage},
        {Shown::byPageLayer, ProjectEditor::pageShownOnPageMessage},
        {Shown::byNestedPageLayer, ProjectEditor::pageShownOnPageMessage},
    };
    for (const Row& row : rows) {
        // The rows rely on this project having at least two pages, two clips on its first track
        // and a layer on its second page.
        Project project = makeRichProject();
        const Uuid back = project.designs[1].id;
        Layer shows = makeLayer("Back page");
        shows.content = LayerContent::design(back);
        if (row.shown == Shown::byClip) {
            project.timeline.tracks.mutableAt(0).clips.mutableAt(1).layer = shows;
        } else if (row.shown == Shown::byOverlayClip) {
            Track overlay;
            overlay.kind = TrackKind::overlay;
            Clip clip = testing::makeClip(0, 1);
            clip.layer = shows;
            overlay.clips.push_back(clip);
            project.timeline.tracks.push_back(overlay);
        } else {
            Layer group = makeLayer("Group");
            group.content = LayerContent::group(GroupContent{true, false});
            // The group is on the page in both page cases and only the parent link differs, so the
            // nested case shows that being inside a group does not hide the layer from the check.
            if (row.shown == Shown::byNestedPageLayer) shows.parentID = group.id;
            project.designs.mutableAt(0).layers = {shows, group};
        }
        ProjectEditor& editor = open(std::move(project));
        editor.setCurrentDesignID(back);
        editor.setSelection({editor.getProject().designs[1].layers[0].id});
        const Project before = editor.getProject();
        const std::set<Uuid> selection = editor.getSelection();

        // A refused deletion must leave everything alone, including the current page and the
        // selection that a successful one would change.
        editor.deletePage(back);
        EXPECT_EQ(editor.getProject(), before);
        EXPECT_EQ(editor.getCurrentDesignID(), back);
        EXPECT_EQ(editor.getSelection(), selection);
        EXPECT_FALSE(editor.canUndo());
        ASSERT_TRUE(app->getToast());
        EXPECT_EQ(app->getToast()->message, row.message);
        EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    }
}

TEST_F(PagesTest, SilentRefusalsAndAPageShowingItself) {
    // A project keeps at least one page, so deleting its sole page does nothing.
    ProjectEditor& single = openPages(1);
    single.deletePage(pageID(single, 0));
    single.deletePage(Uuid::random());
    EXPECT_EQ(single.getProject().designs.size(), 1u);
    EXPECT_FALSE(single.canUndo());
    // No toast here, unlike the refusal for a page that is shown elsewhere.
    EXPECT_FALSE(app->getToast());

    // A page that only shows itself takes the layer with it.
    ProjectEditor& editor = openPages(2);
    const Uuid second = pageID(editor, 1);
    editor.setCurrentDesignID(second);
    // The layer uses the ID of the very page it is put on, so the page's one user is the page
    // itself.
    editor.editCurrentDesign("Edit", [&](Design& page) {
        Layer self = makeLayer("Self");
        self.content = LayerContent::design(page.id);
        page.layers.push_back(self);
    });
    // If the search for users counted the page being deleted, this would be refused with an error
    // toast and B would stay.
    editor.deletePage(second);
    EXPECT_EQ(names(editor), (std::vector<std::string>{"A"}));
    EXPECT_FALSE(app->getToast());
}

TEST_F(PagesTest, BackgroundAndPictures) {
    ProjectEditor& editor = openPages(2);
    const Project before = editor.getProject();
    const Fill blue = Fill::color(RGBA{0, 0, 1, 1});
    editor.editCurrentDesign("Background", [&](Design& page) { page.setBackground(blue); });
    EXPECT_EQ(editor.getProject().designs[0].background, blue);
    EXPECT_EQ(editor.getProject().designs[1], before.designs[1]);
    // Besides checking the entry, this puts the black background back, which the picture below
    // depends on.
    expectOneEntryUndone(editor, before, "Background");

    // The current page drawn by the layer renderer at the scale asked.
    const std::optional<QImage> picture = editor.renderCurrentPage(std::nullopt, 0.1);
    ASSERT_TRUE(picture);
    // 1080 times 0.1 gives 108 pixels a side. Rounding keeps a product just below or above 108
    // from changing the expected size.
    const Size size = editor.getCurrentDesign().size;
    EXPECT_EQ(picture->size(),
              QSize(int(std::lround(size.width * 0.1)), int(std::lround(size.height * 0.1))));
    // Undone: the first page's black background again; a given page is drawn as given.
    EXPECT_EQ(QColor::fromRgba(picture->pixel(60, 60)), QColor(0, 0, 0));
    // A copy of the page, so turning it blue leaves the project as it is; the colour can reach the
    // picture only through the argument.
    Design blueFirst = editor.getCurrentDesign();
    blueFirst.background = blue;
    const std::optional<QImage> given = editor.renderCurrentPage(blueFirst, 0.1);
    ASSERT_TRUE(given);
    // Pixel 107 is the last one in both directions of a 108 pixel picture, so the background has
    // to reach the corner.
    EXPECT_EQ(QColor::fromRgba(given->pixel(107, 107)), QColor(0, 0, 255));
}

}  // namespace
}  // namespace pelmora
