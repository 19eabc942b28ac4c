// One layer of the current page changed by a named operation from plain values, as the agent's
// tools, the canvas's drags, the typing on the page and the screenshot scenes ask for it: each
// is one undo entry under its name that changes that layer as said and nothing else.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/LayerChanges.h"
#include "editor/LayerMasks.h"
#include "editor/LayerPageFixture.h"
#include "editor/PictureEdits.h"
#include "editor/ProjectEditorAdjustmentLayers.h"
#include "editor/ProjectEditorClipboard.h"
#include "editor/ProjectEditorGuides.h"
#include "editor/ProjectEditorInlineText.h"
#include "editor/ProjectEditorLayerDrags.h"
#include "editor/ProjectEditorLayerSettings.h"
#include "editor/ProjectEditorLayerShapes.h"
#include "editor/ProjectEditorLayerStyles.h"
#include "editor/ProjectEditorLayerTree.h"

namespace pelmora {
namespace {

using testing::LayerPageTest;

// `project` with the first page's layer of the same id replaced by `layer`.
Project withLayer(Project project, const Layer& layer) {
    // Works on its own copy of the project, so the caller's snapshot stays as it was. A missing id
    // is reported as a failure, and the project then comes back unchanged.
    project.designs.edit(0, [&](Design& page) {
        const std::optional<std::size_t> index = page.findLayerIndex(layer.id);
        EXPECT_TRUE(index);
        if (index) page.layers.set(*index, layer);
    });
    return project;
}

// Runs edits against a page of three known layers and compares the whole project rather than
// single fields, so a change that spills over to another field, layer or page fails the test too.
class LayerSettingsTest : public LayerPageTest {
protected:
    // A page of 1000 × 800 with a box, a picture and a text layer.
    ProjectEditor& openLayers() {
        Layer picture = box("Photo", {{100, 100}, {400, 200}});
        picture.content = imageOf(Uuid::random());
        Layer text = box("Title", {{50, 600}, {300, 80}});
        text.content = LayerContent::text(TextContent{"Title", TextStyle{}});
        // Fitted already, so that a change of the layer refits nothing it did not change.
        refitTextHeight(text);
        // The list runs from the bottom of the page to its top: Box, Photo, Title. Tests that
        // insert, group or delete layers compare against this order.
        return openPage({1000, 800}, {box("Box", {{10, 10}, {100, 50}}), picture, text});
    }
    // The edit made the layer `expected`, left the rest of `before` as it was, and is one entry
    // under `name` that undo takes back whole.
    static void expectOnly(ProjectEditor& editor, const Project& before, const Layer& expected,
                           const std::string& name) {
        // The comparison has to come first, because the next check undoes the edit. Since that
        // undo leaves the history empty again, a test can call this several times on one editor,
        // provided each edit starts from the same `before`.
        EXPECT_EQ(editor.getProject(), withLayer(before, expected));
        expectOneEntryUndone(editor, before, name);
    }
    // `name` is both the trace label and the undo name the edit must leave. `layer` is looked up
    // by name, because ids are new on each page. `expect` receives a copy of the layer as it was
    // before the edit and turns it into the wanted result.
    struct Case {
        std::string name;
        const char* layer;
        std::function<void(ProjectEditor&, const Uuid&)> edit;
        std::function<void(Layer&)> expect;
    };
    // Each case on a fresh page: the edit changes its layer as expected, and nothing else.
    void runCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // A new page for each case keeps the history at one entry, which the check at the end
            // of the loop demands, and keeps one case's changes out of the next.
            ProjectEditor& editor = openLayers();
            const Layer layer = find(editor, c.layer);
            const Project before = editor.getProject();
            c.edit(editor, layer.id);
            Layer expected = layer;
            c.expect(expected);
            expectOnly(editor, before, expected, c.name);
        }
    }
};

