// The montage rebuilt from a study in the editor: the tracks it leaves, backgrounds from the
// shots' colours, dissolves on fades, decals fitted into their boxes and packed into tracks,
// titles restyled and sized by the text layout, flashes, the camera's impacts, the sound only
// when asked, one undo entry; and pictures swapped inside image clips.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <QBuffer>
#include <QImage>

#include "editor/DecalRebuild.h"
#include "editor/MontageFixture.h"
#include "editor/ProjectEditorDecal.h"
#include "model/ClipPicture.h"
#include "render/TextLayout.h"
#include "state/MediaLibrary.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using namespace DecalRebuild;

// The defaults describe a still shot that begins with a plain cut: zoom 1 and shake 0 ask for no
// camera move.
VideoStudy::Shot makeShot(int index, double start, double end, std::vector<std::string> colors,
                          std::string boundary = "cut", std::string camera = "static",
                          double zoom = 1, double shake = 0) {
    VideoStudy::Shot shot;
    shot.index = index;
    shot.start = start;
    shot.end = end;
    shot.colors = std::move(colors);
    shot.boundary = std::move(boundary);
    shot.camera = std::move(camera);
    shot.zoom = zoom;
    shot.shake = shake;
    return shot;
}

void expectNear(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
}

// Reads a background as its two colours and checks the angle on the way. Content that is not a
// linear gradient of two stops gives a pair of default colours and no failure here; it is left to
// the caller's comparison to notice.
std::pair<RGBA, RGBA> gradientOf(const Clip& clip) {
    const Fill* fill = clip.layer.content.get<LayerContent::Color>();
    const auto* linear = fill ? std::get_if<Fill::Linear>(&fill->value) : nullptr;
    if (!linear || linear->stops.size() != 2) return {};
    EXPECT_EQ(linear->angle, 90);
    return {linear->stops[0].color, linear->stops[1].color};
}

class DecalRebuildTest : public EditorTest {
protected:
    // A picture of the size in the library.
    Asset addPicture(int width, int height, const std::string& name) {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        std::optional<Asset> asset = app->getLibrary().addData(
            std::string_view(bytes.constData(), std::size_t(bytes.size())), AssetKind::image, name,
            "png", AssetOrigin::edited("decal"), {"decal"});
        EXPECT_TRUE(asset);
        return asset.value_or(Asset{});
    }

    // Refers into the project that is open now. The tests call it again after opening or undoing
    // rather than keep the reference.
    const Timeline& timeline() const { return app->getEditor()->getProject().timeline; }

    std::vector<const Track*> tracksOf(TrackKind kind) const {
        std::vector<const Track*> found;
        for (const Track& track : timeline().tracks)
            if (track.kind == kind) found.push_back(&track);
        return found;
    }
};

