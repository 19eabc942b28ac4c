// A clip dragged on the paused preview of a full-size montage (a 1080 x 1920 film made by
// ffmpeg, a title over it, a badge above the title): the frames drawn while it moves (the clip
// alone over the kept rest of the frame) match a full composition of the same edit within one
// level, where the frame cannot be split the full path draws them, and the drag's end
// composes in full.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "editor/EditorFixture.h"
#include "storage/AssetFiles.h"
#include "support/EventLoopWait.h"
#include "support/MediaFixtures.h"
#include "video/CompositionBuilder.h"
#include "video/CompositionPlayback.h"
#include "video/MontagePlayer.h"
#include "video/RenderPlan.h"

namespace pelmora::testing {
namespace {

// The largest difference of any channel of any pixel, in levels; 255 for pictures of different
// sizes.
int largestLevelDifference(const QImage& a, const QImage& b) {
    if (a.isNull() || a.size() != b.size()) return 255;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 4; ++i) worst = std::max(worst, std::abs(p[i] - q[i]));
    }
    return worst;
}

class ClipDragPreviewTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        setenv("PULSE_SERVER", "unix:/nonexistent-drag-test", 1);
    }
    void TearDown() override {
        if (app && app->getEditor()) app->getEditor()->getPlayer().teardown();
        EditorTest::TearDown();
    }

    Asset filmAsset() {
        Asset asset = Asset::make(AssetKind::video, "Portrait", "portrait.mp4");
        asset.hasAudio = true;
        asset.duration = 2;
        const auto url = AssetFiles::makeAssetURL(asset);
        std::filesystem::create_directories(url->parent_path());
        std::filesystem::copy_file(MediaFixtures::get("portrait-1080.mp4"), *url,
                                   std::filesystem::copy_options::overwrite_existing);
        AssetFiles::shared().replace({asset});
        return asset;
    }

    // A 1080 x 1920 story: the film on the main track, a title on a text track, a badge at 70 %
    // over the title on a track above, each for 2 s.
    ProjectEditor& openStory() {
        CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
        Project project = Project::create(format, "Drag");
        Clip film = makeClip(0, 2);
        film.layer.content = LayerContent::video(MediaContent{filmAsset().id});
        film.layer.frame = {{0, 0}, {1080, 1920}};
        project.timeline.tracks.mutableAt(0).clips = {film};
        Clip title = makeClip(0, 2);
        TextContent words;
        words.text = "Summer";
        words.style.size = 140;
        title.layer.content = LayerContent::text(words);
        title.layer.frame = {{110, 760}, {860, 200}};
        Track titles;
        titles.kind = TrackKind::text;
        titles.clips = {title};
        project.timeline.tracks.push_back(titles);
        Clip badge = makeClip(0, 2);
        badge.layer.content = LayerContent::color(Fill::color({0.1, 0.8, 0.3, 1}));
        badge.layer.frame = {{300, 700}, {480, 240}};
        badge.layer.opacity = 0.7;
        Track badges;
        badges.kind = TrackKind::text;
        badges.clips = {badge};
        project.timeline.tracks.push_back(badges);
        return open(project);
    }

    MontagePlayer& attachAt(ProjectEditor& editor, double t) {
        MontagePlayer& player = editor.getPlayer();
        player.attach(editor);
        EXPECT_TRUE(runEventsUntil([&] {
            return player.builtRevision() == editor.getRevision() && !player.isRebuildPending();
        }));
        player.seek(t);
        EXPECT_TRUE(frameShown(player, t));
        return player;
    }

    static bool frameShown(MontagePlayer& player, double t) {
        return runEventsUntil([&] { return player.sink()->hasFrame(player.currentPlan(), t); });
    }

    // The editor's project composed from scratch at the preview's scale: a new composition, a
    // new frame source, the whole frame.
    static QImage fullComposition(const Project& project, double t) {
        const CompositionBuilder::Output output = CompositionBuilder::build(
            project, nullptr, MontagePlayer::previewScale(project.format.size));
        CompositionFrameSource source(output.composition, output.videoComposition);
        const CompositionResult result = source.frameAt(t);
        const QImage* frame = std::get_if<QImage>(&result);
        return frame ? frame->copy() : QImage();
    }

    static const Clip& clipOn(ProjectEditor& editor, std::size_t track) {
        return editor.getProject().timeline.tracks[track].clips[0];
    }
};

