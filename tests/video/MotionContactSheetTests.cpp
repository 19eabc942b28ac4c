// The motion contact sheet: which clips it shows, where each frame is taken, and the picture
// itself, decoded: cells from a numbered movie made by ffmpeg, the background between them.

#include "video/MotionContactSheet.h"

#include <gtest/gtest.h>

#include <QColor>

#include <cmath>
#include <filesystem>
#include <vector>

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
using MotionDirector::collectClips;
using MotionDirector::getSheetFrameOffset;
using MotionDirector::renderContactSheet;
using testing::canvas;
using testing::colorClip;
using testing::indexedAsset;
using testing::indexedFrame;
using testing::track;

const QColor background = QColor::fromRgbF(0.06f, 0.07f, 0.12f);

Clip indexedClip(double start, double duration, double trimIn, const std::string& name) {
    Clip clip = testing::videoClip({{0, 0}, {64, 48}}, start, duration);
    clip.layer.content = LayerContent::video(MediaContent{indexedAsset().id});
    clip.layer.name = name;
    clip.trimIn = trimIn;
    return clip;
}

bool nearColor(QColor a, QColor b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(MotionContactSheetTest, FramesCrowdTheStartOfTheEntrance) {
    Clip entering = colorClip(RGBA{1, 0, 0, 1}, {{0, 0}, {10, 10}}, 0, 10);
    entering.motionIn = MotionPreset::fade;
    entering.motionInDuration = 1.0;
    entering.layer.name = "Title";
    const std::vector<double> spread{0.02, 0.096, 0.251, 0.462, 0.72, 1.15};
    for (int j = 0; j < 6; ++j)
        EXPECT_NEAR(getSheetFrameOffset(entering, j, 6), spread[j], 5e-4) << j;

    // Without an entrance the first 0.3 s; a short clip never past 0.01 s before its end.
    Clip still = colorClip(RGBA{1, 0, 0, 1}, {{0, 0}, {10, 10}}, 4, 10);
    EXPECT_NEAR(getSheetFrameOffset(still, 5, 6), 0.345, 1e-9);
    EXPECT_NEAR(getSheetFrameOffset(still, 0, 6), 0.006, 1e-9);
    Clip brief = colorClip(RGBA{1, 0, 0, 1}, {{0, 0}, {10, 10}}, 0, 0.2);
    for (int j = 0; j < 6; ++j) EXPECT_LE(getSheetFrameOffset(brief, j, 6), 0.19 + 1e-12);
    EXPECT_NEAR(getSheetFrameOffset(brief, 5, 6), 0.19, 1e-9);
    // One frame a row is the last, at rest.
    EXPECT_NEAR(getSheetFrameOffset(entering, 0, 1), 1.15, 1e-9);

    EXPECT_EQ(MotionDirector::makeSheetLabel(entering), "Title · in: fade 1.00 s");
    still.layer.name = "Logo";
    EXPECT_EQ(MotionDirector::makeSheetLabel(still), "Logo · in: none 0.00 s");
}

TEST(MotionContactSheetTest, TheClipsOfASheet) {
    Project project = canvas(1080, 1920);
    auto at = [](double start, const char* name) {
        Clip clip = colorClip(RGBA{1, 1, 1, 1}, {{0, 0}, {10, 10}}, start, 1);
        clip.layer.name = name;
        return clip;
    };
    Track hidden = track(TrackKind::overlay, {at(0, "hidden")});
    hidden.isHidden = true;
    project.timeline.tracks = {
        track(TrackKind::video, {at(0, "shot1"), at(1, "shot2"), at(2, "shot3")}, true),
        track(TrackKind::text, {at(5, "title"), at(0.5, "early")}),
        track(TrackKind::caption, {at(3, "cap2"), at(2.5, "cap1")}),
        track(TrackKind::caption, {at(0.1, "other captions")}),
        hidden,
        track(TrackKind::overlay, {at(4, "sticker")}),
        track(TrackKind::audio, {at(0, "music")}),
        track(TrackKind::video, {at(0.2, "b-roll")}),
    };
    auto names = [](const std::vector<Clip>& clips) {
        std::vector<std::string> list;
        for (const Clip& clip : clips) list.push_back(clip.layer.name);
        return list;
    };
    EXPECT_EQ(names(collectClips(project, 6, std::nullopt)),
              (std::vector<std::string>{"shot1", "early", "shot2", "cap1", "sticker", "title"}));
    EXPECT_EQ(names(collectClips(project, 2, std::nullopt)),
              (std::vector<std::string>{"shot1", "early"}));
    const Uuid sticker = project.timeline.tracks[5].clips[0].id;
    const Uuid shot3 = project.timeline.tracks[0].clips[2].id;
    EXPECT_EQ(names(collectClips(project, 6, std::set<Uuid>{sticker, shot3})),
              std::vector<std::string>{"sticker"});
    // No chosen visual clip: no sheet.
    EXPECT_FALSE(renderContactSheet(project, collectClips(project, 6, std::set<Uuid>{shot3}), 6, 220));
}

TEST(MotionContactSheetTest, RowsShowTheClipAtEachOffset) {
    Project project = canvas(64, 48);
    // A still shows the first movie frame at or after its source time. No entrance: frames
    // across 0.3 s (0.006, 0.029, 0.075, 0.139, 0.216, 0.345 s) give movie frames 1, 1, 1, 2,
    // 3, 4 (evenly spaced ones would give 1, 1, 2, 2, 3, 4). The 0.2 s clip from source 1 s
    // stops at 0.19 s: 11, 11, 11, 12, 12, 12.
    const Clip rest = indexedClip(0, 1.5, 0, "Rest");
    const Clip brief = indexedClip(1.5, 0.2, 1.0, "Brief");
    project.timeline.tracks = {track(TrackKind::video, {rest, brief}, true)};
    const std::optional<QImage> sheet = renderContactSheet(project, {rest, brief}, 6, 48);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->format(), QImage::Format_RGBA8888_Premultiplied);
    ASSERT_EQ(sheet->size(), QSize(64 * 6, (48 + 26) * 2));
    const std::vector<std::vector<int>> frames{{1, 1, 1, 2, 3, 4}, {11, 11, 11, 12, 12, 12}};
    for (int r = 0; r < 2; ++r) {
        const int top = r * (48 + 26);
        for (int j = 0; j < 6; ++j) {
            const QColor centre = sheet->pixelColor(64 * j + 32, top + 26 + 24);
            EXPECT_EQ(indexedFrame(centre.red()), frames[r][j]) << r << ", " << j;
            // The 2-pixel margin of every cell is background.
            EXPECT_TRUE(nearColor(sheet->pixelColor(64 * j, top + 26 + 24), background)) << j;
            EXPECT_TRUE(nearColor(sheet->pixelColor(64 * j + 32, top + 26), background)) << j;
        }
        // The label is white text at the left of the band; its right end is bare.
        int bright = 0;
        for (int x = 8; x < 120; ++x)
            for (int y = top + 2; y < top + 24; ++y)
                if (sheet->pixelColor(x, y).lightness() > 200) ++bright;
        EXPECT_GT(bright, 20) << r;
        EXPECT_TRUE(nearColor(sheet->pixelColor(380, top + 12), background));
    }
}

