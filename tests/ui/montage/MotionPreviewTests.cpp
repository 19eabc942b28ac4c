// The motion previews: the throw-away project a tile renders, the moment it renders at (still
// and playing), the sample text's colour rule, the "None" tile, and a preview that plays only
// while hovered and shown; through a spy of the still renderer, and once through the real one.

#include <gtest/gtest.h>

#include <cmath>

#include "support/ui/UiTest.h"
#include "ui/montage/inspector/MotionPreview.h"
#include "ui/montage/inspector/MotionTile.h"
#include "video/CompositionStills.h"

namespace pelmora {
namespace {

// What one render request carried. The project is kept as a copy, so it can still be looked at
// after the preview has moved on to another frame.
struct StillCall {
    Project project;
    double time = 0;
    double maxSide = 0;
};

// Swaps the renderer that previews share for a spy that records each request and answers with a
// plain picture, so the tests can count renders and read their times without drawing anything.
class MotionPreviewTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Kept so that TearDown can put it back; the renderer outlives a single test.
        saved_ = MotionPreview::stillRenderer();
        MotionPreview::stillRenderer() = [this](const Project& project, double time, double maxSide) {
            calls.push_back({project, time, maxSide});
            // As large as a real still: the 360 x 200 project brought down to a longest side of
            // 300 is 300 x 166.7, rounded to 167.
            QImage picture(300, 167, QImage::Format_RGBA8888_Premultiplied);
            picture.fill(Qt::red);
            return std::optional<QImage>(picture);
        };
    }
    void TearDown() override {
        // The spy holds this fixture's address, so it has to go before the fixture does, or a
        // later render would write to a dead object.
        MotionPreview::stillRenderer() = saved_;
        UiTest::TearDown();
    }
    // The sample sits on the second track. The check is an EXPECT because ASSERT cannot be used in
    // a function that returns a value. The reference lives only as long as the project passed in.
    static const Clip& previewClip(const Project& project) {
        EXPECT_EQ(project.timeline.tracks.size(), 2u);
        return project.timeline.tracks[1].clips[0];
    }

    std::vector<StillCall> calls;

private:
    MotionPreview::StillRenderer saved_;
};