TEST_F(LayerSettingsTest, PlainFieldsOfOneLayer) {
    const ShadowEffect shadow{RGBA{0, 0, 0, 0.55}, 24, 0, 12};
    const Rect frame{{5, 6}, {70, 80}};
    // Wraps a set of field changes as an edit for the table. The change is captured by value
    // because the returned function runs later, inside runCases, when the argument is gone.
    const auto fields = [](LayerFieldsChange change, const char* name) {
        return [change, name](ProjectEditor& e, const Uuid& id) { setLayerFields(e, id, change, name); };
    };
    // A change names just the fields it sets, and the rest stay unset. In the "Turn" case rotation
    // becomes 12 and flipX true, while frame, opacity and every other field must come out of the
    // edit as they went in.
    runCases({
        {"Rename", "Box", fields({.name = "Headline"}, "Rename"), [](Layer& l) { l.name = "Headline"; }},
        {"Place", "Photo", fields({.frame = frame}, "Place"), [&](Layer& l) { l.frame = frame; }},
        {"Turn", "Photo", fields({.rotation = 12, .flipX = true}, "Turn"),
         [](Layer& l) {
             l.rotation = 12;
             l.flipX = true;
         }},
        {"Look", "Box", fields({.opacity = 0.35, .blend = BlendMode::softLight}, "Look"),
         [](Layer& l) {
             l.opacity = 0.35;
             l.blend = BlendMode::softLight;
         }},
        {"Shadow", "Photo", fields({.shadow = shadow}, "Shadow"), [&](Layer& l) { l.effects.shadow = shadow; }},
        {"Adjust", "Photo",
         fields({.adjustments = {{AdjustmentKey::saturation, 0.3}, {AdjustmentKey::vignette, 0.4}}},
                "Adjust"),
         [](Layer& l) {
             l.adjustments.saturation = 0.3;
             l.adjustments.vignette = 0.4;
         }},
        {"Distort", "Photo",
         [](ProjectEditor& e, const Uuid& id) {
             distortLayerCorners(e, id, CornerPins{{1, 2}, {0, 0}, {0, 0}, {0, 0}});
         },
         [](Layer& l) { l.corners = CornerPins{{1, 2}, {0, 0}, {0, 0}, {0, 0}}; }},
        {"Edited picture", "Photo",
         [](ProjectEditor& e, const Uuid& id) { showEditedPicture(e, id, "Edited picture", Uuid()); },
         [](Layer& l) { useEditedPicture(l, Uuid()); }},
    });

    // Pins of nothing are no distortion; a reset takes the pins away.
    ProjectEditor& editor = openLayers();
    const Uuid photo = find(editor, "Photo").id;
    // Real pins are set first, so the check after the reset sees them removed and not merely never
    // stored.
    distortLayerCorners(editor, photo, CornerPins{{3, 3}, {0, 0}, {0, 0}, {0, 0}});
    resetLayerCorners(editor, photo);
    EXPECT_FALSE(find(editor, "Photo").corners);
    distortLayerCorners(editor, photo, CornerPins{});
    EXPECT_FALSE(find(editor, "Photo").corners);
    // The last entry comes from the all-zero pins: they store no distortion, yet the operation is
    // still recorded.
    EXPECT_EQ(editor.getHistory().applied,
              (std::vector<std::string>{"Distort", "Reset corners", "Distort"}));

    // An id the page lacks changes nothing at all.
    const Project before = editor.getProject();
    setLayerFields(editor, Uuid::random(), {.name = "Nobody"}, "Rename");
    EXPECT_EQ(editor.getProject(), before);
    // Still the three entries from above: for a layer id that is not on the page, setLayerFields
    // does not even record an entry.
    EXPECT_EQ(editor.getHistory().applied.size(), 3u);
}

