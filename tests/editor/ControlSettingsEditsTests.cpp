// The changes the context toolbar, the image panel's filter strip and the inspector's tabs hand
// to LayerEditing: what each does to a layer (and that it leaves other kinds of layer alone),
// and that through the editor's two targets an edit reaches only the selected layers or clips
// as one undo entry under its name, a live drag joining into one entry.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/CommonLayerChanges.h"
#include "editor/EffectChanges.h"
#include "editor/LayerChanges.h"
#include "editor/LayerEditing.h"
#include "editor/LayerPageFixture.h"
#include "editor/MontageFixture.h"
#include "editor/ShapeChanges.h"
#include "editor/TextChanges.h"

namespace pelmora {
namespace {

using testing::LayerPageTest;

// Neither colour is the white that a border gets when none was chosen, so a case that keeps blue
// can't pass by having it replaced with the default.
constexpr RGBA red{1, 0, 0, 1};
constexpr RGBA blue{0, 0, 1, 1};
// Neon's text colour and glow.
constexpr RGBA neonFill{224.0 / 255, 242.0 / 255, 254.0 / 255, 1};
const GlowEffect neonGlow{RGBA{96.0 / 255, 165.0 / 255, 250.0 / 255, 1}, 30, 0.9};

// The name doubles as the text. The style is the default one, whose size is 96: the cases below
// count on it when enlarge(4) gives 100 and reduce(4, 4) gives 92.
Layer textLayer(const std::string& name, Rect frame) {
    Layer layer;
    layer.name = name;
    layer.frame = frame;
    layer.content = LayerContent::text(TextContent{name, TextStyle{}});
    // Fitted already, so that a change of the layer refits nothing it did not change.
    refitTextHeight(layer);
    return layer;
}

// Gives a reference into the layer itself, so that cases can write through it. The layer must hold
// text, because the result of getMutable is dereferenced without a check; shapeOf asks the same of
// shapes.
TextStyle& styleOf(Layer& layer) { return layer.content.getMutable<LayerContent::Text>()->style; }
ShapeContent& shapeOf(Layer& layer) { return *layer.content.getMutable<LayerContent::Shape>(); }

// One change applied to a layer value as the editor applies it; the other layers of each case
// are of other kinds and must come out as they went in.
struct ChangeCase {
    const char* what;
    // May be empty, in which case the change meets the start layer as it is.
    std::function<void(Layer&)> seed;
    LayerEditing::Change change;
    // Turns the seeded layer into the wanted result. Unlike seed it is called without a check, so
    // a case that expects no change still has to pass a function that does nothing.
    std::function<void(Layer&)> expect;
};

// Compares whole layers rather than the field in question, so a change that also moves the frame
// or touches another style value fails its case even though the case never mentions that field.
void runChangeCases(const Layer& start, const std::vector<Layer>& others,
                    const std::vector<ChangeCase>& cases) {
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case works on its own copy of the start layer, so the cases don't build on each
        // other and can be reordered freely.
        Layer layer = start;
        if (c.seed) c.seed(layer);
        // Copied after the seed and before the change: expected then differs from the layer by
        // what expect writes and nothing else.
        Layer expected = layer;
        c.expect(expected);
        c.change(layer);
        EXPECT_EQ(layer, expected);
        // Taken by value, since the change writes to it; the caller's list stays intact for the
        // next case.
        for (Layer other : others) {
            const Layer untouched = other;
            c.change(other);
            EXPECT_EQ(other, untouched) << other.name;
        }
    }
}

class ControlSettingsTest : public LayerPageTest {
protected:
    // A page with a text, a shape and a picture (the three selected) and a second text that is
    // not selected.
    ProjectEditor& openSelection() {
        Layer picture = box("Photo", {{100, 100}, {400, 200}});
        // Replaces the shape that box made and keeps its name and frame. The id is random and
        // stands for no imported asset.
        picture.content = imageOf(Uuid::random());
        ProjectEditor& editor = openPage({1000, 800}, {textLayer("Title", {{50, 600}, {300, 80}}),
                                                       box("Box", {{10, 10}, {100, 50}}), picture,
                                                       textLayer("Note", {{500, 600}, {300, 80}})});
        // The layers were built inside the call to openPage, so their ids are read back from the
        // open page. Index 3, the note, is left out of the selection on purpose: an edit that
        // reaches it shows up in the comparison.
        const auto& layers = editor.getCurrentDesign().layers;
        editor.setSelection({layers[0].id, layers[1].id, layers[2].id});
        return editor;
    }
    // Copies the layers out, so the result stays as it was when the editor changes later and a
    // test can edit it into the expected page.
    static std::vector<Layer> layersOf(const ProjectEditor& editor) {
        const auto& layers = editor.getCurrentDesign().layers;
        return {layers.begin(), layers.end()};
    }
    static Layer shapeLayer() { return box("Box", {{0, 0}, {100, 50}}); }
    static Layer pictureLayer() {
        Layer layer = box("Photo", {{0, 0}, {100, 50}});
        layer.content = imageOf(Uuid::random());
        return layer;
    }
};

TEST_F(ControlSettingsTest, TextChangesTouchOnlyTheStyleOfTextLayers) {
    namespace TC = TextChanges;
    // Stands in for expect where a change must do nothing; an empty function would throw when
    // runChangeCases calls it.
    const auto none = [](Layer&) {};
    // Unseeded cases start from the default style, which is centred and 96 in size. The lower
    // limit is shown by the seeded 6: taking 4 away would give 2, and the second argument of
    // reduce holds it at 4.
    const std::vector<ChangeCase> cases = {
        {"font", {}, TC::setFont("Futura"), [](Layer& l) { styleOf(l).fontName = "Futura"; }},
        {"size", {}, TC::setSize(33), [](Layer& l) { styleOf(l).size = 33; }},
        {"larger", {}, TC::enlarge(4), [](Layer& l) { styleOf(l).size = 100; }},
        {"smaller", {}, TC::reduce(4, 4), [](Layer& l) { styleOf(l).size = 92; }},
        {"smaller stops at the smallest", [](Layer& l) { styleOf(l).size = 6; }, TC::reduce(4, 4),
         [](Layer& l) { styleOf(l).size = 4; }},
        {"fill", {}, TC::setFill(red), [](Layer& l) { styleOf(l).fill = Fill::color(red); }},
        {"weight", {}, TC::setWeight(FontWeight::light),
         [](Layer& l) { styleOf(l).weight = FontWeight::light; }},
        {"italic", {}, TC::setItalic(true), [](Layer& l) { styleOf(l).italic = true; }},
        {"uppercase", {}, TC::setUppercase(true), [](Layer& l) { styleOf(l).uppercase = true; }},
        {"centre to trailing", {}, TC::cycleAlignment(),
         [](Layer& l) { styleOf(l).alignment = TextAlign::trailing; }},
        {"trailing to leading", [](Layer& l) { styleOf(l).alignment = TextAlign::trailing; },
         TC::cycleAlignment(), [](Layer& l) { styleOf(l).alignment = TextAlign::leading; }},
        {"leading to centre", [](Layer& l) { styleOf(l).alignment = TextAlign::leading; },
         TC::cycleAlignment(), [](Layer& l) { styleOf(l).alignment = TextAlign::center; }},
        {"letters", {}, TC::setLetterSpacing(0.12),
         [](Layer& l) { styleOf(l).letterSpacing = 0.12; }},
        {"lines", {}, TC::setLineHeight(1.5), [](Layer& l) { styleOf(l).lineHeight = 1.5; }},
        {"outline colour gives a width", {}, TC::setOutlineColor(red),
         [](Layer& l) {
             // A colour alone would draw nothing on a text without an outline width, so the change
             // supplies one. The next case seeds a width of 0.1 and expects it to survive.
             styleOf(l).strokeColor = red;
             styleOf(l).strokeWidth = TC::defaultOutlineWidth;
         }},
        {"outline colour keeps a width", [](Layer& l) { styleOf(l).strokeWidth = 0.1; },
         TC::setOutlineColor(red), [](Layer& l) { styleOf(l).strokeColor = red; }},
        {"outline width gives a colour", {}, TC::setOutlineWidth(0.15),
         [](Layer& l) {
             // The same pairing from the other side: a width without a colour brings the default
             // colour, while a colour already there stays.
             styleOf(l).strokeWidth = 0.15;
             styleOf(l).strokeColor = TC::defaultOutlineColor;
         }},
        {"outline width keeps a colour", [](Layer& l) { styleOf(l).strokeColor = blue; },
         TC::setOutlineWidth(0.15), [](Layer& l) { styleOf(l).strokeWidth = 0.15; }},
        {"effect none clears the outline and the layer's effects",
         [](Layer& l) {
             // The seed fills both places an effect can live in, the layer's effects and the text
             // style's outline, because "none" has to clear both.
             l.effects.shadow = ShadowEffect{};
             styleOf(l).strokeColor = red;
             styleOf(l).strokeWidth = 0.1;
         },
         TC::applyEffect("none"),
         [](Layer& l) {
             // All of the layer's effects are reset, not just the seeded shadow.
             l.effects = Effects{};
             styleOf(l).strokeColor.reset();
             styleOf(l).strokeWidth = 0;
         }},
        {"effect glow", {}, TC::applyEffect("glow"),
         [](Layer& l) {
             // This preset writes to two places: the fill belongs to the text style, the glow to
             // the layer.
             styleOf(l).fill = Fill::color(neonFill);
             l.effects.glow = neonGlow;
         }},
        {"effect outline", {}, TC::applyEffect("outline"),
         [](Layer& l) {
             styleOf(l).strokeColor = RGBA{0, 0, 0, 1};
             styleOf(l).strokeWidth = 0.07;
         }},
        {"effect shadow", {}, TC::applyEffect("shadow"),
         [](Layer& l) { l.effects.shadow = ShadowEffect{RGBA{0, 0, 0, 0.55}, 24, 0, 12}; }},
        {"effect of no preset", {}, TC::applyEffect("sparkles"), none},
        {"look none keeps the layer's effects",
         [](Layer& l) {
             // Here the shadow is seeded but missing from the expectation below, so it must
             // survive. This is where applyLook("none") parts from applyEffect("none"): it clears
             // the highlight and leaves the layer's effects alone.
             l.effects.shadow = ShadowEffect{};
             styleOf(l).highlight = red;
         },
         TC::applyLook("none"), [](Layer& l) { styleOf(l).highlight.reset(); }},
        {"look shadow adds no shadow", {}, TC::applyLook("shadow"), none},
        {"look glow", {}, TC::applyLook("glow"),
         [](Layer& l) {
             // The look gives the same fill and glow as the effect of that name, although the
             // shadow look adds no shadow to the layer.
             styleOf(l).fill = Fill::color(neonFill);
             l.effects.glow = neonGlow;
         }},
        {"look of no preset", {}, TC::applyLook("sparkles"), none},
    };
    runChangeCases(textLayer("Title", {{0, 0}, {300, 80}}), {shapeLayer(), pictureLayer()}, cases);
}

TEST_F(ControlSettingsTest, ShapeChangesKeepTheShapeVisibleAndTouchOnlyShapes) {
    namespace SC = ShapeChanges;
    // A shape with neither fill nor border can't be seen, so several changes supply the missing
    // half. A border width of 0 is the exception: it draws nothing, so it brings no colour along.
    const std::vector<ChangeCase> cases = {
        {"fill colour", {}, SC::setFillColor(red),
         [](Layer& l) { shapeOf(l).fill = Fill::color(red); }},
        {"border colour gives a width", {}, SC::setBorderColor(red),
         [](Layer& l) {
             // The start shape has no border. With the colour comes visibleBorderWidth, but a
             // width that is already set, 2 in the next case, is kept.
             shapeOf(l).strokeColor = red;
             shapeOf(l).strokeWidth = SC::visibleBorderWidth;
         }},
        {"border colour keeps a width", [](Layer& l) { shapeOf(l).strokeWidth = 2; },
         SC::setBorderColor(red), [](Layer& l) { shapeOf(l).strokeColor = red; }},
        {"border width gives white", {}, SC::setBorderWidth(8),
         [](Layer& l) {
             shapeOf(l).strokeWidth = 8;
             shapeOf(l).strokeColor = RGBA{1, 1, 1, 1};
         }},
        {"no border leaves the colour absent", [](Layer& l) { shapeOf(l).strokeWidth = 4; },
         SC::setBorderWidth(0), [](Layer& l) { shapeOf(l).strokeWidth = 0; }},
        {"border width keeps a colour", [](Layer& l) { shapeOf(l).strokeColor = blue; },
         SC::setBorderWidth(16), [](Layer& l) { shapeOf(l).strokeWidth = 16; }},
        {"dashed", {}, SC::toggleDash(), [](Layer& l) { shapeOf(l).dashed = true; }},
        {"solid again", [](Layer& l) { shapeOf(l).dashed = true; }, SC::toggleDash(),
         [](Layer& l) { shapeOf(l).dashed = false; }},
        {"gradient", {}, SC::setGradient(red, blue, 45),
         [](Layer& l) { shapeOf(l).fill = Fill::linear({{red, 0}, {blue, 1}}, 45); }},
        {"no fill gives a white border", {}, SC::removeFill(),
         [](Layer& l) {
             // Taking the fill from a borderless shape would make it vanish, hence the white
             // border. The case after this one has a blue border of width 2, which is enough to
             // see the shape by, and only its fill goes.
             shapeOf(l).fill.reset();
             shapeOf(l).strokeColor = RGBA{1, 1, 1, 1};
             shapeOf(l).strokeWidth = SC::visibleBorderWidth;
         }},
        {"no fill keeps a border",
         [](Layer& l) {
             shapeOf(l).strokeColor = blue;
             shapeOf(l).strokeWidth = 2;
         },
         SC::removeFill(), [](Layer& l) { shapeOf(l).fill.reset(); }},
    };
    runChangeCases(shapeLayer(), {textLayer("Title", {{0, 0}, {300, 80}}), pictureLayer()}, cases);
}

TEST_F(ControlSettingsTest, CommonChangesAndTheFilterStripsLook) {
    namespace CC = CommonLayerChanges;
    // The two look cases seed a strength of 0.4. Picking another look must not inherit it: "vivid"
    // arrives at 1.
    const std::vector<ChangeCase> cases = {
        {"opacity", {}, CC::setOpacity(0.25), [](Layer& l) { l.opacity = 0.25; }},
        {"flip across", {}, CC::toggleFlipX(), [](Layer& l) { l.flipX = true; }},
        {"flip across back", [](Layer& l) { l.flipX = true; }, CC::toggleFlipX(),
         [](Layer& l) { l.flipX = false; }},
        {"flip up and down", {}, CC::toggleFlipY(), [](Layer& l) { l.flipY = true; }},
        {"lock", {}, CC::toggleLock(), [](Layer& l) { l.isLocked = true; }},
        {"unlock", [](Layer& l) { l.isLocked = true; }, CC::toggleLock(),
         [](Layer& l) { l.isLocked = false; }},
        {"blend", {}, CC::setBlend(BlendMode::multiply),
         [](Layer& l) { l.blend = BlendMode::multiply; }},
        {"a look at full strength", [](Layer& l) { l.filter = FilterPreset{"noir", 0.4}; },
         EffectChanges::setLookAtFullStrength("vivid"),
         [](Layer& l) { l.filter = FilterPreset{"vivid", 1}; }},
        {"no look", [](Layer& l) { l.filter = FilterPreset{"noir", 0.4}; },
         EffectChanges::setLookAtFullStrength(""), [](Layer& l) { l.filter.reset(); }},
    };
    // No other layers are passed, because these changes are not tied to one kind: the editor tests
    // below flip a title, a box and a photo together and blend a title with a video.
    runChangeCases(pictureLayer(), {}, cases);
}

TEST_F(ControlSettingsTest, ThePagesSelectedLayersTakeAnEditAsOneEntry) {
    struct Case {
        const char* name;
        LayerEditing::Change change;
        // The page's four layers in order: the title, the box, the photo (all three selected)
        // and the note.
        std::function<void(std::vector<Layer>&)> expect;
    };
    // All three edits go to the same selection, and the change itself picks its layers: the size
    // reaches the title (96 + 40 = 136), the width the box, the flip all three.
    const std::vector<Case> cases = {
        {"Size", TextChanges::enlarge(40), [](std::vector<Layer>& l) { styleOf(l[0]).size = 136; }},
        {"Width", ShapeChanges::setBorderWidth(8),
         [](std::vector<Layer>& l) {
             shapeOf(l[1]).strokeWidth = 8;
             shapeOf(l[1]).strokeColor = RGBA{1, 1, 1, 1};
         }},
        {"Flip", CommonLayerChanges::toggleFlipX(),
         [](std::vector<Layer>& l) {
             for (std::size_t i = 0; i < 3; ++i) l[i].flipX = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh page for each case, so that its history holds this edit alone.
        ProjectEditor& editor = openSelection();
        const Project before = editor.getProject();
        std::vector<Layer> expected = layersOf(editor);
        c.expect(expected);
        // The editor refits the height of a text after an edit, so a title grown to 136 gets a
        // taller frame. The expectation has to follow; layers that were already fitted come out
        // unchanged.
        for (Layer& layer : expected) refitTextHeight(layer);
        makeLayerEditing(editor).edit(c.name, c.change);
        EXPECT_EQ(layersOf(editor), expected);
        expectOneEntryUndone(editor, before, c.name);
    }

    // A drag of the transparency is one entry, at its last value.
    ProjectEditor& editor = openSelection();
    const Project before = editor.getProject();
    std::vector<Layer> expected = layersOf(editor);
    // Only the last value of the drag, 0.3, may remain; 0.7 and 0.5 must leave no trace in the
    // layers or the history.
    for (std::size_t i = 0; i < 3; ++i) expected[i].opacity = 0.3;
    const LayerEditing editing = makeLayerEditing(editor);
    for (double value : {0.7, 0.5, 0.3})
        editing.live("Opacity", CommonLayerChanges::setOpacity(value));
    // Closes the drag before the history is looked at; the live calls up to here belong to one
    // entry.
    editing.end();
    EXPECT_EQ(layersOf(editor), expected);
    expectOneEntryUndone(editor, before, "Opacity");
}

TEST_F(ControlSettingsTest, TheSelectedClipsTakeAnEditAsOneEntry) {
    // Two titles and a video; the first title and the video are selected, the playhead over
    // all three.
    Project project = testing::makeMontageProject();
    project.timeline.tracks.mutableAt(0).clips = {testing::makeVideoClip(0, 4)};
    Clip first = testing::makeTitleClip(0, 3);
    // Lies at the same time as the first title and under the playhead, yet is not selected. An
    // edit that went by the playhead instead of the selection would change it.
    Clip second = testing::makeTitleClip(0, 3, "Bye");
    // Fitted before the project opens, so that the refit following the edit can't alter a height
    // the test doesn't expect to change.
    refitTextHeight(first.layer);
    refitTextHeight(second.layer);
    project.timeline.tracks.push_back(testing::makeTrack(TrackKind::text, {first, second}));
    ProjectEditor& editor = open(std::move(project));
    const Uuid video = clipID(editor, 0);
    editor.setSelectedClips({first.id, video});
    editor.setPlayhead(1);
    const Project before = editor.getProject();
    // One editing object serves both the drag and the later single edit, with an undo in between.
    const LayerEditing editing = makeSelectedClipsEditing(editor);

    // The outline's width dragged: one entry; only the selected title changes.
    for (double width : {0.05, 0.1, 0.15})
        editing.live("Outline", TextChanges::setOutlineWidth(width));
    editing.end();
    Project expected = before;
    // Track 1 holds the titles and its clip 0 is the first one. The video is selected too but has
    // no text style, so the outline passes it by.
    expected.timeline.tracks.edit(1, [](Track& track) {
        track.clips.edit(0, [](Clip& clip) {
            styleOf(clip.layer).strokeWidth = 0.15;
            styleOf(clip.layer).strokeColor = TextChanges::defaultOutlineColor;
            refitTextHeight(clip.layer);
        });
    });
    EXPECT_EQ(editor.getProject(), expected);
    // The exact list, not just the last name, shows that three live calls made one entry. It is
    // asserted because the undo below relies on it.
    ASSERT_EQ(editor.getHistory().applied, std::vector<std::string>{"Outline"});
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);

    // The blend reaches both selected clips, as one entry.
    editing.edit("Blend", CommonLayerChanges::setBlend(BlendMode::screen));
    const Timeline& timeline = editor.getProject().timeline;
    EXPECT_EQ(timeline.findClip(first.id)->layer.blend, BlendMode::screen);
    EXPECT_EQ(timeline.findClip(video)->layer.blend, BlendMode::screen);
    // The unselected title is compared as a whole clip, not by its blend alone.
    EXPECT_EQ(*timeline.findClip(second.id), *before.timeline.findClip(second.id));
    EXPECT_EQ(editor.getUndoName(), "Blend");
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);
}

}  // namespace
}  // namespace pelmora