TEST_F(MotionPreviewTest, TheStillAndThePlayingMoments) {
    const TextStyle look = MotionPreview::makeDefaultLook();
    struct Row {
        const char* what;
        MotionSample sample;
        bool isText;
        // Empty means the still shown at rest; a number is the running time of a playing preview,
        // which is wrapped into the sample's cycle.
        std::optional<double> time;
        double at;
        double clipLength;
    };
    // For entrances, a is 0.5 for fade, 0.7 for pop, 0.9 for letters and 1.2 for count. The clip
    // lasts a + 1.2 and the cycle a + 0.9, so count restarts after 2.1 s: 2.1 * 5 + 0.3 comes out
    // at 0.3. An exit wraps at 1.5 s, so 3.2 gives 0.2, while 1.4 lies past the 1.25 s clip and is
    // held at 1.249, just inside its end.
    const Row rows[] = {
        {"fade entrance at rest: 0.14 a", MotionSample::entrance(MotionPreset::fade), false, std::nullopt, 0.07, 1.7},
        {"letters on a text: 0.42 a", MotionSample::entrance(MotionPreset::letters), true, std::nullopt, 0.378, 2.1},
        {"letters on a card: 0.14 a", MotionSample::entrance(MotionPreset::letters), false, std::nullopt, 0.126, 2.1},
        {"a plain preset on a text: 0.14 a", MotionSample::entrance(MotionPreset::pop), true, std::nullopt, 0.098, 1.9},
        {"count up plays in a 2.4 s clip", MotionSample::entrance(MotionPreset::count), true, std::nullopt, 0.504, 2.4},
        {"count up restarts every 2.1 s", MotionSample::entrance(MotionPreset::count), true, 2.1 * 5 + 0.3, 0.3, 2.4},
        {"slam exit at rest", MotionSample::exit(MotionPreset::slam), false, std::nullopt, 0.98, 1.25},
        {"slam exit on its 1.5 s cycle", MotionSample::exit(MotionPreset::slam), false, 3.2, 0.2, 1.25},
        {"the cycle's last 0.25 s hold", MotionSample::exit(MotionPreset::slam), false, 1.4, 1.249, 1.25},
        {"a loop at rest", MotionSample::looping(LoopMotion::pulse), false, std::nullopt, 0.4, 1000},
        {"a loop wraps at 600 s", MotionSample::looping(LoopMotion::spin), true, 601.5, 1.5, 1000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const MotionPreview::Frame frame = MotionPreview::makeProject(row.sample, row.isText, look, row.time, std::nullopt);
        EXPECT_NEAR(frame.time, row.at, 1e-9);
        const Clip& clip = previewClip(frame.project);
        EXPECT_NEAR(clip.duration, row.clipLength, 1e-9);
        EXPECT_EQ(clip.start, 0);
        EXPECT_EQ(frame.project.format.size, (Size{360, 200}));
        // An overlay and not the main track, which the second track of the project must stay for
        // each kind of sample.
        EXPECT_EQ(frame.project.timeline.tracks[1].kind, TrackKind::overlay);
        EXPECT_FALSE(frame.project.timeline.tracks[1].isMain);
    }
}

TEST_F(MotionPreviewTest, TheSampleLayerAndItsStableIds) {
    MotionOptions options;
    // Set to a value of its own so that the comparison below shows the options being passed on to
    // the clip.
    options.intensity = 2;
    const MotionPreview::Frame text = MotionPreview::makeProject(
        MotionSample::entrance(MotionPreset::rise), true, MotionPreview::makeDefaultLook(), std::nullopt, options);
    const Clip& textClip = previewClip(text.project);
    EXPECT_EQ(textClip.motionIn, MotionPreset::rise);
    EXPECT_EQ(textClip.motionInOptions, options);
    ASSERT_TRUE(textClip.layer.isTextLayer());
    const TextContent& content = *textClip.layer.content.get<LayerContent::Text>();
    EXPECT_EQ(content.text, "Abc");
    EXPECT_EQ(content.style.size, 92);
    // The text is centred in the 360 x 200 picture, so the middle of its frame is 180, 100
    // whatever its measured size.
    EXPECT_NEAR(textClip.layer.frame.origin.x + textClip.layer.frame.size.width / 2, 180, 1e-9);
    EXPECT_NEAR(textClip.layer.frame.origin.y + textClip.layer.frame.size.height / 2, 100, 1e-9);
    // Just a lower bound, since the exact width depends on the font that measures the text.
    EXPECT_GT(textClip.layer.frame.size.width, 50);

    const MotionPreview::Frame card = MotionPreview::makeProject(
        MotionSample::exit(MotionPreset::fade), false, MotionPreview::makeDefaultLook(), 0.3, std::nullopt);
    const Clip& cardClip = previewClip(card.project);
    EXPECT_EQ(cardClip.motionOut, MotionPreset::fade);
    EXPECT_EQ(cardClip.layer.name, "Card");
    // Centred as well: 105 + 150 / 2 = 180 and 52 + 96 / 2 = 100.
    EXPECT_EQ(cardClip.layer.frame, (Rect{{105, 52}, {150, 96}}));
    EXPECT_EQ(cardClip.layer.cornerRadius, 16);
    const auto* shape = cardClip.layer.content.get<LayerContent::Shape>();
    ASSERT_TRUE(shape && shape->fill);
    EXPECT_EQ(*shape->fill,
              Fill::linear({{RGBA{0.36, 0.82, 1.0, 1.0}, 0}, {RGBA{0.55, 0.36, 0.96, 1.0}, 1}}, 135));

    // The same ids frame after frame, so the layer's raster is found again.
    const MotionPreview::Frame again = MotionPreview::makeProject(
        MotionSample::exit(MotionPreset::fade), false, MotionPreview::makeDefaultLook(), 0.6, std::nullopt);
    EXPECT_EQ(again.project.id, card.project.id);
    EXPECT_EQ(previewClip(again.project).id, cardClip.id);
    EXPECT_EQ(previewClip(again.project).layer.id, cardClip.layer.id);
    EXPECT_EQ(again.project.timeline.tracks[1].id, card.project.timeline.tracks[1].id);
}

TEST_F(MotionPreviewTest, DarkAndGradientTextsPreviewInWhite) {
    const Fill white = Fill::color(RGBA{1, 1, 1, 1});
    struct Row {
        const char* what;
        Fill fill;
        Fill shown;
    };
    // The limit lies between 0.24, which turns white, and 0.3, which stays. The largest channel
    // does not decide, as a blue of 0.5 still turns white. A gradient becomes white however light
    // it is.
    const Row rows[] = {
        {"black", Fill::color(RGBA{0, 0, 0, 1}), white},
        {"dark blue", Fill::color(RGBA{0, 0, 0.5, 1}), white},
        {"just under a quarter", Fill::color(RGBA{0.24, 0.24, 0.24, 1}), white},
        {"yellow stays", Fill::color(RGBA{1, 1, 0, 1}), Fill::color(RGBA{1, 1, 0, 1})},
        {"mid grey stays", Fill::color(RGBA{0.3, 0.3, 0.3, 1}), Fill::color(RGBA{0.3, 0.3, 0.3, 1})},
        {"a light gradient", Fill::linear({{RGBA{1, 1, 0, 1}, 0}, {RGBA{1, 1, 1, 1}, 1}}, 90), white},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TextStyle look = MotionPreview::makeDefaultLook();
        look.fill = row.fill;
        // Stroke, highlight and alignment are set to something the sample must not keep, so the
        // checks below show them being reset.
        look.strokeWidth = 0.1;
        look.highlight = RGBA{0, 0, 0, 1};
        look.alignment = TextAlign::leading;
        const TextStyle shown = MotionPreview::makeSampleLook(look);
        EXPECT_EQ(shown.fill, row.shown);
        EXPECT_EQ(shown.strokeWidth, 0);
        EXPECT_FALSE(shown.highlight);
        EXPECT_EQ(shown.alignment, TextAlign::center);
    }
}

TEST_F(MotionPreviewTest, NoneNeverRendersAndTheTilePlaysOnlyWhileHovered) {
    auto& none = make<MotionTile>(QStringLiteral("None"), MotionSample::entrance(MotionPreset::none), false,
                                  MotionPreview::makeDefaultLook(), app->getScheduler());
    show(none, {90, 80});
    none.setHovering(true);
    advance(0.5);
    // For "None" the tile makes no preview at all, so hovering has nothing to start.
    EXPECT_FALSE(none.preview());
    // A bare preview with no motion is the other half: it exists, is shown and told to play, and
    // still never asks for a picture.
    auto& empty = make<MotionPreview>(app->getScheduler());
    empty.setSample(MotionSample::looping(LoopMotion::none), true, MotionPreview::makeDefaultLook());
    show(empty, {90, 60});
    empty.setPlaying(true);
    advance(0.5);
    EXPECT_EQ(empty.renderCount(), 0u);
    EXPECT_TRUE(calls.empty());

    auto& tile = make<MotionTile>(QStringLiteral("Fade"), MotionSample::entrance(MotionPreset::fade), false,
                                  MotionPreview::makeDefaultLook(), app->getScheduler());
    show(tile, {90, 80});
    ASSERT_TRUE(tile.preview());
    // The pointer left where the other tile was: it leaves, and the still shows, once.
    tile.setHovering(true);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&tile, &leave);
    EXPECT_FALSE(tile.isHovering());
    // Drops what was asked for so far, so the one call counted after settle() is the still. At
    // rest it shows 0.14 * 0.5 = 0.07 s of the fade.
    calls.clear();
    settle();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(calls[0].time, 0.07, 1e-9);
    EXPECT_EQ(calls[0].maxSide, 300);
    advance(1);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(tile.preview()->isTicking());

    QEnterEvent enter(QPointF(40, 30), QPointF(40, 30), QPointF(40, 30));
    QCoreApplication::sendEvent(&tile, &enter);
    settle();
    EXPECT_TRUE(tile.isHovering());
    EXPECT_TRUE(tile.preview()->isTicking());
    // Counted after settle(), so renders caused by the pointer entering are not taken for frames
    // of the animation.
    const std::size_t before = calls.size();
    advance(0.34);
    // About 30 frames a second: ten in a third of a second.
    EXPECT_GE(calls.size() - before, 9u);
    EXPECT_LE(calls.size() - before, 11u);
    const double now = std::chrono::duration<double>(clock.now().time_since_epoch()).count();
    // The moment comes from the clock and not from when the hover began: the clock's seconds
    // modulo the fade's cycle of 0.5 + 0.9 = 1.4 s. The last frame may be up to one thirtieth of a
    // second old, hence 0.034.
    EXPECT_NEAR(calls.back().time, std::fmod(now, 0.5 + 0.9), 0.034);

    tile.setHovering(false);
    // Checked before settle(): the ticking has to stop at once, while the still may follow with
    // the next events.
    EXPECT_FALSE(tile.preview()->isTicking());
    settle();
    EXPECT_NEAR(calls.back().time, 0.07, 1e-9);
    const std::size_t resting = calls.size();
    advance(1);
    EXPECT_EQ(calls.size(), resting);
}

