// Blocks wired into rendering: a strap clip exported over an FFmpeg-made video and decoded
// back, and a page whose block layer renders its built state.

#include <gtest/gtest.h>

#include <filesystem>

#include "blocks/BlockSceneCache.h"
#include "blocks/BlockSeams.h"
#include "blocks/BlockTestSupport.h"
#include "model/Design.h"
#include "platform/ScratchFolder.h"
#include "render/RenderScope.h"
#include "support/MediaReadback.h"
#include "video/BuilderFixtures.h"
#include "video/CompositionStills.h"
#include "video/MontageFixtures.h"
#include "video/MontagePlayer.h"

// The encoders keep a few blocks for the whole process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265\n";
}

namespace pelmora {
namespace {

// A colour block strap in pure green over the left half of a 320 x 180 canvas.
BlockContent greenStrap() {
    BlockContent block = testing::strap(BlockKind::colorBlock, "Ada", "", 0, 1);
    block.accent = RGBA{0, 1, 0, 1};
    return block;
}

Project montage(bool withStrap, Rect* strapFrame = nullptr) {
    Project project = testing::canvas(320, 180, 30);
    Clip video;
    video.layer.content =
        LayerContent::video(MediaContent{testing::BuilderMedia::asset("silent.mp4").id});
    video.layer.frame = Rect{{0, 0}, {320, 180}};
    video.duration = 3;
    project.timeline.tracks = {testing::track(TrackKind::video, {video}, true)};
    if (withStrap) {
        Clip strap;
        const BlockContent block = greenStrap();
        const Size size = Blocks::Kept::fetchScene(block)->size;
        // Scaled to 120 points wide at the lower left.
        const double f = 120 / size.width;
        strap.layer = testing::blockLayer(block, Rect{{20, 160 - size.height * f}, {120, size.height * f}});
        strap.start = 1.0;
        strap.duration = 1.2;
        if (strapFrame) *strapFrame = strap.layer.frame;
        project.timeline.tracks.push_back(testing::track(TrackKind::overlay, {strap}));
    }
    return project;
}

TEST(BlockWiring, AStrapClipIsExportedBuiltMidClipAndAbsentOutside) {
    Blocks::installRenderers();
    testing::ScratchFolder folder;
    ExportSettings settings;
    settings.resolution = ExportSettings::Resolution::p720;
    settings.exactShortSide = 180.0;
    Rect frame;
    MontagePlayer::exportMovie(montage(true, &frame), settings, folder / "strap.mp4", {});
    MontagePlayer::exportMovie(montage(false), settings, folder / "plain.mp4", {});
    const auto media = testing::readMedia(folder / "strap.mp4");
    ASSERT_TRUE(media.opened);
    const auto* video = media.first(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 180);
    const auto strap = testing::decodePictures(folder / "strap.mp4");
    const auto plain = testing::decodePictures(folder / "plain.mp4");
    ASSERT_EQ(strap.size(), 90u);
    ASSERT_EQ(plain.size(), 90u);

    // A point inside the green box, left of the name.
    const int x = int(frame.minX() + 0.1 * frame.width());
    const int y = int(frame.midY());
    const auto difference = [&](int i) {
        const std::uint8_t* a = strap[i].pixel(x, y);
        const std::uint8_t* b = plain[i].pixel(x, y);
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    };
    for (int i : {10, 25, 70, 85}) EXPECT_LT(difference(i), 24) << "frame " << i;
    // Mid-clip (1.6 s): the box is built, green (BGRA bytes).
    const std::uint8_t* mid = strap[48].pixel(x, y);
    EXPECT_GT(mid[1], 200);
    EXPECT_LT(mid[0], 60);
    EXPECT_LT(mid[2], 60);
}

std::vector<BlockKind> allKinds() {
    std::vector<BlockKind> kinds;
    for (int i = 0; i < 15; ++i) kinds.push_back(BlockKind(i));
    return kinds;
}

// One clip of each of the fifteen kinds, each fitted into its own cell of a 5 x 3 grid over
// the video, all from 0.2 s to 2.2 s.
Project everyKind(bool withBlocks, std::vector<Rect>* cells = nullptr) {
    Project project = montage(false);
    if (!withBlocks) return project;
    const std::map<BlockKind, std::map<std::string, std::string>> texts = {
        {BlockKind::follow, {{"name", "Ada"}, {"handle", "@ada"}}},
        {BlockKind::notification, {{"app", "Mail"}, {"title", "Hi"}, {"body", "Lunch?"}}},
        {BlockKind::comment, {{"name", "Ada"}, {"body", "Nice cut"}}},
        {BlockKind::countUp, {{"value", "1,234"}, {"prefix", "$"}}},
        {BlockKind::progress, {{"value", "75"}, {"label", "Done"}}},
    };
    int index = 0;
    for (const BlockKind kind : allKinds()) {
        BlockContent block = testing::strap(kind, "Ada Lovelace", "Countess", 700, 1);
        if (const auto found = texts.find(kind); found != texts.end()) block.texts = found->second;
        block.accent = RGBA{0, 1, 0, 1};
        const Size size = Blocks::Kept::fetchScene(block)->size;
        const Rect cell{{64.0 * (index % 5), 60.0 * (index / 5)}, {64, 60}};
        const double f = std::min(56 / size.width, 52 / size.height);
        const Rect frame{{cell.midX() - size.width * f / 2, cell.midY() - size.height * f / 2},
                         {size.width * f, size.height * f}};
        if (cells) cells->push_back(frame);
        Clip clip;
        clip.layer = testing::blockLayer(block, frame);
        clip.start = 0.2;
        clip.duration = 2;
        project.timeline.tracks.push_back(testing::track(TrackKind::overlay, {clip}));
        ++index;
    }
    return project;
}

TEST(BlockWiring, EveryKindIsExportedAtItsPlaceMidClip) {
    Blocks::installRenderers();
    testing::ScratchFolder folder;
    ExportSettings settings;
    settings.resolution = ExportSettings::Resolution::p720;
    settings.exactShortSide = 180.0;
    std::vector<Rect> cells;
    Project blocks = everyKind(true, &cells);
    ASSERT_EQ(cells.size(), 15u);
    Project plain = everyKind(false);
    for (Project* p : {&blocks, &plain}) {
        p->timeline.tracks.edit(0, [](Track& t) { t.clips.mutableAt(0).duration = 2.4; });
    }
    MontagePlayer::exportMovie(blocks, settings, folder / "blocks.mp4", {});
    MontagePlayer::exportMovie(plain, settings, folder / "plain.mp4", {});
    const auto withBlocks = testing::decodePictures(folder / "blocks.mp4");
    const auto without = testing::decodePictures(folder / "plain.mp4");
    ASSERT_GE(withBlocks.size(), 40u);
    ASSERT_EQ(withBlocks.size(), without.size());
    // The share of a cell's pixels that differ from the plain video.
    const auto changed = [&](int frame, const Rect& r) {
        int count = 0, total = 0;
        for (int y = int(r.minY()) + 1; y < int(r.maxY()) - 1; ++y)
            for (int x = int(r.minX()) + 1; x < int(r.maxX()) - 1; ++x) {
                const std::uint8_t* a = withBlocks[frame].pixel(x, y);
                const std::uint8_t* b = without[frame].pixel(x, y);
                count += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 40;
                ++total;
            }
        return double(count) / std::max(total, 1);
    };
    // Mid-clip (1.2 s, frame 36) every block shows in its own cell; before its clip none does.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(std::string(getId(allKinds()[i])));
        EXPECT_GT(changed(36, cells[i]), 0.05);
        EXPECT_LT(changed(3, cells[i]), 0.01);
    }