TEST(MotionContactSheetTest, SizesFollowTheCanvasAndStayWithinLimits) {
    // A portrait canvas: cells of 124 x 220, a sheet 744 wide, the clip's colour inside.
    Project portrait = canvas(1080, 1920);
    const Clip red = colorClip(RGBA{1, 0, 0, 1}, {{0, 0}, {1080, 1920}}, 0, 2);
    portrait.timeline.tracks = {track(TrackKind::video, {red}, true)};
    const std::optional<QImage> sheet = renderContactSheet(portrait, {red}, 6, 220);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->size(), QSize(744, 246));
    EXPECT_TRUE(nearColor(sheet->pixelColor(124 * 3 + 62, 26 + 110), QColor(255, 0, 0)));
    EXPECT_TRUE(nearColor(sheet->pixelColor(124 * 3 + 1, 26 + 110), background));

    // Sheets over 16384 pixels on a side cannot be made: none, without trying.
    EXPECT_FALSE(renderContactSheet(portrait, std::vector<Clip>(73, red), 6, 200));
    EXPECT_TRUE(renderContactSheet(portrait, std::vector<Clip>(1, red), 3, 5));
    Project wide = canvas(1e12, 1);
    EXPECT_FALSE(renderContactSheet(wide, {red}, 6, 200));
    Project narrow = canvas(1, 1e12);
    EXPECT_FALSE(renderContactSheet(narrow, {red}, 6, 200));
    EXPECT_FALSE(renderContactSheet(portrait, {}, 6, 200));
    EXPECT_FALSE(renderContactSheet(portrait, {red}, 0, 200));
}

}  // namespace
}  // namespace pelmora