TEST_F(LayerSettingsTest, TheMaskSwitchesOfOneLayer) {
    const Uuid picture = Uuid::random();
    // The values are, in order, the picture, whether it is inverted, the feather and whether the
    // mask is enabled. A mask just put on is not inverted, has no feather and is switched on.
    const LayerMask fresh{picture, false, 0, true};
    const auto masked = [&](LayerMask mask) {
        return [mask](Layer& l) { l.mask = mask; };
    };
    runCases({
        {"Mask", "Photo", [&](ProjectEditor& e, const Uuid& id) { useMaskPicture(e, id, picture, "Mask"); },
         masked(fresh)},
        // A layer without a mask is left as it is; the entry is made.
        {"Invert mask", "Photo", [](ProjectEditor& e, const Uuid& id) { invertLayerMask(e, id); },
         [](Layer&) {}},
        {"Delete mask", "Box", [](ProjectEditor& e, const Uuid& id) { deleteLayerMask(e, id); },
         [](Layer&) {}},
    });

    // The cases above each start from a layer without a mask. From here one mask goes through all
    // its switches in a row, which shows that each switch keeps what the earlier ones set.
    ProjectEditor& editor = openLayers();
    const Uuid photo = find(editor, "Photo").id;
    EXPECT_TRUE(useMaskPicture(editor, photo, picture, "Mask"));
    // The result tells whether the layer was found. The failed call leaves no entry, so the
    // history compared at the end holds a single "Mask".
    EXPECT_FALSE(useMaskPicture(editor, Uuid::random(), picture, "Mask"));
    invertLayerMask(editor, photo);
    setLayerMaskEnabled(editor, photo, false);
    setLayerMaskFeather(editor, photo, 6);
    // Inverting, switching off and a feather of 6 have each changed their own value: inverted went
    // from false to true, feather from 0 to 6, enabled from true to false, and the picture stayed.
    EXPECT_EQ(find(editor, "Photo").mask, (LayerMask{picture, true, 6, false}));
    setLayerMaskEnabled(editor, photo, true);
    invertLayerMask(editor, photo);
    // A second inversion flips the value back to false, and switching on does not reset the
    // feather, which is still 6.
    EXPECT_EQ(find(editor, "Photo").mask, (LayerMask{picture, false, 6, true}));
    deleteLayerMask(editor, photo);
    EXPECT_FALSE(find(editor, "Photo").mask);
    EXPECT_EQ(editor.getHistory().applied,
              (std::vector<std::string>{"Mask", "Invert mask", "Mask off", "Feather", "Mask on",
                                        "Invert mask", "Delete mask"}));
}

TEST_F(LayerSettingsTest, AdjustmentContentAndSmartFilters) {
    // Made once and shared by the edit and the expectation, because a filter carries its own id
    // and a second one made the same way would not compare equal.
    const SmartFilter blur = SmartFilter::make(SmartFilterKind::motionBlur);
    const AdjustmentLayerContent curves = AdjustmentLayerContent::makeDefault(AdjustmentKind::curves);
    // Setting adjustment content replaces the box's shape content outright. Appending to a picture
    // without filters creates a list of one, and the entry takes the display name of the filter's
    // kind.
    runCases({
        {"Curves", "Box",
         [&](ProjectEditor& e, const Uuid& id) { setAdjustmentLayerContent(e, id, curves); },
         [&](Layer& l) { l.content = LayerContent::adjustment(curves); }},
        {std::string(getDisplayName(blur.kind)), "Photo",
         [&](ProjectEditor& e, const Uuid& id) { appendSmartFilter(e, id, blur); },
         [&](Layer& l) { l.filters = std::vector<SmartFilter>{blur}; }},
    });
}

TEST_F(LayerSettingsTest, ChangingAndDeletingOneFilterOfTheStack) {
    ProjectEditor& editor = openLayers();
    const Uuid photo = find(editor, "Photo").id;
    const SmartFilter blur = SmartFilter::make(SmartFilterKind::motionBlur);
    const SmartFilter sharpen = SmartFilter::make(SmartFilterKind::unsharpMask);
    appendSmartFilter(editor, photo, blur);
    appendSmartFilter(editor, photo, sharpen);
    const Project before = editor.getProject();
    // Two appends are already on the undo stack, so the later count is taken relative to this
    // size.
    const std::size_t entries = editor.getUndoStack().size();

    // The change is addressed by the filter's id, not by its place in the stack. The values left
    // out, such as the centre's y, must keep what sharpen had, which is why the expectation starts
    // from a copy of it.
    changeSmartFilter(editor, photo, sharpen.id, {.radius = 4, .centerX = 0.25, .fade = 2});
    SmartFilter sharper = sharpen;
    sharper.radius = 4;
    sharper.center.x = 0.25;
    sharper.opacity = 1;  // the fade is clamped
    EXPECT_EQ(find(editor, "Photo").filters, (std::vector<SmartFilter>{blur, sharper}));
    EXPECT_EQ(editor.getUndoName(), "Filter");
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);

    // An unknown filter changes nothing; the entry is made.
    changeSmartFilter(editor, photo, Uuid::random(), {.amount = 9});
    EXPECT_EQ(editor.getProject(), before);
    EXPECT_EQ(editor.getUndoStack().size(), entries + 1);
    editor.undo();

    deleteSmartFilter(editor, photo, blur.id);
    EXPECT_EQ(find(editor, "Photo").filters, (std::vector<SmartFilter>{sharpen}));
    deleteSmartFilter(editor, photo, sharpen.id);
    EXPECT_FALSE(find(editor, "Photo").filters);  // an emptied stack is absent
    EXPECT_EQ(editor.getUndoName(), "Delete filter");
    // Each deletion was an entry of its own, so it takes two undos to bring back both filters in
    // their old order.
    editor.undo();
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);
}

