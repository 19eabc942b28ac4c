// The effects column on a real editor: which blocks show for a picture, a text, a group and an
// adjustment layer; the defaults an effect is switched on with, again after off and on; the
// look picker and its strength; a multi-selection "Blur" reaching only shadowed layers; the
// outline position, the key colour chips, the corner range and the value texts.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include "editor/ProjectEditor.h"
#include "ui/design/LayersPanelFixture.h"
#include "ui/image/LayerEffectsFixture.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Switch.h"

namespace pelmora {
namespace {

using testing::makeImageLayer;
using testing::makeShapeLayer;
using testing::makeTextLayer;
using EK = EffectKind;

// Both helpers call settle() before they return, so a test can read the layer, the history and the
// visible rows on its next line.
class EffectsEditorTest : public testing::LayerEffectsTest {
protected:
    // Clicks the middle of the section's switch, so the change takes the switch's own mouse path.
    // The same call turns an effect on or off, depending on its present state.
    void toggle(EffectsEditor& view, EK kind) {
        Switch* s = view.sectionSwitch(kind);
        testing::click(s, s->trackRect().center());
        settle();
    }
    // Picks an entry of a pop-up picker as a click in its list does.
    void pick(QComboBox* picker, const QString& text) {
        // findText gives -1 for a missing entry, and setCurrentIndex(-1) would clear the picker.
        // The ASSERT leaves only this helper, so the calling test still runs on after the failure.
        const int index = picker->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        picker->setCurrentIndex(index);
        // Qt sends activated only for a user's choice, not for setCurrentIndex, so the signal is
        // raised by hand. Without it a handler connected to activated would not run.
        emit picker->activated(index);
        settle();
    }
};

TEST_F(EffectsEditorTest, TheBlocksShownForEachKindOfLayer) {
    // Duotone and corners share one flag because they agree in each row of the table; a kind of
    // layer that has just one of them needs a fourth flag.
    struct Row {
        const char* what;
        Layer layer;
        bool look, chromaKey, duotoneAndCorners;
    };
    // Only the picture has a chroma key. The group and the adjustment layer have none of the three
    // flags, yet the loop below still expects the eight common sections for them.
    const Row rows[] = {
        {"picture", makeImageLayer({{0, 0}, {200, 100}}), true, true, true},
        {"text", makeTextLayer({{0, 0}, {200, 100}}), true, false, true},
        {"shape", makeShapeLayer({{0, 0}, {200, 100}}), true, false, true},
        {"group", testing::makeGroupLayer("Group"), false, false, false},
        {"adjustment layer",
         ProjectEditor::makePlainLayer("Levels",
                                       LayerContent::adjustment(AdjustmentLayerContent::makeDefault(AdjustmentKind::levels)),
                                       {{0, 0}, {100, 100}}),
         false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each turn opens a new document with one layer, so the layer is index 0 whatever the row,
        // and the view is fetched again after the selection is made.
        openWith({row.layer});
        select({0});
        EffectsEditor& view = effectsEditor(0);
        EXPECT_EQ(view.lookBlock()->isVisible(), row.look);
        EXPECT_EQ(view.section(EK::chromaKey)->isVisible(), row.chromaKey);
        EXPECT_EQ(view.section(EK::duotone)->isVisible(), row.duotoneAndCorners);
        EXPECT_EQ(view.cornerRow()->isVisible(), row.duotoneAndCorners);
        // Chroma key and duotone are left out of this list because they depend on the kind of
        // layer. isVisible() is true only when the parents are shown too, so these checks need a
        // shown window.
        for (EK kind : {EK::shadow, EK::outline, EK::innerShadow, EK::innerGlow, EK::colorOverlay,
                        EK::gradientOverlay, EK::bevel, EK::glow}) {
            EXPECT_TRUE(view.section(kind)->isVisible()) << getTitle(kind);
            // Every effect starts off: its switch alone.
            EXPECT_FALSE(view.sectionControls(kind)->isVisible()) << getTitle(kind);
        }
    }
}

// Takes the shadow through on, changed, off and on again, then switches on the other nine effects
// and compares the stored values with their defaults.
TEST_F(EffectsEditorTest, AnEffectIsSwitchedOnWithItsDefaultsEveryTime) {
    openWith({makeImageLayer({{0, 0}, {300, 200}})});
    select({0});
    EffectsEditor& view = effectsEditor(0);
    toggle(view, EK::shadow);
    // Stops the test here if no shadow was stored, since the next lines dereference it.
    ASSERT_TRUE(layer(0).effects.shadow);
    EXPECT_EQ(*layer(0).effects.shadow, (ShadowEffect{{0, 0, 0, 0.55}, 24, 0, 12}));
    EXPECT_TRUE(view.sectionControls(EK::shadow)->isVisible());
    EXPECT_EQ(view.row(EffectValue::shadowBlur)->valueLabel()->text(), "24");
    // 60.7 tells cutting from rounding: the layer keeps 60.7 in full while the label reads 60,
    // where rounding would give 61.
    view.row(EffectValue::shadowBlur)->setUserValue(60.7);
    EXPECT_EQ(layer(0).effects.shadow->blur, 60.7);
    EXPECT_EQ(view.row(EffectValue::shadowBlur)->valueLabel()->text(), "60");
    // Stands between the slider change and the next click on the switch; the history below holds
    // the two as separate entries.
    advance(1);
    toggle(view, EK::shadow);
    EXPECT_FALSE(layer(0).effects.shadow);
    EXPECT_FALSE(view.sectionControls(EK::shadow)->isVisible());
    toggle(view, EK::shadow);
    // Back to 24 and not 60.7: switching the effect off drops its values, and switching it on
    // builds them anew.
    EXPECT_EQ(layer(0).effects.shadow->blur, 24);
    // The switch records the section's title and the slider its own name, "Shadow". Off and on
    // again stay two entries although they share a name and follow each other directly.
    EXPECT_EQ(history(), (std::vector<std::string>{"Drop shadow", "Shadow", "Drop shadow", "Drop shadow"}));

    // The other sections' defaults, and their section titles as undo names.
    for (EK kind : {EK::outline, EK::innerShadow, EK::innerGlow, EK::colorOverlay, EK::gradientOverlay, EK::bevel,
                    EK::glow, EK::chromaKey, EK::duotone})
        toggle(view, kind);
    const Effects& e = layer(0).effects;
    // The outline starts with no stored position; the last test shows that state as the first
    // segment.
    EXPECT_EQ(*e.outline, (OutlineEffect{{1, 1, 1, 1}, 8, std::nullopt}));
    EXPECT_EQ(*e.innerShadow, (InnerShadowEffect{{0, 0, 0, 0.6}, 14, 6, 8}));
    EXPECT_EQ(e.innerGlow->size, 24);
    // Channels are written as quotients by 255 because a shortened decimal is another double: 239
    // / 255.0 is 0.93725..., not 0.937.
    EXPECT_EQ(e.colorOverlay->color, (RGBA{239 / 255.0, 68 / 255.0, 68 / 255.0, 1}));
    EXPECT_EQ(*e.gradientOverlay, GradientOverlayEffect::makeDefault());
    EXPECT_EQ(*e.bevel, (BevelEffect{12, 1, 120, {1, 1, 1, 0.75}, {0, 0, 0, 0.6}, false}));
    EXPECT_EQ(*e.glow, (GlowEffect{{96 / 255.0, 165 / 255.0, 250 / 255.0, 1}, 30, 0.9}));
    EXPECT_EQ(*e.chromaKey, (ChromaKeyEffect{EffectChanges::greenKey, 0.35, 0.12, 0.6}));
    EXPECT_EQ(e.duotone->light, (RGBA{56 / 255.0, 189 / 255.0, 248 / 255.0, 1}));
    // Duotone is the last kind in the loop above, so its title must be the newest entry.
    EXPECT_EQ(history().back(), "Duotone");
    testing::saveShot(grab(*view.window()), "effects-column");
}

// Follows one layer's look through the picker and the strength slider; the history at the end
// proves that each step made its own entry.
TEST_F(EffectsEditorTest, TheLookPickerAndItsStrength) {
    openWith({makeImageLayer({{0, 0}, {300, 200}})});
    select({0});
    EffectsEditor& view = effectsEditor(0);
    EXPECT_EQ(view.lookPicker()->currentText(), "None");
    EXPECT_FALSE(view.intensityRow()->isVisible());
    // The count includes "None", which leaves eighteen looks.
    EXPECT_EQ(view.lookPicker()->count(), 19);
    pick(view.lookPicker(), "Noir");
    ASSERT_TRUE(layer(0).filter);
    EXPECT_EQ(*layer(0).filter, (FilterPreset{"noir", 1}));
    EXPECT_TRUE(view.intensityRow()->isVisible());
    view.intensityRow()->setUserValue(0.4);
    advance(1);
    // Another look keeps the strength; "None" removes the look and hides the slider; a look
    // after that starts at full strength.
    pick(view.lookPicker(), "Frost");
    // The stored name need not match the picker's text: "Frost" is kept as "cold". The 0.4 comes
    // from the slider, not from the new look.
    EXPECT_EQ(*layer(0).filter, (FilterPreset{"cold", 0.4}));
    pick(view.lookPicker(), "None");
    EXPECT_FALSE(layer(0).filter);
    EXPECT_FALSE(view.intensityRow()->isVisible());
    pick(view.lookPicker(), "Vivid");
    // The strength is 1 and not 0.4, so removing the look also forgets its strength.
    EXPECT_EQ(*layer(0).filter, (FilterPreset{"vivid", 1}));
    EXPECT_EQ(history(), (std::vector<std::string>{"Filter", "Filter strength", "Filter", "Filter", "Filter"}));
}

// The layer without a shadow sits between the two that have one, so the edit must skip it and
// still reach the third.
TEST_F(EffectsEditorTest, ABlurDragOverSeveralLayersReachesOnlyTheShadowedOnes) {
    Layer a = makeShapeLayer({{0, 0}, {100, 100}});
    a.effects.shadow = ShadowEffect{{0, 0, 0, 1}, 5, 0, 0};
    Layer b = makeShapeLayer({{0, 0}, {100, 100}});
    Layer c = makeImageLayer({{0, 0}, {100, 100}});
    // Starts at 9 where the first layer starts at 5. Equal blurs at the end therefore show that
    // the drag writes one value to both; adding the same difference would keep them 4 apart.
    c.effects.shadow = ShadowEffect{{0, 0, 0, 1}, 9, 0, 0};
    openWith({a, b, c});
    select({0, 1, 2});
    EffectsEditor& view = effectsEditor(0);
    holdAndDrag(view.row(EffectValue::shadowBlur), 5);
    releaseDrag(view.row(EffectValue::shadowBlur));
    advance(1);
    const double blur = layer(0).effects.shadow->blur;
    EXPECT_GT(blur, 5);
    EXPECT_EQ(layer(2).effects.shadow->blur, blur);
    // The drag must not create a shadow on a layer that has none.
    EXPECT_FALSE(layer(1).effects.shadow);
    EXPECT_EQ(history(), std::vector<std::string>{"Shadow"});
}

TEST_F(EffectsEditorTest, PositionChipsCornersAndValueTexts) {
    // The sides differ so that the corner limit shows which one counts: half of 40 is 20, half of
    // 100 would be 50.
    Layer picture = makeImageLayer({{0, 0}, {100, 40}});
    picture.effects.outline = OutlineEffect{{1, 1, 1, 1}, 8, StrokePosition::inside};
    picture.effects.chromaKey = ChromaKeyEffect{EffectChanges::greenKey, 0.35, 0.12, 0.6};
    // 0.995 is 99.5 percent: rounding gives 100, cutting would give 99. The overlay's 0.999 below
    // tests the opposite rule, as it must read 99.
    picture.effects.glow = GlowEffect{{1, 1, 1, 1}, 30, 0.995};
    picture.effects.colorOverlay = ColorOverlayEffect{{1, 0, 0, 1}, BlendMode::normal, 0.999};
    picture.effects.shadow = ShadowEffect{{0, 0, 0, 1}, 10, -0.4, 0};
    // Half of this side is 0.5, which falls under the lower bound of 1 for the corner limit.
    Layer dot = makeShapeLayer({{0, 0}, {1, 1}});
    openWith({picture, dot});
    select({0});
    EffectsEditor& view = effectsEditor(0);
    EXPECT_EQ(view.outlinePosition()->selected(), 2);
    testing::click(view.outlinePosition(), view.outlinePosition()->segmentRect(0).center());
    settle();
    // The first segment is stored as an empty position, not as a named one, so the check is for no
    // value.
    EXPECT_FALSE(layer(0).effects.outline->position);
    EXPECT_EQ(view.outlinePosition()->selected(), 0);
    EXPECT_EQ(history().back(), "Stroke position");

    // The chips light only for their exact colours.
    EXPECT_TRUE(view.keyChip(false)->isSelected());
    EXPECT_FALSE(view.keyChip(true)->isSelected());
    view.keyChip(true)->click();
    settle();
    EXPECT_EQ(layer(0).effects.chromaKey->color, EffectChanges::blueKey);
    EXPECT_TRUE(view.keyChip(true)->isSelected());
    EXPECT_EQ(history().back(), "Chroma key");
    RGBA near = EffectChanges::blueKey;
    near.b += 1.0 / 255;
    // Changes the colour through the editor and not through the panel, so the view has to follow
    // an edit it did not make. One step of 1/255 in blue is enough to put the chip out.
    editor().updateDesign("Key", EffectChanges::setColor(EffectColor::chromaKey, near));
    settle();
    EXPECT_FALSE(view.keyChip(true)->isSelected());
    EXPECT_FALSE(view.keyChip(false)->isSelected());

    // Texts: whole cut toward zero, percent cut, the glow's intensity rounded.
    EXPECT_EQ(view.row(EffectValue::shadowOffsetX)->valueLabel()->text(), "0");
    EXPECT_EQ(view.row(EffectValue::colorOverlayOpacity)->valueLabel()->text(), "99 %");
    EXPECT_EQ(view.row(EffectValue::glowIntensity)->valueLabel()->text(), "100");
    EXPECT_EQ(view.row(EffectValue::chromaKeyStrength)->valueLabel()->text(), "35");

    // Corners: up to half the smaller side, never below 1.
    EXPECT_EQ(view.cornerRow()->range().upper, 20);
    view.cornerRow()->setUserValue(12.8);
    EXPECT_EQ(layer(0).cornerRadius, 12.8);
    EXPECT_EQ(view.cornerRow()->valueLabel()->text(), "12");
    EXPECT_EQ(EffectsEditor::cornerLimit(layer(1)), 1);
    // Hands the view another layer while the selection stays as it was; the slider's range must
    // follow the layer shown.
    view.setLayer(layer(1));
    EXPECT_EQ(view.cornerRow()->range().upper, 1);
}

}  // namespace
}  // namespace pelmora
