/*
 * Checks what adjustment edits leave stored in a project, using a real editor for everything but
 * the mixer padding. A page is opened with two layers, and a change goes in either by layer id,
 * reaching the adjustment layer's content, or through the selection, reaching the selected layer's
 * own adjustments. The table test compares whole contents, so a change that touches a neighbouring
 * field fails too. The fixture has to open a page before its readers are called, because they look
 * layers up by the ids it saved.
 */
#include "editor/AdjustmentChanges.h"

#include <gtest/gtest.h>

#include "editor/EditorFixture.h"
#include "editor/ProjectEditor.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::makeLayer;
using Content = AdjustmentLayerContent;

// A page with a plain layer (selected) and an adjustment layer, changed through the editor's two
// paths as the adjustment editors change them.
class AdjustmentChangesTest : public EditorTest {
protected:
    // Saves both layers in the fixture so that their ids outlive the move of the project into the
    // editor. The adjustment layer is at index 1, which the table test relies on when it replaces
    // the content. Selecting the plain layer keeps the two paths apart: an edit that follows the
    // selection can't land on the adjustment layer.
    ProjectEditor& openPage(AdjustmentKind kind) {
        Project project = makeProject();
        plain = makeLayer("Plain");
        adjustment = makeLayer("Adjustment");
        adjustment.content = LayerContent::adjustment(Content::makeDefault(kind));
        project.designs.mutableAt(0).layers = {plain, adjustment};
        ProjectEditor& editor = open(std::move(project));
        editor.setSelection({plain.id});
        return editor;
    }
    // Returns a copy of the adjustment layer's content. Nothing is checked on the way, so the
    // layer must exist and still hold adjustment content.
    Content stored(const ProjectEditor& editor) const {
        return *editor.getCurrentDesign().findLayer(adjustment.id)->content.get<LayerContent::Adjustment>();
    }
    Adjustments own(const ProjectEditor& editor) const {
        return editor.getCurrentDesign().findLayer(plain.id)->adjustments;
    }

    Layer plain, adjustment;
};

// Each row seeds a default content, applies one change and states the result as a second edit of
// the seeded content.
TEST_F(AdjustmentChangesTest, ContentChangesTable) {
    namespace LC = AdjustmentLayerChanges;
    // Both functions edit in place. A row whose expected function does nothing says that the
    // change must leave the seeded content as it was.
    struct Case {
        const char* name;
        AdjustmentKind kind;
        std::function<void(Content&)> seed;
        LC::Change change;
        std::function<void(Content&)> expected;
    };
    const auto none = [](Content&) {};
    // Numeric arguments are zero-based: balance (0, 1, 0.3) writes the second component of the
    // shadows, giving {0, 0.3, 0}, while component 3 of a three-part range is ignored. Likewise
    // mixer (2, 3, -0.5) writes the fourth value of the blue row.
    const std::vector<Case> cases{
        {"posterize rounds halves away", AdjustmentKind::posterize, none, LC::setPosterizeLevels(7.5),
         [](Content& c) { c.posterizeLevels = 8; }},
        {"balance of the shadows", AdjustmentKind::colorBalance, none, LC::setColorBalance(0, 1, 0.3),
         [](Content& c) { c.colorBalance.shadows = {0, 0.3, 0}; }},
        {"balance beyond its components", AdjustmentKind::colorBalance, none, LC::setColorBalance(2, 3, 0.3), none},
        {"tint on is the fixed tint", AdjustmentKind::blackWhite, [](Content& c) { c.blackWhite.tint = RGBA{0, 0, 1, 1}; },
         LC::setTint(true), [](Content& c) { c.blackWhite.tint = LC::fixedTint; }},
        {"auto drops the tint", AdjustmentKind::blackWhite,
         [](Content& c) { c.blackWhite = {1, 1, 1, 1, 1, 1, RGBA{0, 0, 1, 1}}; }, LC::autoBlackWhite(),
         [](Content& c) { c.blackWhite = BlackWhite{}; }},
        {"monochrome from the default red row", AdjustmentKind::channelMixer, none, LC::setMonochrome(true),
         [](Content& c) {
             c.channelMixer.monochrome = true;
             // Turning monochrome on replaces a red row still at its default with this mix. The
             // next row shows the limit: an edited {1, 0, 0, 0.1} stays, and the flag alone
             // changes.
             c.channelMixer.red = {0.4, 0.4, 0.2, 0};
         }},
        {"monochrome keeps an edited red row", AdjustmentKind::channelMixer,
         [](Content& c) { c.channelMixer.red = {1, 0, 0, 0.1}; }, LC::setMonochrome(true),
         [](Content& c) { c.channelMixer.monochrome = true; }},
        {"monochrome off changes only the flag", AdjustmentKind::channelMixer,
         [](Content& c) {
             c.channelMixer.monochrome = true;
             c.channelMixer.red = {1, 0, 0, 0};
         },
         LC::setMonochrome(false), [](Content& c) { c.channelMixer.monochrome = false; }},
        {"mixer row of the blue output", AdjustmentKind::channelMixer, none, LC::setChannelMixer(2, 3, -0.5),
         [](Content& c) { c.channelMixer.blue = {0, 0, 1, -0.5}; }},
        {"a zero shift leaves no entry", AdjustmentKind::selectiveColor,
         [](Content& c) { c.selectiveColor.shifts[SelectiveColor::Family::neutrals] = {0, 0, 0, 0.1}; },
         LC::setSelectiveShift(SelectiveColor::Family::neutrals, 3, 0),
         [](Content& c) { c.selectiveColor.shifts.erase(SelectiveColor::Family::neutrals); }},
        {"a shift of an absent family", AdjustmentKind::selectiveColor, none,
         LC::setSelectiveShift(SelectiveColor::Family::blues, 1, -0.2),
         [](Content& c) { c.selectiveColor.shifts[SelectiveColor::Family::blues] = {0, -0.2, 0, 0}; }},
        {"a neutral mixer is none", AdjustmentKind::cameraRaw,
         [](Content& c) { c.adjustments.mixer = ColorMixer{}; }, LC::setMixer(ColorMixer{}),
         [](Content& c) { c.adjustments.mixer.reset(); }},
        {"a neutral grading is none", AdjustmentKind::cameraRaw, none,
         LC::setGrading([] {
             // A balance and a midtone hue by themselves still count as neutral, so the content is
             // expected to stay at its default.
             ColorGrading g;
             g.balance = 0.6;
             g.midtones.hue = 100;
             return g;
         }()),
         none},
        {"the green curve alone", AdjustmentKind::curves, none, LC::setCurve(2, {{0, 0.1}, {1, 0.9}}),
         [](Content& c) { c.adjustments.curves.green = {{0, 0.1}, {1, 0.9}}; }},
        {"reset of the content's own kind", AdjustmentKind::levels,
         [](Content& c) {
             // The threshold isn't part of the levels, yet it is expected back at 0.5, so a reset
             // reaches beyond the fields of the content's kind.
             c.adjustments.levels = {0.9, 0.1, 2, 0.5, 0.4};
             c.threshold = 0.1;
         },
         LC::reset(),
         [](Content& c) {
             c.adjustments.levels = Levels{};
             c.threshold = 0.5;
         }},
    };
    for (const Case& c : cases) {
        ProjectEditor& editor = openPage(c.kind);
        Content before = stored(editor);
        c.seed(before);
        // The seed is written straight into the page, without an undo entry, so that the change
        // under test starts from it.
        editor.applyWithoutUndo([&](Project& p) {
            p.designs.mutableAt(0).layers.mutableAt(1).content = LayerContent::adjustment(before);
        });
        // Starting from the seeded content rather than the default lets a row name just the fields
        // its change affects.
        Content expected = before;
        c.expected(expected);
        // The layer is addressed by id, although the plain layer is the one selected.
        editor.adjustLayerLive(adjustment.id, c.name, c.change);
        EXPECT_EQ(stored(editor), expected) << c.name;
    }
}

