// The history panel on a real editor: the icon of each undo name, the rows and their current
// and faded states after edits, jumps back and forward by clicks, and the footer.

#include <gtest/gtest.h>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorLayerPanel.h"
#include "ui/design/HistoryPanel.h"
#include "ui/design/LayersPanelFixture.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

// Several names hold words of two groups, and these rows pin which group wins. "Mask brush" takes
// the brush icon but "Delete mask" the mask icon, and "Delete guide" goes to the trash while
// "Remove guide" gets the arrows. Reordering the groups in iconName can break such rows while the
// plain names still pass. The last two rows cover an unmatched and an empty name, which share the
// fallback icon.
TEST(HistoryIcons, FirstMatchingGroupWins) {
    const std::pair<const char*, const char*> cases[] = {
        {"Paint", "paintbrush.pointed"},
        {"Liquify", "paintbrush.pointed"},
        {"Mask brush", "paintbrush.pointed"},
        {"Delete mask", "theatermask.and.paintbrush"},
        {"Group layers", "folder"},
        {"Group blend mode", "folder"},
        {"Move guide", "arrow.up.and.down.and.arrow.left.and.right"},
        {"Remove guide", "arrow.up.and.down.and.arrow.left.and.right"},
        {"Resize", "arrow.up.and.down.and.arrow.left.and.right"},
        {"Perspective", "arrow.up.and.down.and.arrow.left.and.right"},
        {"Gaussian Blur", "camera.filters"},
        {"Add text", "textformat"},
        {"Delete", "trash"},
        {"Delete guide", "trash"},
        {"Canvas size", "crop"},
        {"Image size", "crop"},
        {"Trim", "crop"},
        {"Add page", "circle.dashed"},
        {"", "circle.dashed"},
    };
    for (const auto& [name, icon] : cases) EXPECT_EQ(HistoryPanel::iconName(name), icon) << name;
}

using HistoryPanelTest = testing::LayersPanelTest;

// One row reduced to plain values, so a whole panel can be compared with a literal list in a
// single EXPECT_EQ.
struct Shown {
    std::string title;
    bool current;
    bool faded;
    bool operator==(const Shown&) const = default;
};

// GoogleTest finds this through the argument's namespace and prints a mismatch as, say, "Lock
// (faded)" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << s.title << (s.current ? " (current)" : "") << (s.faded ? " (faded)" : "");
}

// Copies the values out, so a result stays usable after later edits change the rows.
std::vector<Shown> shownOf(const HistoryPanel& panel) {
    std::vector<Shown> out;
    for (HistoryRow* row : panel.rows()) out.push_back({row->title().toStdString(), row->isCurrent(), row->isFaded()});
    return out;
}

