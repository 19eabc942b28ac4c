/*
 * Checks the project model from its small parts upwards: canvas formats, categories and workspaces
 * first, then pages with their layers, then complete projects. Values are built in memory, turned
 * into JSON, sometimes damaged there, and read back, which tests the two forms against each other.
 * The later project tests start from one fully filled project and reach into it by index, so they
 * depend on the order of its pages and layers. Text fitting runs against a measurer with fixed
 * character sizes, so the expected heights can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "model/CanvasFormat.h"
#include "model/CreateCategory.h"
#include "model/Design.h"
#include "model/Json.h"
#include "model/Project.h"
#include "model/Workspace.h"
#include "support/JsonRoundTrip.h"

namespace pelmora {
namespace {

using testing::decodeError;

// Goes through text, so the decoder gets what the parser makes of a file and not the tree the
// encoder built. It takes Json and not a model value, which lets a test inspect or change the tree
// first.
Json projectRoundTrip(const Json& j) {
    return json::parse(json::dump(j));
}

// The label is the ratio of the whole sides in lowest terms: 1080 and 1350 share the divisor 270,
// which gives 4:5. For 0 by 0 the greatest common divisor is 0, so that row guards against
// dividing by it.
TEST(CanvasFormat, RatioLabels) {
    struct Case {
        // The id can decide the label before the size does: "a4" gives A4 even for 100 by 7, and
        // "letter" gives Letter where 2550 by 3300 would reduce to 17:22.
        const char* id;
        Size size;
        const char* label;
    };
    for (const Case& c : std::vector<Case>{
             {"post", {1080, 1350}, "4:5"},
             {"youtube", {1920, 1080}, "16:9"},
             {"tiktok", {1080, 1920}, "9:16"},
             {"square", {1080, 1080}, "1:1"},
             {"a4", {100, 7}, "A4"},
             {"letter", {2550, 3300}, "Letter"},
             {"video", {1080.9, 1350.2}, "4:5"},  // whole sides, cut towards zero
             {"video", {0, 0}, "0:0"},
             {"video", {7, 0}, "1:0"},
             {"video", {1001, 999}, "1001:999"},
         }) {
        CanvasFormat f{c.id, "", c.size, "", false};
        EXPECT_EQ(f.getRatioLabel(), c.label) << c.id << ' ' << c.size.width;
    }
}

// A size close to 16:9, 9:16 or 1:1 takes that format's standard size: 720 by 1281 becomes 1080 by
// 1920. Other shapes keep their own proportions, apart from rounding to even sides, and large ones
// are scaled down: 5000 by 3000 times 0.768 gives 3840 by 2304. For the rounding, 1441 halves to
// 720.5, rounds to 721 and doubles to 1442.
TEST(CanvasFormat, MakeForVideo) {
    struct Case {
        // Sizes that cannot be used fall back to the YouTube format: here a side of 1 or 1.5, NaN
        // or infinity. A side of 3 is still accepted and becomes 4.
        double w, h;
        const char* id;
        Size size;
        const char* name;
        const char* symbol;
    };
    for (const Case& c : std::vector<Case>{
             {1280, 720, "youtube", {1920, 1080}, "YouTube video", "play.rectangle"},
             {720, 1281, "tiktok", {1080, 1920}, "TikTok video", "iphone"},
             {500, 504, "square-video", {1080, 1080}, "Square video", "play.square"},
             {1080, 1350, "video", {1080, 1350}, "1080 \u00D7 1350", "iphone"},
             {5000, 3000, "video", {3840, 2304}, "3840 \u00D7 2304", "play.rectangle"},
             {1441, 1080, "video", {1442, 1080}, "1442 \u00D7 1080", "play.rectangle"},
             {3, 50, "video", {4, 50}, "4 \u00D7 50", "iphone"},  // halves round up, then even
             {1, 500, "youtube", {1920, 1080}, "YouTube video", "play.rectangle"},
             {500, 1.5, "youtube", {1920, 1080}, "YouTube video", "play.rectangle"},
             {NAN, 500, "youtube", {1920, 1080}, "YouTube video", "play.rectangle"},
             {INFINITY, 500, "youtube", {1920, 1080}, "YouTube video", "play.rectangle"},
         }) {
        CanvasFormat f = CanvasFormat::makeForVideo(c.w, c.h);
        EXPECT_EQ(f, (CanvasFormat{c.id, c.name, c.size, c.symbol, true})) << c.w << 'x' << c.h;
    }
}

TEST(CanvasFormat, PresetsAndJson) {
    auto presets = CanvasFormat::presets();
    ASSERT_EQ(presets.size(), 10u);
    std::string ids;
    // The star marks formats that prefer video, so one string checks order, ids and flags
    // together. The order matters to the project tests too, which take presets 0, 1 and 4 by
    // index.
    for (const auto& f : presets) ids += f.id + (f.prefersVideo ? "* " : " ");
    EXPECT_EQ(ids, "tiktok* youtube* short* thumbnail post story square presentation logo a4 ");
    EXPECT_EQ(presets[2],
              (CanvasFormat{"short", "YouTube Short", {1080, 1920}, "bolt.horizontal", true}));
    EXPECT_EQ(presets[9], (CanvasFormat{"a4", "A4 poster", {2480, 3508}, "doc.richtext", false}));
    EXPECT_EQ(presets[0].getRatioLabel(), "9:16");

    Json j = json::encode(presets[1]);
    EXPECT_EQ(
        json::dump(j),
        R"({"id":"youtube","name":"YouTube video","prefersVideo":true,"size":[1920,1080],"symbol":"play.rectangle"})");
    EXPECT_EQ(json::decode<CanvasFormat>(projectRoundTrip(j)), presets[1]);
    Json missing = j;
    missing.erase("symbol");
    EXPECT_EQ(decodeError<CanvasFormat>(missing), "No value associated with key \"symbol\".");
    Json wrong = j;
    wrong["prefersVideo"] = 1;
    EXPECT_THROW(json::decode<CanvasFormat>(wrong), JsonDecodeError);
}

TEST(CreateCategory, CasesTitlesAndLists) {
    EXPECT_EQ(allCases<CreateCategory>().size(), 9u);
    EXPECT_EQ(parseRawValue<CreateCategory>("importFile"), CreateCategory::importFile);
    EXPECT_FALSE(parseRawValue<CreateCategory>("ForYou"));
    EXPECT_FALSE(parseRawValue<CreateCategory>(""));
    EXPECT_EQ(getBaseTitle(CreateCategory::presentation), "Presentations");
    EXPECT_EQ(getSymbol(CreateCategory::custom), "arrow.up.left.and.arrow.down.right");
    struct Case {
        CreateCategory category;
        Workspace workspace;
        const char* title;
    };
    for (const Case& c : std::vector<Case>{
             {CreateCategory::video, Workspace::montage, "All formats"},
             {CreateCategory::importFile, Workspace::montage, "Open a video"},
             {CreateCategory::importFile, Workspace::design, "Open a picture"},
             {CreateCategory::importFile, Workspace::scene3D, "Open a file"},
             {CreateCategory::video, Workspace::scene3D, "Video"},
             {CreateCategory::video, Workspace::design, "Video"},
             {CreateCategory::forYou, Workspace::montage, "For you"},
             {CreateCategory::social, Workspace::design, "Social media"},
         })
        EXPECT_EQ(getTitle(c.category, c.workspace), c.title);
    auto social = getGradientColors(CreateCategory::social);
    EXPECT_EQ(social[0], (RGBA{0.925, 0.337, 0.8, 1}));
    EXPECT_EQ(social[1], (RGBA{1.0, 0.55, 0.35, 1}));
    EXPECT_EQ(getGradientColors(CreateCategory::importFile)[1], (RGBA{0.5, 0.5, 0.5, 1}));

    using C = CreateCategory;
    // The order of a list counts as well as its contents. Montage shows five of the nine
    // categories; design shows all but video, and scene3D has the same list as design.
    EXPECT_EQ(listForWorkspace(Workspace::montage),
              (std::vector<C>{C::forYou, C::social, C::video, C::custom, C::importFile}));
    auto design = listForWorkspace(Workspace::design);
    EXPECT_EQ(design, (std::vector<C>{C::forYou, C::social, C::photo, C::print, C::presentation,
                                      C::brand, C::custom, C::importFile}));
    EXPECT_EQ(listForWorkspace(Workspace::scene3D), design);
}

TEST(Workspace, RawValues) {
    EXPECT_EQ(parseRawValue<Workspace>("scene3D"), Workspace::scene3D);
    for (const char* text : {"Montage", "scene3d", "", "video"})
        EXPECT_FALSE(parseRawValue<Workspace>(text)) << text;
    EXPECT_EQ(json::encode(Workspace::montage), "montage");
}

// The id is not set here, so a layer keeps the one it was constructed with; the lookup test relies
// on two calls giving different ids.
Layer makeLayer(const char* name, LayerContent content, Rect frame) {
    Layer l;
    l.name = name;
    l.content = std::move(content);
    l.frame = frame;
    return l;
}

TEST(Design, LookupsAndJson) {
    Design d;
    d.name = "Page 1";
    d.size = {1080, 1350};
    Layer a = makeLayer("a", LayerContent::color(Fill::color(RGBA{1, 0, 0, 1})), {{0, 0}, {5, 5}});
    Layer b = a;
    b.name = "b";  // shares a's id
    Layer c = makeLayer("c", LayerContent::shape(ShapeContent{}), {{1, 1}, {2, 2}});
    d.layers = {a, b, c};
    // With two layers under one id, both lookups must settle on the first, "a" at index 0, and
    // never reach "b".
    EXPECT_EQ(d.findLayer(a.id)->name, "a");
    EXPECT_EQ(d.findLayerIndex(a.id), 0u);
    EXPECT_EQ(d.findLayerIndex(c.id), 2u);
    EXPECT_FALSE(d.findLayer(Uuid::random()));
    EXPECT_FALSE(d.findLayerIndex(Uuid::random()));

    Json j = json::encode(d);
    EXPECT_EQ(j.size(), 6u);
    EXPECT_FALSE(j.contains("guides"));
    EXPECT_EQ(json::decode<Design>(projectRoundTrip(j)), d);
    // An empty list of guides is not the same as no list: it is written as [], and the page read
    // back differs from the one read from j, which has no guides key.
    d.guides = std::vector<PageGuide>{};
    EXPECT_EQ(json::dump(json::encode(d)["guides"]), "[]");
    EXPECT_NE(json::decode<Design>(projectRoundTrip(json::encode(d))), json::decode<Design>(j));
    d.guides->push_back({Uuid::random(), PageGuide::Axis::horizontal, 540});
    EXPECT_EQ(json::decode<Design>(projectRoundTrip(json::encode(d))), d);
    EXPECT_EQ(hashValue(json::decode<Design>(projectRoundTrip(json::encode(d)))), hashValue(d));

    j["guides"] = nullptr;
    EXPECT_FALSE(json::decode<Design>(j).guides);
    for (const char* key : {"id", "name", "size", "background", "layers", "duration"}) {
        Json missing = json::encode(d);
        missing.erase(key);
        EXPECT_EQ(decodeError<Design>(missing),
                  "No value associated with key \"" + std::string(key) + "\".");
    }
    Json wrong = json::encode(d);
    wrong["duration"] = "5";
    EXPECT_THROW(json::decode<Design>(wrong), JsonDecodeError);
    wrong = json::encode(d);
    wrong["layers"][1]["frame"] = 3;
    EXPECT_THROW(json::decode<Design>(wrong), JsonDecodeError);
}

// Fixed metrics: every character advances half the font size, every line is the font size
// times the line height tall, lines break at line breaks and wrap at whole characters.
class FixedMetrics : public TextMeasurer {
public:
    // Example: width 390 at size 50 gives 25 per character and 15 characters per line, so 20
    // characters take 2 lines and, at line height 1, a height of 100. Lengths are counted in
    // bytes, so a non-ASCII character would count more than once.
    double measureHeight(const TextContent& text, double width) const override {
        widths.push_back(width);
        const TextStyle& s = text.style;
        // At least one character per line: width 1 at size 50 gives 0.04, which is cut to 0 and
        // would become a division by zero below.
        auto perLine = std::max<std::size_t>(1, static_cast<std::size_t>(width / (0.5 * s.size)));
        std::size_t lines = 0, start = 0;
        while (true) {
            std::size_t end = text.text.find('\n', start);
            std::size_t length = (end == std::string::npos ? text.text.size() : end) - start;
            // Rounds up to whole lines. An empty line has length 0 but still counts as one, also
            // after a trailing line break.
            lines += std::max<std::size_t>(1, (length + perLine - 1) / perLine);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return static_cast<double>(lines) * s.size * s.lineHeight;
    }
    // Mutable because measuring is const. The widths are kept in call order and never cleared, so
    // a second fit with the same object appends to them.
    mutable std::vector<double> widths;
};

TEST(Design, FitTextFramesKeepsXWidthAndCentre) {
    auto text = [](std::string words, double size, double stroke, std::optional<RGBA> highlight,
                   Rect frame) {
        TextStyle s;
        s.size = size;
        s.lineHeight = 1;
        s.strokeWidth = stroke;
        s.highlight = highlight;
        return makeLayer("t", LayerContent::text(TextContent{std::move(words), s}), frame);
    };
    struct Case {
        Layer layer;
        // The frame width less the padding on both sides: 400 − 2 × 12.5 = 375. The stroke pads by
        // its width times the font size, the highlight by a quarter of the size in its row, and
        // the larger one counts. In the fourth row the stroke pads by 50, and 10 − 100 is raised
        // to 1.
        double constraint;  // the width the text is wrapped to
        // The measured height plus the padding above and below plus 8 % of the font size, rounded
        // up. Fourth row: 2 × 50 + 2 × 50 + 4 = 204.
        double height;
    };
    const RGBA yellow{1, 1, 0, 1};
    std::vector<Case> cases = {
        // size 100, no stroke, no highlight: one line of 100, height ⌈100 + 8⌉
        {text("Hello", 100, 0, std::nullopt, {{10, 100}, {1000, 50}}), 1000, 108},
        // two lines of 50 plus 2 × 5 of stroke padding plus 4
        {text("abcdefghijklmnopqrst", 50, 0.1, std::nullopt, {{0, 0}, {400, 10}}), 390, 114},
        // the highlight's padding 12.5 is larger than the stroke's 5
        {text("abcdefghijklmnopqrst", 50, 0.1, yellow, {{0, 0}, {400, 10}}), 375, 129},
        // the constraint never falls below 1
        {text("ab", 50, 1, std::nullopt, {{0, 0}, {10, 10}}), 1, 204},
        // two lines of 96 and 96 × 0.08 = 7.68: ⌈192 + 7.68⌉
        {text("Hi\nthere", 96, 0, std::nullopt, {{0, 0}, {1000, 0}}), 1000, 200},
    };
    Design d;
    for (const Case& c : cases) d.layers.push_back(c.layer);
    d.layers.push_back(makeLayer("shape", LayerContent::shape(ShapeContent{}), {{3, 4}, {5, 6}}));

    FixedMetrics metrics;
    Design fitted = d.fitTextFrames(metrics);
    // The shape must not be measured, so there is one width per text layer. A mismatch stops the
    // test here because the loop indexes widths.
    ASSERT_EQ(metrics.widths.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Rect& before = d.layers[i].frame;
        const Rect& after = fitted.layers[i].frame;
        EXPECT_EQ(metrics.widths[i], cases[i].constraint) << i;
        EXPECT_EQ(after.size.height, cases[i].height) << i;
        EXPECT_EQ(after.origin.x, before.origin.x) << i;
        EXPECT_EQ(after.size.width, before.size.width) << i;
        EXPECT_EQ(after.midY(), before.midY()) << i;
    }
    // The centre was at 100 + 50 / 2 = 125; with the new height of 108 the top moves to 125 − 54 =
    // 71.
    EXPECT_EQ(fitted.layers[0].frame.origin.y, 71);
    EXPECT_TRUE(fitted.layers.sharesElement(d.layers, cases.size()));  // the shape is untouched
    EXPECT_EQ(fitted.layers.back(), d.layers.back());
    // Refitting a fitted page changes nothing.
    EXPECT_EQ(fitted.fitTextFrames(metrics), fitted);
}

TEST(Project, CreateFromAVideoFormat) {
    const CanvasFormat& youtube = CanvasFormat::presets()[1];
    Date before = Date::now();
    Project p = Project::create(youtube);
    EXPECT_EQ(p.name, "Untitled YouTube video");
    EXPECT_EQ(p.workspace, Workspace::montage);
    EXPECT_EQ(p.format, youtube);
    ASSERT_EQ(p.designs.size(), 1u);
    const Design& page = p.designs[0];
    EXPECT_EQ(page.name, "Page 1");
    EXPECT_EQ(page.size, (Size{1920, 1080}));
    // A format that prefers video gets the montage workspace and a black page; the picture format
    // in the next test gets design and white.
    EXPECT_EQ(page.background, Fill::color(RGBA{0, 0, 0, 1}));
    EXPECT_EQ(page.duration, 5);
    EXPECT_TRUE(page.layers.empty());
    EXPECT_FALSE(page.guides);
    ASSERT_EQ(p.timeline.tracks.size(), 1u);  // the default timeline, its track id aside
    Timeline expected = Timeline::makeDefault();
    // Each default timeline has its own track id, so the project's is copied over; the rest can
    // then be compared as one value.
    expected.tracks.mutableAt(0).id = p.timeline.tracks[0].id;
    EXPECT_EQ(p.timeline, expected);
    EXPECT_TRUE(p.palette.empty());
    EXPECT_GE(p.createdAt, before);
    EXPECT_GE(p.updatedAt, p.createdAt);
    EXPECT_NE(p.id, Project::create(youtube).id);

    Json j = json::encode(p);
    std::vector<std::string> keys;
    for (const auto& [key, value] : j.items()) keys.push_back(key);
    // A new project has neither scenes nor a social post, and absent optionals are not written, so
    // those two keys are missing here.
    EXPECT_EQ(keys, (std::vector<std::string>{"createdAt", "designs", "format", "id", "name",
                                              "palette", "timeline", "updatedAt", "workspace"}));
    EXPECT_EQ(j["workspace"], "montage");
    EXPECT_EQ(json::dump(j["format"]["size"]), "[1920,1080]");
    EXPECT_EQ(j["format"].size(), 5u);
    EXPECT_EQ(j["id"], p.id.toString());
}

TEST(Project, CreateFromAPictureFormatAndGivenNames) {
    const CanvasFormat& post = CanvasFormat::presets()[4];
    Project p = Project::create(post, "Launch");
    EXPECT_EQ(p.name, "Launch");
    EXPECT_EQ(p.workspace, Workspace::design);
    EXPECT_EQ(p.designs[0].background, Fill::color(RGBA{1, 1, 1, 1}));
    EXPECT_EQ(p.designs[0].size, (Size{1080, 1350}));
    // "Untitled" and the format's name stand in for an omitted name, not for an empty one.
    EXPECT_EQ(Project::create(post, "").name, "");  // an empty name is kept
}

// A project in which every optional member, down to layers and clips, is present; whole-second
// dates, as files hold them.
Project fullProject() {
    Project p = Project::create(CanvasFormat::presets()[0], "Full");
    p.createdAt = Date{1'700'000'000};
    p.updatedAt = Date{1'700'000'100};
    p.palette = {RGBA{0.1, 0.2, 0.3, 1}, RGBA{1, 1, 1, 0.5}};

    // Created before the photo layer, which needs its id as parent. In the page the order is
    // reversed: index 0 is the photo and index 1 the group, and later tests rely on that.
    Layer group;
    group.name = "Group";
    group.content = LayerContent::group(GroupContent{});
    group.frame = {{0, 0}, {100, 100}};
    Layer layer;
    layer.name = "Photo";
    layer.content = LayerContent::image(
        ImageContent{Uuid::random(), {{0, 0}, {1, 1}}, Uuid::random(), Uuid::random()});
    layer.frame = {{10, 20}, {30, 40}};
    layer.filter = FilterPreset{"mono", 0.7};
    layer.mask = LayerMask{Uuid::random(), true, 4, true};
    layer.parentID = group.id;
    // Present but false, which is not the same as absent; the equality test resets it to check
    // that.
    layer.clipped = false;
    layer.filters = std::vector<SmartFilter>{SmartFilter::make(SmartFilterKind::halftone)};
    layer.corners = CornerPins{{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    layer.fillOpacity = 0.25;
    Design& page = p.designs.mutableAt(0);
    page.layers = {layer, group};
    page.guides = std::vector<PageGuide>{{Uuid::random(), PageGuide::Axis::horizontal, 540}};
    // Copied once the first page is complete, so both pages have the same layers with the same
    // layer ids. The reference to the first page is not used after push_back, which may move the
    // elements.
    Design second = page;
    second.id = Uuid::random();
    second.name = "Page 2";
    second.guides = std::vector<PageGuide>{};
    p.designs.push_back(second);

    Clip clip;
    clip.layer = layer;
    clip.duration = 3;
    clip.transition = Transition{TransitionKind::dissolve, 0.5};
    clip.keyframes = std::vector<ClipKeyframe>{{Uuid::random(), 1, {5, 5}, 1.5, 10, 0.5, Curve{}}};
    clip.motionLoop = allCases<LoopMotion>().back();
    clip.motionInDuration = 0.4;
    clip.motionOutDuration = 0.6;
    clip.motionInOptions = MotionOptions{Curve{}, 0.8, TextUnit::word, TextOrder::random, 0.3};
    clip.motionOutOptions = MotionOptions{};
    clip.speedRamp = SpeedRamp{{{0, 1}, {1, 2}}, std::string("Ramp")};
    clip.echo = Echo{3, 0.1, 0.5};
    clip.duck = Duck{-12};
    clip.behindSubject = true;
    clip.voice = VoiceClean{0.5};
    // Relies on the default timeline having a track at index 0.
    p.timeline.tracks.mutableAt(0).clips.push_back(clip);
    p.timeline.motionBlur = false;
    p.timeline.markers = {Marker{Uuid::random(), 2, "Drop"}};
    p.timeline.canvas = CanvasFill::color(RGBA{0, 0, 1, 1});

    Scene3D scene;
    scene.id = Uuid::random();
    scene.name = "Scene";
    scene.background = RGBA{0.5, 0.5, 0.5, 1};
    Object3D object;
    object.id = Uuid::random();
    object.keyframes = std::vector<Keyframe3D>{Keyframe3D{}};
    scene.objects = {object};
    p.scenes = std::vector<Scene3D>{scene};
    p.social = SocialPost{"Caption", {"tag"}};
    return p;
}

TEST(Project, FullProjectRoundTripsExactly) {
    Project p = fullProject();
    std::string text = json::dump(json::encode(p));
    Project back = json::decode<Project>(json::parse(text));
    EXPECT_EQ(back, p);
    EXPECT_EQ(hashValue(back), hashValue(p));
    // Writing the project that was read back gives the same text, so loading and saving again does
    // not alter the content.
    EXPECT_EQ(json::dump(json::encode(back)), text);
    EXPECT_EQ(json::dumpPretty(json::encode(back)), json::dumpPretty(json::encode(p)));
    Json j = json::parse(text);
    EXPECT_TRUE(j.contains("scenes") && j.contains("social"));
    EXPECT_EQ(json::dump(j["designs"][1]["guides"]), "[]");

    // Absent and null optionals read as absent; unknown keys are ignored.
    j.erase("scenes");
    j["social"] = nullptr;
    j["extra"] = {1, 2};
    Project trimmed = json::decode<Project>(j);
    EXPECT_FALSE(trimmed.scenes);
    EXPECT_FALSE(trimmed.social);
    EXPECT_NE(trimmed, p);
}

TEST(Project, EqualityCoversEveryMember) {
    Project p = fullProject();
    Project copy = p;
    EXPECT_EQ(copy, p);
    EXPECT_TRUE(copy.designs.sharesElement(p.designs, 0));
    std::vector<std::function<void(Project&)>> edits = {
        [](Project& q) { q.updatedAt.secondsSince1970 += 1; },
        [](Project& q) { q.designs.mutableAt(1).layers.mutableAt(0).clipped.reset(); },
        [](Project& q) { q.timeline.tracks.mutableAt(0).clips.mutableAt(0).volume = 0.5; },
        [](Project& q) { q.scenes->front().groundShadow = false; },
        [](Project& q) { q.social.reset(); },
        [](Project& q) { q.palette.pop_back(); },
        [](Project& q) { q.workspace = Workspace::scene3D; },
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        // Each edit starts from a fresh copy, so the changes do not add up and a failure belongs
        // to edit i alone.
        Project q = p;
        edits[i](q);
        // If an edit wrote into storage shared with p, both would change and still compare equal
        // here.
        EXPECT_FALSE(q.isEqual(p)) << i;
        EXPECT_NE(hashValue(q), hashValue(p)) << i;
        // Edit 1 writes to page 1 and may detach the list of pages, so sharing is not demanded
        // there. The other edits leave designs alone, and page 0 must stay shared.
        EXPECT_TRUE(q.designs.sharesElement(p.designs, 0) || i == 1) << i;
    }
    // A frame compares as its standardized box.
    Project flipped = p;
    Rect& frame = flipped.designs.mutableAt(0).layers.mutableAt(0).frame;
    // The frame at 10, 20 with size 30 by 40 becomes origin 40, 20 with width −30, which covers
    // the same box from 10 to 40. The right side is built in full before the assignment, so frame
    // still gives its old values there.
    frame = {{frame.maxX(), frame.minY()}, {-frame.width(), frame.height()}};
    EXPECT_EQ(flipped, p);
    EXPECT_EQ(hashValue(flipped), hashValue(p));
}

TEST(Project, ReadingFailures) {
    const Json good = json::encode(fullProject());
    for (const char* key : {"id", "name", "format", "designs", "timeline", "workspace", "createdAt",
                            "updatedAt", "palette"}) {
        Json j = good;
        j.erase(key);
        EXPECT_EQ(decodeError<Project>(j),
                  "No value associated with key \"" + std::string(key) + "\".");
    }
    struct Case {
        const char* pointer;
        Json value;
    };
    // The paths depend on what fullProject fills in: a palette colour, a social post and a layer
    // on the first page. The last row shows that null does not stand in for a required list.
    for (const Case& c : std::vector<Case>{
             {"/workspace", "Montage"},
             {"/workspace", 1},
             {"/name", 5},
             {"/designs", Json::object()},
             {"/palette/0", "red"},
             {"/createdAt", "yesterday"},
             {"/id", "not-a-uuid"},
             {"/social/hashtags", "tag"},
             {"/designs/0/layers/0/opacity", "1"},
             {"/timeline/tracks", nullptr},
         }) {
        Json j = good;
        j[Json::json_pointer(c.pointer)] = c.value;
        EXPECT_THROW(json::decode<Project>(j), JsonDecodeError) << c.pointer;
    }
    Json j = good;
    j["designs"][0]["layers"][1].erase("content");
    EXPECT_THROW(json::decode<Project>(j), JsonDecodeError);
    EXPECT_THROW(json::decode<Project>(Json::array()), JsonDecodeError);

    // A number that is not finite cannot be written.
    Project p = fullProject();
    p.palette[0].r = NAN;
    EXPECT_THROW(json::encode(p), JsonEncodeError);
}

TEST(Project, FindScene) {
    Project p = fullProject();
    // A copy with the same id, so the lookup has to return the first of the two. Being a copy, it
    // still supplies the id after scenes is reset below.
    Scene3D twin = p.scenes->front();
    twin.name = "Twin";
    p.scenes->push_back(twin);
    EXPECT_EQ(p.findScene(twin.id)->name, "Scene");
    EXPECT_FALSE(p.findScene(Uuid::random()));
    p.scenes.reset();
    EXPECT_FALSE(p.findScene(twin.id));
}

}  // namespace
}  // namespace pelmora