TEST_F(LayerSettingsTest, EachLayerStyleFromItsStartOrItsOwnSettings) {
    // `isOn` reads the style's own record directly. The expected layer is built with
    // applyLayerStyle, so without this second look a style that applyLayerStyle ignored would
    // still compare equal.
    struct StyleCase {
        LayerStyle style;
        std::function<bool(const Effects&)> isOn;
    };
    // One change serves every style, but its size of 7 lands in different fields: blur for the two
    // shadows, radius for the outer glow, width for the stroke, and size for the inner glow and
    // the bevel. The overlays are recognised by their opacity of 0.5.
    const StyleCase styles[] = {
        {LayerStyle::dropShadow, [](const Effects& e) { return e.shadow && e.shadow->blur == 7; }},
        {LayerStyle::outerGlow, [](const Effects& e) { return e.glow && e.glow->radius == 7; }},
        {LayerStyle::stroke, [](const Effects& e) { return e.outline && e.outline->width == 7; }},
        {LayerStyle::innerShadow,
         [](const Effects& e) { return e.innerShadow && e.innerShadow->blur == 7; }},
        {LayerStyle::innerGlow, [](const Effects& e) { return e.innerGlow && e.innerGlow->size == 7; }},
        {LayerStyle::colorOverlay,
         [](const Effects& e) { return e.colorOverlay && e.colorOverlay->opacity == 0.5; }},
        {LayerStyle::gradientOverlay,
         [](const Effects& e) { return e.gradientOverlay && e.gradientOverlay->opacity == 0.5; }},
        {LayerStyle::bevel, [](const Effects& e) { return e.bevel && e.bevel->size == 7; }},
    };
    for (const StyleCase& c : styles) {
        SCOPED_TRACE(int(c.style));
        ProjectEditor& editor = openLayers();
        const Layer photo = find(editor, "Photo");
        const Project before = editor.getProject();
        const LayerStyleChange on{.style = c.style, .size = 7, .opacity = 0.5};
        changeLayerStyle(editor, photo.id, on);
        Layer expected = photo;
        applyLayerStyle(expected.effects, on);
        EXPECT_TRUE(c.isOn(expected.effects));
        EXPECT_EQ(editor.getProject(), withLayer(before, expected));
        EXPECT_EQ(editor.getUndoName(), "Layer style");

        LayerStyleChange off = on;
        // The same change with `remove` set takes the style away. The size and opacity it still
        // carries must leave no trace, so the effects equal those the photo started with.
        off.remove = true;
        changeLayerStyle(editor, photo.id, off);
        EXPECT_EQ(find(editor, "Photo").effects, photo.effects);
        // Turning the style on and removing it were two entries, although together they changed
        // nothing.
        editor.undo();
        editor.undo();
        EXPECT_EQ(editor.getProject(), before);
    }

    // A stroke placed outside is stored as absent; a style of no name changes nothing, one entry.
    ProjectEditor& editor = openLayers();
    const Uuid photo = find(editor, "Photo").id;
    changeLayerStyle(editor, photo, {.style = LayerStyle::stroke, .position = StrokePosition::inside});
    EXPECT_EQ(find(editor, "Photo").effects.outline->position, StrokePosition::inside);
    // The stroke already exists by now, so this changes its position and keeps the stroke itself;
    // the outline must still be there for the next line to read it.
    changeLayerStyle(editor, photo, {.style = LayerStyle::stroke, .position = StrokePosition::outside});
    EXPECT_FALSE(find(editor, "Photo").effects.outline->position);
    const Project before = editor.getProject();
    changeLayerStyle(editor, photo, {.size = 3});
    EXPECT_EQ(editor.getProject(), before);
    EXPECT_EQ(editor.getHistory().applied.size(), 3u);
}

