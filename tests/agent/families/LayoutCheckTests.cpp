// check_layout on a real editor: which texts it looks at, when two of them overlap, and when
// one is cut by the frame or lies under a phone app's buttons. Boxes are worked out from each
// text's own ink, measured as the tool measures it, so the cases sit just either side of the
// thresholds.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include "agent/families/LayoutCheck.h"
#include "agent/families/MotionToolFixture.h"
#include "editor/ProjectEditor.h"
#include "model/ShapeContent.h"
#include "render/LayerRasterizer.h"

namespace pelmora::testing {
namespace {

constexpr const char* cut = "cut by the frame";
constexpr const char* zone = "in the app's UI zone (may be hidden by buttons or captions)";

Clip textClip(const std::string& name, Point centre, double start = 0, double duration = 2) {
    Clip clip = makeTitleClip(start, duration, name);
    clip.layer.frame = {{centre.x - 200, centre.y - 60}, {400, 120}};
    return clip;
}

double thousandths(double v) {
    return std::round(v * 1000) / 1000;
}

class LayoutCheckTest : public MotionToolTest {
protected:
    ProjectEditor& openCanvas(Size canvas, std::vector<Track> tracks) {
        Project project = makeMontageProject(canvas.width, canvas.height);
        for (Track& track : tracks) project.timeline.tracks.push_back(std::move(track));
        return open(std::move(project));
    }
    ProjectEditor& openTexts(std::vector<Clip> texts, Size canvas = {1080, 1920}) {
        return openCanvas(canvas, {makeTrack(TrackKind::text, std::move(texts))});
    }

    // The text's ink in fractions of its frame, as the tool measures it.
    static Rect inkOf(const Layer& layer) {
        return StudyTools::measureInkBox(layer, RenderScope{});
    }
    // Moves the text's frame so that its ink box starts at (x, y) in canvas fractions.
    static Clip placedInk(Clip clip, double x, double y, Size canvas = {1080, 1920}) {
        const Rect ink = inkOf(clip.layer);
        Rect& frame = clip.layer.frame;
        frame.origin = {x * canvas.width - ink.origin.x * frame.size.width,
                        y * canvas.height - ink.origin.y * frame.size.height};
        return clip;
    }
    // The ink box's size in canvas fractions.
    static Size inkSize(const Clip& clip, Size canvas = {1080, 1920}) {
        const Rect ink = inkOf(clip.layer);
        return {ink.size.width * clip.layer.frame.size.width / canvas.width,
                ink.size.height * clip.layer.frame.size.height / canvas.height};
    }
    // The box the tool reports for a frame, rounded as it rounds.
    static Json boxJSON(const Layer& layer, Rect frame, Size canvas) {
        const Rect ink = inkOf(layer);
        return {thousandths((frame.minX() + ink.origin.x * frame.size.width) / canvas.width),
                thousandths((frame.minY() + ink.origin.y * frame.size.height) / canvas.height),
                thousandths(ink.size.width * frame.size.width / canvas.width),
                thousandths(ink.size.height * frame.size.height / canvas.height)};
    }

