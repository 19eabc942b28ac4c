/*
 * Composes whole frames from small projects and checks single pixels for stacking order,
 * transitions, camera moves, blending, backdrops and clips placed behind a subject. A project
 * becomes a RenderPlan, the plan composes an image for a time, and renderFrame turns that into
 * 8-bit pixels that probe reads. Most tests use a 40x40 canvas with flat colours, so the colour at
 * a point tells which clip was drawn there. Matte making is replaced through SeamsScope where a
 * test has to count or inspect the calls, and the last test runs without such a replacement.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "render/SubjectMatte.h"
#include "support/SubjectPictures.h"
#include "video/MontageFixtures.h"

namespace pelmora {
namespace {

using testing::canvas;
using testing::colorClip;
using testing::near;
using testing::noFrames;
using testing::probe;
using testing::renderFrame;
using testing::Rgba8;
using testing::track;

// The grey of 0.8 comes out as 204 in 8-bit pixels, which sets it apart from the pure colours.
const RGBA kFrameRed{1, 0, 0, 1}, kFrameGreen{0, 1, 0, 1}, kFrameBlue{0, 0, 1, 1},
    kFrameGrey{0.8, 0.8, 0.8, 1};
// Covers the whole 40x40 canvas, so a clip with this frame leaves no backdrop visible unless it is
// moved, faded or turned.
const Rect kFull{{0, 0}, {40, 40}};
const Rgba8 kBlackPx{0, 0, 0, 255}, kRedPx{255, 0, 0, 255}, kGreenPx{0, 255, 0, 255};

// Composes at scale 1 without footage, optionally stopping at a clip. The frame must fill the
// canvas whatever the clips cover, and the fixed extent means that this helper suits 40x40
// projects only.
QImage compose(const Project& project, double t, std::optional<Uuid> stop = std::nullopt) {
    const auto plan = RenderPlan::make(project, 1);
    const Image frame = plan->composeFrame(t, stop, noFrames());
    EXPECT_EQ(frame.extent(), ImageRect::make(0, 0, 40, 40));
    return renderFrame(frame, 40, 40);
}

TEST(FrameCompositionTest, HiddenAudioAndEmptyTimelinesDrawBlack) {
    Project project = canvas(40, 40);
    // Nothing at all.
    EXPECT_TRUE(near(probe(compose(project, 1), 20, 20), kBlackPx));

    // The hidden track and the audio track both hold a full-canvas colour clip, so drawing either
    // one by mistake would turn the samples red or green.
    Track hidden = track(TrackKind::video, {colorClip(kFrameRed, kFull)}, true);
    hidden.isHidden = true;
    Clip sound = colorClip(kFrameGreen, kFull);
    project.timeline.tracks = {hidden, track(TrackKind::audio, {sound})};
    const QImage frame = compose(project, 1);
    for (const auto& [x, y] : {std::pair{0, 0}, {20, 20}, {39, 39}})
        EXPECT_TRUE(near(probe(frame, x, y), kBlackPx));
}

TEST(FrameCompositionTest, OverlapsDrawLaterClipsOnTopAndStopClipsCutTheFrame) {
    Project project = canvas(40, 40);
    // Red spans x 0 to 30 and green x 10 to 40, so x = 5 shows red alone and x = 20 lies in the
    // overlap. Blue covers only the top left corner, on a track above both.
    const Clip red = colorClip(kFrameRed, {{0, 0}, {30, 40}});
    const Clip green = colorClip(kFrameGreen, {{10, 0}, {30, 40}});
    const Clip blue = colorClip(kFrameBlue, {{0, 0}, {5, 5}});
    const Clip mainClip = colorClip(kFrameGrey, kFull);
    project.timeline.tracks = {track(TrackKind::video, {mainClip}, true),
                               track(TrackKind::overlay, {red, green}),
                               track(TrackKind::text, {blue})};
    const QImage all = compose(project, 1);
    EXPECT_TRUE(near(probe(all, 5, 20), kRedPx));
    EXPECT_TRUE(near(probe(all, 20, 20), kGreenPx));  // both, the later on top
    EXPECT_TRUE(near(probe(all, 2, 2), Rgba8{0, 0, 255, 255}));

    // Stopping at the green clip: the picture before it, without it or anything above.
    Project before = project;
    before.timeline.tracks = {track(TrackKind::video, {mainClip}, true),
                              track(TrackKind::overlay, {red})};
    // The cut excludes the stop clip itself, the later clips of its track and the tracks above it.
    // Comparing whole images with a project that lacks them also catches leftovers away from the
    // sampled points.
    const QImage stopped = compose(project, 1, green.id);
    const QImage expected = compose(before, 1);
    EXPECT_EQ(stopped, expected);
    // A stop clip on the main track changes nothing.
    EXPECT_EQ(compose(project, 1, mainClip.id), all);
}

TEST(FrameCompositionTest, MainTrackTransitionsStartAndEndAtTheirEdges) {
    Project project = canvas(40, 40);
    Clip first = colorClip(kFrameRed, kFull, 0, 2);
    first.transition =
        Transition{TransitionKind::dissolve, 1};  // a first clip plays no incoming one
    Clip second = colorClip(kFrameGreen, kFull, 2, 2);
    // The transition belongs to the incoming clip and is centred on the cut: one second around 2 s
    // runs from 1.5 to 2.5.
    second.transition = Transition{TransitionKind::dissolve, 1};
    project.timeline.tracks = {track(TrackKind::video, {first, second}, true)};
    struct Case {
        double t;
        Rgba8 want;
        int tolerance;
    };
    // Times outside the span and exactly on its edges show one clip alone. The sample at 0.1 would
    // reveal an incoming transition on the first clip, as red would then be mixed with the black
    // base.
    for (const Case c : {Case{0.1, kRedPx, 2}, Case{1.49, kRedPx, 2}, Case{1.5, kRedPx, 2},
                         Case{2.5, kGreenPx, 2}, Case{3.9, kGreenPx, 2}}) {
        EXPECT_TRUE(near(probe(compose(project, c.t), 20, 20), c.want, c.tolerance)) << c.t;
    }
    // Halfway through the span both pictures show; just before its end the red still does.
    const Rgba8 middle = probe(compose(project, 2.0), 20, 20);
    // Only a lower bound is asked of each channel, so the exact mixing curve is left open.
    EXPECT_GT(middle.r, 60);
    EXPECT_GT(middle.g, 60);
    // 2.45 is still inside the span, so red must not have dropped out early.
    EXPECT_GT(probe(compose(project, 2.45), 20, 20).r, 0);
    // With no clip active the main track is clear: the black base shows.
    EXPECT_TRUE(near(probe(compose(project, 5), 20, 20), kBlackPx));
}

TEST(FrameCompositionTest, CameraClipsMoveEverythingBelowAndIgnoreTheirOpacity) {
    Project project = canvas(40, 40);
    Clip camera = colorClip(kFrameBlue, kFull);  // its own content is never drawn
    camera.layer.opacity = 0.2;
    // The keyframe halves the picture about the canvas centre, so the red clip shrinks from 0 to
    // 40 down to 10 to 30 on each axis. The centre stays red while (2, 2) and (37, 37) fall
    // outside it.
    camera.keyframes = std::vector<ClipKeyframe>{
        ClipKeyframe{Uuid::random(), 0, {20, 20}, 0.5, 0, 1, Curve::linear()}};
    project.timeline.tracks = {track(TrackKind::video, {colorClip(kFrameRed, kFull)}, true),
                               track(TrackKind::camera, {camera})};
    const QImage frame = compose(project, 1);
    // Full red here shows two things at once: the camera's opacity of 0.2 does not dim what lies
    // below, and its own blue is not painted over it.
    EXPECT_TRUE(near(probe(frame, 20, 20), kRedPx));
    EXPECT_TRUE(near(probe(frame, 2, 2), kBlackPx));
    EXPECT_TRUE(near(probe(frame, 37, 37), kBlackPx));
}

TEST(FrameCompositionTest, OpacityAndBlendModesMixWithTheFrame) {
    Project project = canvas(40, 40);
    Clip half = colorClip({0.5, 0.5, 0.5, 1}, kFull);
    half.layer.opacity = 0.5;
    half.layer.blend = BlendMode::multiply;
    project.timeline.tracks = {
        track(TrackKind::video, {colorClip({0.8, 0.6, 0.4, 1}, kFull)}, true),
        track(TrackKind::overlay, {half})};
    // Multiplied at half strength: b (0.5 + 0.5 x 0.5).
    EXPECT_TRUE(near(probe(compose(project, 1), 20, 20),
                     {int(std::lround(0.8 * 0.75 * 255)), int(std::lround(0.6 * 0.75 * 255)),
                      int(std::lround(0.4 * 0.75 * 255)), 255}));
}

TEST(FrameCompositionTest, BackdropsFillWhatTheMainClipLeavesOpen) {
    // The clip covers 10 to 30 on each axis, so the sample at (2, 2) sees only the backdrop.
    const Rect small{{10, 10}, {20, 20}};
    Project project = canvas(40, 40);
    project.timeline.tracks = {track(TrackKind::video, {colorClip(kFrameRed, small)}, true)};

    project.timeline.canvas = std::nullopt;
    EXPECT_TRUE(near(probe(compose(project, 1), 2, 2), kBlackPx));
    project.timeline.canvas = CanvasFill::color({0, 0, 1, 0.3});  // alpha ignored
    EXPECT_TRUE(near(probe(compose(project, 1), 2, 2), Rgba8{0, 0, 255, 255}));
    project.timeline.canvas = CanvasFill::blur();
    const Rgba8 blurred = probe(compose(project, 1), 2, 2);
    // Bounds rather than exact values are used, since blurring may shift the colour a little.
    // Alpha must still be exactly 255: the backdrop has to be opaque.
    EXPECT_GT(blurred.r, 200);
    EXPECT_LT(blurred.g, 20);
    EXPECT_EQ(blurred.a, 255);

    // An unmoving clip that covers the canvas gets black behind it, not its blurred self.
    Clip cover = colorClip(kFrameRed, kFull);
    cover.layer.opacity = 0.5;
    project.timeline.tracks = {track(TrackKind::video, {cover}, true)};
    // Half-opaque red over black gives 128. Over its own blurred red it would come out near 255,
    // so this value tells which backdrop was used.
    EXPECT_TRUE(near(probe(compose(project, 1), 20, 20), {128, 0, 0, 255}));
    // Turned, it does show its blur behind it.
    project.timeline.tracks = {track(TrackKind::video, {[&] {
                                         Clip c = cover;
                                         // A turn uncovers the corners of the canvas, so the clip
                                         // no longer counts as covering it and the blur comes
                                         // back, lifting the centre well above 128.
                                         c.layer.rotation = 1;
                                         return c;
                                     }()},
                                     true)};
    EXPECT_GT(probe(compose(project, 1), 20, 20).r, 200);

    // A main-track clip without a source is black, whatever the canvas.
    project.timeline.canvas = CanvasFill::color({0, 0, 1, 1});
    // No footage is supplied, so this video clip has no source. The blue canvas would show at (2,
    // 2) if the backdrop were still drawn.
    project.timeline.tracks = {track(TrackKind::video, {testing::videoClip(small)}, true)};
    EXPECT_TRUE(near(probe(compose(project, 1), 2, 2), kBlackPx));
}

TEST(FrameCompositionTest, BlurredBackdropInsetsByThePaddingInOutputPixels) {
    // A clip with a wide clear shadow margin: the backdrop is its picture without the margin,
    // so it stays red at every scale.
    for (const double scale : {1.0, 0.5}) {
        Project project = canvas(40, 40);
        Clip clip = colorClip(kFrameRed, {{10, 10}, {20, 20}});
        // The shadow colour is fully clear, so it paints nothing, yet it still widens the source
        // image with an empty margin.
        clip.layer.effects.shadow = ShadowEffect{{0, 0, 0, 0}, 4, 0, 0};
        project.timeline.tracks = {track(TrackKind::video, {clip}, true)};
        project.timeline.canvas = CanvasFill::blur();
        const auto plan = RenderPlan::make(project, scale);
        const std::optional<ClipSource> source = plan->clipSourceImage(clip, 1, noFrames());
        // The source is dereferenced below, so the test has to stop here if there is none.
        ASSERT_TRUE(source);
        EXPECT_GT(source->padding, 0);
        const double w = plan->renderSize.width;
        // The padding is already in output pixels: only the clip's 20 units are scaled, giving 20
        // or 10 pixels plus the padding on both sides. Scaling the padding again would inset the
        // backdrop by the wrong amount at 0.5.
        EXPECT_NEAR(source->image.extent().width, 20 * scale + 2 * source->padding, 1e-6);
        const QImage backdrop = renderFrame(
            plan->mainTrackBackdrop(clip, source->image, source->padding, plan->frameRect()),
            int(w), int(w));
        const Rgba8 corner = probe(backdrop, 0, 0);
        // If the clear margin stayed in the backdrop, the corner would be mixed with transparency
        // and lose its red.
        EXPECT_GT(corner.r, 200) << scale;
        EXPECT_EQ(corner.a, 255) << scale;
    }
}

TEST(FrameCompositionTest, BehindSubjectClipsGoUnderTheSubjectAndShareItsMatte) {
    Project project = canvas(40, 40);
    Clip first = colorClip(kFrameRed, kFull);
    first.behindSubject = true;
    // The green clip covers only the top ten rows and lies above the red one, so below it the red
    // clip is what surrounds the subject.
    Clip second = colorClip(kFrameGreen, {{0, 0}, {40, 10}});
    second.behindSubject = true;
    project.timeline.tracks = {track(TrackKind::video, {colorClip(kFrameGrey, kFull)}, true),
                               track(TrackKind::text, {first}), track(TrackKind::text, {second})};

    // Without a matte maker the clips stay in front.
    EXPECT_TRUE(near(probe(compose(project, 1), 20, 20), kRedPx));

    std::atomic<int> calls{0};
    // The replacement holds until the end of the test, so the second composition further down is
    // counted as well.
    const testing::SeamsScope disc([&calls](RenderSeams& seams) {
        seams.subjectMatte = [&calls](const Image&, const ImageRect& rect, SubjectMatte::PictureKind) {
            ++calls;
            return std::optional<Image>(
                Image::radialGradient({20, 20}, 10, 10.5, {1, 1, 1, 1}, {0, 0, 0, 1})
                    .cropped(rect));
        };
    });
    const QImage behind = compose(project, 1);
    EXPECT_EQ(calls.load(), 1);  // the second clip reuses the matte
    // The centre shows the main clip's grey again, 0.8 x 255 = 204. (20, 35) is 15 pixels from the
    // centre and so outside the disc, and (20, 5) lies in the green band.
    EXPECT_TRUE(near(probe(behind, 20, 20), {204, 204, 204, 255}));  // the subject in front
    EXPECT_TRUE(near(probe(behind, 20, 35), kRedPx));                // outside the disc
    EXPECT_TRUE(near(probe(behind, 20, 5), kGreenPx));

    // A picture clip between them changes the subject: a new matte.
    Clip picture = testing::videoClip({{30, 30}, {10, 10}});
    // The order matters: the picture goes above the first title and below the second, so what lies
    // beneath the two titles is no longer the same and one matte cannot serve both.
    project.timeline.tracks = {project.timeline.tracks[0], project.timeline.tracks[1],
                               track(TrackKind::overlay, {picture}), project.timeline.tracks[2]};
    // The number 7 links the clip to its picture: the plan maps the clip to it, and
    // composeFromImages looks up the image under the same number.
    const auto plan = RenderPlan::make(project, 1, {{picture.id, 7}});
    // Cleared so that the count below covers this composition alone: one matte for each of the two
    // titles.
    calls = 0;
    const Image composed = plan->composeFromImages(
        std::nullopt, {{7, Image::fromBitmap(testing::bgraFrame(8, 8, Qt::blue))}}, 1);
    renderFrame(composed, 40, 40);
    EXPECT_EQ(calls.load(), 2);
}

// Footage changes every frame: the subject behind a clip over it is found by the frame path
// (the detector's box and GrabCut); over pictures and colours it is a still's (the segmenter).
TEST(FrameCompositionTest, BehindSubjectOverFootageTakesTheFramePath) {
    using Kind = SubjectMatte::PictureKind;
    const Clip video = testing::videoClip(kFull);
    Clip picture;
    picture.layer.content = LayerContent::image(ImageContent{Uuid::random()});
    picture.layer.frame = kFull;
    picture.duration = 4;
    Clip title = colorClip(kFrameRed, {{0, 10}, {40, 10}});
    title.behindSubject = true;
    // A video ending at 1 s, then a colour clip, joined by a one-second dissolve.
    Clip fadingVideo = testing::videoClip(kFull, 0, 1);
    Clip after = colorClip(kFrameGrey, kFull, 1, 3);
    after.transition = Transition{TransitionKind::dissolve, 1};
    // This clip is used both below and above the title; only footage below it may change the kind.
    Clip overlayVideo = testing::videoClip({{0, 0}, {10, 10}});
    struct Case {
        const char* what;
        std::vector<Track> tracks;
        double t;
        Kind want;
    };
    const std::vector<Case> cases = {
        {"a video on the main track",
         {track(TrackKind::video, {video}, true), track(TrackKind::text, {title})},
         1,
         Kind::frame},
        {"a picture on the main track",
         {track(TrackKind::video, {picture}, true), track(TrackKind::text, {title})},
         1,
         Kind::still},
        {"a colour on the main track",
         {track(TrackKind::video, {colorClip(kFrameGrey, kFull)}, true),
          track(TrackKind::text, {title})},
         1,
         Kind::still},
        {"a video dissolving out",
         {track(TrackKind::video, {fadingVideo, after}, true), track(TrackKind::text, {title})},
         1.2,
         Kind::frame},
        {"after the dissolve",
         {track(TrackKind::video, {fadingVideo, after}, true), track(TrackKind::text, {title})},
         2,
         Kind::still},
        {"a video on an overlay below",
         {track(TrackKind::video, {picture}, true), track(TrackKind::overlay, {overlayVideo}),
          track(TrackKind::text, {title})},
         1,
         Kind::frame},
        {"a video on an overlay above",
         {track(TrackKind::video, {picture}, true), track(TrackKind::text, {title}),
          track(TrackKind::overlay, {overlayVideo})},
         1,
         Kind::still},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project project = canvas(40, 40);
        project.timeline.tracks = c.tracks;
        std::vector<Kind> kinds;
        // The recorder lives for one loop pass, as does its list, so each case sees only its own
        // calls. It returns no matte, because this test looks at the requested kind and not at the
        // pixels.
        const testing::SeamsScope recorded([&kinds](RenderSeams& seams) {
            seams.subjectMatte = [&kinds](const Image&, const ImageRect&, Kind kind) -> std::optional<Image> {
                kinds.push_back(kind);
                return std::nullopt;
            };
        });
        const auto plan = RenderPlan::make(project, 1);
        // The plan's own answer and the kind handed to the matte maker are checked separately, as
        // they have to agree.
        EXPECT_EQ(plan->subjectKindBelow(c.t, title.id), c.want);
        // No frames are supplied, so the kind must follow from the clips on the timeline rather
        // than from decoded pictures.
        plan->composeFrame(c.t, std::nullopt, noFrames());
        // Comparing the whole list also demands exactly one request per composition.
        EXPECT_EQ(kinds, std::vector<Kind>{c.want});
    }
}

TEST(FrameCompositionTest, BehindSubjectTitleIsHiddenWhereTheVideosSubjectIs) {
    // A video frame showing a textured disc, and a wide title band behind the subject.
    testing::DiscSpec spec;
    // The disc spans x 44 to 116 on the row y = 60, which runs through the title band of y 50 to
    // 70. The samples at 70 to 90 lie well inside it and those at 5, 20, 140 and 155 well outside,
    // so a slightly uneven matte edge does not matter.
    spec.width = 160;
    spec.height = 120;
    spec.cx = 80;
    spec.cy = 60;
    spec.radius = 36;
    spec.seed = 5;
    const QImage disc = testing::makeDiscPicture(spec);
    Project project = canvas(160, 120);
    Clip video = testing::videoClip({{0, 0}, {160, 120}});
    Clip title = colorClip(kFrameRed, {{0, 50}, {160, 20}});
    title.behindSubject = true;
    project.timeline.tracks = {track(TrackKind::video, {video}, true),
                               track(TrackKind::text, {title})};
    // The matte maker is not replaced in this test, so the subject has to be found in the picture
    // itself.
    const auto plan = RenderPlan::make(project, 1, {{video.id, 7}});
    const QImage frame = renderFrame(
        plan->composeFromImages(std::nullopt, {{7, Image::fromBitmap(disc)}}, 1), 160, 120);
    // Over the disc the video shows; beside it the title.
    for (const int x : {70, 80, 90}) {
        // The picture, the canvas and the output are all 160x120, so the expected colour can be
        // read from the source at the same coordinates.
        const QRgb want = disc.pixel(x, 60);
        EXPECT_TRUE(near(probe(frame, x, 60), {qRed(want), qGreen(want),
                                               qBlue(want), 255}))
            << x;
    }
    for (const int x : {5, 20, 140, 155}) EXPECT_TRUE(near(probe(frame, x, 60), kRedPx)) << x;
}

}  // namespace
}  // namespace pelmora
