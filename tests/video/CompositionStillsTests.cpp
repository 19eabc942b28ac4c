#include "video/CompositionStills.h"

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "model/Asset.h"
#include "platform/ScratchFolder.h"
#include "platform/core/DataFolder.h"
#include "storage/AssetFiles.h"
#include "support/MediaFixtures.h"
#include "video/IndexedAsset.h"
#include "video/MontageFixtures.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::canvas;
using testing::indexedAsset;
using testing::indexedFrame;
using testing::track;

// A full-canvas clip of "indexed.mp4" on a 64 x 48 canvas.
Clip stillClip(double start, double duration, double trimIn) {
    Clip clip = testing::videoClip({{0, 0}, {64, 48}}, start, duration);
    clip.layer.content = LayerContent::video(MediaContent{indexedAsset().id});
    clip.trimIn = trimIn;
    return clip;
}

Project stillsMontage(std::vector<Track> tracks) {
    Project project = canvas(64, 48);
    project.timeline.tracks = std::move(tracks);
    return project;
}

int centreLevel(const QImage& picture) {
    return qRed(picture.pixel(picture.width() / 2, picture.height() / 2));
}

TEST(CompositionStillsTest, ScaleKeepsTheLongerSideWithinMaxSideAndNeverEnlarges) {
    struct Case {
        Size format;
        double maxSide;
        double scale;
    };
    const Case cases[] = {{{1080, 1920}, 900, 0.46875},
                          {{540, 720}, 900, 1},
                          {{1920, 1080}, 480, 0.25},
                          {{0, 0}, 900, 0},
                          {{1080, 1920}, std::nan(""), 0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CompositionBuilder::stillScale(c.format, c.maxSide), c.scale)
            << c.format.width << " x " << c.format.height << " at " << c.maxSide;

    Project project = canvas(1080, 1920);
    const CompositionBuilder::StillPlan plan = CompositionBuilder::makeStillPlan(project, 0, 900);
    EXPECT_DOUBLE_EQ(plan.plan->scale, 0.46875);
    EXPECT_EQ(plan.plan->renderSize, (Size{506, 900}));
    EXPECT_TRUE(plan.plan->orientations.empty());
    EXPECT_FALSE(plan.plan->sink);
}

TEST(CompositionStillsTest, AClipShowsFromItsStartButNotAtItsEnd) {
    // Source frames are grabbed as the movie's first frame at or after the source time.
    // Source 0.42 s in: frame 5 at the clip's start.
    const Clip clip = stillClip(1, 1, 0.42);
    const Project project = stillsMontage({track(TrackKind::video, {clip}, true)});

    const CompositionBuilder::StillPlan atStart =
        CompositionBuilder::makeStillPlan(project, 1, 900);
    ASSERT_EQ(atStart.plan->clipTracks.size(), 1u);
    EXPECT_EQ(atStart.plan->clipTracks.at(clip.id), 1);
    EXPECT_TRUE(atStart.sources.contains(1));

    const std::optional<QImage> start = CompositionBuilder::renderStill(project, 1, 900);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->size(), QSize(64, 48));
    EXPECT_EQ(indexedFrame(centreLevel(*start)), 5);
    // Half-way: source 0.92 s, frame 10.
    EXPECT_EQ(indexedFrame(centreLevel(*CompositionBuilder::renderStill(project, 1.5, 900))), 10);

    EXPECT_TRUE(CompositionBuilder::makeStillPlan(project, 2, 900).sources.empty());
    const std::optional<QImage> end = CompositionBuilder::renderStill(project, 2, 900);
    ASSERT_TRUE(end);
    EXPECT_EQ(centreLevel(*end), 0);  // the black base
}

TEST(CompositionStillsTest, ASpeedRampedClipReadsTheRampsSourceTime) {
    Clip clip = stillClip(0, 1, 0.05);
    clip.speedRamp = SpeedRamp{{{0, 1}, {1, 3}}, std::nullopt};
    const Project project = stillsMontage({track(TrackKind::video, {clip}, true)});

    const double source = 0.05 + clip.speedRamp->integrateSpeed(0.5);
    // The first frame at or after the source time.
    const int expected = static_cast<int>(std::ceil(source * 10 - 1e-6));
    // The ramp plays this moment well past where a constant speed would be.
    ASSERT_GT(expected, 6);
    EXPECT_DOUBLE_EQ(CompositionBuilder::sourceTimeAt(clip, 0.5), source);
    const std::optional<QImage> still = CompositionBuilder::renderStill(project, 0.5, 900);
    ASSERT_TRUE(still);
    EXPECT_EQ(indexedFrame(centreLevel(*still)), expected);
}