TEST_F(LayerSettingsTest, SettingsOfTheLayerTreeAndItsPlaces) {
    ProjectEditor& editor = openLayers();
    const Layer photo = find(editor, "Photo");
    Project before = editor.getProject();
    // The opacity of 4 is above the range and is expected to be stored as 1. Of the frame only x
    // and height are given, so y and width have to come from the layer.
    setLayerProperties(editor, photo.id,
                       {.opacity = 4, .visible = false, .clipped = true, .name = "Clipped",
                        .x = 1, .height = 20, .rotation = 45});
    Layer expected = photo;
    expected.opacity = 1;
    expected.isVisible = false;
    expected.clipped = true;
    expected.name = "Clipped";
    // With the photo at 100, 100 and 400 × 200 this is x 1, y 100, width 400 and height 20.
    expected.frame = {{1, photo.frame.minY()}, {photo.frame.width(), 20}};
    expected.rotation = 45;
    Project wanted = withLayer(before, expected);
    // The expected project is put through the tree's normalisation as well, so the two still match
    // if the tree's rules alter anything once the photo is clipped.
    wanted.designs.edit(0, [](Design& page) { page.normalizeLayerTree(); });
    EXPECT_EQ(editor.getProject(), wanted);
    expectOneEntryUndone(editor, before, "Set layer");

    // A group keeps its frame; only groups take pass-through.
    editor.setSelection({find(editor, "Box").id});
    editor.groupLayers();
    // Grouping leaves the new group as the selection, so the selected layer is that group. The
    // copy keeps its frame for the comparison after the change.
    const Layer group = *editor.getSelectedLayer();
    setLayerProperties(editor, group.id, {.passThrough = false, .x = 500, .width = 900});
    EXPECT_EQ(editor.getSelectedLayer()->frame, group.frame);
    EXPECT_FALSE(editor.getSelectedLayer()->content.get<LayerContent::Group>()->passThrough);

    // Moved into the group above nothing: at its bottom.
    before = editor.getProject();
    moveLayerInTree(editor, photo.id, group.id, std::nullopt);
    EXPECT_EQ(find(editor, "Photo").parentID, group.id);
    EXPECT_EQ(editor.getUndoName(), "Move layer");
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);

}

TEST_F(LayerSettingsTest, ALayerPutRightAboveAnother) {
    ProjectEditor& editor = openLayers();
    const Project before = editor.getProject();
    const Layer wash = box("Wash", {{0, 0}, {1000, 800}});
    insertLayerAbove(editor, find(editor, "Photo").id, wash, "shot");
    // The new layer lands directly above Photo and below Title, not on top of the page. The next
    // check shows it went in exactly as given, id included.
    EXPECT_EQ(names(editor), (std::vector<std::string>{"Box", "Photo", "Wash", "Title"}));
    EXPECT_EQ(find(editor, "Wash"), wash);
    expectOneEntryUndone(editor, before, "shot");

    // Without that layer nothing is put; the entry is made.
    insertLayerAbove(editor, Uuid::random(), wash, "shot");
    EXPECT_EQ(editor.getProject(), before);
    // The name of the entry is the caller's own text, passed as the last argument.
    EXPECT_EQ(editor.getUndoName(), "shot");
}

TEST_F(LayerSettingsTest, CanvasDragAndTypingStepsJoinTheOpenGesture) {
    ProjectEditor& editor = openLayers();
    const Layer photo = find(editor, "Photo");
    const Layer title = find(editor, "Title");
    const Project before = editor.getProject();

    // The live steps are made between beginGesture and endGesture, and all of them end up in one
    // entry under the gesture's name. Undoing that entry goes back to the state before the first
    // step, not to the step before the last.
    editor.beginGesture("Resize");
    resizeLayerLive(editor, photo.id, {{0, 0}, {10, 10}}, photo.content);
    // Each step gives the whole frame anew and does not build on the previous one, so the tiny
    // frame of the first step leaves nothing behind.
    resizeLayerLive(editor, photo.id, {{100, 100}, {200, 100}}, photo.content);
    editor.endGesture();
    Layer expected = photo;
    expected.frame = {{100, 100}, {200, 100}};
    expectOnly(editor, before, expected, "Resize");

    editor.beginGesture("Rotate");
    rotateLayerLive(editor, photo.id, 10);
    // The angle is absolute: 10 and then 30 gives 30, not 40.
    rotateLayerLive(editor, photo.id, 30);
    editor.endGesture();
    // Starts again from the untouched photo, because the check above has already undone the
    // resize. The later gestures do the same.
    expected = photo;
    expected.rotation = 30;
    expectOnly(editor, before, expected, "Rotate");

    const CornerPins pins{{4, 4}, {0, 0}, {0, 0}, {0, 0}};
    editor.beginGesture("Distort");
    setLayerCornersLive(editor, photo.id, pins);
    editor.endGesture();
    expected = photo;
    expected.corners = pins;
    expectOnly(editor, before, expected, "Distort");

    editor.beginGesture("Typing");
    // Typing changes the layer's name along with its words, so after both steps text and name
    // alike are "Hi".
    setTextLayerTextLive(editor, title.id, "H", "H");
    setTextLayerTextLive(editor, title.id, "Hi", "Hi");
    setTextLayerTextLive(editor, photo.id, "Not text", "Not text");  // left as it is
    editor.endGesture();
    expected = title;
    expected.content.getMutable<LayerContent::Text>()->text = "Hi";
    expected.name = "Hi";
    refitTextHeight(expected);  // a text's height follows its words
    expectOnly(editor, before, expected, "Typing");

    // Whether the text is empty is for the caller to know: after the undo above the title reads
    // "Title" again, and it is removed all the same. No gesture is needed; the call makes its own
    // entry.
    deleteEmptyText(editor, title.id);
    EXPECT_EQ(names(editor), (std::vector<std::string>{"Box", "Photo"}));
    expectOneEntryUndone(editor, before, "Delete empty text");
}