    // The same frame twice: the same bytes.
    const std::optional<QImage> first = CompositionBuilder::renderStill(blocks, 1.2, 320);
    const std::optional<QImage> second = CompositionBuilder::renderStill(blocks, 1.2, 320);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    EXPECT_NE(*first, *CompositionBuilder::renderStill(plain, 1.2, 320));
}

TEST(BlockWiring, APageShowsTheBlockBuilt) {
    Blocks::installRenderers();
    const BlockContent block = greenStrap();
    const Size size = Blocks::Kept::fetchScene(block)->size;
    Design page;
    page.size = Size{size.width + 40, size.height + 40};
    page.background = Fill::color(RGBA{0, 0, 0, 1});
    page.layers = {testing::blockLayer(block, Rect{{20, 20}, size})};
    const std::optional<QImage> picture =
        RenderScope::renderDesignAtScale(page, RenderScope{}, 1.0);
    ASSERT_TRUE(picture);
    // The built state, no padding: the still equals the block's own still.
    const Layer layer = testing::blockLayer(block, Rect{{0, 0}, size});
    const QImage still = testing::pixelsOf(
        Blocks::renderImage(block, layer, std::nullopt, std::nullopt, {}, 1.0));
    ASSERT_EQ(still.size(), QSize(int(size.width), int(size.height)));
    const testing::Rgba8 box = testing::probe(*picture, 20 + 10, 20 + int(size.height / 2));
    EXPECT_TRUE(testing::near(box, {0, 255, 0, 255}, 3)) << box;
    EXPECT_TRUE(testing::near(testing::probe(still, 10, int(size.height / 2)), {0, 255, 0, 255}, 3));
    // Outside the frame the page stays black (a still has no padding to spill into).
    EXPECT_TRUE(testing::near(testing::probe(*picture, 5, 5), {0, 0, 0, 255}, 3));
}

}  // namespace
}  // namespace pelmora
