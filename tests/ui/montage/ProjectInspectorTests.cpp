// The montage's project inspector on a real editor: the name committed by Return only (and
// brought back by undo), every catalogue format, the frame-rate and canvas chips and the well,
// the counts, the saved time, and the project file shown in the file manager.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include "editor/ProjectEditor.h"
#include "state/ProjectStore.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiTest.h"
#include "templates/Formats.h"
#include "ui/kit/Controls.h"
#include "ui/montage/inspector/ProjectInspector.h"

namespace pelmora {
namespace {

// Tests share the app and the recording desktop of UiTest. The inspector is built on whatever
// editor the app has open, so a project has to be opened first, with openVideo or app->openEditor.
class ProjectInspectorTest : public testing::UiTest {
protected:
    ProjectEditor& openVideo(const std::string& name = "Reel") {
        return openProject(name, Workspace::montage);
    }
    ProjectInspector& makeInspector() {
        auto& inspector = make<ProjectInspector>(*app->getEditor());
        show(inspector, {300, 720});
        return inspector;
    }
    // Entry names in stack order, the newest last: tests read back() right after an action, or
    // compare the whole list to show that nothing else was recorded.
    std::vector<std::string> history() const {
        std::vector<std::string> names;
        for (const auto& entry : app->getEditor()->getUndoStack()) names.push_back(entry.name);
        return names;
    }
    // Selecting everything first makes the keys replace the old text; otherwise they would be
    // inserted into it. No Return is sent, so the text stays uncommitted until the test presses
    // it.
    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
};

TEST_F(ProjectInspectorTest, ReturnRenamesAndLeavingTheFieldDoesNot) {
    ProjectEditor& editor = openVideo("Reel");
    ProjectInspector& inspector = makeInspector();
    QLineEdit* field = inspector.nameField();
    EXPECT_EQ(field->text(), "Reel");

    // Typed, then the focus moves away: the project keeps its name, the field the text.
    type(field, "Draft");
    // QLineEdit emits editingFinished on focus loss as well as on Return, so an inspector that
    // renamed on that signal would fail the checks below.
    inspector.revealButton()->setFocus();
    settle();
    EXPECT_EQ(editor.getProject().name, "Reel");
    EXPECT_EQ(field->text(), "Draft");
    EXPECT_TRUE(history().empty());

    // Return stores the trimmed name and the field shows it.
    type(field, "  Summer cut  ");
    // The two spaces on each side go and the one between the words stays.
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(editor.getProject().name, "Summer cut");
    EXPECT_EQ(field->text(), "Summer cut");
    // Comparing the whole list shows that the abandoned "Draft" left no entry and that Return
    // recorded one rename, not two.
    EXPECT_EQ(history(), std::vector<std::string>{"Rename"});

    // Blank: nothing recorded.
    type(field, "   ");
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(editor.getProject().name, "Summer cut");
    // The one entry is still the rename to "Summer cut".
    EXPECT_EQ(history().size(), 1u);

    // Undo brings the old name back into the field; an agent's rename too.
    editor.undo();
    // One undo is enough to get from "Summer cut" to "Reel", because the blank name added no step
    // in between.
    settle();
    EXPECT_EQ(field->text(), "Reel");
    // This rename goes to the editor and not through the field, so the field has to follow changes
    // of the project itself.
    editor.renameProject("From the agent");
    settle();
    EXPECT_EQ(field->text(), "From the agent");
}

TEST_F(ProjectInspectorTest, EveryCatalogueFormatResizesEvenWhenEqual) {
    ProjectEditor& editor = openVideo();
    ProjectInspector& inspector = makeInspector();
    // Built without a parent, so the unique_ptr is the owner. The menu is never popped up: its
    // actions are triggered directly.
    std::unique_ptr<QMenu> menu(inspector.buildFormatMenu(nullptr));
    const auto formats = FormatItem::all();
    // The loop uses one index for both lists, so a difference in length has to stop the test here.
    ASSERT_EQ(menu->actions().size(), qsizetype(formats.size()));
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const CanvasFormat& format = formats[i].format;
        QAction* item = menu->actions()[qsizetype(i)];
        EXPECT_EQ(item->text().toStdString(), format.name + " · " + format.getRatioLabel());
        // Counted anew before each trigger, so that one entry is demanded for each format,
        // including one the project may already have.
        const std::size_t entries = editor.getUndoStack().size();
        item->trigger();
        settle();
        EXPECT_EQ(editor.getProject().format.id, format.id) << format.name;
        EXPECT_EQ(editor.getUndoStack().size(), entries + 1) << format.name;
        EXPECT_EQ(editor.getUndoStack().back().name, "Resize");
        // The button and the menu word a format differently: the menu gives name and ratio, the
        // button the ratio and size of formatLabel.
        EXPECT_EQ(inspector.formatButton()->text(), ProjectInspector::formatLabel(format));
    }
    // The last one again: still "Resize".
    const std::size_t entries = editor.getUndoStack().size();
    // After the loop the project already has this last format, so the trigger changes no value and
    // must still add an undo entry.
    menu->actions().back()->trigger();
    EXPECT_EQ(editor.getUndoStack().size(), entries + 1);
}

// formatLabel is static and takes the format as a value, so these cases need neither an editor nor
// an inspector.
TEST_F(ProjectInspectorTest, TheFormatLabelGivesTheRatioAndTheSize) {
    struct Case {
        CanvasFormat format;
        std::string label;
    };
    // 1080 × 1920 reduces by 120 to 9:16, and 1200 × 800 by 400 to 3:2. The paper formats show
    // their paper name instead, even at 1000 × 1000, where reducing the size would give 1:1.
    const Case cases[] = {
        {{"tiktok", "TikTok video", {1080, 1920}, "", true}, "9:16 · 1080 × 1920"},
        {{"a4", "A4 poster", {2480, 3508}, "", false}, "A4 · 2480 × 3508"},
        {{"a4", "A4 poster", {1000, 1000}, "", false}, "A4 · 1000 × 1000"},
        {{"letter", "Letter", {2550, 3300}, "", false}, "Letter · 2550 × 3300"},
        {{"custom", "Custom", {1200, 800}, "", false}, "3:2 · 1200 × 800"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProjectInspector::formatLabel(c.format).toStdString(), c.label);
}

TEST_F(ProjectInspectorTest, FrameRateAndCanvasChipsApplyAndShowTheirChoice) {
    ProjectEditor& editor = openVideo();
    ProjectInspector& inspector = makeInspector();
    auto selectedRates = [&] {
        std::vector<bool> out;
        for (Chip* chip : inspector.rateChips()) out.push_back(chip->isSelected());
        return out;
    };
    ASSERT_EQ(inspector.rateChips().size(), 4u);
    // A new video project runs at 30 fps, which is the third chip.
    EXPECT_EQ(selectedRates(), (std::vector<bool>{false, false, true, false}));
    // In the order of the chips. Starting from 30, the clicks go 24, 25, 30, 60, so each one is a
    // real change, the one on the initially selected chip too.
    const int rates[] = {24, 25, 30, 60};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(inspector.rateChips()[i]->text().toStdString(), std::to_string(rates[i]) + " fps");
        inspector.rateChips()[i]->click();
        settle();
        EXPECT_EQ(editor.getProject().timeline.fps, rates[i]);
        EXPECT_TRUE(inspector.rateChips()[i]->isSelected());
        EXPECT_EQ(history().back(), "Frame rate");
    }

    // No stored fill reads as black; "Black" stores none.
    EXPECT_FALSE(editor.getProject().timeline.canvas);
    // The fill chips are addressed by position: 0 is black, 1 is colour, 2 is blur.
    EXPECT_TRUE(inspector.fillChips()[0]->isSelected());
    EXPECT_EQ(inspector.fillLine()->text(), "Shows behind clips that don't fill the frame.");
    // isVisible is also false for a child of a hidden widget, so the visibility checks mean
    // something only because makeInspector shows the panel.
    EXPECT_FALSE(inspector.colorWell()->isVisible());
    // Black is already selected and the stored value stays empty, yet the click is recorded as
    // "Canvas".
    inspector.fillChips()[0]->click();
    EXPECT_FALSE(editor.getProject().timeline.canvas);
    EXPECT_EQ(history().back(), "Canvas");

    // "Color" applies the navy default; the well shows it.
    inspector.fillChips()[1]->click();
    settle();
    EXPECT_EQ(editor.getProject().timeline.canvas, CanvasFill::color(ProjectInspector::defaultFill));
    // Components run from 0 to 1, so the navy is 14, 18, 40 on the 0 to 255 scale. The tolerance
    // takes up floating-point rounding.
    EXPECT_NEAR(ProjectInspector::defaultFill.r * 255, 14, 1e-9);
    EXPECT_NEAR(ProjectInspector::defaultFill.g * 255, 18, 1e-9);
    EXPECT_NEAR(ProjectInspector::defaultFill.b * 255, 40, 1e-9);
    EXPECT_TRUE(inspector.fillChips()[1]->isSelected());
    EXPECT_TRUE(inspector.colorWell()->isVisible());
    // With a colour the well takes the place of the explaining line.
    EXPECT_FALSE(inspector.fillLine()->isVisible());

    // A colour from the well is applied and becomes the chip's colour.
    const RGBA pink{1, 0.2, 0.6, 1};
    // Called directly, so no colour dialog has to be driven.
    inspector.pickFillColor(pink);
    settle();
    EXPECT_EQ(editor.getProject().timeline.canvas, CanvasFill::color(pink));
    EXPECT_EQ(inspector.colorWell()->color(), pink);
    // Blur overwrites the colour stored in the project. The pink that returns with the next click
    // on "Color" can therefore come only from the inspector's own memory.
    inspector.fillChips()[2]->click();
    settle();
    EXPECT_EQ(editor.getProject().timeline.canvas, CanvasFill::blur());
    EXPECT_EQ(inspector.fillLine()->text(), "A blurred copy of each clip fills the empty space.");
    inspector.fillChips()[1]->click();
    EXPECT_EQ(editor.getProject().timeline.canvas, CanvasFill::color(pink));
}

TEST_F(ProjectInspectorTest, AnotherStoredColourOpenedAnewLeavesTheChipOnNavy) {
    Project project = makeProject("Coloured");
    project.workspace = Workspace::montage;
    const RGBA teal{0, 0.5, 0.5, 1};
    project.timeline.canvas = CanvasFill::color(teal);
    // The colour is in the project before the inspector exists, so it never passes through
    // pickFillColor.
    app->openEditor(project);
    settle();
    ProjectEditor& editor = *app->getEditor();
    ProjectInspector& inspector = makeInspector();
    EXPECT_EQ(inspector.colorWell()->color(), teal);
    // Black clears the stored teal. "Color" then applies the inspector's remembered colour, which
    // is still the navy default because displaying teal in the well does not change it.
    inspector.fillChips()[0]->click();
    inspector.fillChips()[1]->click();
    EXPECT_EQ(editor.getProject().timeline.canvas, CanvasFill::color(ProjectInspector::defaultFill));
}

TEST_F(ProjectInspectorTest, TheCountsAndTheLength) {
    Project project = makeProject("Counts");
    project.workspace = Workspace::montage;
    EXPECT_EQ(ProjectInspector::lengthText(project), "0:00.00");
    // One clip ending at 1 h 2 min 5.5 s at 30 fps.
    Clip clip;
    clip.start = 0;
    // 3725.5 s is 3600 + 2 × 60 + 5.5, and the half second is 15 frames at 30 fps. The last two
    // digits are thus frames; hundredths would read 50.
    clip.duration = 3725.5;
    project.timeline.fps = 30;
    Track track;
    track.clips.push_back(clip);
    project.timeline.tracks.push_back(track);
    EXPECT_EQ(ProjectInspector::lengthText(project), "1:02:05.15");

    Project empty = makeProject("Empty");
    empty.workspace = Workspace::montage;
    app->openEditor(empty);
    settle();
    ProjectInspector& inspector = makeInspector();
    // The expected track and design counts are read from the open project, so the test does not
    // depend on what a new project starts with.
    const Project& shown = app->getEditor()->getProject();
    EXPECT_EQ(inspector.statValue(0)->text(), "0:00.00");
    EXPECT_EQ(inspector.statValue(1)->text(), "0");
    EXPECT_EQ(inspector.statValue(2)->text(), QString::number(shown.timeline.tracks.size()));
    EXPECT_EQ(inspector.statValue(3)->text(), QString::number(shown.designs.size()));
}

TEST_F(ProjectInspectorTest, SavedShowsOnlyAfterASaveAndRevealGivesTheProjectFile) {
    ProjectEditor& editor = openVideo();
    ProjectInspector& inspector = makeInspector();
    EXPECT_TRUE(inspector.savedText().isEmpty());
    EXPECT_FALSE(inspector.savedLabel()->isVisible());
    bool saved = false;
    // The callback takes the result of the write, so a failed save leaves the flag false and the
    // wait below fails. The flag is captured by reference and has to outlive the callback.
    editor.save([&](bool written) { saved = written; });
    ASSERT_TRUE(testing::runEventsUntil([&] { return saved; }));
    settle();
    EXPECT_TRUE(inspector.savedText().startsWith("Saved "));
    EXPECT_TRUE(inspector.savedLabel()->isVisible());

    inspector.revealButton()->click();
    // The fixture's desktop records what would be revealed, so the path can be checked here.
    ASSERT_EQ(desktop.revealedItems.size(), 1u);
    const std::string file = desktop.revealedItems[0].string();
    EXPECT_TRUE(file.ends_with("/Projects/" + editor.getProject().id.toString() + ".json")) << file;
    const std::string upper = editor.getProject().id.toString();
    // The file is named after the id as toString writes it, in upper case. On a case-sensitive
    // file system another spelling would name a different file.
    EXPECT_EQ(upper, QString::fromStdString(upper).toUpper().toStdString());
    EXPECT_EQ(inspector.revealButton()->text(), "Show in File Manager");
    EXPECT_TRUE(std::string(ProjectInspector::tip).ends_with(", Ctrl+B splits."));
}

}  // namespace
}  // namespace pelmora