TEST_F(LayerSettingsTest, RoundedCornersAndCirclesOfTheSelection) {
    ProjectEditor& editor = openLayers();
    const Layer photo = find(editor, "Photo");
    editor.setSelection({photo.id});
    const Project before = editor.getProject();
    toggleSelectedRoundedCorners(editor);
    Layer expected = photo;
    // 200 is the shorter side of the 400 × 200 photo, and the radius is a share of that side.
    expected.cornerRadius = 200 * roundedCornerShare;
    expectOnly(editor, before, expected, "Corners");

    // Acts on the same selection, which has to outlast the undo made by the check above.
    makeSelectedCircles(editor);
    expected = photo;
    makeCircle(expected);
    // Pins makeCircle to plain numbers, as the expectation is built with it. The photo spans 100
    // to 500 across, so its centre is at 300; a square with the shorter side of 200 around it
    // starts at 200, and y stays 100.
    EXPECT_EQ(expected.frame, (Rect{{200, 100}, {200, 200}}));
    expectOnly(editor, before, expected, "Circle");
}

TEST_F(LayerSettingsTest, GuidesClearedAndAPhotoshopGroupPlaced) {
    ProjectEditor& editor = openLayers();
    addPageGuide(editor, PageGuide::Axis::horizontal, 40);
    // Taken with the guide already on the page, so the undo below must bring that guide back and
    // not end with an empty page.
    Project before = editor.getProject();
    clearPageGuides(editor);
    EXPECT_FALSE(editor.getCurrentDesign().guides);
    EXPECT_EQ(editor.getUndoName(), "Clear guides");
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);

    Layer poster = group("Poster");
    const Rect rect{{100, 100}, {300, 200}};
    poster.frame = rect;
    const Layer inside = box("Inside", {{120, 120}, {10, 10}});
    Layer adjustment = box("Levels", {{0, 0}, {1, 1}});
    adjustment.content = LayerContent::adjustment(AdjustmentLayerContent::makeDefault(AdjustmentKind::levels));
    // The two members are passed without a parent, and placing them sets it. They go on top of the
    // page in their given order with the group above them, and the group keeps the id it came
    // with.
    EXPECT_TRUE(placeLayerGroup(editor, editor.getCurrentDesign().id, {inside, adjustment}, poster, rect));
    EXPECT_EQ(names(editor),
              (std::vector<std::string>{"Box", "Photo", "Title", "Inside", "Levels", "Poster"}));
    EXPECT_EQ(find(editor, "Inside").parentID, poster.id);
    EXPECT_EQ(find(editor, "Inside").frame, inside.frame);
    // An adjustment is stretched from its 1 × 1 frame to the group's rectangle, while the box
    // beside it keeps its own frame.
    EXPECT_EQ(find(editor, "Levels").frame, rect);
    EXPECT_EQ(editor.getUndoName(), "Place Photoshop file");
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);
    // With a design id the project lacks, the call reports false and leaves the project alone.
    EXPECT_FALSE(placeLayerGroup(editor, Uuid::random(), {inside}, poster, rect));
    EXPECT_EQ(editor.getProject(), before);
}

}  // namespace
}  // namespace pelmora