    Json check(Json arguments = Json::object()) { return callJSON("check_layout", std::move(arguments)); }
    // The kinds of problem found, in order.
    static std::vector<std::string> kinds(const Json& answer) {
        std::vector<std::string> out;
        for (const Json& problem : answer["problems"]) out.push_back(problem["problem"]);
        return out;
    }
};

TEST_F(LayoutCheckTest, OnlyShownTextsAndCaptionsInTheSpanAreChecked) {
    Clip shape = makeContentClip(LayerContent::shape(ShapeContent(ShapeKind::star, Fill::color({1, 1, 1, 1}))), 0, 2);
    openCanvas({1080, 1920}, {makeTrack(TrackKind::overlay, {shape})});
    const std::size_t renders = LayerRasterizer::shared().renderCount();
    EXPECT_EQ(check(), (Json{{"texts_checked", 0}, {"problems", Json::array()}}));
    EXPECT_EQ(LayerRasterizer::shared().renderCount(), renders);

    Track hidden = makeTrack(TrackKind::text, {textClip("Hidden", {540, 900})});
    hidden.isHidden = true;
    Project project = makeMontageProject();
    project.timeline.tracks.mutableAt(0).clips = {textClip("On video", {540, 900})};
    for (TrackKind kind : {TrackKind::audio, TrackKind::camera})
        project.timeline.tracks.push_back(makeTrack(kind, {textClip("Elsewhere", {540, 900})}));
    project.timeline.tracks.push_back(std::move(hidden));
    Clip caption = makeCaptionClip(0, 2, {});
    caption.layer.frame = {{340, 1000}, {400, 120}};
    project.timeline.tracks.push_back(makeTrack(TrackKind::caption, {caption}));
    project.timeline.tracks.push_back(makeTrack(TrackKind::overlay, {textClip("Early", {540, 700}, 0, 1),
                                                                     textClip("Late", {540, 500}, 5, 1)}));
    open(std::move(project));
    EXPECT_EQ(check()["texts_checked"], 3);
    // A clip counts when it ends after the start and starts before the end.
    EXPECT_EQ(check({{"start", 1}})["texts_checked"], 2);
    EXPECT_EQ(check({{"start", 0.5}, {"end", 5}})["texts_checked"], 2);
    EXPECT_EQ(check({{"end", 5.01}, {"start", 0}})["texts_checked"], 3);
    EXPECT_EQ(call("check_layout", {{"end", 5.01}, {"start", "0"}}).text,
              "check_layout: start must be a number, not \"0\".");
}

TEST_F(LayoutCheckTest, TextsOverlapWhenTheirRestingWindowsShareMoreThanAMoment) {
    struct Case {
        std::string what;
        Clip a, b;
        bool reported;
    };
    const auto at = [](double start, double duration) { return textClip("Go", {540, 900}, start, duration); };
    const auto entering = [&](double start, double duration, double length) {
        Clip clip = at(start, duration);
        clip.motionIn = MotionPreset::fade;
        clip.motionInDuration = length;
        return clip;
    };
    const auto leaving = [&](double start, double duration, std::optional<double> length) {
        Clip clip = at(start, duration);
        clip.motionOut = MotionPreset::pop;
        clip.motionOutDuration = length;
        return clip;
    };
    const std::vector<Case> cases{
        {"share 0.05 s", at(0, 0.3), at(0.25, 1), false},
        {"share 0.06 s", at(0, 0.31), at(0.25, 1), true},
        // The entrance lasts at most 0.6 of the clip: 0.6 s here, so 0.1 s is shared.
        {"entrance capped", entering(0, 1, 0.7), at(0, 0.7), true},
        {"entrance long", entering(0, 2, 0.7), at(0, 0.7), false},
        // The exit lasts at most half of the clip, or its preset's own length.
        {"exit capped", leaving(0, 1, 0.9), at(0.44, 1), true},
        {"exit stored", leaving(0, 1, 0.2), at(0.74, 1), true},
        // Without its exit the two would share 0.04 s and more.
        {"exit default", leaving(0, 4, std::nullopt), at(4 - getDefaultDuration(MotionPreset::pop) - 0.04, 1), false},
    };
    for (const Case& c : cases) {
        Clip b = c.b;
        b.layer.name = "Again";
        openTexts({c.a, b});
        EXPECT_EQ(check()["problems"].size(), c.reported ? 1u : 0u) << c.what;
    }

    // Reported with the shared resting time and both boxes at its middle.
    Clip a = at(0, 2), b = at(1, 3);
    b.layer.name = "Again";
    openTexts({a, b});
    const Json answer = check({{"end", 1.5}});
    ASSERT_EQ(answer["problems"].size(), 1u);
    EXPECT_EQ(answer["problems"][0],
              (Json{{"problem", "overlap"},
                    {"clips", {a.id.toString(), b.id.toString()}},
                    {"texts", {"Go", "Again"}},
                    {"from", 1.0},
                    {"to", 1.5},
                    {"boxes", {boxJSON(a.layer, a.layer.frame, {1080, 1920}),
                               boxJSON(b.layer, b.layer.frame, {1080, 1920})}}}));
}

TEST_F(LayoutCheckTest, OverlapsOfFourPercentOrLessOfTheSmallerBoxAreNotReported) {
    const Clip first = placedInk(textClip("Word", {0, 0}), 0.3, 0.4);
    const double width = inkSize(first).width;
    for (const auto& [share, reported] :
         std::vector<std::pair<double, bool>>{{0, false}, {0.039, false}, {0.05, true}, {0.5, true}}) {
        Clip second = placedInk(textClip("Word", {0, 0}), 0.3 + width * (1 - share), 0.4);
        second.layer.name = "Other";
        openTexts({first, second});
        EXPECT_EQ(check()["problems"].size(), reported ? 1u : 0u) << share;
    }
}

TEST_F(LayoutCheckTest, EdgesComeBeforeZonesAndEachTextGetsOneProblem) {
    const Clip probe = textClip("Edge", {0, 0});
    const Size ink = inkSize(probe);
    struct Case {
        std::string what;
        double right, top;  // where the ink box ends on the right and starts at the top
        std::vector<std::string> problems;
    };
    const std::vector<Case> cases{
        {"inside", 0.8, 0.4, {}},
        {"right edge in the top zone", 0.995, 0.05, {cut}},
        {"near the edge in the top zone", 0.985, 0.05, {zone}},
        {"left edge", ink.width + 0.005, 0.4, {cut}},
        {"top edge", 0.8, 0.004, {cut}},
        {"bottom edge", 0.8, 0.996 - ink.height, {cut}},
        {"bottom zone", 0.8, 0.83 - ink.height, {zone}},
        // The right 12 % counts only in the lower half.
        {"right, wholly above 0.52", 0.9, 0.5 - ink.height, {}},
        {"right, reaching below 0.52", 0.9, 0.53 - ink.height, {zone}},
    };
    for (const Case& c : cases) {
        openTexts({placedInk(probe, c.right - ink.width, c.top)});
        const Json answer = check();
        EXPECT_EQ(kinds(answer), c.problems) << c.what;
    }

    // One problem per text, with its box.
    const Clip edge = placedInk(probe, 0.995 - ink.width, 0.05);
    openTexts({edge});
    EXPECT_EQ(check()["problems"][0],
              (Json{{"problem", cut},
                    {"clips", {edge.id.toString()}},
                    {"texts", {"Edge"}},
                    {"box", boxJSON(edge.layer, edge.layer.frame, {1080, 1920})}}));
}

TEST_F(LayoutCheckTest, ZonesAreCheckedOnVerticalFormatsUnlessAsked) {
    struct Case {
        Size canvas;
        Json arguments;
        bool reported;
    };
    const std::vector<Case> cases{
        {{1080, 1920}, Json::object(), true},
        {{1080, 1920}, {{"ui_zones", false}}, false},
        {{1920, 1080}, Json::object(), false},
        {{1920, 1080}, {{"ui_zones", true}}, true},
        {{1080, 1080}, Json::object(), false},
        {{1080, 1080}, {{"ui_zones", true}}, true},
    };
    for (const Case& c : cases) {
        // In the top 8 %, well inside the frame.
        openTexts({placedInk(textClip("Top", {0, 0}), 0.4, 0.04, c.canvas)}, c.canvas);
        EXPECT_EQ(kinds(check(c.arguments)), c.reported ? std::vector<std::string>{zone}
                                                        : std::vector<std::string>{})
            << c.canvas.width << "x" << c.canvas.height << " " << c.arguments;
    }
    EXPECT_EQ(call("check_layout", {{"ui_zones", "no"}}).text,
              "check_layout: ui_zones must be true or false, not \"no\".");
}

TEST_F(LayoutCheckTest, KeyframedTextsAreCheckedWhereTheirKeyframesPutThemAtTheClampedTime) {
    Clip moving = textClip("Moving", {540, 960}, 0, 10);
    const auto key = [](double time, Point centre, double scale) {
        ClipKeyframe k;
        k.id = Uuid::random();
        k.time = time;
        k.center = centre;
        k.scale = scale;
        return k;
    };
    // Still in the middle until 3 s, then off to the left by 3.5 s.
    moving.keyframes = std::vector<ClipKeyframe>{key(0, {540, 960}, 1.5), key(3, {540, 960}, 1.5),
                                                 key(3.5, {-100, 960}, 2)};
    openTexts({moving});

    // Sampled at the middle of its resting time, 5 s: where the last keyframe holds it.
    const Json answer = check();
    ASSERT_EQ(answer["problems"].size(), 1u);
    EXPECT_EQ(answer["problems"][0]["problem"], cut);
    EXPECT_EQ(answer["problems"][0]["box"],
              boxJSON(moving.layer, {{-100 - 400, 960 - 120}, {800, 240}}, {1080, 1920}));

    // Sampled at the span's end (2 s): centred, scaled by 1.5.
    EXPECT_EQ(check({{"end", 2}})["problems"], Json::array());
    // Sampled at the span's start (6 s) when the middle lies before it.
    EXPECT_EQ(kinds(check({{"start", 6}, {"end", 8}})), std::vector<std::string>{cut});

    // Two texts on the move overlap where their keyframes bring them together.
    Clip other = textClip("Still", {540, 400}, 0, 10);
    Clip coming = textClip("Coming", {540, 960}, 0, 10);
    coming.keyframes = std::vector<ClipKeyframe>{key(0, {540, 960}, 1), key(4, {540, 960}, 1),
                                                 key(4.5, {540, 400}, 1)};
    openTexts({other, coming});
    EXPECT_EQ(kinds(check({{"end", 4}})), std::vector<std::string>{});
    EXPECT_EQ(kinds(check({{"start", 5}})), std::vector<std::string>{"overlap"});
}

TEST_F(LayoutCheckTest, OverlapsComeFirstAndEveryValueHasThreeDecimals) {
    const Clip a = placedInk(textClip("One", {0, 0}), 0.123456, 0.345678);
    Clip b = a;
    b.id = Uuid::random();
    b.layer.name = "Two";
    b.start = 0.3333333;
    const Clip c = placedInk(textClip("Three", {0, 0}), 0.001234, 0.5);
    openTexts({c, a, b});
    const Json answer = check({{"start", 0.1111111}, {"end", 1.7777777}});
    EXPECT_EQ(kinds(answer), (std::vector<std::string>{"overlap", cut}));
    EXPECT_EQ(answer["problems"][0]["texts"], (Json{"One", "Two"}));
    EXPECT_EQ(answer["problems"][1]["texts"], (Json{"Three"}));

    std::vector<double> values{answer["problems"][0]["from"], answer["problems"][0]["to"]};
    for (const Json& box : answer["problems"][0]["boxes"])
        for (const Json& v : box) values.push_back(v);
    for (const Json& v : answer["problems"][1]["box"]) values.push_back(v);
    EXPECT_EQ(values[0], 0.333);
    EXPECT_EQ(values[1], 1.778);
    for (double v : values) EXPECT_NEAR(v * 1000, std::round(v * 1000), 1e-6) << v;
}

TEST_F(LayoutCheckTest, ATextTooLargeToDrawCountsAsWholeFrameInkWithoutBeingDrawn) {
    Clip huge = textClip("Huge", {0, 0});
    huge.layer.frame = {{-5000, -5000}, {20000, 20000}};
    openTexts({huge});
    const std::size_t renders = LayerRasterizer::shared().renderCount();
    const Json answer = check();
    EXPECT_EQ(LayerRasterizer::shared().renderCount(), renders);
    ASSERT_EQ(kinds(answer), std::vector<std::string>{cut});
    EXPECT_EQ(answer["problems"][0]["box"],
              (Json{thousandths(-5000 / 1080.0), thousandths(-5000 / 1920.0),
                    thousandths(20000 / 1080.0), thousandths(20000 / 1920.0)}));
}

// The ink of a picture layer: its opaque block, grown by an opaque outline, never by a faint
// shadow; a layer without area is the whole frame.
TEST_F(LayoutCheckTest, InkIsWhereThePictureIsOpaqueInsideItsFrame) {
    QImage picture(100, 100, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.fillRect(20, 40, 40, 40, Qt::white);
        painter.fillRect(70, 10, 20, 20, QColor(255, 255, 255, 60));  // too faint to count
    }
    const Uuid asset = addPicture(picture);
    Layer layer = imageLayer("Block", asset, {{0, 0}, {1000, 1000}});
    const auto expectInk = [](const Rect& ink, Rect expected, double tolerance) {
        EXPECT_NEAR(ink.origin.x, expected.origin.x, tolerance);
        EXPECT_NEAR(ink.origin.y, expected.origin.y, tolerance);
        EXPECT_NEAR(ink.size.width, expected.size.width, tolerance);
        EXPECT_NEAR(ink.size.height, expected.size.height, tolerance);
    };
    expectInk(inkOf(layer), {{0.2, 0.4}, {0.4, 0.4}}, 0.006);

    Layer shadowed = layer;
    shadowed.id = Uuid::random();
    shadowed.effects.shadow = ShadowEffect{RGBA{0, 0, 0, 0.2}, 30, 80, 80};
    expectInk(inkOf(shadowed), {{0.2, 0.4}, {0.4, 0.4}}, 0.006);

    // An outline rings every shape of the picture, the faint one too: here the block alone.
    QImage block(100, 100, QImage::Format_ARGB32_Premultiplied);
    block.fill(Qt::transparent);
    QPainter(&block).fillRect(20, 40, 40, 40, Qt::white);
    Layer outlined = imageLayer("Outlined", addPicture(block), {{0, 0}, {1000, 1000}});
    outlined.effects.outline = OutlineEffect{RGBA{1, 0, 0, 1}, 50, StrokePosition::outside};
    expectInk(inkOf(outlined), {{0.15, 0.35}, {0.5, 0.5}}, 0.012);

    Layer flat = layer;
    flat.frame.size.height = 0;
    EXPECT_EQ(inkOf(flat), (Rect{{0, 0}, {1, 1}}));
}

}  // namespace
}  // namespace pelmora::testing
