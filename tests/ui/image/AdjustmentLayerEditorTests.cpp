/*
 * Works the adjustment layer editor through its real controls and checks what is stored in the
 * layer, what the controls then show and which undo entries result. Most tests open a project with
 * a shape under one adjustment layer, act on sliders, pickers, chips or colour wells, and read the
 * layer's content back. A run of live changes becomes one undo entry only after a pause, so tests
 * call advance() before they read history(). Changes from outside go through store(), which leaves
 * no entry and lets the editor catch up. The scope sentences and the gradient stops are tested
 * without a view.
 */
#include "ui/image/AdjustmentLayerEditor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include "editor/ProjectEditor.h"
#include "support/ui/UiTest.h"
#include "ui/image/ColorGradingControls.h"
#include "ui/image/ColorMixerControls.h"
#include "ui/image/CurveEditor.h"
#include "ui/image/EditorParts.h"
#include "ui/image/GradientMapControls.h"
#include "ui/image/HueSlider.h"
#include "ui/image/ImageEditorFixture.h"
#include "ui/image/LevelsControls.h"
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Switch.h"

namespace pelmora {
namespace {

using testing::findRow;
using testing::makeAdjustmentLayerOf;
using testing::makeShapeLayerFor;

// Keeps the adjustment at layer index 1, above a shape at index 0. The helpers rely on that index,
// so a test that wants other layers has to build them itself.
class AdjustmentLayerEditorTest : public testing::ImageEditorTest {
protected:
    // May be called again in one test for another kind. The history then starts empty, and the
    // view from the call before must not be used any more.
    AdjustmentLayerEditor& open(AdjustmentKind kind, int height = 900) {
        openWith({makeShapeLayerFor({{0, 0}, {400, 400}}), makeAdjustmentLayerOf(kind)});
        return layerEditor(1, height);
    }
    // Read it again after each change instead of keeping the reference, because a change may
    // replace the whole content.
    const AdjustmentLayerContent& stored() { return content(1); }
    // Stores a content without an undo entry; the host shows it.
    void store(const std::function<void(AdjustmentLayerContent&)>& change) {
        editor().applyWithoutUndo([&](Project& p) {
            Layer& l = p.designs.mutableAt(0).layers.mutableAt(1);
            // Layer 1 must still be an adjustment here. Its content is copied, changed and put
            // back whole, so change() may also give it another kind.
            AdjustmentLayerContent c = *l.content.get<LayerContent::Adjustment>();
            change(c);
            l.content = LayerContent::adjustment(c);
        });
        // The view follows the project through the event loop, so a test may look at the controls
        // as soon as store() returns.
        settle();
    }
    // Visibility is asked relative to the view, so rows hidden by the editor are left out whether
    // or not the window itself is on screen. The labels keep the order in which the rows are
    // found.
    static std::vector<QString> visibleRowLabels(QWidget& view) {
        std::vector<QString> labels;
        for (SliderRow* row : view.findChildren<SliderRow*>())
            if (row->isVisibleTo(&view)) labels.push_back(row->label());
        return labels;
    }
    // Finds the first control of that type with exactly this text that isn't hidden in the view.
    // It returns null when there is none, and callers use the result directly, so a changed label
    // stops the test hard.
    template <class Control>
    static Control* child(QWidget& view, const QString& text) {
        for (Control* c : view.findChildren<Control*>())
            if (c->text() == text && c->isVisibleTo(&view)) return c;
        return nullptr;
    }
};

// Clipping counts before the group: a clipped layer inside a group gets the sentence about
// clipping. The group's sentence comes only for a layer in a group that isn't clipped.
TEST(AdjustmentLayerScope, SentenceByPlace) {
    Layer top = makeAdjustmentLayerOf(AdjustmentKind::levels);
    Layer clipped = top;
    clipped.clipped = true;
    Layer clippedInGroup = clipped;
    clippedInGroup.parentID = Uuid::random();
    Layer inGroup = top;
    inGroup.parentID = Uuid::random();
    Layer notClipped = inGroup;
    notClipped.clipped = false;
    struct Case {
        const Layer& layer;
        std::string sentence;
    };
    const std::string clippedText = "Changes everything under it in the layer it's clipped to. Mask it to limit where.";
    const std::string groupText =
        "Changes everything under it (in its group when the group isn't Pass Through). Mask it to limit where.";
    for (const Case& c : {Case{top, "Changes everything under it. Mask it to limit where."},
                          Case{clipped, clippedText}, Case{clippedInGroup, clippedText},
                          Case{inGroup, groupText}, Case{notClipped, groupText}})
        EXPECT_EQ(AdjustmentLayerEditor::scopeSentence(c.layer), c.sentence);
}

// Every kind: its rows, the first row's value text and slider place (its range), the undo name
// of its first control; and a picture of each editor.
TEST_F(AdjustmentLayerEditorTest, EveryKindsControls) {
    // With no rows, the first text and position aren't looked at. An empty undo name means that
    // the kind has nothing to change and must leave the history empty.
    struct Case {
        AdjustmentKind kind;
        std::vector<QString> rows;
        QString firstText;
        int firstPosition;
        std::string undoName;
    };
    // The positions show a wrong range even where the text is right. Density's 25 % at 2500 and
    // Brightness's 0 at 5000 fit a slider of 10000 steps, with zero in the middle of a two-sided
    // range.
    const std::vector<Case> cases{
        {AdjustmentKind::brightnessContrast, {"Brightness", "Contrast"}, "0", 5000, "Brightness"},
        {AdjustmentKind::levels, {"Input black", "Midtones (gamma)", "Input white", "Output black", "Output white"}, "0", 0, "Levels"},
        {AdjustmentKind::curves, {}, "", 0, "Curves"},
        {AdjustmentKind::exposure, {"Exposure", "Gamma"}, "+0.00", 5000, "Exposure"},
        {AdjustmentKind::vibrance, {"Vibrance", "Saturation"}, "0", 5000, "Vibrance"},
        {AdjustmentKind::hueSaturation, {"Hue", "Saturation", "Lightness"}, "0°", 5000, "Hue"},
        {AdjustmentKind::colorBalance, {"Cyan – Red", "Magenta – Green", "Yellow – Blue"}, "0", 5000, "Color Balance"},
        {AdjustmentKind::blackWhite, {"Reds", "Yellows", "Greens", "Cyans", "Blues", "Magentas"}, "40", 4800, "Black & White"},
        {AdjustmentKind::photoFilter, {"Density"}, "25 %", 2500, "Density"},
        {AdjustmentKind::channelMixer, {"Red", "Green", "Blue", "Constant"}, "100 %", 7500, "Channel Mixer"},
        {AdjustmentKind::selectiveColor, {"Cyan", "Magenta", "Yellow", "Black"}, "0 %", 5000, "Selective Color"},
        {AdjustmentKind::invert, {}, "", 0, ""},
        {AdjustmentKind::posterize, {"Levels"}, "4", 667, "Posterize"},
        {AdjustmentKind::threshold, {"Threshold level"}, "128", 4980, "Threshold"},
        {AdjustmentKind::gradientMap, {}, "", 0, "Gradient Map"},
        {AdjustmentKind::cameraRaw,
         {"Exposure", "Contrast", "Highlights", "Shadows", "Whites", "Blacks", "Temperature", "Tint",
          "Vibrance", "Saturation", "Clarity", "Sharpness", "Vignette", "Grain", "Red hue", "Saturation",
          "Luminance", "Saturation", "Luminance", "Balance", "Blending"},
         "+0.00", 5000, "Exposure"},
    };
    // A new kind without a line in this table fails here.
    ASSERT_EQ(cases.size(), EnumNames<AdjustmentKind>::values.size());
    for (const Case& c : cases) {
        const std::string kindName(getRawValue(c.kind));
        // Camera Raw has 21 rows and gets a taller window than the others.
        AdjustmentLayerEditor& view = open(c.kind, c.kind == AdjustmentKind::cameraRaw ? 1500 : 720);
        EXPECT_EQ(view.titleLabel()->text().toStdString(), std::string(getTitle(c.kind)));
        EXPECT_EQ(visibleRowLabels(view), c.rows) << kindName;
        if (!c.rows.empty()) {
            SliderRow* first = findRow(view, c.rows[0]);
            // Ends the test here, since the row is dereferenced in the next lines.
            ASSERT_NE(first, nullptr) << kindName;
            EXPECT_EQ(first->valueLabel()->text(), c.firstText) << kindName;
            EXPECT_EQ(first->slider()->value(), c.firstPosition) << kindName;
        }
        // Taken before the change below, so the pictures show each kind with its default values.
        testing::saveShot(grab(*view.parentWidget()), "adjustment-layer-" + kindName);
        // The first control's change.
        if (!c.rows.empty())
            findRow(view, c.rows[0])->setUserValue(0.6);
        else if (auto* curve = view.findChild<CurveEditor*>())
            testing::drag(curve, curve->toView({0.5, 0.5}), curve->toView({0.5, 0.7}));
        else if (auto* map = view.findChild<GradientMapControls*>())
            map->reverseButton()->click();
        // Long enough to end the run, so that the change is in the history. Invert has no slider,
        // curve or gradient, so nothing was changed for it.
        advance(1);
        if (c.undoName.empty())
            EXPECT_TRUE(history().empty()) << kindName;
        else
            EXPECT_EQ(history(), std::vector<std::string>{c.undoName}) << kindName;
    }
}

// All of its changes are live: a quick run is one entry named after its first change.
TEST_F(AdjustmentLayerEditorTest, AQuickRunIsOneEntry) {
    AdjustmentLayerEditor& view = open(AdjustmentKind::brightnessContrast);
    findRow(view, "Brightness")->setUserValue(0.2);
    advance(0.5);
    findRow(view, "Contrast")->setUserValue(-0.3);
    // Just under the 0.7 that ends a run. Each change starts the wait again: 0.5 and 0.69 make
    // 1.19 in all, yet the run is still open.
    advance(0.69);
    findRow(view, "Contrast")->setUserValue(-0.4);
    advance(0.7);
    EXPECT_EQ(history(), std::vector<std::string>{"Brightness"});
    // The run before has ended, so this change starts a second entry with its own name.
    findRow(view, "Contrast")->setUserValue(-0.5);
    advance(0.7);
    EXPECT_EQ(history(), (std::vector<std::string>{"Brightness", "Contrast"}));
    // Only the last value of a run matters: -0.3 and -0.4 were stored on the way and are gone.
    EXPECT_EQ(stored().adjustments.brightness, 0.2);
    EXPECT_EQ(stored().adjustments.contrast, -0.5);
    // The controls were written in place, never rebuilt.
    EXPECT_EQ(view.buildCount(), 1);
}

TEST_F(AdjustmentLayerEditorTest, ResetRestoresTheWholeContent) {
    AdjustmentLayerEditor& view = open(AdjustmentKind::levels);
    // Threshold, colorize and gradient have no control in the levels editor. Changing them too
    // shows that a reset replaces the whole content and not just the values on view.
    store([](AdjustmentLayerContent& c) {
        c.adjustments.levels = {0.2, 0.7, 1.4, 0.1, 0.8};
        c.threshold = 0.9;
        c.colorize = true;
        c.gradient.clear();
    });
    view.reset();
    advance(1);
    EXPECT_EQ(stored(), AdjustmentLayerContent::makeDefault(AdjustmentKind::levels));
    EXPECT_EQ(history(), std::vector<std::string>{"Reset Levels"});
}

// The five values are independent: no slider holds or moves another.
TEST_F(AdjustmentLayerEditorTest, LevelsAreNeverClampedAgainstEachOther) {
    AdjustmentLayerEditor& view = open(AdjustmentKind::levels);
    findRow(view, "Input white")->setUserValue(0.5);
    findRow(view, "Input black")->setUserValue(0.9);
    findRow(view, "Output white")->setUserValue(0.2);
    findRow(view, "Output black")->setUserValue(0.7);
    // The order is input black, input white, gamma, output black, output white. Both pairs now
    // stand crossed, black above white.
    EXPECT_EQ(stored().adjustments.levels, (Levels{0.9, 0.5, 1, 0.7, 0.2}));
    EXPECT_EQ(findRow(view, "Input black")->valueLabel()->text(), "230");  // rounded
    // Rounding gives 200 where cutting off would give 199, so this value tells the two apart.
    store([](AdjustmentLayerContent& c) { c.adjustments.levels.inBlack = 199.7 / 255; });
    EXPECT_EQ(findRow(view, "Input black")->valueLabel()->text(), "200");
    EXPECT_EQ(findRow(view, "Midtones (gamma)")->valueLabel()->text(), "1.00");
}

TEST_F(AdjustmentLayerEditorTest, AGreenCurveEditChangesOnlyGreen) {
    AdjustmentLayerEditor& view = open(AdjustmentKind::curves);
    auto* picker = view.findChild<SegmentedControl*>();
    // Segment 2 is green, after the composite and red.
    testing::click(picker, picker->segmentRect(2).center());
    EXPECT_EQ(view.channel(), 2);
    auto* curve = view.findChild<CurveEditor*>();
    // Takes hold of the fourth of the five diagonal points, which is index 3 at 0.75, and pulls it
    // up.
    testing::drag(curve, curve->toView({0.75, 0.75}), curve->toView({0.75, 0.95}));
    const Curves& curves = stored().adjustments.curves;
    // The drag goes through whole pixels of the view, so the stored value is only close to 0.95.
    EXPECT_NEAR(curves.green[3].y, 0.95, 0.02);
    EXPECT_EQ(curves.rgb, Curves::identityPoints);
    EXPECT_EQ(curves.red, Curves::identityPoints);
    EXPECT_EQ(curves.blue, Curves::identityPoints);
    // Reset brings every channel back to the five diagonal points.
    view.reset();
    // Read anew through stored(), because the reference above was taken before the reset.
    EXPECT_EQ(stored().adjustments.curves, Curves{});
    EXPECT_EQ(view.channel(), 2);  // view state is not reset
}

TEST_F(AdjustmentLayerEditorTest, SliderFormatsAndPosterizeStoresWholeLevels) {
    AdjustmentLayerEditor& posterize = open(AdjustmentKind::posterize);
    // The whole number is what gets stored, not only what is shown: 7.6 becomes 8.
    findRow(posterize, "Levels")->setUserValue(7.6);
    EXPECT_EQ(stored().posterizeLevels, 8);
    EXPECT_EQ(findRow(posterize, "Levels")->valueLabel()->text(), "8");

    AdjustmentLayerEditor& exposure = open(AdjustmentKind::exposure);
    findRow(exposure, "Exposure")->setUserValue(0.5);
    EXPECT_EQ(findRow(exposure, "Exposure")->valueLabel()->text(), "+0.50");
    EXPECT_EQ(findRow(exposure, "Gamma")->valueLabel()->text(), "1.00");
    findRow(exposure, "Gamma")->setUserValue(2.5);
    // The exposure editor's Gamma writes the same field as the midtones of the levels editor.
    EXPECT_EQ(stored().adjustments.levels.gamma, 2.5);

    AdjustmentLayerEditor& hue = open(AdjustmentKind::hueSaturation);
    findRow(hue, "Hue")->setUserValue(-12.7);
    // Degrees are cut off, not rounded: -12.7 shows as -12°. The stored value keeps its fraction,
    // as the end of the test checks.
    EXPECT_EQ(findRow(hue, "Hue")->valueLabel()->text(), "-12°");
    // Colorize shows the hue strip and its saturation; the other mode's values are kept.
    auto* colorize = hue.findChild<Switch*>();
    testing::click(colorize, QRectF(colorize->rect()).center());
    EXPECT_TRUE(stored().colorize);
    EXPECT_TRUE(colorize->isOn());
    // The Hue row gives way to the hue strip, which isn't a SliderRow and so doesn't appear in
    // this list.
    EXPECT_EQ(visibleRowLabels(hue), (std::vector<QString>{"Saturation", "Lightness"}));
    auto* strip = hue.findChild<HueSlider*>();
    EXPECT_TRUE(strip->isVisibleTo(&hue));
    store([](AdjustmentLayerContent& c) { c.colorizeHue = 359.9; });
    // Rounding would show 360° here, so the strip cuts off as well.
    EXPECT_EQ(strip->valueLabel()->text(), "359°");
    testing::click(colorize, QRectF(colorize->rect()).center());
    EXPECT_EQ(stored().adjustments.hue, -12.7);
    EXPECT_EQ(findRow(hue, "Hue")->valueLabel()->text(), "-12°");
}

TEST_F(AdjustmentLayerEditorTest, ColourBalanceWritesTheChosenRange) {
    AdjustmentLayerEditor& view = open(AdjustmentKind::colorBalance);
    auto* picker = view.findChild<SegmentedControl*>();
    // The editor starts on the midtones, so the shadows have to be chosen first.
    EXPECT_EQ(picker->selected(), 1);
    testing::click(picker, picker->segmentRect(0).center());
    findRow(view, "Magenta – Green")->setUserValue(0.3);
    // The three numbers follow the order of the rows. Only the middle one changes, and the
    // midtones checked next stay at zero.
    EXPECT_EQ(stored().colorBalance.shadows, (std::array<double, 3>{0, 0.3, 0}));
    EXPECT_EQ(stored().colorBalance.midtones, (std::array<double, 3>{0, 0, 0}));
    auto* preserve = child<QCheckBox>(view, "Preserve luminosity");
    preserve->click();
    EXPECT_FALSE(stored().colorBalance.preserveLuminosity);
    advance(1);
    // The slider and the checkbox fell into one run, so there is one entry.
    EXPECT_EQ(history(), std::vector<std::string>{"Color Balance"});
}

TEST_F(AdjustmentLayerEditorTest, BlackAndWhiteTintAndAuto) {
    AdjustmentLayerEditor& view = open(AdjustmentKind::blackWhite);
    auto* tint = child<QCheckBox>(view, "Tint");
    auto* well = view.findChild<ColorWell*>();
    // The colour well belongs to the tint and stays hidden while there is none.
    EXPECT_FALSE(well->isVisibleTo(&view));
    tint->click();
    EXPECT_EQ(stored().blackWhite.tint, AdjustmentLayerChanges::fixedTint);
    EXPECT_TRUE(well->isVisibleTo(&view));
    // A colour of the user's own, so that the next two clicks can show that it isn't remembered:
    // off removes the tint, and on again brings the fixed one.
    view.update("Tint", AdjustmentLayerChanges::setTintColor({0.1, 0.2, 0.9, 1}));
    EXPECT_EQ(well->color(), (RGBA{0.1, 0.2, 0.9, 1}));
    tint->click();
    EXPECT_FALSE(stored().blackWhite.tint);
    tint->click();
    EXPECT_EQ(stored().blackWhite.tint, AdjustmentLayerChanges::fixedTint);
    findRow(view, "Reds")->setUserValue(-2);
    EXPECT_EQ(findRow(view, "Reds")->valueLabel()->text(), "-200");
    // Ends the run that the first click on Tint named. Without the pause, Auto would join it and
    // get no entry.
    advance(1);
    child<QAbstractButton>(view, "Auto")->click();
    // Auto puts back the defaults of the whole group, so it removes the tint along with the
    // changed Reds.
    EXPECT_EQ(stored().blackWhite, BlackWhite{});
    advance(1);
    EXPECT_EQ(history(), (std::vector<std::string>{"Tint", "Auto"}));
}

TEST_F(AdjustmentLayerEditorTest, PhotoFilterChipsFollowTheColour) {
    AdjustmentLayerEditor& view = open(AdjustmentKind::photoFilter);
    // Collects all selected chips and not just the first, so two selected at once would show up
    // too.
    const auto selectedChips = [&] {
        std::vector<QString> names;
        for (Chip* chip : view.findChildren<Chip*>())
            if (chip->isSelected()) names.push_back(chip->text());
        return names;
    };
    child<Chip>(view, "Sepia")->click();
    EXPECT_EQ(selectedChips(), std::vector<QString>{"Sepia"});
    // No chip has this grey, so none may stay selected.
    view.update("Photo Filter", AdjustmentLayerChanges::setPhotoFilterColor({0.5, 0.5, 0.5, 1}));
    EXPECT_TRUE(selectedChips().empty());
    findRow(view, "Density")->setUserValue(0.8);
    advance(1);
    view.reset();
    EXPECT_EQ(selectedChips(), std::vector<QString>{"Warming (85)"});
    EXPECT_EQ(findRow(view, "Density")->valueLabel()->text(), "25 %");
    advance(1);
    // The change of Density went into the run that the chip had started, so its own name doesn't
    // appear.
    EXPECT_EQ(history(), (std::vector<std::string>{"Photo Filter", "Reset Photo Filter"}));
}

TEST_F(AdjustmentLayerEditorTest, ChannelMixerMonochromeAndOutputs) {
    AdjustmentLayerEditor& view = open(AdjustmentKind::channelMixer);
    auto* output = view.findChild<QComboBox*>("outputPicker");
    output->setCurrentIndex(1);
    // Qt sends activated only for a choice by the user, not for setCurrentIndex, so the test sends
    // it itself.
    emit output->activated(1);
    EXPECT_EQ(view.output(), 1);
    findRow(view, "Constant")->setUserValue(0.1);
    // Green starts with all of its own channel and nothing else. The constant is the fourth
    // number.
    EXPECT_EQ(stored().channelMixer.green, (std::array<double, 4>{0, 1, 0, 0.1}));
    child<QCheckBox>(view, "Monochrome")->click();
    // Switching on fills the red row with a grey mix of 0.4, 0.4 and 0.2, because it hadn't been
    // edited yet.
    EXPECT_EQ(stored().channelMixer.red, (std::array<double, 4>{0.4, 0.4, 0.2, 0}));
    EXPECT_FALSE(output->isEnabled());
    std::vector<QString> texts;
    for (const char* label : {"Red", "Green", "Blue", "Constant"})
        texts.push_back(findRow(view, label)->valueLabel()->text());
    EXPECT_EQ(texts, (std::vector<QString>{"40 %", "40 %", "20 %", "0 %"}));
    // Monochrome rows edit the red row whatever output is chosen.
    findRow(view, "Blue")->setUserValue(0.5);
    EXPECT_EQ(stored().channelMixer.red[2], 0.5);
    // Off changes only the flag; on again keeps an edited red row.
    child<QCheckBox>(view, "Monochrome")->click();
    child<QCheckBox>(view, "Monochrome")->click();
    // The blue part is still the edited 0.5. Filling in the grey mix a second time would have made
    // it 0.2.
    EXPECT_EQ(stored().channelMixer.red, (std::array<double, 4>{0.4, 0.4, 0.5, 0}));
}

TEST_F(AdjustmentLayerEditorTest, SelectiveColourDropsAZeroShift) {
    AdjustmentLayerEditor& view = open(AdjustmentKind::selectiveColor);
    auto* families = view.findChild<QComboBox*>("familyPicker");
    EXPECT_EQ(families->itemText(7), "Neutrals");
    families->setCurrentIndex(7);
    // As with the output picker, the choice has to be sent by hand.
    emit families->activated(7);
    findRow(view, "Black")->setUserValue(0.1);
    EXPECT_EQ(stored().selectiveColor.shifts.at(SelectiveColor::Family::neutrals),
              (std::array<double, 4>{0, 0, 0, 0.1}));
    findRow(view, "Black")->setUserValue(0);
    // Back at zero, the family's entry is removed rather than kept as four zeros, so the content
    // is again what it was before the first edit.
    EXPECT_TRUE(stored().selectiveColor.shifts.empty());
}

// The stops are spread evenly from 0 to 1: four colours lie at 0, 1/3, 2/3 and 1, and a single one
// lies at 0. Reversing turns round the order and takes each location from 1, so the locations
// still rise.
TEST(GradientMapStops, MakeAndReverse) {
    const RGBA a{1, 0, 0, 1};
    const RGBA b{0, 1, 0, 1};
    const RGBA c{0, 0, 1, 1};
    const RGBA d{1, 1, 1, 1};
    EXPECT_TRUE(GradientMapControls::makeStops({}).empty());
    EXPECT_EQ(GradientMapControls::makeStops({a}), (std::vector<GradientStop>{{a, 0}}));
    EXPECT_EQ(GradientMapControls::makeStops({a, b, c}), (std::vector<GradientStop>{{a, 0}, {b, 0.5}, {c, 1}}));
    const auto four = GradientMapControls::makeStops({a, b, c, d});
    ASSERT_EQ(four.size(), 4u);
    EXPECT_DOUBLE_EQ(four[1].location, 1.0 / 3);
    EXPECT_DOUBLE_EQ(four[2].location, 2.0 / 3);
    EXPECT_EQ(GradientMapControls::reverseStops({{a, 0}, {d, 1}}), (std::vector<GradientStop>{{d, 0}, {a, 1}}));
    const auto single = GradientMapControls::reverseStops({{b, 0.2}});
    ASSERT_EQ(single.size(), 1u);
    // 1 - 0.2: a single stop moves as well.
    EXPECT_DOUBLE_EQ(single[0].location, 0.8);
    EXPECT_TRUE(GradientMapControls::reverseStops({}).empty());
    const auto& presets = GradientMapControls::presets();
    ASSERT_EQ(presets.size(), 6u);
    EXPECT_EQ(presets[4].name, "Sunset");
    EXPECT_EQ(GradientMapControls::makeStops(presets[4].colors).back().location, 1);
}

TEST_F(AdjustmentLayerEditorTest, GradientMapWellsAndPresets) {
    AdjustmentLayerEditor& view = open(AdjustmentKind::gradientMap);
    auto* map = view.findChild<GradientMapControls*>();
    map->presetButton(5)->click();
    // One stop for each of the preset's four colours.
    EXPECT_EQ(stored().gradient.size(), 4u);
    // A single stop shows in both wells, and either well changes that one stop.
    const RGBA only{0.3, 0.6, 0.2, 1};
    store([&](AdjustmentLayerContent& c) { c.gradient = {{only, 0.4}}; });
    EXPECT_EQ(map->shadowsWell()->color(), only);
    EXPECT_EQ(map->highlightsWell()->color(), only);
    map->highlightsWell()->click();
    ASSERT_NE(map->highlightsWell()->panel(), nullptr);
    // Stands in for the user picking a colour in the open panel. The change is stored at once,
    // before the panel is closed.
    map->highlightsWell()->panel()->setCurrentColor(QColor(255, 0, 0));
    // Only the colour changes. The stop keeps its location of 0.4 and no second stop is added.
    EXPECT_EQ(stored().gradient, (std::vector<GradientStop>{{{1, 0, 0, 1}, 0.4}}));
    map->highlightsWell()->panel()->close();
    // With no stops the list is passed on unchanged and the wells show black and white.
    store([](AdjustmentLayerContent& c) { c.gradient.clear(); });
    EXPECT_EQ(map->shadowsWell()->color(), (RGBA{0, 0, 0, 1}));
    EXPECT_EQ(map->highlightsWell()->color(), (RGBA{1, 1, 1, 1}));
    // Reversing an empty list must not store the black and white that the wells only show.
    map->reverseButton()->click();
    EXPECT_TRUE(stored().gradient.empty());
}

TEST_F(AdjustmentLayerEditorTest, CameraRawStoresNeutralMixerAndGradingAsNone) {
    AdjustmentLayerEditor& view = open(AdjustmentKind::cameraRaw, 1500);
    auto* mixer = view.findChild<ColorMixerControls*>();
    mixer->row(1)->setUserValue(0.5);
    ASSERT_TRUE(stored().adjustments.mixer);
    // Back at zero the mixer is stored as none instead of as a mixer full of zeros.
    mixer->row(1)->setUserValue(0);
    EXPECT_FALSE(stored().adjustments.mixer);
    auto* grading = view.findChild<ColorGradingControls*>();
    grading->saturationRow()->setUserValue(0.4);
    ASSERT_TRUE(stored().adjustments.grading);
    grading->saturationRow()->setUserValue(0);
    EXPECT_FALSE(stored().adjustments.grading);  // its hue was set, it is still neutral
    EXPECT_EQ(findRow(view, "Sharpness")->slider()->value(), 0);
    findRow(view, "Exposure")->setUserValue(1.25);
    EXPECT_EQ(findRow(view, "Exposure")->valueLabel()->text(), "+1.25");
    advance(1);
    // The changes to mixer, grading and exposure came without a pause, so the first of them names
    // the one entry.
    EXPECT_EQ(history(), std::vector<std::string>{"Color Mixer"});
}

// The controls are rebuilt only for another layer or kind, and never under a held button.
TEST_F(AdjustmentLayerEditorTest, RebuildsOnlyForAnotherKindAndNotUnderTheMouse) {
    AdjustmentLayerEditor& view = open(AdjustmentKind::exposure);
    EXPECT_EQ(view.buildCount(), 1);
    findRow(view, "Exposure")->setUserValue(1);
    EXPECT_EQ(view.buildCount(), 1);
    QWidget* before = view.kindControls();
    SliderRow* row = findRow(view, "Exposure");
    // Holds the button down on the slider while the kind changes underneath it.
    testing::mousePress(row->slider(), QPointF(row->slider()->width() / 2.0, row->slider()->height() / 2.0));
    store([](AdjustmentLayerContent& c) { c.kind = AdjustmentKind::threshold; });
    // The old controls are still there, since deleting them now would take away the slider being
    // dragged.
    EXPECT_EQ(view.kindControls(), before);
    EXPECT_EQ(view.buildCount(), 1);
    // The release lets the waiting rebuild go ahead. The row belongs to the old controls, so it
    // isn't used after this.
    testing::mouseRelease(row->slider(), QPointF(row->slider()->width() / 2.0, row->slider()->height() / 2.0));
    settle();
    EXPECT_EQ(view.buildCount(), 2);
    EXPECT_NE(findRow(view, "Threshold level"), nullptr);
    EXPECT_EQ(view.titleLabel()->text(), "Threshold");
}

// An open menu of the controls is never deleted under the user: the rebuild waits for it.
TEST_F(AdjustmentLayerEditorTest, RebuildWaitsForAnOpenMenu) {
    AdjustmentLayerEditor& view = open(AdjustmentKind::channelMixer);
    auto* output = view.findChild<QComboBox*>("outputPicker");
    output->showPopup();
    settle();
    // Makes sure that the popup is really open, as otherwise nothing would hold the rebuild back.
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    store([](AdjustmentLayerContent& c) { c.kind = AdjustmentKind::invert; });
    EXPECT_EQ(view.buildCount(), 1);
    // The same picker, not a new one with the same name.
    EXPECT_EQ(view.findChild<QComboBox*>("outputPicker"), output);
    // Closing the menu is all it takes: the rebuild follows without another change to the project.
    output->hidePopup();
    settle();
    EXPECT_EQ(view.buildCount(), 2);
    EXPECT_EQ(view.titleLabel()->text(), "Invert");
}

// An edit of a layer that is gone, or no longer an adjustment, changes nothing.
TEST_F(AdjustmentLayerEditorTest, EditsOfAGoneLayerChangeNothing) {
    AdjustmentLayerEditor& view = open(AdjustmentKind::exposure);
    // Leaves only the shape. The view stays open with its rows, so they can still be moved.
    editor().applyWithoutUndo([](Project& p) { p.designs.mutableAt(0).layers.erase(1); });
    settle();
    // A copy, not a reference, so that later edits can't change what it is compared with.
    const Project before = editor().getProject();
    findRow(view, "Exposure")->setUserValue(1);
    view.reset();
    advance(1);
    EXPECT_EQ(editor().getProject().designs.at(0).layers, before.designs.at(0).layers);
    // Not even an empty entry may be left behind, so this is checked after the pause that would
    // have closed a run.
    EXPECT_TRUE(history().empty());
}

}  // namespace
}  // namespace pelmora