// Follows one study through the whole rebuild. The starting timeline has a clip in its main track,
// captions and sound, so the checks can tell what was replaced, what was kept and what the undo
// must restore.
TEST_F(DecalRebuildTest, TheStudyBecomesAnEditableMontageInOneUndo) {
    Project project = testing::makeMontageProject(1080, 1920);
    Timeline& before = project.timeline;
    before.tracks.edit(0, [](Track& track) { track.clips.push_back(testing::makeVideoClip(0, 5)); });
    before.tracks.push_back(testing::makeTrack(TrackKind::caption, {testing::makeCaptionClip(0, 2)}));
    before.tracks.push_back(testing::makeTrack(TrackKind::audio, {testing::makeClip(0, 4)}));
    ProjectEditor& editor = open(project);
    const Project original = editor.getProject();

    // Three shapes, 2:1, 1:4 and 1:1, so that fitting is limited once by the width of the box and
    // once by its height.
    const Asset wide = addPicture(200, 100, "Shot 1 · element 1");
    const Asset tall = addPicture(100, 400, "Shot 1 · element 2");
    const Asset next = addPicture(50, 50, "Shot 2 · element 1");
    Asset video = testing::makeAsset(AssetKind::video, "Reference", 1080, 1920, 3);
    video.hasAudio = true;

    VideoStudy study;
    study.duration = 3.01;
    // Each shot carries its own edge cases: the first has two colours and two moves at once, the
    // third spells its boundary with a capital and has no colours, and the fourth lasts 0.01 s,
    // less than a frame at 30 fps, with a first colour that does not parse.
    study.shots = {
        makeShot(0, 0, 1, {"#FF0000", "#0000FF"}, "start", "push in + shake", 1.1, 0.02),
        makeShot(1, 1, 2, {"#00FF00"}, "fade", "pull out", 0.9),
        makeShot(2, 2, 3.01, {}, "Fade", "static"),
        makeShot(3, 3.01, 3.02, {"nonsense", "#FFFFFF"}, "cut", "shake", 1, 0.001),
    };
    // The first flash lies so close to the start that 0.02 - 0.04 would be negative; the second
    // gives 1.5 - 0.04 = 1.46.
    study.flashes = {0.02, 1.5};
    // On this canvas the box of "small" is 216 x 576 and is kept, while that of "Standing" is 108
    // x 384 and is dropped. "small" also lasts 0.1 s, below the 0.2 s its clip gets, and starts
    // while "BIG NEWS" is still up.
    study.texts = {
        {"BIG NEWS", 0.2, 1.4, {0.3, 0.8, 0.4, 0.05}, 0.5, "slam"},
        {"small", 1.0, 1.1, {0.4, 0.1, 0.2, 0.3}, 0.01, "type"},
        {"Standing", 1.0, 2.0, {0.1, 0.1, 0.1, 0.2}, 0.03, "pop"},
        {"wrapped", 2.0, 2.5, {0.45, 0.5, 0.1, 0.02}, 0.03, "slide"},
        {"shown", 2.5, 2.6, {0.1, 0.3, 0.2, 0.02}, 0.03, "fade in"},
    };
    const std::array<double, 4> wideBox{0.1, 0.1, 0.5, 0.25}, tallBox{0.5, 0.5, 0.4, 0.2},
        nextBox{0.2, 0.2, 0.2, 0.2};
    // The first number is the shot's index, which gives the decal its time. Two records share shot
    // 0 and so need two tracks. The last two cannot be placed and must be skipped without stopping
    // the rest.
    const std::vector<VideoDecal::Record> records{
        {0, wide.id, wideBox}, {0, tall.id, tallBox}, {1, next.id, nextBox},
        {7, next.id, nextBox},                  // no such shot
        {1, Uuid::random(), nextBox},           // no such picture
    };

    std::vector<std::string> progress;
    const std::int64_t texts = rebuildFromStudy(
        editor, study, records, video, true, [&](const std::string& line) { progress.push_back(line); });
    EXPECT_EQ(progress, std::vector<std::string>{"Rebuilding it\u2026"});
    EXPECT_EQ(texts, 4);
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Decal the video"});

    // main video, overlay x2 (decals), text x2, overlay (flashes), camera, audio
    std::vector<TrackKind> kinds;
    for (const Track& track : timeline().tracks) kinds.push_back(track.kind);
    EXPECT_EQ(kinds, (std::vector<TrackKind>{TrackKind::video, TrackKind::overlay, TrackKind::overlay,
                                             TrackKind::text, TrackKind::text, TrackKind::overlay,
                                             TrackKind::camera, TrackKind::audio}));
    EXPECT_TRUE(timeline().tracks[0].isMain);
    // The main track is refilled, not replaced: its id survives while its old clip is gone.
    EXPECT_EQ(timeline().tracks[0].id, original.timeline.tracks[0].id);
    for (std::size_t i = 1; i < timeline().tracks.size(); ++i) {
        const Track& track = timeline().tracks[i];
        EXPECT_FALSE(track.isMain || track.isMuted || track.isHidden || track.isLocked);
    }

    // Backgrounds: both colours, one colour twice, the default without colours or when the
    // first does not read; a dissolve only on "fade" as written; a frame at least.
    const Track& main = timeline().tracks[0];
    ASSERT_EQ(main.clips.size(), 4u);
    const RGBA red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 1, 0, 1}, white{1, 1, 1, 1};
    EXPECT_EQ(gradientOf(main.clips[0]), std::pair(red, blue));
    EXPECT_EQ(gradientOf(main.clips[1]), std::pair(green, green));
    EXPECT_EQ(gradientOf(main.clips[2]), std::pair(defaultBackground, defaultBackground));
    // The colours are read one by one: the unreadable first becomes the default and the white
    // second is kept.
    EXPECT_EQ(gradientOf(main.clips[3]), std::pair(defaultBackground, white));
    EXPECT_EQ(main.clips[0].layer.name, "Shot 1");
    EXPECT_EQ(main.clips[0].layer.frame, (Rect{{0, 0}, {1080, 1920}}));
    EXPECT_FALSE(main.clips[0].transition);
    // The dissolve sits on the shot that begins with "fade", not on the one before it. The word is
    // compared exactly, so "Fade" gets none.
    EXPECT_EQ(main.clips[1].transition, (Transition{TransitionKind::dissolve, 0.3}));
    EXPECT_FALSE(main.clips[2].transition);
    EXPECT_NEAR(main.clips[3].duration, 1.0 / 30, 1e-12);

    // Decals: fitted into their boxes on the same centre; the two of the first shot on two
    // tracks, the one of the second shot (touching) beside the first.
    const Track& firstDecals = timeline().tracks[1];
    const Track& secondDecals = timeline().tracks[2];
    ASSERT_EQ(firstDecals.clips.size(), 2u);
    ASSERT_EQ(secondDecals.clips.size(), 1u);
    // The 105 below is half of the height the picture leaves free in its box: (480 - 270) / 2.
    const Clip& wideClip = firstDecals.clips[0];
    EXPECT_EQ(wideClip.layer.name, wide.name);
    EXPECT_EQ(wideClip.layer.content,
              LayerContent::image(ImageContent{wide.id, {{0, 0}, {1, 1}}, std::nullopt, std::nullopt}));
    // The box is 540 x 480 at (108, 192): a 2:1 picture is 540 x 270 on its centre.
    expectNear(wideClip.layer.frame, Rect{{108, 192 + 105}, {540, 270}});
    // Here the width is left over, so the shift is sideways: (432 - 96) / 2 = 168.
    EXPECT_EQ(secondDecals.clips[0].layer.content.getAssetID(), tall.id);
    // 432 x 384 at (540, 960): a 1:4 picture is 96 x 384.
    expectNear(secondDecals.clips[0].layer.frame, Rect{{540 + 168, 960}, {96, 384}});
    EXPECT_EQ(firstDecals.clips[1].layer.content.getAssetID(), next.id);
    // Starts exactly where the first clip ends, which does not count as an overlap.
    EXPECT_EQ(firstDecals.clips[1].start, 1);

    // Texts: the tall box skipped; sizes clamped; widths from the layout within their box.
    std::vector<Clip> textClips;
    for (const Track* track : tracksOf(TrackKind::text))
        for (const Clip& clip : track->clips) textClips.push_back(clip);
    ASSERT_EQ(textClips.size(), 4u);
    EXPECT_EQ(tracksOf(TrackKind::text)[1]->clips.size(), 1u);  // "small" overlaps the title
    // Packing spread the titles over two tracks; sorting by start, 0.2, 1.0, 2.0 and 2.5, puts
    // them back into the study's order.
    std::stable_sort(textClips.begin(), textClips.end(),
                     [](const Clip& a, const Clip& b) { return a.start < b.start; });
    const Clip& title = textClips[0];
    const TextContent& content = *title.layer.content.get<LayerContent::Text>();
    EXPECT_EQ(content.text, "BIG NEWS");
    EXPECT_EQ(content.style, makeTextStyle(0.5, 1920));
    // The asked size of 0.5 is far above the limit, so 0.075 of the height applies: 144 on this
    // canvas.
    EXPECT_DOUBLE_EQ(content.style.size, 0.075 * 1920);
    EXPECT_EQ(content.style.fontName, "Avenir Next");
    EXPECT_EQ(content.style.weight, FontWeight::heavy);
    EXPECT_EQ(content.style.strokeColor, defaultBackground);
    EXPECT_DOUBLE_EQ(content.style.strokeWidth, 0.08);
    // The measured width plus 4 is held between the box's 432 and 1026, which is 0.95 of the
    // canvas. A measured 600 would give 604, 300 would give 432 and 1100 would give 1026.
    const double width = std::max(0.4 * 1080, std::min(measureWidth(content) + 4, 0.95 * 1080));
    EXPECT_DOUBLE_EQ(title.layer.frame.size.width, width);
    // The width must be settled first, since the wrapping and with it the height depend on it.
    EXPECT_DOUBLE_EQ(title.layer.frame.size.height, measureHeight(content, width).height);
    // The frame is resized around the centre of the box: 0.3 + 0.4 / 2 = 0.5 across and 0.8 + 0.05
    // / 2 = 0.825 down.
    EXPECT_NEAR(title.layer.frame.midX(), 0.5 * 1080, 1e-9);
    EXPECT_NEAR(title.layer.frame.midY(), 0.825 * 1920, 1e-9);
    EXPECT_EQ(title.layer.name, "BIG NEWS");
    EXPECT_EQ(title.motionIn, MotionPreset::slam);
    const TextContent& small = *textClips[1].layer.content.get<LayerContent::Text>();
    // The lower limit: 0.01 is raised to 0.018 of the height, 34.56.
    EXPECT_DOUBLE_EQ(small.style.size, 0.018 * 1920);
    EXPECT_EQ(textClips[1].motionIn, MotionPreset::typewriter);
    EXPECT_DOUBLE_EQ(textClips[1].duration, 0.2);
    EXPECT_EQ(textClips[2].layer.name, "wrapped");
    EXPECT_EQ(textClips[2].motionIn, MotionPreset::slideUp);
    // "fade in" is matched to no motion preset, yet the title is still made.
    EXPECT_EQ(textClips[3].motionIn, MotionPreset::none);

    // Flashes: white, 0.12 s from 0.04 s before, not before 0, fading out.
    const Track& flashes = timeline().tracks[5];
    ASSERT_EQ(flashes.clips.size(), 2u);
    EXPECT_EQ(flashes.clips[0].start, 0);
    EXPECT_NEAR(flashes.clips[1].start, 1.46, 1e-12);
    // Moving the start to 0 does not shorten the flash; it still lasts 0.12 s.
    EXPECT_EQ(flashes.clips[0].duration, 0.12);
    EXPECT_EQ(flashes.clips[0].fadeOut, 0.08);
    EXPECT_EQ(flashes.clips[0].layer.content, LayerContent::color(Fill::color(white)));

    // The camera: the same keyframes as the impacts written one by one.
    Clip camera = testing::makeContentClip(LayerContent::color(Fill::color(RGBA{0, 0, 0, 0})), 0,
                                           3.01, "Camera");
    camera.layer.frame = Rect{{0, 0}, {1080, 1920}};
    // Zoom strength is four times the distance from 1, so 1.1 and 0.9 both give 0.4, and the move
    // takes 0.95 of the shot.
    camera.addImpact("zoom_in", (1.0 - 0) * 0.95, 30, 0, (1.1 - 1) * 4);
    // Shakes begin 0.02 s into the shot. The strength is 0.02 * 60 = 1.2 here.
    camera.addImpact("shake", 0.5, 30, 0.02, 0.02 * 60);
    camera.addImpact("zoom_out", (2.0 - 1) * 0.95, 30, 1, (1 - 0.9) * 4);
    // 0.001 * 60 would be 0.06, but the expected strength is 0.4, so a weak shake is lifted. The
    // length is 0.8 of this very short shot, where the first shake used 0.5.
    camera.addImpact("shake", (3.02 - 3.01) * 0.8, 30, 3.01 + 0.02, 0.4);
    const Clip& rebuilt = timeline().tracks[6].clips[0];
    EXPECT_EQ(rebuilt.layer.name, "Camera");
    EXPECT_EQ(rebuilt.layer.frame, (Rect{{0, 0}, {1080, 1920}}));
    EXPECT_EQ(rebuilt.layer.content, camera.layer.content);
    ASSERT_TRUE(rebuilt.keyframes && camera.keyframes);
    ASSERT_EQ(rebuilt.keyframes->size(), camera.keyframes->size());
    for (std::size_t i = 0; i < camera.keyframes->size(); ++i) {
        ClipKeyframe a = (*rebuilt.keyframes)[i], b = (*camera.keyframes)[i];
        // The two clips were built separately and their keyframes carry ids of their own, so the
        // ids are blanked and the rest is compared.
        a.id = b.id = Uuid{};
        EXPECT_EQ(a, b) << i;
    }

    // The sound of the video.
    const Clip& sound = timeline().tracks[7].clips[0];
    EXPECT_EQ(sound.layer.name, "Reference");
    EXPECT_EQ(sound.layer.content, LayerContent::audio(MediaContent{video.id, {{0, 0}, {1, 1}}}));
    // The length comes from the study, 3.01, not from the asset, which was made with 3.
    EXPECT_EQ(sound.duration, 3.01);

    // One undo brings the whole timeline back.
    editor.undo();
    EXPECT_EQ(editor.getProject().timeline, original.timeline);
}

