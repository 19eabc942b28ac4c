// The motion tools on a real editor: impacts, titles, shapes, overlays and flashes, with their
// answers, the clips they make, where those land and the undo entries they leave.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <QImage>

#include "agent/families/MotionToolFixture.h"
#include "render/TextLayout.h"

namespace pelmora::testing {
namespace {

// Calls the motion tools by name with JSON arguments and checks the answer text or JSON, the clip
// found on the editor's timeline, the order of tracks and the labels in the undo history. Past the
// first test, each test opens a montage before its first call, since the tools refuse to work
// without a project. The expected numbers rest on a canvas of 1080 by 1920 and 30 frames per
// second: sizes and places go in as fractions of the canvas and land on the clip in canvas units.
// Out-of-range numbers are expected to be bounded, unknown style names to fall back to a default,
// and wrong types or unknown ids to be refused.
constexpr const char* noMotionProject =
    "No project is open. Call create_project or open_project first.";

// Puts the clips on an overlay track, so that the impact tests have a target while the main track
// stays empty.
Track overlayTrack(std::vector<Clip> clips) {
    return makeTrack(TrackKind::overlay, std::move(clips));
}

TEST_F(MotionToolTest, EveryToolNeedsAnOpenProject) {
    // Some arguments here would be refused in an open project too: "nothing" is no shape kind and
    // the clip id is random. Expecting the project message for them pins the order of checks, with
    // the project before the arguments.
    const std::vector<std::pair<std::string, Json>> calls{
        {"impact", {{"clip_id", Uuid::random().toString()}, {"times", {1}}, {"kind", "punch"}}},
        {"add_title", {{"text", "Hi"}, {"start", 0}, {"duration", 1}}},
        {"add_shape_clip", {{"kind", "nothing"}, {"start", 0}, {"duration", 1}}},
        {"add_overlay", {{"asset_id", "x"}, {"start", 0}, {"duration", 1}}},
        {"add_flash", {{"time", 0}}},
        {"camera", {{"start", 0}, {"duration", 1}}},
        {"add_music", {}}};
    for (const auto& [tool, arguments] : calls) {
        const ToolResult result = call(tool, arguments);
        EXPECT_TRUE(result.isError) << tool;
        EXPECT_EQ(result.text, noMotionProject) << tool;
    }
}

// --- impact ------------------------------------------------------------------------------

TEST_F(MotionToolTest, ImpactKeepsTheMomentsOnTheClipAndNamesWhatItAdded) {
    // The clip covers 10 s to 13 s of the timeline. The moment at 9 s falls before it and is
    // dropped, so the answer counts two of the three times given.
    Clip shot = makeClip(10, 3);
    openMontage({}, {overlayTrack({shot})});

    EXPECT_EQ(call("impact", {{"clip_id", shot.id.toString()},
                              {"times", {9, 10.5, 12}},
                              {"kind", "punch"}})
                  .text,
              "Added 2 punches to the clip.");
    EXPECT_EQ(history(), std::vector<std::string>{"Impact"});
    // The edit changes the timeline's clip and not the local one, so the result has to be looked
    // up again by id.
    const Clip punched = *timeline().findClip(shot.id);
    // 0.5 s and 2 s into the clip: three keys each.
    ASSERT_EQ(punched.keyframes->size(), 6u);
    // Key times count from the clip's start, not the timeline's. The first key sits one frame
    // ahead of the hit: 10.5 - 10 = 0.5, less 1/30, is about 0.467 s.
    EXPECT_NEAR((*punched.keyframes)[0].time, 0.5 - 1.0 / 30, 1e-9);
    // Keys 3 to 5 belong to the second hit, and its middle key comes 0.05 s after the hit: 12 - 10
    // + 0.05 = 2.05.
    EXPECT_NEAR((*punched.keyframes)[4].time, 2.05, 1e-9);

    // A clip starting at 0 makes timeline times and clip times the same for the calls that follow.
    Clip other = makeClip(0, 3);
    openMontage({}, {overlayTrack({other})});
    EXPECT_EQ(call("impact", {{"clip_id", other.id.toString()}, {"times", {1}}, {"kind", "punch"}}).text,
              "Added 1 punch to the clip.");
    EXPECT_EQ(call("impact", {{"clip_id", other.id.toString()}, {"times", {0.5, 2}}, {"kind", "shake"}})
                  .text,
              "Added 2 shakees to the clip.");
    // An empty list adds nothing; the edit is made all the same.
    EXPECT_EQ(call("impact", {{"clip_id", other.id.toString()}, {"times", Json::array()}, {"kind", "slam"}})
                  .text,
              "Added 0 slames to the clip.");
    // Three entries and not four: the punch on the first clip belongs to the montage opened before
    // this one. The call with the empty list has its own entry.
    EXPECT_EQ(history(), (std::vector<std::string>{"Impact", "Impact", "Impact"}));
    // A list that is not all numbers is refused, naming the one that is not.
    expectRefused("impact", {{"clip_id", other.id.toString()}, {"times", {1, "2"}}, {"kind", "slam"}},
                  "impact: times[1] must be a number, not \"2\".");
    // A kind outside the five is refused: nothing is added, nothing is claimed.
    const auto before = timeline().findClip(other.id)->keyframes;
    // The answer lists the accepted kinds, so a caller can correct itself from the text alone.
    EXPECT_EQ(call("impact", {{"clip_id", other.id.toString()}, {"times", {1}}, {"kind", "bounce"}})
                  .text,
              "impact: kind must be one of punch, shake, slam, zoom_in, zoom_out; not \"bounce\".");
    EXPECT_EQ(timeline().findClip(other.id)->keyframes, before);
}

TEST_F(MotionToolTest, ImpactStrengthIsBoundedAndUnknownClipsAreRefused) {
    struct Case {
        Json strength;
        double peak;
    };
    // The peaks fit 1 + 0.12 × strength with the strength held between 0.2 and 3. So 10 counts as
    // 3 and gives 1.36, both 0 and -5 count as 0.2 and give 1.024, and 2 passes unchanged and
    // gives 1.24.
    for (const Case& c : {Case{10, 1.36}, Case{0, 1.024}, Case{-5, 1.024}, Case{2, 1.24}}) {
        // Each case gets its own clip and montage, so that keys from an earlier strength cannot be
        // the ones measured.
        Clip shot = makeClip(0, 3);
        openMontage({}, {overlayTrack({shot})});
        call("impact", {{"clip_id", shot.id.toString()},
                        {"times", {1}},
                        {"kind", "punch"},
                        {"strength", c.strength}});
        const Clip punched = *timeline().findClip(shot.id);
        // This check must stop the test, because the next line dereferences the keys and indexes
        // into them.
        ASSERT_TRUE(punched.hasKeyframes()) << c.strength;
        // Of the three keys a punch makes, the middle one holds the peak scale.
        EXPECT_NEAR((*punched.keyframes)[1].scale, c.peak, 1e-9) << c.strength;
    }

    const Clip shot = makeClip(0, 3);
    openMontage({}, {overlayTrack({shot})});
    // Only numbers are bounded. A strength of another type is refused and not replaced by a
    // default.
    expectRefused("impact",
                  {{"clip_id", shot.id.toString()}, {"times", {1}}, {"kind", "punch"}, {"strength", "big"}},
                  "impact: strength must be a number, not \"big\".");
    // A malformed id and a well-formed id that no clip has get the same answer. A value that is
    // not a text, as in the call after the loop, is caught earlier by the type check and named in
    // the message.
    for (const Json& id : {Json("not an id"), Json(Uuid::random().toString())})
        expectRefused("impact", {{"clip_id", id}, {"times", {1}}, {"kind", "punch"}},
                      "unknown clip_id");
    expectRefused("impact", {{"clip_id", 7}, {"times", {1}}, {"kind", "punch"}},
                  "impact: clip_id must be a text, not 7.");
}

// --- add_title ---------------------------------------------------------------------------

TEST_F(MotionToolTest, ATitleWithDefaultsIsCentredHeavyWhiteForTwoSeconds) {
    openMontage();
    const Json answer = callJSON("add_title", {{"text", "Hi"}, {"start", 0}, {"duration", 2}});
    EXPECT_EQ(history(), std::vector<std::string>{"Add title"});
    EXPECT_EQ(answer["lines"], 1);
    // The font size is reported as a fraction of the canvas height: 0.06 × 1920 = 115.2, the size
    // expected in the style further down.
    EXPECT_EQ(answer["font_size"], 0.06);

    const Clip clip = clipOf(answer);
    EXPECT_EQ(timeline().tracks[trackOf(clip.id)].kind, TrackKind::text);
    // The new title becomes the whole selection.
    EXPECT_EQ(editor().getSelectedClips(), std::set<Uuid>{clip.id});
    EXPECT_EQ(clip.start, 0);
    EXPECT_EQ(clip.duration, 2);
    EXPECT_EQ(clip.layer.name, "Hi");
    const TextContent& text = *clip.layer.content.get<LayerContent::Text>();
    EXPECT_EQ(text.style.fontName, "Avenir Next");
    EXPECT_EQ(text.style.weight, FontWeight::heavy);
    EXPECT_DOUBLE_EQ(text.style.size, 115.2);
    EXPECT_EQ(text.style.fill, Fill::color(RGBA{1, 1, 1, 1}));
    EXPECT_EQ(text.style.alignment, TextAlign::center);
    // With no stroke colour there is no stroke at all, so the width is 0 too and not the default
    // width of a coloured stroke.
    EXPECT_EQ(text.style.strokeColor, std::nullopt);
    EXPECT_EQ(text.style.strokeWidth, 0);

    // Its frame is the measured text, centred on the canvas; the box is that frame.
    const double w = measureWidth(text);
    EXPECT_DOUBLE_EQ(clip.layer.frame.width(), w);
    // The height is measured at the width just found, because the width decides where lines wrap
    // and so how many there are.
    EXPECT_DOUBLE_EQ(clip.layer.frame.height(), measureHeight(text, w).height);
    EXPECT_DOUBLE_EQ(clip.layer.frame.midX(), 540);
    EXPECT_DOUBLE_EQ(clip.layer.frame.midY(), 960);
    // The box is given in fractions of the canvas, so horizontal values divide by 1080 and
    // vertical ones by 1920. The tolerance is half a thousandth, which lets values rounded to
    // three decimals pass.
    EXPECT_NEAR(answer["box"][0].get<double>(), clip.layer.frame.minX() / 1080, 0.0005);
    EXPECT_NEAR(answer["box"][3].get<double>(), clip.layer.frame.height() / 1920, 0.0005);
    EXPECT_EQ(clip.motionIn, MotionPreset::none);
    EXPECT_EQ(clip.motionLoop, std::nullopt);
    EXPECT_EQ(clip.layer.effects, Effects{});
}

TEST_F(MotionToolTest, ALongWordShrinksTheFontToFitTheRoom) {
    openMontage();
    const std::string word = "Supercalifragilisticexpialidocious";
    // The same font, weight and size as a default title, so that the natural width measured here
    // is the one the tool has to shrink from.
    TextStyle style;
    style.fontName = "Avenir Next";
    style.weight = FontWeight::heavy;
    style.size = 115.2;
    // The default room is 92 % of the canvas width, 993.6 units.
    const double room = 0.92 * 1080;
    const double natural = measureWidth(TextContent{word, style});
    // If the word fitted at its full size, nothing would shrink and the checks below would prove
    // nothing, so the test stops here in that case.
    ASSERT_GT(natural, room);

    const Json answer = callJSON("add_title", {{"text", word}, {"start", 0}, {"duration", 2}});
    const TextContent text = *clipOf(answer).layer.content.get<LayerContent::Text>();
    // The size is scaled by room / natural and then cut by another 3 % as a margin. A word twice
    // as wide as the room would get 115.2 × 0.5 × 0.97 = 55.872.
    EXPECT_DOUBLE_EQ(text.style.size, 115.2 * room / natural * 0.97);
    // The answer gives the size after shrinking, not the size asked for, rounded to a thousandth
    // of the canvas height.
    EXPECT_EQ(answer["font_size"], std::round(text.style.size / 1920 * 1000) / 1000);
    // Measured again at the new size, the word should fill about 97 % of the room. The slack of
    // 0.01 allows for text widths that do not follow the font size exactly.
    EXPECT_NEAR(measureWidth(text) / room, 0.97, 0.01);
    EXPECT_EQ(answer["lines"], 1);

    // Several words wrap inside a narrower room: more lines, none wider than the room.
    const Json wrapped = callJSON("add_title", {{"text", "one two three four five six"},
                                                {"start", 0},
                                                {"duration", 2},
                                                {"width", 0.3}});
    EXPECT_GT(wrapped["lines"].get<int>(), 1);
    // The room is 0.3 × 1080 = 324 units. Here the words can break across lines, unlike the single
    // long word above.
    EXPECT_LE(clipOf(wrapped).layer.frame.width(), 0.3 * 1080);
}

TEST_F(MotionToolTest, TitleArgumentsFallBackToTheirDefaults) {
    openMontage();
    // Start and duration are overwritten, as only the style matters here. The default text is one
    // narrow letter that fits the room even at the largest size; a longer text could be shrunk and
    // hide the bound under test. The style is returned by value because the clip it comes from is
    // a temporary.
    const auto style = [&](Json arguments) {
        arguments["start"] = 0;
        arguments["duration"] = 1;
        if (!arguments.contains("text")) arguments["text"] = "i";
        return clipOf(callJSON("add_title", arguments)).layer.content.get<LayerContent::Text>()->style;
    };
    // The size is held between 0.01 and 0.4 of the canvas height: 0.9 becomes 0.4 × 1920 = 768,
    // and 0 becomes 19.2.
    EXPECT_DOUBLE_EQ(style({{"size", 0.9}}).size, 0.4 * 1920);
    EXPECT_DOUBLE_EQ(style({{"size", 0}}).size, 0.01 * 1920);
    // One colour does not make a gradient, so the plain fill is used.
    EXPECT_EQ(style({{"gradient", {"#FF0000"}}, {"fill", "#00FF00"}}).fill,
              Fill::color(RGBA{0, 1, 0, 1}));
    // Only the first two colours count. They become the stops at 0 and 1 at an angle of 90, and
    // the third is ignored.
    EXPECT_EQ(style({{"gradient", {"#FF0000", "#0000FF", "#00FF00"}}}).fill,
              Fill::linear({{RGBA{1, 0, 0, 1}, 0}, {RGBA{0, 0, 1, 1}, 1}}, 90));
    // One unreadable colour among the two drops the whole gradient in favour of the fill.
    EXPECT_EQ(style({{"gradient", {"#FF0000", "blue"}}, {"fill", "#00FF00"}}).fill,
              Fill::color(RGBA{0, 1, 0, 1}));
    EXPECT_EQ(style({{"fill", "nonsense"}}).fill, Fill::color(RGBA{1, 1, 1, 1}));
    // A stroke needs a colour; a width alone is ignored and does not remain in the style.
    const TextStyle unstroked = style({{"stroke_width", 0.2}});
    EXPECT_EQ(unstroked.strokeColor, std::nullopt);
    EXPECT_EQ(unstroked.strokeWidth, 0);
    // A stroke colour alone brings the default width of 0.08; a larger request is cut to 0.3.
    EXPECT_DOUBLE_EQ(style({{"stroke_color", "#000000"}}).strokeWidth, 0.08);
    EXPECT_DOUBLE_EQ(style({{"stroke_color", "#000000"}, {"stroke_width", 1}}).strokeWidth, 0.3);
    EXPECT_EQ(style({{"weight", "ultra"}}).weight, FontWeight::heavy);
    EXPECT_EQ(style({{"weight", "light"}}).weight, FontWeight::light);
    EXPECT_TRUE(style({{"italic", true}, {"uppercase", true}}).uppercase);
    EXPECT_EQ(style({{"font", "Futura"}}).fontName, "Futura");
    // Spacing is bounded; the frame stays finite whatever the model asks.
    EXPECT_EQ(style({{"letter_spacing", 1e300}}).letterSpacing, 10);

    // Unlike the helper above, this one keeps a start or duration given by the case, so that their
    // lower bounds can be tested, and returns the whole clip.
    const auto clip = [&](Json arguments) {
        if (!arguments.contains("start")) arguments["start"] = 0;
        if (!arguments.contains("duration")) arguments["duration"] = 1;
        if (!arguments.contains("text")) arguments["text"] = "i";
        return clipOf(callJSON("add_title", arguments));
    };
    const Clip shadowed = clip({{"shadow_color", "#FF00FF"}});
    // The numbers after the colour are blur, horizontal offset and vertical offset, as the next
    // case shows: its shadow_blur of 5 lands first and its shadow_x second. The offset of -1e300
    // is bounded to -1920, and the 12 is the default that neither call changes.
    EXPECT_EQ(shadowed.layer.effects.shadow, (ShadowEffect{RGBA{1, 0, 1, 1}, 0, 0, 12}));
    EXPECT_EQ(clip({{"shadow_color", "#FF00FF"}, {"shadow_x", -1e300}, {"shadow_blur", 5}})
                  .layer.effects.shadow,
              (ShadowEffect{RGBA{1, 0, 1, 1}, 5, -1920, 12}));
    const Clip glowing = clip({{"glow_color", "#00FFFF"}, {"size", 0.1}});
    // The glow radius follows the font size: 0.1 × 1920 = 192, and a quarter of that is 48.
    EXPECT_EQ(glowing.layer.effects.glow, (GlowEffect{RGBA{0, 1, 1, 1}, 0.25 * 192, 0.9}));

    // A negative start moves to 0 and a duration of 0 is raised to 0.1 s. x places the centre of
    // the title, not its left edge: 0.25 × 1080 = 270. For the huge y only a finite result is
    // required, not a certain place.
    const Clip moved = clip({{"start", -3}, {"duration", 0}, {"rotation", 15}, {"x", 0.25}, {"y", 1e300}});
    EXPECT_EQ(moved.start, 0);
    EXPECT_EQ(moved.duration, 0.1);
    EXPECT_EQ(moved.layer.rotation, 15);
    EXPECT_DOUBLE_EQ(moved.layer.frame.midX(), 270);
    EXPECT_TRUE(std::isfinite(moved.layer.frame.midY()));

    // Curve names depend on case: "smooth" is not recognised and leaves no options, while "Smooth"
    // in the next call gives a curve. An unknown animation counts as none and does not fail the
    // call.
    const Clip plain = clip({{"animation", "explode"}, {"loop", "none"}, {"curve", "smooth"}});
    EXPECT_EQ(plain.motionIn, MotionPreset::none);
    EXPECT_EQ(plain.motionLoop, std::nullopt);
    EXPECT_EQ(plain.motionInOptions, std::nullopt);
    const Clip animated = clip({{"animation", "slam"},
                                {"animation_out", "fade"},
                                {"in_duration", 0.4},
                                {"out_duration", 0.3},
                                {"curve", "Smooth"},
                                {"loop", "pulse"}});
    EXPECT_EQ(animated.motionIn, MotionPreset::slam);
    EXPECT_EQ(animated.motionOut, MotionPreset::fade);
    EXPECT_EQ(animated.motionInDuration, 0.4);
    EXPECT_EQ(animated.motionOutDuration, 0.3);
    // Stops the test before the options are dereferenced when the curve was not taken.
    ASSERT_TRUE(animated.motionInOptions);
    EXPECT_EQ(animated.motionInOptions->curve, Curve::bezier(0.4, 0, 0.2, 1));
    // The curve argument shapes the entrance only; the exit keeps no options even though it has an
    // animation.
    EXPECT_EQ(animated.motionOutOptions, std::nullopt);
    EXPECT_EQ(animated.motionLoop, LoopMotion::pulse);

    // An empty text still adds a clip, named with the empty text.
    EXPECT_EQ(clip({{"text", ""}}).layer.name, "");
}

TEST_F(MotionToolTest, ATitleStacksAboveWhatPlaysAndAboveTheCameraWhenAsked) {
    Track camera = makeTrack(TrackKind::camera, {makeClip(0, 10)});
    Track music = makeTrack(TrackKind::audio, {makeClip(0, 10)});
    // From the bottom, the tracks are the main track at 0, the camera at 1 and the music at 2.
    openMontage({makeVideoClip(0, 10)}, {camera, music});

    // Below the camera and sound tracks at the top, above the picture.
    const Json below = callJSON("add_title", {{"text", "A"}, {"start", 0}, {"duration", 1}});
    // The title gets a new track at index 1, just over the main track, which pushes the camera up
    // to 2.
    EXPECT_EQ(trackOf(clipOf(below).id), 1u);
    EXPECT_EQ(timeline().tracks[2].kind, TrackKind::camera);
    const Json above = callJSON("add_title",
                                {{"text", "B"}, {"start", 0}, {"duration", 1}, {"above_camera", true}});
    // With above_camera the title goes on top of the whole stack, past the music track as well. It
    // does so with a text track of its own and does not join the one made for the first title.
    EXPECT_EQ(trackOf(clipOf(above).id), timeline().tracks.size() - 1);
    EXPECT_EQ(timeline().tracks.back().kind, TrackKind::text);
    EXPECT_EQ(history(), (std::vector<std::string>{"Add title", "Add title"}));
}

// --- add_shape_clip ----------------------------------------------------------------------

TEST_F(MotionToolTest, AShapeFillsTheFrameByDefault) {
    openMontage();
    const Json answer = callJSON("add_shape_clip", {{"kind", "burst"}, {"start", 0}, {"duration", 1}});
    // The answer holds a single entry that leads to the clip; the line count, font size and box of
    // a title have no counterpart here.
    EXPECT_EQ(answer.size(), 1u);
    const Clip clip = clipOf(answer);
    EXPECT_EQ(history(), std::vector<std::string>{"Add shape"});
    EXPECT_EQ(timeline().tracks[trackOf(clip.id)].kind, TrackKind::overlay);
    EXPECT_EQ(clip.layer.name, getTitle(ShapeKind::burst));
    EXPECT_EQ(clip.layer.frame, (Rect{{0, 0}, {1080, 1920}}));
    EXPECT_EQ(clip.layer.content,
              LayerContent::shape(ShapeContent(ShapeKind::burst, Fill::color(RGBA{1, 1, 1, 1}))));
    EXPECT_EQ(clip.start, 0);
    EXPECT_EQ(clip.duration, 1);
    EXPECT_EQ(clip.layer.blend, BlendMode::normal);
    EXPECT_EQ(clip.layer.opacity, 1);

    const Clip wide = clipOf(callJSON("add_shape_clip", {{"kind", "ellipse"},
                                                         {"start", 2},
                                                         {"duration", 0.01},
                                                         {"width", 2},
                                                         {"height", 0.1},
                                                         {"x", 0.25},
                                                         {"opacity", 3},
                                                         {"blend", "glow"},
                                                         {"loop", "spin"}}));
    // Sizes are fractions of the canvas around the centre given. Width 2 makes 2160 units around
    // 270, so the left edge is at -810, outside the canvas; height 0.1 makes 192 around the
    // default centre of 960, so the top is at 864.
    EXPECT_EQ(wide.layer.frame, (Rect{{270 - 1080, 960 - 96}, {2160, 192}}));
    // The shortest shape lasts 0.05 s, half the shortest title.
    EXPECT_EQ(wide.duration, 0.05);
    EXPECT_EQ(wide.layer.opacity, 1);
    // "glow" is not a blend mode, so the layer stays normal and the call still succeeds.
    EXPECT_EQ(wide.layer.blend, BlendMode::normal);
    EXPECT_EQ(wide.motionLoop, LoopMotion::spin);
    const Clip multiplied = clipOf(callJSON(
        "add_shape_clip",
        {{"kind", "star"}, {"start", 0}, {"duration", 1}, {"blend", "multiply"}, {"width", 1e300},
         {"gradient", {"#000000", "#FFFFFF"}}}));
    EXPECT_EQ(multiplied.layer.blend, BlendMode::multiply);
    // The exact bound is left open; what matters is that a huge width does not put an infinite
    // number into the frame.
    EXPECT_TRUE(std::isfinite(multiplied.layer.frame.width()));
    EXPECT_EQ(multiplied.layer.content.get<LayerContent::Shape>()->fill,
              Fill::linear({{RGBA{0, 0, 0, 1}, 0}, {RGBA{1, 1, 1, 1}, 1}}, 90));

    // Unlike an unknown blend, an unknown kind is refused, since there is no shape to fall back
    // to. "Burst" shows that case matters, as "burst" was accepted above.
    for (const Json& kind : {Json("hexagram"), Json("Burst")})
        expectRefused("add_shape_clip", {{"kind", kind}, {"start", 0}, {"duration", 1}},
                      "unknown kind");
    expectRefused("add_shape_clip", {{"kind", 3}, {"start", 0}, {"duration", 1}},
                  "add_shape_clip: kind must be a text, not 3.");
}

// --- add_overlay -------------------------------------------------------------------------

TEST_F(MotionToolTest, AnOverlayTakesThePictureProportionAndItsKind) {
    openMontage();
    // A picture twice as wide as it is high, so that a frame that ignored its proportion would
    // show.
    QImage picture(1000, 500, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const Uuid asset = addPicture(picture, "Sticker");

    const Json answer = callJSON("add_overlay", {{"asset_id", asset.toString()},
                                                 {"start", 1},
                                                 {"duration", 2},
                                                 {"width", 0.5}});
    const Clip clip = clipOf(answer);
    EXPECT_EQ(history(), std::vector<std::string>{"Add overlay"});
    EXPECT_EQ(timeline().tracks[trackOf(clip.id)].kind, TrackKind::overlay);
    // Width 0.5 gives 540 units and the 2:1 picture makes that 270 high. Centred on (540, 960),
    // the corner is at 540 - 270 = 270 and 960 - 135 = 825.
    EXPECT_EQ(clip.layer.frame, (Rect{{270, 825}, {540, 270}}));
    EXPECT_EQ(clip.layer.name, "Sticker");
    EXPECT_EQ(clip.layer.content,
              LayerContent::image(ImageContent{asset, {{0, 0}, {1, 1}}, std::nullopt, std::nullopt}));
    EXPECT_EQ(clip.start, 1);
    EXPECT_EQ(clip.duration, 2);

    Asset movie = makeAsset(AssetKind::video, "Movie", 1920, 1080, 5);
    Asset song = makeAsset(AssetKind::audio, "Song", 0, 0, 5);
    // The new list starts from the library's current assets, so that the sticker is still in it
    // when the movie and the song are added.
    std::vector<Asset> assets = app->getLibrary().assets();
    assets.push_back(movie);
    assets.push_back(song);
    app->getLibrary().setAssets(assets);

    // Several values at or beyond their lower bound in one call: the duration rises to 0.05 s,
    // trim_in and opacity to 0, and the width to 0.02 of the canvas, 21.6 units.
    const Clip video = clipOf(callJSON("add_overlay", {{"asset_id", movie.id.toString()},
                                                       {"start", 0},
                                                       {"duration", 0},
                                                       {"trim_in", -2},
                                                       {"flip_x", true},
                                                       {"opacity", -1},
                                                       {"rotation", 30},
                                                       {"width", 0}}));
    EXPECT_EQ(video.layer.content, LayerContent::video(MediaContent{movie.id, {{0, 0}, {1, 1}}}));
    EXPECT_EQ(video.duration, 0.05);
    EXPECT_EQ(video.trimIn, 0);
    EXPECT_TRUE(video.layer.flipX);
    EXPECT_EQ(video.layer.opacity, 0);
    EXPECT_EQ(video.layer.rotation, 30);
    EXPECT_DOUBLE_EQ(video.layer.frame.width(), 0.02 * 1080);

    // A sound shows as a picture of its asset; without a pixel size the frame is square.
    const Clip sound = clipOf(callJSON("add_overlay", {{"asset_id", song.id.toString()},
                                                       {"start", 0},
                                                       {"duration", 1},
                                                       {"trim_in", 1.5}}));
    EXPECT_EQ(sound.layer.content,
              LayerContent::image(ImageContent{song.id, {{0, 0}, {1, 1}}, std::nullopt, std::nullopt}));
    // With no width given the frame takes 0.6 of the canvas width, 648 units, and half of that,
    // 324, on each side of the centre.
    EXPECT_EQ(sound.layer.frame, (Rect{{540 - 324, 960 - 324}, {648, 648}}));
    EXPECT_EQ(sound.trimIn, 1.5);

    for (const Json& id : {Json("sticker"), Json(Uuid::random().toString())})
        expectRefused("add_overlay", {{"asset_id", id}, {"start", 0}, {"duration", 1}},
                      "unknown asset_id");
    expectRefused("add_overlay", {{"asset_id", 1}, {"start", 0}, {"duration", 1}},
                  "add_overlay: asset_id must be a text, not 1.");
}

// --- add_flash ---------------------------------------------------------------------------

TEST_F(MotionToolTest, AFlashLastsAtLeastAFrameAndFadesOverItsLastPart) {
    // The camera track starts at index 1, directly above the main track, so a flash has to be
    // inserted between the two.
    openMontage({makeVideoClip(0, 10)}, {makeTrack(TrackKind::camera, {makeClip(0, 10)})});
    const Clip hit = clipOf(callJSON("add_flash", {{"time", 2}}));
    EXPECT_EQ(history(), std::vector<std::string>{"Flash"});
    EXPECT_EQ(hit.layer.name, "Flash");
    EXPECT_EQ(hit.layer.content, LayerContent::color(Fill::color(RGBA{1, 1, 1, 1})));
    EXPECT_EQ(hit.layer.frame, (Rect{{0, 0}, {1080, 1920}}));
    EXPECT_EQ(hit.start, 2);
    EXPECT_DOUBLE_EQ(hit.duration, 0.12);
    // The fade covers the last 80 % of the flash: 0.8 × 0.12 = 0.096 s.
    EXPECT_DOUBLE_EQ(hit.fadeOut, 0.096);
    // Never above the camera.
    EXPECT_EQ(timeline().tracks[trackOf(hit.id)].kind, TrackKind::overlay);
    // Once the flash's track is inserted at 1 the camera sits at 2, so an index under 2 means
    // below the camera.
    EXPECT_LT(trackOf(hit.id), 2u);

    // A flash before the start moves to 0, and 0.01 s is raised to one frame, 1/30 s. "#GG0000" is
    // not a readable colour, so the flash stays white.
    const Clip frame = clipOf(callJSON("add_flash", {{"time", -1},
                                                     {"duration", 0.01},
                                                     {"color", "#GG0000"},
                                                     {"opacity", 0.5},
                                                     {"blend", "screen"}}));
    EXPECT_EQ(frame.start, 0);
    EXPECT_DOUBLE_EQ(frame.duration, 1.0 / 30);
    EXPECT_EQ(frame.layer.content, LayerContent::color(Fill::color(RGBA{1, 1, 1, 1})));
    EXPECT_EQ(frame.layer.opacity, 0.5);
    EXPECT_EQ(frame.layer.blend, BlendMode::screen);
    const Clip dip = clipOf(callJSON("add_flash", {{"time", 4}, {"color", "#000000"}, {"blend", "x"}}));
    EXPECT_EQ(dip.layer.content, LayerContent::color(Fill::color(RGBA{0, 0, 0, 1})));
    EXPECT_EQ(dip.layer.blend, BlendMode::normal);
}

TEST_F(MotionToolTest, TwoFlashesAtOneTimeStackOnTwoOverlayTracks) {
    openMontage({makeVideoClip(0, 10)});
    // Both flashes run from 1 s to 1.12 s. Clips that overlap cannot share a track here, so the
    // second gets a new overlay track above the first.
    const Clip first = clipOf(callJSON("add_flash", {{"time", 1}}));
    const Clip second = clipOf(callJSON("add_flash", {{"time", 1}}));
    EXPECT_EQ(trackOf(first.id), 1u);
    EXPECT_EQ(trackOf(second.id), 2u);
    EXPECT_EQ(timeline().tracks[2].kind, TrackKind::overlay);
    // At another time a flash shares the first overlay track.
    EXPECT_EQ(trackOf(clipOf(callJSON("add_flash", {{"time", 5}})).id), 1u);

    // A timeline at 1 frame per second makes one-second flashes at the least.
    editor().setFrameRate("Frame rate", 1);
    // The shortest flash follows the timeline's current frame rate: 1 / 1 = 1 s here, where the
    // same 0.01 s gave 1/30 s in the test before.
    EXPECT_DOUBLE_EQ(clipOf(callJSON("add_flash", {{"time", 7}, {"duration", 0.01}})).duration, 1);
}

}  // namespace
}  // namespace pelmora::testing