TEST_F(HistoryPanelTest, JumpsBackAndForwardByClicks) {
    openWith({testing::makeShapeLayer({{0, 0}, {50, 50}})});
    QWidget& host = make<QWidget>();
    auto* panel = new HistoryPanel(editor(), &host);
    panel->setGeometry(0, 0, 276, 600);
    show(host, {276, 600});
    // With no edits there is already one row, "Open", standing for the state before the first
    // step. Row n is therefore the state after n edits.
    EXPECT_EQ(shownOf(*panel), (std::vector<Shown>{{"Open", true, false}}));
    EXPECT_EQ(panel->footer()->text().toStdString(),
              "0 steps · Ctrl+Z goes back one, Shift+Ctrl+Z forward. A new change drops the faded steps.");

    // Three edits A, B, C.
    const Uuid id = layer(0).id;
    toggleLayerVisibility(editor(), id);
    toggleLayerLock(editor(), id);
    renameLayer(editor(), id, "C");
    settle();
    EXPECT_EQ(shownOf(*panel), (std::vector<Shown>{{"Open", false, false},
                                                   {"Hide", false, false},
                                                   {"Lock", false, false},
                                                   {"Rename", true, false}}));
    // Looks the row up at each click, so no row pointer is kept across a settle.
    const auto clickRow = [&](std::size_t position) {
        HistoryRow* row = panel->rows().at(position);
        testing::click(row, QPointF(row->width() - 10, row->height() / 2.0));
        settle();
    };
    // Three edits are applied and row 1 keeps one, so this undoes Rename and then Lock. The layer
    // stays hidden, but is unlocked and has its first name again.
    clickRow(1);
    EXPECT_FALSE(layer(0).isVisible);
    EXPECT_FALSE(layer(0).isLocked);
    EXPECT_EQ(layer(0).name, "Shape");
    EXPECT_EQ(shownOf(*panel), (std::vector<Shown>{{"Open", false, false},
                                                   {"Hide", true, false},
                                                   {"Lock", false, true},
                                                   {"Rename", false, true}}));
    // The faded rows draw at 0.45: the current row's fill is brighter than theirs.
    const QImage picture = grab(*panel);
    // Averages the row without its outer 30 pixels on the left, 10 on the right and 4 at top and
    // bottom.
    const auto rowMean = [&](std::size_t position) {
        const QRect r = panel->rows().at(position)->geometry();
        return testing::meanColour(picture, QRect(r.left() + 30, r.top() + 4, r.width() - 40, r.height() - 8));
    };
    // The margin of 8 levels keeps a slight rendering difference from passing as a highlight.
    EXPECT_GT(rowMean(1).blue(), rowMean(2).blue() + 8);

    clickRow(2);  // the next redo: one step
    EXPECT_TRUE(layer(0).isLocked);
    EXPECT_EQ(layer(0).name, "Shape");
    clickRow(1);
    clickRow(3);  // two faded: two steps
    EXPECT_EQ(layer(0).name, "C");
    EXPECT_EQ(editor().getHistory().applied.size(), 3u);
    // Clicking the current row changes nothing.
    clickRow(3);
    // An empty undone list, after the three applied steps seen above, shows that the click took no
    // step back.
    EXPECT_EQ(editor().getHistory().undone.size(), 0u);
}

TEST_F(HistoryPanelTest, OpenUndoesEverythingAndANewEditDropsTheFadedRows) {
    openWith({testing::makeShapeLayer({{0, 0}, {50, 50}})});
    QWidget& host = make<QWidget>();
    auto* panel = new HistoryPanel(editor(), &host);
    panel->setGeometry(0, 0, 276, 600);
    show(host, {276, 600});
    const Uuid id = layer(0).id;
    toggleLayerVisibility(editor(), id);
    toggleLayerVisibility(editor(), id);
    toggleLayerLock(editor(), id);
    renameLayer(editor(), id, "Moved");
    toggleLayerLock(editor(), id);
    settle();
    // The row positions used below rest on this order. The second lock toggle unlocks the layer
    // but is still named "Lock", so titles can repeat.
    ASSERT_EQ(editor().getHistory().applied,
              (std::vector<std::string>{"Hide", "Show", "Lock", "Rename", "Lock"}));
    HistoryRow* open = panel->rows().at(0);
    EXPECT_EQ(open->icon(), "doc");
    // Row 4 is the fourth edit, "Rename", which belongs to no icon group.
    EXPECT_EQ(panel->rows().at(4)->icon(), "circle.dashed");
    testing::click(open, open->rect().center());
    settle();
    EXPECT_TRUE(editor().getHistory().applied.empty());
    EXPECT_EQ(panel->footer()->text().toStdString(),
              "0 steps · Ctrl+Z goes back one, Shift+Ctrl+Z forward. A new change drops the faded steps.");
    const std::vector<Shown> shown = shownOf(*panel);
    // Five edits plus "Open" make six rows, all still listed after the jump. The assert also
    // guards the indexing that follows.
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_TRUE(shown[0].current);
    for (std::size_t i = 1; i < 6; ++i) EXPECT_TRUE(shown[i].faded) << i;

    renameLayer(editor(), id, "Fresh");
    settle();
    // The new edit replaces all five undone steps, so six rows shrink to two.
    EXPECT_EQ(shownOf(*panel), (std::vector<Shown>{{"Open", false, false}, {"Rename", true, false}}));
    EXPECT_EQ(panel->footer()->text().toStdString().substr(0, 7), "1 steps");
}

}  // namespace
}  // namespace pelmora