TEST_F(MotionPreviewTest, AHiddenPreviewStopsRendering) {
    auto& preview = make<MotionPreview>(app->getScheduler());
    preview.setSample(MotionSample::looping(LoopMotion::pulse), false, MotionPreview::makeDefaultLook());
    // Asked to play before it is shown, so that the request has to be remembered and take effect
    // on showing.
    preview.setPlaying(true);
    EXPECT_EQ(preview.renderCount(), 0u);  // nothing while never shown
    show(preview, {200, 100});
    EXPECT_TRUE(preview.isTicking());
    advance(0.2);
    const std::uint64_t shown = preview.renderCount();
    // About 30 frames a second give six in 0.2 s, and one fewer is let pass.
    EXPECT_GE(shown, 5u);
    preview.hide();
    EXPECT_FALSE(preview.isTicking());
    advance(1);
    EXPECT_EQ(preview.renderCount(), shown);
    // Inputs that change while hidden wait for the preview to show.
    preview.setSample(MotionSample::looping(LoopMotion::spin), false, MotionPreview::makeDefaultLook());
    // Compared right after the change and again after showing: the new sample must cost nothing
    // while hidden, yet lead to a fresh render as soon as the preview is visible.
    EXPECT_EQ(preview.renderCount(), shown);
    preview.show();
    settle();
    EXPECT_TRUE(preview.isTicking());
    EXPECT_GT(preview.renderCount(), shown);
}

// The real renderer: a fade entrance grabbed at two moments differs, at 300 × 167.
TEST(MotionPreviewRendering, AFadeEntranceChangesOverTime) {
    // Calls the still renderer directly, without the fixture and its spy. Both moments, 0.05 and
    // 0.45 s, lie inside the fade's 0.5 s, so the card is partly faded in each.
    const TextStyle look = MotionPreview::makeDefaultLook();
    const MotionPreview::Frame early =
        MotionPreview::makeProject(MotionSample::entrance(MotionPreset::fade), false, look, 0.05, std::nullopt);
    const MotionPreview::Frame late =
        MotionPreview::makeProject(MotionSample::entrance(MotionPreset::fade), false, look, 0.45, std::nullopt);
    const std::optional<QImage> first = CompositionBuilder::renderStill(early.project, early.time, 300);
    const std::optional<QImage> second = CompositionBuilder::renderStill(late.project, late.time, 300);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), QSize(300, 167));
    EXPECT_NE(*first, *second);
    // The card's middle is fainter early in the fade.
    const QColor dim = first->pixelColor(150, 83);
    const QColor bright = second->pixelColor(150, 83);
    EXPECT_LT(dim.valueF(), bright.valueF());
}

}  // namespace
}  // namespace pelmora