TEST(CompositionStillsTest, StackedClipsGetTheirOwnTrackNumbersAndMissingMediaIsLeftOut) {
    const Clip lower = stillClip(0, 2, 0.21);
    Clip upper = stillClip(0, 2, 1.02);
    upper.layer.frame = {{0, 0}, {32, 48}};                       // the left half
    Clip missing = testing::videoClip({{0, 0}, {64, 48}}, 0, 2);  // no such asset
    const Project project = stillsMontage(
        {track(TrackKind::video, {lower}, true), track(TrackKind::overlay, {upper, missing})});

    const CompositionBuilder::StillPlan plan = CompositionBuilder::makeStillPlan(project, 0, 900);
    ASSERT_EQ(plan.plan->clipTracks.size(), 2u);
    const std::set<std::int32_t> numbers{plan.plan->clipTracks.at(lower.id),
                                         plan.plan->clipTracks.at(upper.id)};
    EXPECT_EQ(numbers, (std::set<std::int32_t>{1, 2}));
    EXPECT_EQ(plan.sources.size(), 2u);

    // Drawn by track order: the upper clip covers the left half, the lower one shows right.
    const std::optional<QImage> still = CompositionBuilder::renderStill(project, 0, 900);
    ASSERT_TRUE(still);
    EXPECT_EQ(indexedFrame(qRed(still->pixel(8, 24))), 11);
    EXPECT_EQ(indexedFrame(qRed(still->pixel(56, 24))), 3);
}

TEST(CompositionStillsTest, RenderSizesOutsideUsableBoundsGiveNoStill) {
    EXPECT_FALSE(CompositionBuilder::renderStill(canvas(30000, 100), 0, 30000));
    EXPECT_FALSE(CompositionBuilder::renderStill(canvas(1080, 1920), 0, 0));
    EXPECT_FALSE(CompositionBuilder::renderStill(canvas(1080, 1920), 0, -5));
    const std::optional<QImage> small = CompositionBuilder::renderStill(canvas(1080, 1920), 0, 96);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(54, 96));
    EXPECT_EQ(small->format(), QImage::Format_RGBA8888_Premultiplied);
}

TEST(CompositionStillsTest, AStillEqualsTheFullGrab) {
    // Source times on the movie's frames (0.8 s and 1.5 s): the still's frame grab may look up
    // to 0.1 s ahead for a frame, playback shows the frame on screen; on a frame both agree.
    Clip clip = stillClip(0.5, 1.5, 0.3);
    Clip title = testing::colorClip({1, 0, 0, 0.5}, {{0, 0}, {32, 24}}, 0, 2);
    const Project project =
        stillsMontage({track(TrackKind::video, {clip}, true), track(TrackKind::overlay, {title})});
    for (const double time : {0.2, 1.0, 1.7}) {
        const std::optional<QImage> still = CompositionBuilder::renderStill(project, time, 900);
        const std::optional<QImage> grab = CompositionBuilder::grabFrameNow(project, time, 900);
        ASSERT_TRUE(still && grab) << time;
        ASSERT_EQ(still->size(), grab->size()) << time;
        int worst = 0;
        for (int y = 0; y < still->height(); ++y)
            for (int x = 0; x < still->width(); ++x) {
                const QRgb a = still->pixel(x, y), b = grab->pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)),
                                  std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(worst, 3) << time;
    }
    // A time before 0 is grabbed at 0.
    const std::optional<QImage> early = CompositionBuilder::grabFrameNow(project, -4, 900);
    const std::optional<QImage> zero = CompositionBuilder::grabFrameNow(project, 0, 900);
    ASSERT_TRUE(early && zero);
    EXPECT_EQ(*early, *zero);
}

TEST(CompositionStillsTest, AFullSizeMovieStillIsTheFrameFfmpegTakes) {
    namespace fs = std::filesystem;
    testing::indexedAsset();  // the data folder of this program
    const fs::path movie = testing::MediaFixtures::get("portrait-1080.mp4");
    const fs::path media = fixedDataFolder() / "Media";
    fs::create_directories(media);
    fs::copy_file(movie, media / "portrait-1080.mp4", fs::copy_options::overwrite_existing);
    const Asset asset = Asset::make(AssetKind::video, "Portrait", "portrait-1080.mp4");
    AssetFiles::shared().put({asset});
    Clip clip = testing::videoClip({{0, 0}, {1080, 1920}}, 0, 2);
    clip.layer.content = LayerContent::video(MediaContent{asset.id});
    Project project = canvas(1080, 1920);
    project.timeline.tracks = {track(TrackKind::video, {clip}, true)};

    testing::ScratchFolder scratch;
    const QImage reference = testing::ffmpegFrame(movie, 1.0, scratch.path());
    // The player's grab at full size; the still, which reads its sources at most 720 pixels
    // on a side, at that size (a thumbnail's; scaled by another filter than ffmpeg's).
    const std::optional<QImage> grab = CompositionBuilder::grabFrameNow(project, 1.0, 1920);
    const std::optional<QImage> still = CompositionBuilder::renderStill(project, 1.0, 720);
    ASSERT_TRUE(still && grab);
    ASSERT_EQ(still->size(), QSize(405, 720));
    struct Row {
        const char* label;
        const QImage& picture;
        QImage expected;
        double mean;
        double far;
    };
    const Row rows[] = {
        {"grab", *grab, reference, 2.5, 0.02},
        {"still", *still,
         reference.scaled(still->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 4, 0.05}};
    for (const Row& row : rows) {
        const testing::PictureDistance d = testing::pictureDistance(row.picture, row.expected);
        EXPECT_LT(d.meanLevels, row.mean) << row.label << ": " << d;
        EXPECT_LT(d.farShare, row.far) << row.label << ": " << d;
    }
}

}  // namespace
}  // namespace pelmora