TEST_F(ClipDragPreviewTest, DragFramesMatchAFullCompositionOfTheSameEdit) {
    struct Case {
        const char* name;
        std::size_t track;  // the dragged clip's
        std::function<void(Project&)> before;
        bool drawnLive;
    };
    const Case cases[] = {
        {"the top-most clip", 2, {}, true},
        {"a clip under a badge", 1, {}, true},
        {"a clip under a multiplied badge", 1,
         [](Project& p) {
             p.timeline.tracks.mutableAt(2).clips.mutableAt(0).layer.blend = BlendMode::multiply;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectEditor& editor = openStory();
        if (c.before) editor.applyWithoutUndo(c.before);
        MontagePlayer& player = attachAt(editor, 1);
        const Clip dragged = clipOn(editor, c.track);
        const auto before = player.player().stats();
        const auto built = player.player().currentItem()->composition;
        const QImage start = player.sink()->readBuffer().value_or(QImage()).copy();

        editor.beginGesture("Move");
        player.beginClipDrag(dragged.id);
        const Point origin = dragged.layer.frame.origin;
        for (double dx : {12.0, 37.5, -20.25}) {
            editor.updateClipAtPlayheadLive(dragged.id, [&](Layer& layer) {
                layer.frame.origin = {origin.x + dx, origin.y + dx / 2};
            });
            ASSERT_TRUE(frameShown(player, 1));
        }
        // A resize draws the clip again at its new size over the same kept parts.
        editor.updateClipAtPlayheadLive(dragged.id, [](Layer& layer) {
            layer.frame.size = {layer.frame.width() * 1.3, layer.frame.height() * 1.3};
        });
        ASSERT_TRUE(frameShown(player, 1));
        const auto during = player.player().stats();
        EXPECT_EQ(during.framesDrawnLive > before.framesDrawnLive, c.drawnLive);
        EXPECT_EQ(player.player().currentItem()->composition, built);  // restyled, not rebuilt
        const QImage shown = player.sink()->readBuffer().value_or(QImage()).copy();
        const QImage full = fullComposition(editor.getProject(), 1);
        ASSERT_FALSE(full.isNull());
        EXPECT_EQ(shown.size(), QSize(720, 1280));
        EXPECT_GT(largestLevelDifference(shown, start), 40);  // the clip did move
        EXPECT_LE(largestLevelDifference(shown, full), 1);

        player.endClipDrag();
        editor.endGesture();
        ASSERT_TRUE(runEventsUntil(
            [&] { return player.player().stats().framesDrawnInFull > during.framesDrawnInFull; }));
        ASSERT_TRUE(frameShown(player, 1));
        EXPECT_LE(largestLevelDifference(player.sink()->readBuffer().value_or(QImage()), full), 1);
        EXPECT_FALSE(player.draggedClip());
    }
}

TEST_F(ClipDragPreviewTest, AnEditBesideTheDraggedClipIsNotDrawnOverStaleParts) {
    ProjectEditor& editor = openStory();
    MontagePlayer& player = attachAt(editor, 1);
    const Clip title = clipOn(editor, 1);
    editor.beginGesture("Move");
    player.beginClipDrag(title.id);
    editor.updateClipAtPlayheadLive(title.id, [](Layer& layer) { layer.frame.origin.x += 30; });
    ASSERT_TRUE(frameShown(player, 1));
    // The badge changes while the title is held: the kept parts are of another state.
    editor.applyWithoutUndo([](Project& p) {
        p.timeline.tracks.mutableAt(2).clips.mutableAt(0).layer.content =
            LayerContent::color(Fill::color({0.9, 0.1, 0.6, 1}));
    });
    editor.updateClipAtPlayheadLive(title.id, [](Layer& layer) { layer.frame.origin.x += 30; });
    ASSERT_TRUE(frameShown(player, 1));
    EXPECT_LE(largestLevelDifference(player.sink()->readBuffer().value_or(QImage()),
                                     fullComposition(editor.getProject(), 1)),
              1);
    player.endClipDrag();
    editor.endGesture();
}

}  // namespace
}  // namespace pelmora::testing