TEST_F(DecalRebuildTest, SoundCameraAndMainTrackEdges) {
    struct Case {
        const char* name;
        bool keepSound;
        bool hasAudio;
        std::vector<TrackKind> kinds;
    };
    Project empty = testing::makeMontageProject(1080, 1920);
    empty.timeline.tracks = {};
    VideoStudy study;
    study.duration = 1;
    study.shots = {makeShot(0, 0, 1, {"#202020"})};
    // Sound needs both the wish to keep it and a video that has some; with either missing there is
    // no audio track.
    for (const Case& c : {Case{"sound kept", true, true, {TrackKind::video, TrackKind::audio}},
                          Case{"sound left out", false, true, {TrackKind::video}},
                          Case{"a silent video", true, false, {TrackKind::video}}}) {
        SCOPED_TRACE(c.name);
        ProjectEditor& editor = open(empty);
        Asset video = testing::makeAsset(AssetKind::video, "Reference", 1080, 1920, 1);
        video.hasAudio = c.hasAudio;
        EXPECT_EQ(rebuildFromStudy(editor, study, {}, video, c.keepSound), 0);
        std::vector<TrackKind> kinds;
        for (const Track& track : timeline().tracks) kinds.push_back(track.kind);
        EXPECT_EQ(kinds, c.kinds);
        // A timeline without tracks gets its main track; a study without moves no camera.
        EXPECT_TRUE(timeline().tracks[0].isMain);
        EXPECT_EQ(timeline().tracks[0].clips.size(), 1u);
    }

    // No track marked main: the first holds the backgrounds and stays.
    Project unmarked = testing::makeMontageProject(1080, 1920);
    unmarked.timeline.tracks.edit(0, [](Track& track) { track.isMain = false; });
    unmarked.timeline.tracks.push_back(testing::makeTrack(TrackKind::overlay));
    open(unmarked);
    // The default Asset is enough, since no sound is asked for.
    rebuildFromStudy(*app->getEditor(), study, {}, Asset{}, false);
    ASSERT_EQ(timeline().tracks.size(), 1u);
    EXPECT_EQ(timeline().tracks[0].id, unmarked.timeline.tracks[0].id);
    EXPECT_EQ(timeline().tracks[0].clips.size(), 1u);
}

