/*
 * Checks a page's guides at three levels: adding, removing and clearing on a bare page, the JSON
 * form of a single guide, and the editor calls that turn such changes into undo entries. The list
 * of guides is optional, and taking the last one away must unset it, so that no empty list reaches
 * the JSON. In the editor a committed move makes an entry of its own, while live moves gather in
 * one gesture until endGesture closes it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/EditorFixture.h"
#include "editor/ProjectEditor.h"
#include "model/Json.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using Axis = PageGuide::Axis;

class GuidesTest : public EditorTest {
protected:
    // A page with a vertical guide at 100 and a horizontal one at 200.
    ProjectEditor& openWithGuides() {
        Project project = makeProject();
        Design& page = project.designs.mutableAt(0);
        page.addGuide(Axis::vertical, 100);
        page.addGuide(Axis::horizontal, 200);
        return open(std::move(project));
    }
    // Reads through the optional, so it may be called only while the page has guides. The tests
    // fetch it again after each edit instead of keeping the reference, and copy out the ids they
    // need later.
    static const std::vector<PageGuide>& guides(const ProjectEditor& editor) {
        return *editor.getCurrentDesign().guides;
    }
};

TEST(PageGuideEdits, AddingRoundsHalvesAwayFromZeroAndAppends) {
    struct Row {
        double position;
        std::optional<double> stored;
    };
    // Both 540.5 and -10.5 are exact halves. They become 541 and -11, where floor(x + 0.5) would
    // turn the second into -10. An unset result means that the guide is refused.
    const Row rows[] = {
        {540.5, 541},
        {-10.5, -11},
        {10.4, 10},
        {-3000, -3000},  // outside the page is allowed
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const Row& row : rows) {
        Design page;
        // With one guide already there, a refused position must leave a list of one, and an
        // accepted one must land behind it.
        page.addGuide(Axis::horizontal, 7);
        const std::optional<Uuid> id = page.addGuide(Axis::vertical, row.position);
        ASSERT_EQ(id.has_value(), row.stored.has_value()) << row.position;
        ASSERT_EQ(page.guides->size(), row.stored ? 2u : 1u);
        EXPECT_EQ(page.guides->front().position, 7);
        if (!row.stored) continue;
        EXPECT_EQ(page.guides->back(), (PageGuide{*id, Axis::vertical, *row.stored}));
    }
}

TEST(PageGuideEdits, RemovingTheLastGuideLeavesNoGuidesKey) {
    Design page;
    // Clearing or removing when there is no list must not create an empty one.
    page.clearGuides();
    EXPECT_FALSE(page.guides);
    page.removeGuide(Uuid::random());
    EXPECT_FALSE(page.guides);

    const Uuid kept = *page.addGuide(Axis::vertical, 1);
    const Uuid twice = *page.addGuide(Axis::horizontal, 2);
    // Pushed straight into the list, because addGuide hands back an id of its own and can't be
    // told to use one twice.
    page.guides->push_back(PageGuide{twice, Axis::vertical, 3});
    page.removeGuide(twice);  // every guide with the id
    ASSERT_EQ(page.guides->size(), 1u);
    EXPECT_EQ(page.guides->front().id, kept);
    EXPECT_TRUE(json::encode(page).contains("guides"));

    page.removeGuide(kept);
    EXPECT_FALSE(page.guides);
    EXPECT_FALSE(json::encode(page).contains("guides"));

    page.guides.emplace();  // an empty list read from a file goes too
    page.removeGuide(kept);
    EXPECT_FALSE(page.guides);

    page.addGuide(Axis::vertical, 1);
    page.clearGuides();
    EXPECT_FALSE(json::encode(page).contains("guides"));
}

TEST(PageGuideEdits, GuidesReadBackAndRejectOtherShapes) {
    const PageGuide guide{Uuid::random(), Axis::horizontal, 120};
    const Json written = json::encode(guide);
    EXPECT_EQ(written, json::parse(R"({"id":")" + guide.id.toString() +
                                   R"(","axis":"horizontal","position":120})"));
    // Goes through text and back, so the written form has to survive dumping and parsing as well.
    EXPECT_EQ(json::decode<PageGuide>(json::parse(json::dump(written))), guide);

    // The percent sign holds the place of a valid id, which leaves each text with one fault: an
    // unknown axis, an axis in the wrong case, a missing axis, a missing position, a missing id,
    // or a position given as text.
    for (const char* bad :
         {R"({"id":"%","axis":"diagonal","position":1})",
          R"({"id":"%","axis":"Vertical","position":1})", R"({"id":"%","position":1})",
          R"({"id":"%","axis":"vertical"})", R"({"axis":"vertical","position":1})",
          R"({"id":"%","axis":"vertical","position":"1"})"}) {
        std::string text = bad;
        // The text without an id has no percent sign, and replace at npos would throw out_of_range
        // before the decoder was reached.
        if (const auto at = text.find('%'); at != std::string::npos)
            text.replace(at, 1, guide.id.toString());
        EXPECT_THROW(json::decode<PageGuide>(json::parse(text)), JsonDecodeError) << text;
    }
}

TEST_F(GuidesTest, EditsOfTheCanvasAreOneEntryEach) {
    ProjectEditor& editor = openWithGuides();
    const Project before = editor.getProject();
    const Uuid first = guides(editor)[0].id;

    editor.editCurrentDesign("New guide",
                             [](Design& page) { page.addGuide(Axis::vertical, 540.5); });
    EXPECT_EQ(guides(editor).size(), 3u);
    EXPECT_EQ(guides(editor)[2].position, 541);
    editor.editCurrentDesign("Delete guide", [&](Design& page) { page.removeGuide(first); });
    editor.editCurrentDesign("Clear guides", [](Design& page) { page.clearGuides(); });
    EXPECT_FALSE(editor.getCurrentDesign().guides);
    EXPECT_EQ(editor.getHistory().applied,
              (std::vector<std::string>{"New guide", "Delete guide", "Clear guides"}));
    // Index -1 lies before the first entry, so all three edits are undone in one call.
    editor.undoToEntry(-1);
    EXPECT_EQ(editor.getProject(), before);
}

TEST_F(GuidesTest, ACommittedMoveIsAnEntryEvenWhenNoGuideMatches) {
    ProjectEditor& editor = openWithGuides();
    const Project before = editor.getProject();
    const Uuid second = guides(editor)[1].id;

    editor.moveGuide(second, -20.5, false);
    EXPECT_EQ(guides(editor)[1].position, -21);
    EXPECT_EQ(guides(editor)[0].position, 100);
    EXPECT_EQ(editor.getUndoName(), "Move guide");
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);

    // The undo above left the stack empty, so the single entry counted below comes from this move,
    // which matched no guide.
    editor.moveGuide(Uuid::random(), 5, false);
    EXPECT_EQ(editor.getCurrentDesign(), before.designs[0]);
    EXPECT_EQ(editor.getUndoName(), "Move guide");
    EXPECT_EQ(editor.getUndoStack().size(), 1u);
}

TEST_F(GuidesTest, ALiveMoveStaysInsideTheDragsGesture) {
    ProjectEditor& editor = openWithGuides();
    const Project before = editor.getProject();
    const Uuid first = guides(editor)[0].id;

    editor.beginGesture("Move guide");
    // Each call gives the new position, not a distance, and is rounded by itself: 101, then 151,
    // then 180.
    for (double x : {101.2, 150.6, 180.49}) editor.moveGuide(first, x, true);
    EXPECT_EQ(guides(editor)[0].position, 180);
    EXPECT_FALSE(editor.hasPendingSave());  // the end of the gesture saves
    editor.endGesture();
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Move guide"});
    EXPECT_TRUE(editor.hasPendingSave());
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);

    // Without a gesture of the caller's, one named "Edit" opens.
    editor.moveGuide(first, 3, true);
    EXPECT_TRUE(editor.isGestureOpen());
    EXPECT_EQ(editor.getUndoName(), "Edit");
    editor.endGesture();
}

}  // namespace
}  // namespace pelmora
