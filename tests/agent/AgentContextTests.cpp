// The pointing context as the model reads it: the context object (compared as parsed JSON), the
// clips under a mark, clip boxes and the request text, on a real editor.

#include <cmath>
#include <locale>

#include <QImage>
#include <QPainterPath>

#include <fmt/format.h>

#include "agent/AgentContext.h"
#include "agent/CoreToolFixture.h"
#include "agent/JsonText.h"
#include "study/VideoChecks.h"
#include "video/RenderPlan.h"

namespace pelmora::testing {
namespace {

// Each test opens a project, sets playhead, selection, workspace or marks on the editor, then
// compares what get_context, clipBox or clipsUnderMark reports with values worked out by hand or
// through the same helpers. Project frames are in canvas pixels, while boxes and mark points are
// fractions of the frame, so most expected numbers are a pixel value divided by 1080 or 1920. The
// editor is shared state within a test, so the order of its calls matters: a mark takes its time
// or page from the editor at the moment it is added. The text below is compared whole, so a change
// of its wording in the context has to be made here too.
const std::string note =
    "Boxes are [x, y, width, height] as fractions of the frame from its top left corner. "
    "view_context shows the frame with the selection outlined and the marks drawn.";

// The frame is set after the clip is made, in canvas pixels and not as fractions.
Clip colourClip(double start, double duration, Rect frame, const std::string& name) {
    Clip clip = makeContentClip(LayerContent::color(Fill::color(RGBA{0.2, 0.4, 0.6, 1})), start,
                                duration, name);
    clip.layer.frame = frame;
    return clip;
}

// Builds a mark by hand instead of through addAgentMark, so a case can pick its time, or have
// none, without moving the playhead.
AgentMark markAt(std::vector<Point> points, std::optional<double> time) {
    return AgentMark{Uuid::random(), std::move(points), time, std::nullopt};
}

// A test opens its project before it uses titleCentre or clipNamed, since both read the project
// then open in editor().
class AgentContextTest : public CoreToolTest {
protected:
    // 1080 x 1920: a full-frame backdrop on the main track, a title above it, a sound, a hidden
    // overlay and a camera track that would cover the title's place.
    ProjectEditor& openMontage() {
        // Tracks end up as main 0, titles 1, hidden 2, camera 3 and sound 4. One test reaches the
        // titles by index 1, so a track put in before them would break it.
        Project project = makeMontageProject(1080, 1920);
        project.workspace = Workspace::montage;
        Track& main = project.timeline.tracks.mutableAt(0);
        main.clips = {colourClip(0, 10, {{0, 0}, {1080, 1920}}, "Backdrop")};
        Clip title = makeTitleClip(0, 10, "Big news");
        // The frame spans x 140 to 940 and y 200 to 500. The letters fill only part of it, which
        // lets tests tell the ink from the frame.
        title.layer.frame = {{140, 200}, {800, 300}};
        title.layer.content.getMutable<LayerContent::Text>()->style.size = 120;
        Track titles = makeTrack(TrackKind::text, {title});
        // The hidden and the camera clip have the title's exact frame and time, so if either were
        // not skipped, it would turn up beside or instead of the title in the mark tests.
        Track hidden = makeTrack(TrackKind::overlay,
                                 {colourClip(0, 10, {{140, 200}, {800, 300}}, "Hidden")});
        hidden.isHidden = true;
        Track camera = makeTrack(TrackKind::camera,
                                 {colourClip(0, 10, {{140, 200}, {800, 300}}, "Camera")});
        // The sound runs from 1 to 5, so it is off at both playheads used with it, 6.004 and 0.5.
        Track sound = makeTrack(TrackKind::audio,
                                {makeContentClip(LayerContent::audio(MediaContent{Uuid::random()}),
                                                 1, 4, "Song")});
        project.timeline.tracks.push_back(titles);
        project.timeline.tracks.push_back(hidden);
        project.timeline.tracks.push_back(camera);
        project.timeline.tracks.push_back(sound);
        return open(project);
    }
    // The middle of the title's ink, rounded to thousandths.
    Point titleCentre() {
        // clipBox gives fractions, so the centre does too. With three decimals, subtracting 0.012
        // and rounding to thousandths again gives a stable expected mark box: 0.5 becomes 0.488.
        const Rect ink = clipBox(editor(), clipNamed("Big news"), 1);
        return {std::round((ink.origin.x + ink.size.width / 2) * 1000) / 1000,
                std::round((ink.origin.y + ink.size.height / 2) * 1000) / 1000};
    }
    // Returns the first clip of that name, as a reference into the open project. Copy it before
    // editing the project, as the tests that go on to edit do. A missing name throws, which fails
    // the test at once.
    const Clip& clipNamed(const std::string& name) {
        for (const Track& track : editor().getProject().timeline.tracks)
            for (const Clip& clip : track.clips)
                if (clip.layer.name == name) return clip;
        throw std::runtime_error("no clip " + name);
    }
};

TEST_F(AgentContextTest, NothingPointedAtStillGivesTheFrameOfTheContext) {
    Project project = makeMontageProject(1080, 1920);
    project.workspace = Workspace::montage;
    ProjectEditor& editor = open(project);
    EXPECT_EQ(callJSON("get_context"), (Json{{"workspace", "montage"},
                                             {"playhead", 0},
                                             {"selected_clips", Json::array()},
                                             {"marks", Json::array()},
                                             {"note", note}}));
    // With no selection and no marks, the request goes out as typed, with no context in front.
    EXPECT_EQ(makeAgentRequestText(editor, "Make it pop"), "Make it pop");

    editor.setWorkspace(Workspace::design);
    const Design& page = editor.getCurrentDesign();
    // In the design workspace, page and selected_layers take the place of playhead and
    // selected_clips; marks and note stay.
    EXPECT_EQ(callJSON("get_context"),
              (Json{{"workspace", "design"},
                    {"page", {{"id", page.id.toString()}, {"name", page.name}, {"width", 1080},
                              {"height", 1920}}},
                    {"selected_layers", Json::array()},
                    {"marks", Json::array()},
                    {"note", note}}));

    editor.setWorkspace(Workspace::scene3D);
    EXPECT_EQ(callJSON("get_context")["workspace"], "scene3D");

    // get_context takes no argument at all.
    const ToolResult refused = call("get_context", {{"time", 1}});
    EXPECT_TRUE(refused.isError);
    // The list of expected names is empty, hence the bare full stop after the colon.
    EXPECT_EQ(refused.text, "get_context: unknown argument time. Expected: .");
}

TEST_F(AgentContextTest, SelectedClipsCarryBoxesTimesAndTheirTrack) {
    ProjectEditor& editor = openMontage();
    // The extra 0.004 shows that times are rounded: both playhead and box_at have to read 6.0.
    editor.setPlayhead(6.004);
    const Clip backdrop = clipNamed("Backdrop"), title = clipNamed("Big news"),
               song = clipNamed("Song");
    editor.setSelectedClips({backdrop.id, title.id, song.id});
    const Json context = callJSON("get_context");
    EXPECT_EQ(context["playhead"], 6.0);
    // The selection mixes three kinds, yet the summary counts them all under the word for the
    // backdrop, the first clip.
    EXPECT_EQ(context["summary"],
              fmt::format("3 {}s selected", ProjectEditor::getClipKindWord(backdrop)));
    // The three clips lie on three tracks, so no single track can be named.
    EXPECT_FALSE(context.contains("selected_track"));
    const Json& clips = context["selected_clips"];
    ASSERT_EQ(clips.size(), 3u);

    // Starting from describeClip keeps this test to the keys the context adds itself. The backdrop
    // fills the canvas, so its box is the whole frame.
    Json expectedBackdrop = AgentTools::describeClip(backdrop);
    expectedBackdrop["box"] = {0, 0, 1, 1};
    expectedBackdrop["box_at"] = 6.0;
    expectedBackdrop["on_screen_now"] = true;
    expectedBackdrop["track"] = "video";
    EXPECT_EQ(clips[0], expectedBackdrop);

    // The title's box is its ink, inside its frame.
    EXPECT_EQ(clips[1]["track"], "text");
    const Json& box = clips[1]["box"];
    // The frame gives about 0.130 to 0.870 across and ends at about 0.260 down. The upper limit is
    // 190, not 200, which leaves the ink ten pixels of room above the frame.
    EXPECT_GT(box[0].get<double>(), 140.0 / 1080);
    EXPECT_LT(box[0].get<double>() + box[2].get<double>(), 940.0 / 1080);
    EXPECT_GT(box[1].get<double>(), 190.0 / 1920);
    EXPECT_LT(box[1].get<double>() + box[3].get<double>(), 500.0 / 1920);

    // A sound has no place on the frame; off screen now, it is told so.
    Json expectedSong = AgentTools::describeClip(song);
    // Neither box nor box_at is added here, so the whole-object comparison also proves that both
    // are absent.
    expectedSong["on_screen_now"] = false;
    expectedSong["track"] = "audio";
    EXPECT_EQ(clips[2], expectedSong);

    // Not on screen: the box at its middle.
    editor.setPlayhead(0.5);
    editor.setSelectedClips({song.id, Uuid::random()});
    const Json off = callJSON("get_context");
    EXPECT_FALSE(off["selected_clips"][0].contains("box"));
    EXPECT_EQ(off["selected_clips"][0]["on_screen_now"], false);
    EXPECT_EQ(off["selected_clips"].size(), 1u);  // an unknown id is skipped

    // The whole of a track selected, and nothing more.
    Project project = editor.getProject();
    // The edit is made on a copy of the project and then put back whole. Clip and track ids are
    // carried over, so titles can still supply the ids after editProject. The new clip starts at
    // 10, just where the first title ends.
    Track& titles = project.timeline.tracks.mutableAt(1);
    titles.clips.push_back(makeTitleClip(10, 2, "Later"));
    editor.editProject("More", [&](Project& p) { p = project; });
    editor.setSelectedClips({titles.clips[0].id, titles.clips[1].id});
    EXPECT_EQ(callJSON("get_context")["selected_track"],
              (Json{{"id", titles.id.toString()}, {"kind", "text"}}));
    editor.setSelectedClips({titles.clips[0].id, titles.clips[1].id, backdrop.id});
    EXPECT_FALSE(callJSON("get_context").contains("selected_track"));
}

TEST_F(AgentContextTest, MarksListWhatTheyTouchAndTheirPage) {
    ProjectEditor& editor = openMontage();
    // The playhead has to be set before the marks are added, since the first mark is expected to
    // carry time 2.
    editor.setPlayhead(2);
    const Point centre = titleCentre();
    editor.addAgentMark({centre});                       // over the title
    editor.addAgentMark({{0.1, 0.8}, {0.2, 0.9}});       // over the backdrop only
    // The workspace at the moment of adding decides what a mark refers to: this one gets a page_id
    // and neither time nor touches. Going back to the montage afterwards keeps all three in the
    // list.
    editor.setWorkspace(Workspace::design);
    editor.addAgentMark({{0.25, 0.25}, {0.75, 0.5}});    // on the page
    editor.setWorkspace(Workspace::montage);

    const Json marks = callJSON("get_context")["marks"];
    ASSERT_EQ(marks.size(), 3u);
    const Clip title = clipNamed("Big news"), backdrop = clipNamed("Backdrop");
    // A single point has no extent, so its box is 0.012 to each side of it, 0.024 in all. The
    // backdrop lies under this point too, but only the smaller title is listed.
    EXPECT_EQ(marks[0], (Json{{"number", 1},
                              {"box", {roundedNumber(centre.x - 0.012, 3),
                                       roundedNumber(centre.y - 0.012, 3), 0.024, 0.024}},
                              {"time", 2},
                              {"touches", {{{"clip_id", title.id.toString()},
                                            {"name", "Big news"},
                                            {"kind", "Text"}}}}}));
    // The extra pair of braces makes this an array holding one object; without it the pairs would
    // be read as the object itself.
    EXPECT_EQ(marks[1]["touches"], (Json{{{"clip_id", backdrop.id.toString()},
                                          {"name", "Backdrop"},
                                          {"kind", "Color"}}}));
    // Marks with an extent of their own are not widened: 0.25 to 0.75 gives 0.5, and 0.25 to 0.5
    // gives 0.25.
    EXPECT_EQ(marks[2], (Json{{"number", 3},
                              {"box", {0.25, 0.25, 0.5, 0.25}},
                              {"page_id", editor.getCurrentDesignID().toString()}}));
}

TEST_F(AgentContextTest, ClipsUnderAMarkPreferSmallClipsAndSkipHiddenSoundAndCamera) {
    ProjectEditor& editor = openMontage();
    const std::string title = "Big news", backdrop = "Backdrop";
    const Point centre = titleCentre();
    const Rect ink = clipBox(editor, clipNamed(title), 1);
    // This is 0.009 under the ink, just within the mark's reach of 0.01. The case that adds 0.002
    // lies 0.011 away and falls through to the backdrop.
    const double below = ink.origin.y + ink.size.height + 0.009;
    struct Case {
        AgentMark mark;
        std::vector<std::string> touched;
    };
    // The last two cases use the title's centre, yet touch nothing: at 11 the clips have ended at
    // 10, and a mark without a time belongs to no moment of the montage.
    const Case cases[] = {
        {markAt({centre}, 1), {title}},
        {markAt({{0.5, 0.7}}, 1), {backdrop}},
        // The mark reaches 0.01 beyond its points.
        {markAt({{centre.x, below}}, 1), {title}},
        {markAt({{centre.x, below + 0.002}}, 1), {backdrop}},
        {markAt({centre}, 11), {}},
        {markAt({centre}, std::nullopt), {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> touched;
        for (const Clip& clip : clipsUnderMark(editor, c.mark)) touched.push_back(clip.layer.name);
        EXPECT_EQ(touched, c.touched) << c.mark.points[0].y;
    }
}

TEST_F(AgentContextTest, ClipBoxesMeasureTextInkAndFollowKeyframes) {
    ProjectEditor& editor = openMontage();
    const Clip title = clipNamed("Big news");
    const Rect box = clipBox(editor, title, 1);
    // The ink of the real font, measured as the montage review measures it.
    const auto plan = RenderPlan::make(editor.getProject(), 400.0 / 1920);
    const auto ink = VideoChecks::measureInkBounds(title, *plan, 1);
    ASSERT_TRUE(ink);
    EXPECT_EQ(box, ink->box);
    EXPECT_LT(box.size.width, 800.0 / 1080);

    Clip picture = makeContentClip(LayerContent::image(ImageContent{}), 2, 4, "Photo");
    picture.layer.frame = {{0, 0}, {200, 100}};
    // Keyframe times count from the clip's start, so the second one, at 2, falls at 4 on the
    // timeline. The points are where the middle of the frame goes, and the number after them
    // scales it.
    picture.keyframes = std::vector<ClipKeyframe>{
        ClipKeyframe{Uuid::random(), 0, {540, 960}, 1, 0, 1, std::nullopt},
        ClipKeyframe{Uuid::random(), 2, {500, 500}, 2, 0, 1, std::nullopt}};
    struct Case {
        double time;
        Rect box;
    };
    // At 2 the 200 by 100 frame is centred on 540, 960, so it starts at 440, 910. At 5 the last
    // keyframe has passed and is held: twice the size, 400 by 200 around 500, 500, starts at 300,
    // 400.
    for (const Case& c : {Case{2, {{440, 910}, {200, 100}}}, Case{5, {{300, 400}, {400, 200}}}}) {
        const Rect got = clipBox(editor, picture, c.time);
        EXPECT_NEAR(got.origin.x, c.box.origin.x / 1080, 1e-9) << c.time;
        EXPECT_NEAR(got.origin.y, c.box.origin.y / 1920, 1e-9) << c.time;
        EXPECT_NEAR(got.size.width, c.box.size.width / 1080, 1e-9) << c.time;
        EXPECT_NEAR(got.size.height, c.box.size.height / 1920, 1e-9) << c.time;
    }
    picture.keyframes.reset();
    // Without keyframes the layer's own frame is used. The picture is in no track of the project,
    // so clipBox works from the clip it is handed.
    EXPECT_EQ(clipBox(editor, picture, 3), (Rect{{0, 0}, {200.0 / 1080, 100.0 / 1920}}));
}

TEST_F(AgentContextTest, APageGivesLayersAndTheSelectedArea) {
    Project project = makeProject("Page");
    Design& page = project.designs.mutableAt(0);
    page.size = {1000, 500};
    Layer text = makeLayer("Headline");
    text.content = LayerContent::text(TextContent{"Sale", TextStyle{}});
    text.frame = {{250, 125}, {500, 125}};
    Layer photo = makeLayer("Photo");
    photo.frame = {{100, 50}, {400, 200}};
    page.layers = {photo, text};
    project.workspace = Workspace::design;
    ProjectEditor& editor = open(project);
    // The text is named first here but listed second below, since the list follows the page's
    // layer order. The random id counts in the summary's 3 but has no entry in the list.
    editor.setSelection({text.id, photo.id, Uuid::random()});
    QPainterPath outline;
    outline.addRect(10, 5, 20, 10);
    editor.setPixelSelection(
        PixelSelection{photo.id, std::make_shared<const QImage>(40, 20, QImage::Format_Grayscale8),
                       outline});

    const Json context = callJSON("get_context");
    EXPECT_EQ(context["summary"], "3 layers selected \xC2\xB7 an area selected");
    EXPECT_EQ(context["selected_layers"],
              (Json{{{"id", photo.id.toString()}, {"name", "Photo"}, {"kind", "Image"},
                     {"box", {0.1, 0.1, 0.4, 0.4}}},
                    {{"id", text.id.toString()}, {"name", "Headline"}, {"kind", "Text"},
                     {"box", {0.25, 0.25, 0.5, 0.25}}, {"text", "Sale"}}}));
    // The outline is in pixels of the 40 by 20 image, which is stretched over the photo's frame.
    // Across, 10 of 40 is a quarter of 400, so 100 past the photo's left edge at 100 gives 200, or
    // 0.2 of the page's 1000. Down, 5 of 20 gives 50 past 50, so 100 of 500, again 0.2.
    EXPECT_EQ(context["selected_area"],
              (Json{{"layer_id", photo.id.toString()}, {"box", {0.2, 0.2, 0.2, 0.2}}}));

    // A selection on a layer of another page is no area of this one.
    editor.setPixelSelection(PixelSelection{Uuid::random(), nullptr, outline});
    EXPECT_FALSE(callJSON("get_context").contains("selected_area"));
}

// A locale whose decimal separator is a comma, as many users have.
struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST_F(AgentContextTest, NumbersAreWrittenAlikeInEveryLocale) {
    // The locale takes ownership of the facet, so the new has no matching delete. The previous
    // global locale is kept to be put back at the end.
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    EXPECT_EQ(roundedNumber(1.0 / 3, 3), 0.333);
    EXPECT_EQ(writeCompactJSON(roundedNumber(1.0 / 3, 3)), "0.333");
    EXPECT_EQ(writeCompactJSON(roundedNumber(0.25, 3)), "0.25");
    // Rounding gives a negative zero, which has to lose its sign or it would be written as -0.0.
    EXPECT_EQ(writeCompactJSON(roundedNumber(-0.0001, 3)), "0.0");
    EXPECT_EQ(roundedNumber(1.016, 2), 1.02);
    // JSON has no way to write a NaN, so it becomes null.
    EXPECT_TRUE(roundedNumber(std::nan(""), 2).is_null());
    // The global locale belongs to the whole process, so later tests would run with the comma if
    // it stayed. The checks above are EXPECT and not ASSERT, so a failed one still gets here.
    std::locale::global(before);
}

TEST_F(AgentContextTest, TheRequestCarriesTheContextInFront) {
    ProjectEditor& editor = openMontage();
    editor.setSelectedClips({clipNamed("Backdrop").id});
    const std::string text = makeAgentRequestText(editor, "Make this darker");
    const std::string lead =
        "What I am pointing at in Pelmora right now (\"this\", \"here\", \"these\" in my request "
        "mean it):\n";
    ASSERT_TRUE(text.starts_with(lead)) << text;
    const std::size_t tail = text.rfind("\n\nMy request: Make this darker");
    // This has to stop the test, because substr below takes its length from tail.
    ASSERT_NE(tail, std::string::npos);
    EXPECT_EQ(tail + std::string("\n\nMy request: Make this darker").size(), text.size());
    const std::string json = text.substr(lead.size(), tail - lead.size());
    EXPECT_EQ(json, *writeCompactJSON(makeAgentContext(editor)));
    // The literal is split because a hex escape runs on through every hex digit after it, and the
    // B, a and c of Backdrop are hex digits. A single selected clip is summed up by its name in
    // quotes, not by a count.
    EXPECT_EQ(Json::parse(json)["summary"], "\xE2\x80\x9C" "Backdrop\xE2\x80\x9D selected");
}

}  // namespace
}  // namespace pelmora::testing