TEST(DecalRebuildPieces, PackingAndBoxes) {
    auto clip = [](double start, double duration) { return testing::makeClip(start, duration); };
    // The clips are given out of order, and packing puts them in order of their start.
    const std::vector<Track> touching = packIntoTracks({clip(1, 1), clip(0, 1), clip(2, 1)},
                                                       TrackKind::overlay);
    ASSERT_EQ(touching.size(), 1u);
    EXPECT_EQ(touching[0].kind, TrackKind::overlay);
    EXPECT_EQ(touching[0].clips[0].start, 0);
    EXPECT_EQ(touching[0].clips[2].start, 2);
    // Each clip goes to the first track that is free: 0 to 1 opens track 0, 0.5 to 1.5 opens track
    // 1, 0.9 to 1.1 meets both and opens track 2, and the one at 1.5 fits track 0 again.
    const std::vector<Track> overlapping =
        packIntoTracks({clip(0, 1), clip(0.5, 1), clip(0.9, 0.2), clip(1.5, 1)}, TrackKind::text);
    ASSERT_EQ(overlapping.size(), 3u);
    EXPECT_EQ(overlapping[0].clips.size(), 2u);  // 0 and 1.5
    EXPECT_EQ(overlapping[1].clips.size(), 1u);
    EXPECT_EQ(overlapping[2].clips.size(), 1u);
    EXPECT_TRUE(packIntoTracks({}, TrackKind::overlay).empty());

    expectNear(boxRect({0.1, 0.2, 0.5, 0.25}, Size{1000, 2000}), Rect{{100, 400}, {500, 500}});

    // Text boxes too tall, or not numbers, make no clip.
    VideoStudy::TextEvent text{"Hi", 0, 1, {0.1, 0.1, 0.1, 0.2}, 0.03, "cut"};
    EXPECT_FALSE(makeTextClip(text, Size{1080, 1920}));
    text.box = {0.1, 0.1, 0.2, 0.3};
    EXPECT_TRUE(makeTextClip(text, Size{1080, 1920}));
    // The NaN sits in the box's top edge, so checking the width and height alone would miss it.
    text.box = {0.1, std::nan(""), 0.2, 0.1};
    EXPECT_FALSE(makeTextClip(text, Size{1080, 1920}));
    // Sizes on an 800-high canvas: 60 and 14.4.
    EXPECT_DOUBLE_EQ(makeTextStyle(0.5, 800).size, 60);
    EXPECT_DOUBLE_EQ(makeTextStyle(0.01, 800).size, 14.4);
}

