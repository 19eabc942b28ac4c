// The page, keyframe and montage utility tools against a real editor.

#include <clocale>

#include "agent/CoreToolFixture.h"

namespace pelmora::testing {
namespace {

// Runs the page, keyframe and utility tools by name against an open editor, then checks the answer
// text, the project they changed and the undo history. Each fixture opens a montage project before
// its test. Helpers fetch the layer or clip anew, so a check sees the state after the latest call.
// The history checks count entries since the project was opened, so the order of calls within a
// test matters. Refused or ignored calls are expected to add no entry.
class PageToolsTest : public CoreToolTest {
protected:
    void SetUp() override {
        CoreToolTest::SetUp();
        open(makeMontageProject());  // one 1080 x 1920 page
    }
    const Design& page() { return editor().getCurrentDesign(); }
    // Finds the layer a tool reports by the id in its answer. Both lookups are dereferenced
    // unchecked, so the answer must hold a valid layer_id of the page being edited. The layer is
    // returned by value, so it keeps its state when later calls edit the page.
    Layer layer(const Json& answer) {
        return *page().findLayer(*Uuid::parse(answer["layer_id"].get<std::string>()));
    }
};

TEST_F(PageToolsTest, DesignAddTextCentresATextOnThePage) {
    const Layer text = layer(callJSON("design_add_text", {{"text", "Sale"}}));
    const auto* content = text.content.get<LayerContent::Text>();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->text, "Sale");
    // Sizes are fractions of the page height: 115.2 is 0.06 of 1920, and the size of 0.1 asked for
    // below gives 192.
    EXPECT_DOUBLE_EQ(content->style.size, 115.2);
    EXPECT_EQ(content->style.fontName, "Helvetica Neue");
    EXPECT_EQ(content->style.weight, FontWeight::black);
    EXPECT_EQ(content->style.fill, Fill::color(RGBA{1, 1, 1, 1}));
    EXPECT_NEAR(text.frame.midX(), 540, 1e-9);
    EXPECT_NEAR(text.frame.midY(), 960, 1e-9);
    EXPECT_EQ(history(), std::vector<std::string>{"Add text"});

    // A number given as the text still adds a layer, with empty text. Positions are fractions of
    // the page for the layer's centre: 1.2 x 1080 = 1296 and 0.25 x 1920 = 480.
    const Layer styled = layer(callJSON("design_add_text", {{"text", 5},
                                                            {"x", 1.2},
                                                            {"y", 0.25},
                                                            {"size", 0.1},
                                                            {"color", "#00FF00"},
                                                            {"font", "Inter"}}));
    const auto* styledContent = styled.content.get<LayerContent::Text>();
    EXPECT_EQ(styledContent->text, "");
    EXPECT_DOUBLE_EQ(styledContent->style.size, 192);
    EXPECT_EQ(styledContent->style.fontName, "Inter");
    EXPECT_EQ(styledContent->style.fill, Fill::color(RGBA{0, 1, 0, 1}));
    EXPECT_NEAR(styled.frame.midX(), 1296, 1e-9);  // beyond the right edge: nothing is clamped
    EXPECT_NEAR(styled.frame.midY(), 480, 1e-9);