// The edits pile up on the selected plain layer. The values are read after the fourth live edit,
// which also shows that later edits keep what earlier ones set.
TEST_F(AdjustmentChangesTest, OwnAdjustmentsThroughTheSelectionPair) {
    ProjectEditor& editor = openPage(AdjustmentKind::exposure);
    const LayerEditing editing = makeLayerEditing(editor);
    editing.live("Fade", AdjustmentChanges::setValue(AdjustmentKey::fade, 0.3));
    // Channel 9 ends up in the rgb curve, as the check below expects; in the table above, channel
    // 2 is green.
    editing.live("Curves", AdjustmentChanges::setCurve(9, {{0, 0.2}, {1, 1}}));
    editing.live("Levels", AdjustmentChanges::setLevels(LevelsField::outBlack, 0.95));
    ColorMixer three;
    // A single band is given, and padding brings the mixer to eight with this band still first.
    three.bands = {{0.1, 0, 0}};
    editing.live("Color Mixer", AdjustmentChanges::setMixer(makeEightBandMixer(three)));
    Adjustments a = own(editor);
    EXPECT_EQ(a.fade, 0.3);
    EXPECT_EQ(a.curves.rgb, (std::vector<Point>{{0, 0.2}, {1, 1}}));
    EXPECT_EQ(a.levels.outBlack, 0.95);
    ASSERT_TRUE(a.mixer);
    EXPECT_EQ(a.mixer->bands.size(), 8u);
    EXPECT_EQ(a.mixer->bands[0], (ColorMixer::Band{0.1, 0, 0}));
    editing.edit("Invert", AdjustmentChanges::setInvert(true));
    EXPECT_TRUE(own(editor).invert);
    // The reset has to clear the live edits as well as the inversion, since the whole value is
    // compared with the default.
    editing.edit("Reset adjustments", AdjustmentChanges::reset());
    EXPECT_EQ(own(editor), Adjustments::makeDefault());
    // The adjustment layer was not selected and kept its own content.
    EXPECT_EQ(stored(editor), Content::makeDefault(AdjustmentKind::exposure));
}

// An absent mixer and one without bands both become the neutral mixer, and ten bands are cut to
// eight.
TEST(EightBandMixer, PadsCutsAndKeepsBands) {
    EXPECT_EQ(makeEightBandMixer(std::nullopt), ColorMixer{});
    ColorMixer ten;
    ten.bands = std::vector<ColorMixer::Band>(10, {0.5, 0.5, 0.5});
    EXPECT_EQ(makeEightBandMixer(ten).bands, std::vector<ColorMixer::Band>(8, {0.5, 0.5, 0.5}));
    ColorMixer none;
    none.bands.clear();
    EXPECT_EQ(makeEightBandMixer(none), ColorMixer{});
    // The padded neutral mixer is stored as absent, in line with the neutral mixer row of the
    // table.
    EXPECT_FALSE(storedMixer(makeEightBandMixer(none)));
}

}  // namespace
}  // namespace pelmora