TEST(ClipPicture, ReplacedInsideTheOldFrame) {
    Clip image = testing::makeContentClip(
        LayerContent::image(ImageContent{Uuid::random(), {{0.2, 0.2}, {0.5, 0.5}}, Uuid::random(), Uuid::random()}),
        1, 2, "Old");
    image.layer.frame = {{100, 100}, {400, 400}};
    struct Case {
        std::int64_t width, height;
        Rect frame;
    };
    // A 1000 x 500 picture scales to 400 x 200 and moves down by (400 - 200) / 2 = 100. An asset
    // of size 0 x 0 has no ratio to fit, so the frame stays.
    for (const Case& c : {Case{1000, 500, {{100, 200}, {400, 200}}},
                          Case{500, 1000, {{200, 100}, {200, 400}}},
                          Case{0, 0, {{100, 100}, {400, 400}}}}) {
        Clip clip = image;
        const Asset asset = testing::makeAsset(AssetKind::image, "New", c.width, c.height);
        replaceClipPicture(clip, asset);
        EXPECT_EQ(clip.layer.frame, c.frame) << c.width << "x" << c.height;
        // The crop and the two extra ids belonged to the old picture, so they are reset with it.
        EXPECT_EQ(clip.layer.content,
                  LayerContent::image(ImageContent{asset.id, {{0, 0}, {1, 1}}, std::nullopt, std::nullopt}));
        EXPECT_EQ(clip.layer.name, "New");
        EXPECT_EQ(clip.start, 1);
        EXPECT_EQ(clip.duration, 2);
    }
    const Clip title = testing::makeTitleClip(0, 1);
    Clip unchanged = title;
    replaceClipPicture(unchanged, testing::makeAsset(AssetKind::image, "New", 1000, 500));
    EXPECT_EQ(unchanged, title);
}

