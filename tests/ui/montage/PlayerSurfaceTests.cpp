/*
 * Shows one montage player on two surfaces of different shapes and reads back the pixels each one
 * paints. The player holds the frame and the still, and both surfaces draw from it, so an edit or
 * a pushed still has to reach both. Frames arrive through the event loop after the player is
 * attached to the editor, which is why the pixel checks for them wait.
 */
#include "ui/montage/PlayerSurface.h"

#include <gtest/gtest.h>

#include "editor/ProjectEditor.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiProbes.h"
#include "support/ui/UiTest.h"

namespace pelmora {
namespace {

class PlayerSurfaceTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Points PulseAudio clients at a socket that does not exist, so the tests do not depend on
        // a running sound server.
        setenv("PULSE_SERVER", "unix:/nonexistent-player-test", 1);
    }
    void TearDown() override {
        // Tears the player down before the base class cleans up. The checks cover a test that
        // ended before it had an app or an open project.
        if (app && app->getEditor()) app->getEditor()->getPlayer().teardown();
        UiTest::TearDown();
    }

    // A 20 x 40 montage: one colour clip filling it for 2 s.
    ProjectEditor& openMontage(const RGBA& colour) {
        ProjectEditor& editor = openProject("Player", Workspace::montage);
        editor.editProject("Edit", [&](Project& p) {
            p.format.size = {20, 40};
            Clip clip;
            clip.duration = 2;
            clip.layer.content = LayerContent::color(Fill::color(colour));
            clip.layer.frame = {{0, 0}, {20, 40}};
            p.timeline.tracks.mutableAt(0).clips = {clip};
        });
        return editor;
    }
};

TEST_F(PlayerSurfaceTest, TwoSurfacesPaintTheFramesFittedOnBlackAndTheStillAbove) {
    ProjectEditor& editor = openMontage({0, 1, 0, 1});
    MontagePlayer& player = editor.getPlayer();
    auto& wide = show(make<PlayerSurface>(player), QSize(200, 100));
    auto& tall = show(make<PlayerSurface>(player), QSize(60, 200));
    tall.setMontage(player);  // the same player again: still two views
    EXPECT_EQ(player.checkReadyForDisplay().size(), 2u);
    // One pair for each surface: first whether a still is shown, then whether a frame is ready.
    // Nothing is attached yet, so both are false.
    EXPECT_EQ(player.checkReadyForDisplay()[0], std::make_pair(false, false));

    player.attach(editor);
    ASSERT_TRUE(testing::runEventsUntil([&] {
        settle();
        const auto states = player.checkReadyForDisplay();
        return states[0].second && states[1].second;
    }));
    EXPECT_EQ(wide.paintedFrame(), tall.paintedFrame());

    // 20 x 40 in 200 x 100: 50 wide, centred, black on either side.
    const QImage shot = grab(wide);
    // The scale is min(200 / 20, 100 / 40) = 2.5, so the picture spans x from 75 to 125. The
    // points at 70 and 130 lie just outside it.
    EXPECT_EQ(testing::colourAt(shot, {100, 50}), QColor(0, 255, 0));
    EXPECT_EQ(testing::colourAt(shot, {70, 50}), QColor(0, 0, 0));
    EXPECT_EQ(testing::colourAt(shot, {130, 50}), QColor(0, 0, 0));

    // A look change while paused shows on both.
    editor.editProject("Edit", [](Project& p) {
        p.timeline.tracks.mutableAt(0).clips.mutableAt(0).layer.content =
            LayerContent::color(Fill::color({1, 0, 0, 1}));
    });
    EXPECT_EQ(player.lastUpdate(), MontagePlayer::Update::restyled);
    ASSERT_TRUE(testing::runEventsUntil([&] {
        settle();
        return testing::colourAt(grab(wide), {100, 50}) == QColor(255, 0, 0) &&
               testing::colourAt(grab(tall), {30, 100}) == QColor(255, 0, 0);
    }));

    QImage still(10, 10, QImage::Format_ARGB32_Premultiplied);
    still.fill(QColor(0, 0, 255));
    player.pushStill(still);
    settle();
    EXPECT_EQ(player.checkReadyForDisplay()[1].first, true);
    EXPECT_EQ(testing::colourAt(grab(wide), {100, 50}), QColor(0, 0, 255));
    // The still only covered the frame, so hiding it brings the red one back without another edit.
    player.hideStill();
    settle();
    EXPECT_EQ(testing::colourAt(grab(wide), {100, 50}), QColor(255, 0, 0));
}

}  // namespace
}  // namespace pelmora
