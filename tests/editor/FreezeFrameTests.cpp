/*
 * Runs the editor's freeze frame on an imported video and checks the still it puts on the main
 * track: where the cut falls, which source frame the picture shows, and what the history and the
 * library hold afterwards. A frame's grey level gives its number, so one pixel of the stored
 * picture tells which frame was captured. The result arrives later through a callback, so the
 * tests run the event loop until it comes and then read the project. The last test covers two
 * refusals that leave the project as it was and show a toast.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "editor/MontageFixture.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "support/EventLoopWait.h"
#include "support/MediaFixtures.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::indexedFrame;
using testing::makeContentClip;
using testing::makeMontageProject;
using testing::makeTitleClip;
using testing::makeTrack;
using testing::MediaFixtures;

class FreezeFrameTest : public EditorTest {
protected:
    // "indexed.mp4" (frame n shows grey level n) imported into the library.
    Asset importIndexed() {
        const std::vector<Asset> assets = app->getLibrary().importFiles(
            {MediaFixtures::get("indexed.mp4")}, AssetOrigin::imported());
        // A fatal assertion can't be used in a function that returns a value, so a failed import
        // is reported here and an empty Asset goes back; front() on an empty vector would be
        // undefined.
        EXPECT_EQ(assets.size(), 1u);
        return assets.empty() ? Asset{} : assets.front();
    }
    // trimIn is the source time at which the clip begins: with a start of 0 and a trimIn of 0.42,
    // the playhead at 0.5 shows the source at 0.92 s. The default frame fills the 64 by 48 page
    // the tests use.
    static Clip indexedClip(const Asset& asset, double start, double duration, double trimIn,
                            const Rect& frame = {{0, 0}, {64, 48}}) {
        Clip clip =
            makeContentClip(LayerContent::video(MediaContent{asset.id}), start, duration, "Shot");
        clip.layer.frame = frame;
        clip.trimIn = trimIn;
        return clip;
    }
    // Runs the freeze frame to its end.
    static void freeze(ProjectEditor& editor) {
        bool done = false;
        editor.freezeFrame([&](std::optional<std::string>) { done = true; });
        // ASSERT_TRUE returns from this helper alone, so after a timeout the calling test still
        // runs on to its own checks.
        ASSERT_TRUE(testing::runEventsUntil([&] { return done; }));
    }
    // Follows the still's asset id to its file and reads that, so the checks see what was stored.
    // Content that is no image, or a missing file, fails the test and gives a null QImage.
    QImage pictureOf(const Clip& clip) const {
        const ImageContent* image = clip.layer.content.get<LayerContent::Image>();
        EXPECT_TRUE(image);
        if (!image) return {};
        const std::optional<std::filesystem::path> file =
            AssetFiles::shared().lookupURL(image->assetID);
        EXPECT_TRUE(file);
        return file ? QImage(QString::fromStdString(file->string())) : QImage();
    }
    std::string toastText() const { return app->getToast() ? app->getToast()->message : ""; }
};

TEST_F(FreezeFrameTest, AVideoClipsOwnSourceFrameBecomesAThreeSecondStillAtThePlayhead) {
    const Asset video = importIndexed();
    Project project = makeMontageProject(64, 48);
    Clip shot = indexedClip(video, 0, 2, 0.42, {{8, 4}, {48, 40}});
    // The playhead at 0.5 falls between these two keyframes, so the still's pose has to be sampled
    // and can't be a copy of either one.
    shot.keyframes = std::vector<ClipKeyframe>{{Uuid::random(), 0, {20, 20}, 1, 0, 1, {}},
                                               {Uuid::random(), 1, {40, 20}, 2, 0, 0.5, {}}};
    const Clip after = makeTitleClip(2, 1);
    project.timeline.tracks.mutableAt(0).clips = {shot, after};
    ProjectEditor& editor = open(project);
    editor.setPlayhead(0.5);

    freeze(editor);

    // The cut and the new clip are two entries, in this order.
    EXPECT_EQ(editor.getHistory().applied, (std::vector<std::string>{"Split", "Add to video"}));
    EXPECT_EQ(toastText(), "Freeze frame added · 3 s");
    const auto& clips = editor.getProject().timeline.tracks[0].clips;
    // Two clips become four: the left piece of the shot, the still, the right piece and the title.
    ASSERT_EQ(clips.size(), 4u);
    EXPECT_EQ(clips[0].id, shot.id);
    EXPECT_DOUBLE_EQ(clips[0].duration, 0.5);
    const Clip& still = clips[1];
    EXPECT_DOUBLE_EQ(still.start, 0.5);
    EXPECT_DOUBLE_EQ(still.duration, 3);
    EXPECT_DOUBLE_EQ(clips[2].start, 3.5);  // the right piece follows the still
    EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{still.id});
    EXPECT_EQ(still.layer.name, "Freeze frame");
    EXPECT_EQ(still.layer.frame, shot.layer.frame);  // a video keeps its framing
    EXPECT_NE(still.layer.id, shot.layer.id);
    // The pose at the captured moment is its one keyframe.
    ASSERT_TRUE(still.keyframes && still.keyframes->size() == 1);
    // The shot starts at 0, so the playhead time of 0.5 is also the time inside the clip.
    const std::optional<KeyframeSample> pose = shot.sampleKeyframes(0.5);
    ASSERT_TRUE(pose);
    // Keyframe times count from the start of their own clip, so the captured pose sits at 0 and
    // not at 0.5.
    EXPECT_EQ((*still.keyframes)[0].time, 0);
    EXPECT_EQ((*still.keyframes)[0].center, pose->center);
    EXPECT_EQ((*still.keyframes)[0].scale, pose->scale);
    EXPECT_EQ((*still.keyframes)[0].opacity, pose->opacity);

    // The picture is the clip's source frame at 0.92 s (the next frame, 10), at its own size.
    const QImage picture = pictureOf(still);
    ASSERT_FALSE(picture.isNull());
    // This is the size of the source, not the 48 by 40 of the clip's frame.
    EXPECT_EQ(picture.size(), QSize(64, 48));
    EXPECT_EQ(indexedFrame(qRed(picture.pixel(32, 24))), 10);
    const std::optional<Asset> asset =
        app->getLibrary().findAsset(still.layer.content.get<LayerContent::Image>()->assetID);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->name, "Freeze frame");
    EXPECT_EQ(asset->kind, AssetKind::image);
    EXPECT_EQ(asset->origin, AssetOrigin::edited("freeze"));
}

TEST_F(FreezeFrameTest, SplitsWhereTheFrameWasTakenEvenWhenThePlayheadMovedOn) {
    const Asset video = importIndexed();
    Project project = makeMontageProject(64, 48);
    const Clip shot = indexedClip(video, 0, 2, 0);
    project.timeline.tracks.mutableAt(0).clips = {shot};
    ProjectEditor& editor = open(project);
    editor.setPlayhead(0.5);

    bool done = false;
    // Called directly, because the freeze helper would wait for the end and leave no moment in
    // which to move the playhead.
    editor.freezeFrame([&](std::optional<std::string>) { done = true; });
    editor.setPlayhead(1.5);  // while the frame is being captured
    ASSERT_TRUE(testing::runEventsUntil([&] { return done; }));

    const auto& clips = editor.getProject().timeline.tracks[0].clips;
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_DOUBLE_EQ(clips[0].duration, 0.5);
    EXPECT_DOUBLE_EQ(clips[1].start, 0.5);
    EXPECT_EQ(clips[1].layer.name, "Freeze frame");
    // Source time 0.5 s is frame 5, in line with 0.92 s giving 10 in the test above: ten frames a
    // second, with a part frame going on to the next.
    EXPECT_EQ(indexedFrame(qRed(pictureOf(clips[1]).pixel(32, 24))), 5);
}

TEST_F(FreezeFrameTest, OverATitleEverythingVisibleIsCapturedFullFrame) {
    const Asset video = importIndexed();
    Project project = makeMontageProject(64, 48);
    Clip title = makeTitleClip(0, 2, "Hi");
    // Much smaller than the page, so the full 64 by 48 frame expected of the still can't have come
    // from the title.
    title.layer.frame = {{0, 0}, {10, 6}};
    project.timeline.tracks.mutableAt(0).clips = {title};
    // A video on a track above shows through the whole frame.
    project.timeline.tracks.push_back(
        makeTrack(TrackKind::overlay, {indexedClip(video, 0, 2, 0.22)}));
    ProjectEditor& editor = open(project);
    editor.setPlayhead(1);

    freeze(editor);

    EXPECT_EQ(editor.getHistory().applied, (std::vector<std::string>{"Split", "Add to video"}));
    const Clip& still = editor.getProject().timeline.tracks[0].clips[1];
    EXPECT_EQ(still.layer.name, "Freeze frame");
    EXPECT_EQ(still.layer.frame, (Rect{{0, 0}, {64, 48}}));
    const QImage picture = pictureOf(still);
    EXPECT_EQ(picture.size(), QSize(64, 48));
    // Source 0.22 + 1 s of the overlay: the next frame, 13.
    EXPECT_EQ(indexedFrame(qRed(picture.pixel(32, 24))), 13);
}

TEST_F(FreezeFrameTest, WithoutAMainTrackClipOrItsFileNothingChanges) {
    Project project = makeMontageProject(64, 48);
    project.timeline.tracks.mutableAt(0).clips = {testing::makeVideoClip(0, 2)};  // no file
    project.timeline.tracks.push_back(makeTrack(TrackKind::text, {makeTitleClip(3, 2)}));
    ProjectEditor& editor = open(project);
    const Project before = editor.getProject();

    struct Row {
        double playhead;
        const char* message;
        Toast::Style style;
    };
    // At 1 s there is a main track clip, but its picture can't be read. At 4 s the main track has
    // already ended at 2, and the title that runs from 3 to 5 on the text track does not count.
    const Row rows[] = {{1, "This frame couldn't be captured", Toast::Style::error},
                        {4, "Put the playhead over a clip on the main track", Toast::Style::info}};
    for (const Row& row : rows) {
        editor.setPlayhead(row.playhead);
        freeze(editor);
        EXPECT_EQ(toastText(), row.message);
        EXPECT_EQ(app->getToast()->style, row.style);
        // A capture that fails must not leave the clip cut in two, so the split may not remain
        // without its still.
        EXPECT_EQ(editor.getProject(), before);
        EXPECT_FALSE(editor.canUndo());
    }
}

}  // namespace
}  // namespace pelmora