TEST_F(DecalRebuildTest, ReplacePictureIsOneUndoEntry) {
    Project project = testing::makeMontageProject();
    Clip image = testing::makeContentClip(
        LayerContent::image(ImageContent{Uuid::random(), {{0, 0}, {1, 1}}, std::nullopt, std::nullopt}), 0, 2);
    image.layer.frame = {{100, 100}, {400, 400}};
    image.motionIn = MotionPreset::pop;
    const Clip title = testing::makeTitleClip(0, 1);
    project.timeline.tracks.push_back(testing::makeTrack(TrackKind::overlay, {image, title}));
    ProjectEditor& editor = open(project);
    const Asset picture = addPicture(100, 50, "Sticker");

    replacePictureInClip(editor, title.id, picture);
    replacePictureInClip(editor, Uuid::random(), picture);
    // A title has no picture and the random id names no clip; neither may leave an empty undo
    // entry.
    EXPECT_TRUE(editor.getHistory().applied.empty());
    replacePictureInClip(editor, image.id, picture);
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Replace picture"});
    const Clip changed = *timeline().findClip(image.id);
    EXPECT_EQ(changed.layer.frame, (Rect{{100, 200}, {400, 200}}));
    EXPECT_EQ(changed.motionIn, MotionPreset::pop);
    editor.undo();
    EXPECT_EQ(*timeline().findClip(image.id), image);
}

}  // namespace
}  // namespace pelmora