    // On a white page the white it starts from would vanish: without a colour asked for it
    // takes the dark ink; a colour asked for is kept, even white.
    editor().editCurrentDesign("Background",
                               [](Design& p) { p.background = Fill::color(RGBA{1, 1, 1, 1}); });
    const Layer onWhite = layer(callJSON("design_add_text", {{"text", "Sale"}}));
    EXPECT_EQ(onWhite.content.get<LayerContent::Text>()->style.fill,
              Fill::color(ProjectEditor::darkTextInk));
    const Layer asked = layer(callJSON("design_add_text", {{"text", "Sale"}, {"color", "#FFFFFF"}}));
    EXPECT_EQ(asked.content.get<LayerContent::Text>()->style.fill, Fill::color(RGBA{1, 1, 1, 1}));
}

TEST_F(PageToolsTest, DesignAddImageWithFillGoesToTheBottomInASecondEntry) {
    Asset picture = Asset::make(AssetKind::image, "Sky", "sky.png");
    picture.pixelWidth = 400;
    picture.pixelHeight = 300;
    app->getLibrary().setAssets({picture});
    callJSON("design_add_text", {{"text", "Over"}});
    // The asset's name is no substitute for its id. The refused call leaves no entry, as the
    // history check further down shows.
    EXPECT_EQ(call("design_add_image", {{"asset_id", "sky"}}).text, "unknown asset_id");

    const Json answer =
        callJSON("design_add_image", {{"asset_id", picture.id.toString()}, {"fill", true}});
    const Uuid id = *Uuid::parse(answer["layer_id"].get<std::string>());
    EXPECT_EQ(page().layers[0].id, id);
    const Rect cover = page().layers[0].frame.standardized();
    // The cover is checked by lower bounds because a 4:3 picture can match only one side of a 9:16
    // page; the other side runs over.
    EXPECT_GE(cover.width(), 1080);
    EXPECT_GE(cover.height(), 1920);
    EXPECT_NEAR(cover.midX(), 540, 1e-9);
    EXPECT_NEAR(cover.midY(), 960, 1e-9);
    EXPECT_EQ(history(), (std::vector<std::string>{"Add text", "Add image", "Layout"}));
    // One undo takes back "Layout" alone, so the image stays on the page and only its move to the
    // bottom is reversed.
    EXPECT_EQ(call("undo").text, "Undone.");
    EXPECT_EQ(page().layers.back().id, id);  // back on top

    const Json fitted = callJSON("design_add_image", {{"asset_id", picture.id.toString()}});
    EXPECT_EQ(page().layers.back().id.toString(), fitted["layer_id"]);
}

TEST_F(PageToolsTest, DesignSetBackgroundTakesOneOrTwoHexColours) {
    const RGBA red{1, 0, 0, 1};
    const RGBA blue{0, 0, 1, 1};
    struct Case {
        Json arguments;
        std::optional<Fill> background;  // none: fails with "invalid color"
    };
    // An unreadable second colour is dropped and leaves a plain fill, while an unreadable first
    // colour fails the call. A number as the colour gets the same "invalid color" answer as a bad
    // name.
    const std::vector<Case> cases{
        {{{"color", "#FF0000"}, {"color2", "bluish"}}, Fill::color(red)},
        {{{"color", "#FF0000"}, {"color2", "#0000FF"}},
         Fill::linear({GradientStop{red, 0}, GradientStop{blue, 1}}, 90)},
        {{{"color", "red"}}, std::nullopt},
        {{{"color", 255}}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Copied, because page() refers to the live design and would otherwise be compared with
        // itself after the call.
        const Fill before = page().background;
        const ToolResult result = call("design_set_background", c.arguments);
        if (c.background) {
            EXPECT_EQ(result.text, "OK");
            EXPECT_EQ(page().background, *c.background) << c.arguments;
            EXPECT_EQ(editor().getUndoName(), "Background");
        } else {
            EXPECT_TRUE(result.isError);
            EXPECT_EQ(result.text, "invalid color");
            EXPECT_EQ(page().background, before);
        }
    }
}

class KeyframeToolsTest : public CoreToolTest {
protected:
    void SetUp() override {
        CoreToolTest::SetUp();
        Project project = makeMontageProject();
        // The clip runs for 5 s, the range keyframe times are clamped to. Its frame, rotation and
        // opacity are set explicitly so that a new keyframe can be seen to take them over.
        Clip video = makeVideoClip(0, 5);
        video.layer.frame = {{0, 0}, {1080, 1920}};
        video.layer.rotation = 10;
        video.layer.opacity = 0.8;
        project.timeline.tracks.mutableAt(0).clips = {video};
        clipID = video.id;
        open(project);
    }
    // Returns a copy of the clip as it is now, so call it again after each tool call. It needs an
    // open editor and a clip that still exists.
    Clip clip() { return *editor().getProject().timeline.findClip(clipID); }
    Uuid clipID;
};

TEST_F(KeyframeToolsTest, SetKeyframeClampsAndStartsFromWhatTheClipShows) {
    const std::string id = clipID.toString();
    // Time 12 is clamped to the clip's end at 5, and scale 0 is raised to 0.05. The values not
    // passed come from the clip: centre (540, 960) of its full-page frame, rotation 10 and opacity
    // 0.8.
    EXPECT_EQ(call("set_keyframe", {{"clip_id", id}, {"time", 12}, {"scale", 0}}).text,
              "Keyframe set at 5.00 s.");
    ASSERT_EQ(clip().keyframes->size(), 1u);
    ClipKeyframe last = clip().keyframes->back();
    EXPECT_EQ(last.time, 5);
    EXPECT_EQ(last.scale, 0.05);
    EXPECT_EQ(last.center, (Point{540, 960}));
    EXPECT_EQ(last.rotation, 10);
    EXPECT_EQ(last.opacity, 0.8);
    EXPECT_FALSE(last.curve);

    // Opacity 1.7 is capped at 1 and x becomes 0.25 x 1080 = 270, while y, not passed, stays at
    // 960.
    EXPECT_EQ(call("set_keyframe",
                   {{"clip_id", id}, {"time", 2}, {"opacity", 1.7}, {"x", 0.25}, {"rotation", -30}})
                  .text,
              "Keyframe set at 2.00 s.");
    // Added second but found at the front: keyframes are kept in order of time, not of creation.
    const ClipKeyframe first = clip().keyframes->front();
    EXPECT_EQ(first.time, 2);
    EXPECT_EQ(first.opacity, 1);
    EXPECT_EQ(first.center, (Point{270, 960}));
    EXPECT_EQ(first.rotation, -30);
    EXPECT_EQ(call("set_keyframe", {{"clip_id", id}, {"time", 2.02}, {"y", 0.1}}).text,
              "Keyframe set at 2.02 s.");
    ASSERT_EQ(clip().keyframes->size(), 2u);  // 2.02 s replaced the keyframe at 2 s
    EXPECT_EQ(clip().keyframes->front().center.y, 192);
    EXPECT_EQ(call("set_keyframe", {{"clip_id", id}, {"time", -4}}).text,
              "Keyframe set at 0.00 s.");
    // Replacing a nearby keyframe and clamping a negative time each count as an edit, so four
    // successful calls give four entries.
    EXPECT_EQ(history(), std::vector<std::string>(4, "Keyframe (agent)"));

    // Text that is no id and a well-formed id of no clip get the same answer.
    EXPECT_EQ(call("set_keyframe", {{"clip_id", "x"}, {"time", 1}}).text, "unknown clip_id");
    EXPECT_EQ(call("set_keyframe", {{"clip_id", Uuid::random().toString()}, {"time", 1}}).text,
              "unknown clip_id");
}

TEST_F(KeyframeToolsTest, SetKeyframeWritesTimesWithAPointWhateverTheLocale) {
    // Both locales write a decimal comma. setlocale returns null for a locale that is not
    // installed; with neither available the call runs under the current locale and the test proves
    // less.
    const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!german) german = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    const ToolResult result = call("set_keyframe", {{"clip_id", clipID.toString()}, {"time", 1.5}});
    // The locale belongs to the whole process, so it is put back before anything else runs.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(result.text, "Keyframe set at 1.50 s.");
}

TEST_F(KeyframeToolsTest, ClearKeyframesChecksTheIdFirst) {
    // With no editor open, the answers show the order of the checks: a malformed id is reported
    // before the missing project.
    app->closeEditor();
    EXPECT_EQ(call("clear_keyframes", {{"clip_id", "nope"}}).text, "unknown clip_id");
    EXPECT_EQ(call("clear_keyframes", {{"clip_id", clipID.toString()}}).text,
              "No project is open. Call create_project or open_project first.");
    app->openProject(*Uuid::parse(app->getProjects().getSummaries().front().id.toString()));
    callJSON("get_project");
    call("set_keyframe", {{"clip_id", clipID.toString()}, {"time", 1}, {"x", 0.1}});
    // Unlike set_keyframe, a well-formed id of no clip is answered as a success, yet the keyframes
    // stay and no history entry is made.
    EXPECT_EQ(call("clear_keyframes", {{"clip_id", Uuid::random().toString()}}).text,
              "Keyframes cleared.");
    EXPECT_TRUE(clip().hasKeyframes());
    EXPECT_EQ(call("clear_keyframes", {{"clip_id", clipID.toString()}}).text, "Keyframes cleared.");
    EXPECT_FALSE(clip().hasKeyframes());
    EXPECT_EQ(history(), (std::vector<std::string>{"Keyframe (agent)", "Clear keyframes"}));
}

using UtilityToolsTest = KeyframeToolsTest;

TEST_F(UtilityToolsTest, SetCanvasReadsFillsAndAcceptedFrameRates) {
    const Timeline& timeline = editor().getProject().timeline;
    EXPECT_EQ(call("set_canvas", {{"fill", "BLUR"}}).text, "Canvas updated.");
    EXPECT_EQ(timeline.canvas, CanvasFill::blur());
    // One call that changes both fill and rate makes two undo entries, the fill first.
    EXPECT_EQ(call("set_canvas", {{"fill", "#101020"}, {"fps", 25}}).text, "Canvas updated.");
    EXPECT_EQ(editor().getProject().timeline.canvas, CanvasFill::color(*RGBA::parseHex("#101020")));
    EXPECT_EQ(editor().getProject().timeline.fps, 25);
    EXPECT_EQ(history(), (std::vector<std::string>{"Canvas", "Canvas", "Frame rate"}));

    // A bad fill refuses the whole call, so the rate stays at 25 although 60 is an accepted one.
    const ToolResult bad = call("set_canvas", {{"fill", "purple"}, {"fps", 60}});
    EXPECT_EQ(bad.text, "fill must be black, blur or a hex color");
    EXPECT_EQ(editor().getProject().timeline.fps, 25);
    // A rate outside the list, or no whole number, is ignored; a text is refused.
    for (const Json& fps : {Json(50), Json(24.5), Json(1e300)})
        EXPECT_EQ(call("set_canvas", {{"fps", fps}}).text, "Canvas updated.");
    EXPECT_EQ(call("set_canvas", {{"fps", "30"}}).text,
              "set_canvas: fps must be a whole number, not \"30\".");
    EXPECT_EQ(editor().getProject().timeline.fps, 25);
    EXPECT_EQ(history().size(), 3u);

    // Names are read in any letter case, and black is stored as no canvas fill at all. 60.0 counts
    // as a whole number.
    call("set_canvas", {{"fill", "Black"}, {"fps", 60.0}});
    EXPECT_FALSE(editor().getProject().timeline.canvas);
    EXPECT_EQ(editor().getProject().timeline.fps, 60);
}

TEST_F(UtilityToolsTest, ChromaKeyStartsFromGreenAndCanBeTurnedOff) {
    const std::string id = clipID.toString();
    const RGBA green{0, 177.0 / 255, 64.0 / 255, 1};
    EXPECT_EQ(call("chroma_key", {{"clip_id", id}}).text, "Chroma key on.");
    EXPECT_EQ(clip().layer.effects.chromaKey, (ChromaKeyEffect{green, 0.35, 0.12, 0.6}));

    // Strength is clamped to 0 to 1, so 3 becomes 1 and the -1 below becomes 0. The unknown name
    // "magenta" falls back to green, not to the blue set just before.
    call("chroma_key", {{"clip_id", id}, {"color", "Blue"}, {"strength", 3}});
    EXPECT_EQ(clip().layer.effects.chromaKey,
              (ChromaKeyEffect{RGBA{0, 71.0 / 255, 187.0 / 255, 1}, 1, 0.12, 0.6}));
    call("chroma_key", {{"clip_id", id}, {"color", "magenta"}, {"strength", -1}});
    EXPECT_EQ(clip().layer.effects.chromaKey, (ChromaKeyEffect{green, 0, 0.12, 0.6}));
    call("chroma_key", {{"clip_id", id}, {"color", "#FF00FF"}});
    EXPECT_EQ(clip().layer.effects.chromaKey->color, (RGBA{1, 0, 1, 1}));
    EXPECT_EQ(history(), std::vector<std::string>(4, "Chroma key (agent)"));

    EXPECT_EQ(call("chroma_key", {{"clip_id", id}, {"enabled", false}}).text, "Chroma key off.");
    EXPECT_FALSE(clip().layer.effects.chromaKey);
    // A clip_id of the wrong type is refused with the argument named; a text that is no id gets
    // the tool's own answer.
    EXPECT_EQ(call("chroma_key", {{"clip_id", 3}}).text, "chroma_key: clip_id must be a text, not 3.");
    EXPECT_EQ(call("chroma_key", {{"clip_id", "three"}}).text, "unknown clip_id");
}

TEST_F(UtilityToolsTest, GetBrandNeedsNoProject) {
    app->getBrand().updateKit([](BrandKit& kit) {
        kit.name = "Acme";
        // Channels are rounded to bytes: 0.5 x 255 = 127.5 becomes 128, which is 80 in hex.
        kit.colors = {RGBA{1, 0.5, 0, 1}, RGBA{0, 0, 0, 1}};
        kit.headingFont = "Inter";
        kit.logos = {*Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")};
    });
    app->closeEditor();
    EXPECT_EQ(callJSON("get_brand"),
              (Json{{"name", "Acme"},
                    {"colors", Json::array({"#FF8000", "#000000"})},
                    {"heading_font", "Inter"},
                    {"body_font", nullptr},
                    {"logo_asset_ids", Json::array({"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})}}));
}

TEST_F(UtilityToolsTest, UndoStepsBackAndAnswersTheSameWithNothingToUndo) {
    EXPECT_EQ(call("undo").text, "Undone.");
    call("set_canvas", {{"fps", 24}});
    EXPECT_EQ(call("undo").text, "Undone.");
    // 30 is the rate the montage project started with, and the undone entry no longer counts in
    // the history.
    EXPECT_EQ(editor().getProject().timeline.fps, 30);
    EXPECT_TRUE(history().empty());
}

}  // namespace
}  // namespace pelmora::testing
