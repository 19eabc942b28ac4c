// The montage player following a real editor on a manual clock: what each edit does to the
// preview (nothing, a restyle, a rebuild after the pause), the transport's snapping and
// clamping, the stills over a rebuild, and frames kept on the clock while playing.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "editor/EditorFixture.h"
#include "storage/AssetFiles.h"
#include "support/EventLoopWait.h"
#include "video/MontagePlayer.h"
#include "video/RenderPlan.h"

namespace pelmora::testing {
namespace {

// 3 s of 64 x 64 grey film at 30 fps with a 440 Hz tone, made once per test program.
const std::filesystem::path& filmFile() {
    // The static local runs its lambda on the first call only, and later calls return the same
    // path. The process id in the name keeps test programs that run at the same time from writing
    // over each other's film.
    static const std::filesystem::path made = [] {
        const auto out = std::filesystem::temp_directory_path() /
                         ("player-film-" + std::to_string(::getpid()) + ".mp4");
        // At 30 fps for 3 s the film has 90 frames, which the playing test steps through one at a
        // time. The timeout stops a hung encoder from hanging the whole test program.
        const std::string command =
            "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i color=c=gray:s=64x64:r=30:d=3 "
            "-f lavfi -i sine=f=440:d=3 -c:v libx264 -preset ultrafast -g 30 -pix_fmt yuv420p "
            "-c:a aac -shortest '" + out.string() + "'";
        // An ASSERT macro can't be used in a lambda that returns a value, so a failed encode is
        // only recorded here and the path is still returned.
        EXPECT_EQ(std::system(command.c_str()), 0);
        return out;
    }();
    return made;
}

RGBA rgb(double r, double g, double b) {
    return RGBA{r, g, b, 1};
}

// A view that only counts the frames whose report reached the main thread: a frame lands in
// the sink on the render thread first, and what follows a seek starts with its report.
struct ReportedFrames final : PlayerView {
    int count = 0;
    void showStill(const std::optional<QImage>&) override {}
    void frameArrived() override { ++count; }
    bool isStillShown() const override { return false; }
    bool isReadyForDisplay() const override { return count > 0; }
};

class MontagePlayerTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // No sound device: the clock is the manual one.
        setenv("PULSE_SERVER", "unix:/nonexistent-player-test", 1);
    }
    // The player is torn down while the editor and the base fixture still exist. Both checks are
    // needed because a test may end without an app or an open editor.
    void TearDown() override {
        if (app && app->getEditor()) app->getEditor()->getPlayer().teardown();
        EditorTest::TearDown();
    }

    // A 40 x 40 montage at 10 fps: a red colour clip on the main track for 4 s.
    ProjectEditor& openMontage(int fps = 10) {
        Project project = makeProject("Player");
        project.format.size = {40, 40};
        project.timeline.fps = fps;
        // The single clip runs from 0 to 4 s and sets the end of the timeline, which the clamping
        // and end-of-playback tests rely on.
        Clip clip = makeClip(0, 4);
        clip.layer.content = LayerContent::color(Fill::color(rgb(1, 0, 0)));
        // The frame covers the whole 40 x 40 canvas, so the pixel that centre() reads belongs to
        // this clip as long as the clip is on screen.
        clip.layer.frame = {{0, 0}, {40, 40}};
        project.timeline.tracks.mutableAt(0).clips = {clip};
        return open(project);
    }

    // The film as a library asset in this test's data folder.
    Asset filmAsset() {
        Asset asset = Asset::make(AssetKind::video, "Film", "film.mp4");
        asset.hasAudio = true;
        asset.duration = 3;
        const auto url = AssetFiles::makeAssetURL(asset);
        std::filesystem::create_directories(url->parent_path());
        std::filesystem::copy_file(filmFile(), *url,
                                   std::filesystem::copy_options::overwrite_existing);
        // The file is copied into place before the asset is registered, so a build that looks the
        // asset up finds a file at its URL.
        AssetFiles::shared().replace({asset});
        return asset;
    }

    // Returns only once the first build is in, so a test that starts here has a current item and a
    // built revision to compare with. EXPECT is used because the function returns a reference,
    // which rules out ASSERT.
    MontagePlayer& attach(ProjectEditor& editor) {
        MontagePlayer& player = editor.getPlayer();
        player.attach(editor);
        EXPECT_TRUE(runEventsUntil([&] { return builtCurrent(editor); }));
        return player;
    }

    // Both halves matter: the revision tells that the player has caught up with the last edit, and
    // the pending flag that no pause is still running. An edit that needs no build also moves the
    // built revision on, so this holds for it at once.
    static bool builtCurrent(ProjectEditor& editor) {
        return editor.getPlayer().builtRevision() == editor.getRevision() &&
               !editor.getPlayer().isRebuildPending();
    }

    // Waits until the sink holds a frame of the current plan near t.
    static bool frameShown(MontagePlayer& player, double t) {
        // The plan is asked for again on each poll, so a frame drawn for an earlier plan does not
        // end the wait even if its time matches.
        return runEventsUntil([&] { return player.sink()->hasFrame(player.currentPlan(), t); });
    }

    // Without a buffer the result is 0, whose red and blue are both 0. A check for 255 therefore
    // also shows that a picture was there, while a check for 0 alone does not.
    static QRgb centre(const MontagePlayer& player) {
        const auto buffer = player.sink()->readBuffer();
        return buffer ? buffer->pixel(buffer->width() / 2, buffer->height() / 2) : 0;
    }

    void edit(ProjectEditor& editor, const std::function<void(Project&)>& change) {
        editor.editProject("Edit", change);
    }
};

TEST_F(MontagePlayerTest, EachEditDoesTheLeastThePreviewNeeds) {
    ProjectEditor& editor = openMontage();
    MontagePlayer& player = attach(editor);
    EXPECT_TRUE(player.isReady());
    EXPECT_EQ(player.lastUpdate(), MontagePlayer::Update::rebuilt);

    using Update = MontagePlayer::Update;
    struct Case {
        const char* name;
        std::function<void(Project&)> change;
        Update expected;
    };
    // The changes pile up on one project, in this order, so each case must differ from what the
    // earlier ones left behind. The clip is a plain colour without sound, yet ducking and voice
    // cleaning still count as changes that need a rebuild.
    const Case cases[] = {
        {"rename", [](Project& p) { p.name = "Other"; }, Update::none},
        {"marker", [](Project& p) {
             Marker marker;
             marker.time = 1;
             p.timeline.markers.push_back(marker);
         },
         Update::none},
        {"track lock", [](Project& p) { p.timeline.tracks.mutableAt(0).isLocked = true; },
         Update::none},
        {"look", [](Project& p) {
             p.timeline.tracks.mutableAt(0).clips.mutableAt(0).layer.opacity = 0.5;
         }, Update::restyled},
        {"move", [](Project& p) { p.timeline.tracks.mutableAt(0).clips.mutableAt(0).start = 1; },
         Update::rebuilt},
        {"ramp", [](Project& p) {
             p.timeline.tracks.mutableAt(0).clips.mutableAt(0).speedRamp =
                 SpeedRamp{{{0, 1}, {1, 2}}};
         }, Update::rebuilt},
        {"duck", [](Project& p) {
             p.timeline.tracks.mutableAt(0).clips.mutableAt(0).duck = Duck{-12};
         }, Update::rebuilt},
        {"voice", [](Project& p) {
             p.timeline.tracks.mutableAt(0).clips.mutableAt(0).voice = VoiceClean{0.5};
         }, Update::rebuilt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit(editor, c.change);
        // These cases are checked with no clock step and no event loop run after the edit, so the
        // player has to settle them within the edit call itself.
        if (c.expected != Update::rebuilt) {
            EXPECT_FALSE(player.isRebuildPending());
            EXPECT_EQ(player.lastUpdate(), c.expected);
            EXPECT_EQ(player.builtRevision(), editor.getRevision());
            continue;
        }
        EXPECT_TRUE(player.isRebuildPending());
        // The two steps bracket the pause: at 0.11 s nothing may be built yet, and at 0.12 s the
        // build may start. The wait that follows is for the build's own work, which the manual
        // clock doesn't drive.
        clock.advanceSeconds(0.11);
        EXPECT_NE(player.builtRevision(), editor.getRevision());
        clock.advanceSeconds(0.01);
        ASSERT_TRUE(runEventsUntil([&] { return builtCurrent(editor); }));
        EXPECT_EQ(player.lastUpdate(), Update::rebuilt);
    }
}

TEST_F(MontagePlayerTest, ALookChangeWhilePausedShowsOnThePausedFrame) {
    ProjectEditor& editor = openMontage();
    MontagePlayer& player = attach(editor);
    player.seek(1);
    ASSERT_TRUE(frameShown(player, 1));
    EXPECT_EQ(qRed(centre(player)), 255);

    // Taken before the edit so that the comparison below can tell a restyle, which keeps the
    // composition, from a rebuild, which installs another.
    const auto built = player.player().currentItem()->composition;
    edit(editor, [](Project& p) {
        p.timeline.tracks.mutableAt(0).clips.mutableAt(0).layer.content =
            LayerContent::color(Fill::color(rgb(0, 0, 1)));
    });
    EXPECT_EQ(player.lastUpdate(), MontagePlayer::Update::restyled);
    EXPECT_EQ(player.player().currentItem()->composition, built);  // the same item
    // The sink may still hold the red frame for time 1, so the colour is read only after a frame
    // of the restyled plan has arrived.
    ASSERT_TRUE(frameShown(player, 1));
    EXPECT_EQ(qBlue(centre(player)), 255);
    EXPECT_EQ(qRed(centre(player)), 0);
}

TEST_F(MontagePlayerTest, EditsInABurstRebuildOnceAndRestoringCancels) {
    ProjectEditor& editor = openMontage();
    MontagePlayer& player = attach(editor);
    const std::int64_t first = player.builtRevision();

    // Changing the start alters the structure of the timeline, so each call asks for a rebuild
    // unless it leads back to the structure already built.
    auto move = [&](double start) {
        edit(editor, [&](Project& p) {
            p.timeline.tracks.mutableAt(0).clips.mutableAt(0).start = start;
        });
    };
    move(1);
    clock.advanceSeconds(0.1);
    move(2);
    clock.advanceSeconds(0.1);  // 0.2 s after the first edit, 0.1 s after the second
    // Draining lets a build that had started too early finish and show itself in the next check.
    // Had the first edit's pause not been restarted, it would have ended at 0.12 s, before this
    // point at 0.2 s.
    drainBackgroundWork();
    EXPECT_EQ(player.builtRevision(), first);
    // This brings the time since the second edit to 0.12 s, the end of its pause.
    clock.advanceSeconds(0.02);
    ASSERT_TRUE(runEventsUntil([&] { return builtCurrent(editor); }));
    const std::int64_t second = player.builtRevision();
    EXPECT_EQ(second, editor.getRevision());

    // Back to the built structure before the pause ends: nothing to build.
    move(3);
    EXPECT_TRUE(player.isRebuildPending());
    // The last build had the clip at 2, so this edit matches it again and drops the pending
    // rebuild. The project's revision still goes up, and the built revision follows it without a
    // build.
    move(2);
    EXPECT_FALSE(player.isRebuildPending());
    EXPECT_EQ(player.lastUpdate(), MontagePlayer::Update::none);
    clock.advanceSeconds(0.5);
    drainBackgroundWork();
    EXPECT_EQ(player.builtRevision(), editor.getRevision());
    EXPECT_EQ(player.lastUpdate(), MontagePlayer::Update::none);
}

TEST_F(MontagePlayerTest, AFailedBuildKeepsThePictureAndTheNextGoodOneClearsTheError) {
    ProjectEditor& editor = openMontage();
    MontagePlayer& player = attach(editor);
    const auto item = player.player().currentItem();

    // A library video whose file is gone.
    Asset gone = Asset::make(AssetKind::video, "Gone", "gone.mp4");
    gone.hasAudio = true;
    // The asset is registered but no file is copied for it, unlike in filmAsset(), so the build
    // finds the asset and then fails on its file.
    AssetFiles::shared().replace({gone});
    edit(editor, [&](Project& p) {
        Clip clip = makeClip(0, 2);
        clip.layer.content = LayerContent::video(MediaContent{gone.id});
        p.timeline.tracks.mutableAt(0).clips.push_back(clip);
    });
    clock.advanceSeconds(0.12);
    ASSERT_TRUE(runEventsUntil([&] { return player.lastError().has_value(); }));
    // The same item pointer shows that the failed build replaced nothing, and the player stays
    // ready with the picture it had.
    EXPECT_EQ(player.player().currentItem(), item);
    EXPECT_TRUE(player.isReady());

    editor.undo();
    clock.advanceSeconds(0.12);
    drainBackgroundWork();
    // The undo gave back the built picture: nothing to build, the error stays until a build.
    edit(editor, [](Project& p) { p.timeline.tracks.mutableAt(0).clips.mutableAt(0).start = 1; });
    clock.advanceSeconds(0.12);
    ASSERT_TRUE(runEventsUntil([&] { return !player.lastError().has_value(); }));
    EXPECT_NE(player.player().currentItem(), item);
}

TEST_F(MontagePlayerTest, ARebuildOvertakenByAnEditOrATeardownInstallsNothing) {
    ProjectEditor& editor = openMontage();
    MontagePlayer& player = attach(editor);
    const std::int64_t first = player.builtRevision();

    edit(editor, [](Project& p) { p.timeline.tracks.mutableAt(0).clips.mutableAt(0).start = 1; });
    const std::int64_t overtaken = editor.getRevision();
    // The pause ends and the build starts, but its result is not taken in before the next edit,
    // because the event loop doesn't run in between.
    clock.advanceSeconds(0.12);  // the build runs
    edit(editor, [](Project& p) { p.timeline.tracks.mutableAt(0).clips.mutableAt(0).start = 2; });
    drainBackgroundWork();
    // The drained result belongs to a revision that is no longer current, so the player still
    // reports its first build. The newer edit gets its own build after its own full pause.
    EXPECT_EQ(player.builtRevision(), first);
    EXPECT_NE(player.builtRevision(), overtaken);
    clock.advanceSeconds(0.12);
    ASSERT_TRUE(runEventsUntil([&] { return builtCurrent(editor); }));

    edit(editor, [](Project& p) { p.timeline.tracks.mutableAt(0).clips.mutableAt(0).start = 0; });
    clock.advanceSeconds(0.12);
    // Teardown comes while a build may still be under way. Draining afterwards gives a late result
    // its chance to arrive, and the player must stay empty, with -1 as its built revision.
    player.teardown();
    drainBackgroundWork();
    EXPECT_EQ(player.player().currentItem(), nullptr);
    EXPECT_EQ(player.builtRevision(), -1);
}

TEST_F(MontagePlayerTest, SeeksSnapToFramesAndClampToTheTimeline) {
    struct Case {
        int fps;
        double from;
        std::function<void(MontagePlayer&)> act;
        double expected;
    };
    // Times round to the nearest frame: 2.49 s at 10 fps is frame 24.9, so 25, which is 2.5 s.
    // Out-of-range times stop at 0 or at the clip's end at 4, and a NaN goes to 0. A rate of 0
    // behaves as 1 fps, so 2.4 gives 2 and one step from 1 gives 2.
    const Case cases[] = {
        {10, 0, [](MontagePlayer& p) { p.seek(2.49); }, 2.5},
        {10, 0, [](MontagePlayer& p) { p.seek(-1); }, 0},
        {10, 0, [](MontagePlayer& p) { p.seek(99); }, 4},
        {10, 0, [](MontagePlayer& p) { p.seek(std::nan("")); }, 0},
        {0, 0, [](MontagePlayer& p) { p.seek(2.4); }, 2},
        {1, 0, [](MontagePlayer& p) { p.seek(2.6); }, 3},
        {30, 1.0, [](MontagePlayer& p) { p.stepFrames(1); }, 1.0 + 1.0 / 30},
        {30, 0, [](MontagePlayer& p) { p.stepFrames(-1); }, 0},
        {0, 1.0, [](MontagePlayer& p) { p.stepFrames(1); }, 2},
        {1, 1.0, [](MontagePlayer& p) { p.stepFrames(-1); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "fps " << c.fps << " from " << c.from);
        // Every case opens a fresh project with its own rate. It does not wait for a build, since
        // the checks concern only the playhead and the player's time, which must agree.
        ProjectEditor& editor = openMontage(c.fps);
        editor.setPlayhead(c.from);
        MontagePlayer& player = editor.getPlayer();
        c.act(player);
        EXPECT_NEAR(editor.getPlayhead(), c.expected, 1e-9);
        EXPECT_NEAR(player.player().currentTime(), c.expected, 1e-9);
    }
}

TEST_F(MontagePlayerTest, PlayingMovesThePlayheadAndTheEndStopsIt) {
    ProjectEditor& editor = openMontage(10);
    MontagePlayer& player = attach(editor);

    // Within 0.05 s of the end a toggle starts again from 0; 0.06 s before it plays on.
    player.seek(3.95);
    // Sets the exact time, which is off the 0.1 s frame grid that seek() snaps to. The distance to
    // the end is then 4 - 3.95 = 0.05 s, right on the restart limit.
    editor.setPlayhead(3.95);
    player.togglePlayback();
    EXPECT_TRUE(editor.getIsPlaying());
    EXPECT_EQ(editor.getPlayhead(), 0);
    player.togglePlayback();
    EXPECT_FALSE(editor.getIsPlaying());

    editor.setPlayhead(3.94);
    player.togglePlayback();
    EXPECT_TRUE(editor.getIsPlaying());
    EXPECT_NEAR(player.player().currentTime(), 3.94, 1e-9);
    // The clock is now at 3.98, but the playhead moves in steps of 1/30 s, so it stands at 3.94 +
    // 0.0333 = 3.9733.
    clock.advanceSeconds(0.04);
    EXPECT_TRUE(editor.getIsPlaying());
    EXPECT_NEAR(editor.getPlayhead(), 3.9733, 0.01);  // the 1/30 s updates
    // This would carry the time to 4.08. Playback stops instead, with the playhead exactly on the
    // end and not past it.
    clock.advanceSeconds(0.1);
    EXPECT_FALSE(editor.getIsPlaying());
    EXPECT_NEAR(editor.getPlayhead(), 4, 1e-9);
    EXPECT_EQ(player.player().rate(), 0);
}

TEST_F(MontagePlayerTest, StillsCoverARebuildUntilTheNewPlanShowsAFrame) {
    ProjectEditor& editor = openMontage();
    MontagePlayer& player = attach(editor);
    player.seek(1);
    ASSERT_TRUE(frameShown(player, 1));

    // At time 1 the moved clip, now 0.5 to 4.5, is still on screen, so the new plan has a picture
    // to show at the paused time.
    edit(editor, [](Project& p) { p.timeline.tracks.mutableAt(0).clips.mutableAt(0).start = 0.5; });
    clock.advanceSeconds(0.12);
    ASSERT_TRUE(runEventsUntil([&] { return builtCurrent(editor); }));
    EXPECT_TRUE(player.still().has_value());
    ReportedFrames reports;
    player.addView(&reports);
    ASSERT_TRUE(runEventsUntil([&] {
        return reports.count > 0 && player.sink()->hasFrame(player.currentPlan(), 1);
    }));
    // The player was handed a pointer to a local object, so the view is taken out again once the
    // wait is over.
    player.removeView(&reports);
    clock.advanceSeconds(0.02);  // the next check sees the frame
    EXPECT_TRUE(player.still().has_value());
    clock.advanceSeconds(0.04);
    EXPECT_FALSE(player.still().has_value());

    // A frame that never comes: the still goes after about 0.64 s. A newer still wins.
    const auto plan = RenderPlan::make(editor.getProject(), 1);
    const QImage picture(4, 4, QImage::Format_ARGB32_Premultiplied);
    const std::optional<int> generation = player.pushStill(picture);
    ASSERT_TRUE(generation);
    player.hideStillWhenReady(plan, 1, *generation);
    // The two steps add up to 0.65 s and bracket the limit: the still is there at 0.55 s and gone
    // by 0.65 s.
    clock.advanceSeconds(0.55);
    EXPECT_TRUE(player.still().has_value());
    clock.advanceSeconds(0.1);
    EXPECT_FALSE(player.still().has_value());

    const std::optional<int> older = player.pushStill(picture);
    player.hideStillWhenReady(plan, 1, *older);
    // This push makes the older generation stale, so the hide asked for under that number must not
    // remove the new still, even a full second later. No hide is requested for the new one.
    player.pushStill(picture);
    clock.advanceSeconds(1);
    EXPECT_TRUE(player.still().has_value());
}

TEST_F(MontagePlayerTest, FramesFollowTheClockWhilePlaying) {
    ProjectEditor& editor = open([&] {
        Project project = makeProject("Film");
        project.format.size = {64, 64};
        project.timeline.fps = 30;
        Clip clip = makeClip(0, 3);
        // filmAsset() runs while the project is being put together, so the film is on disk and
        // registered before open() receives the project.
        clip.layer.content = LayerContent::video(MediaContent{filmAsset().id});
        clip.layer.frame = {{0, 0}, {64, 64}};
        project.timeline.tracks.mutableAt(0).clips = {clip};
        return project;
    }());
    MontagePlayer& player = attach(editor);
    player.togglePlayback();
    // Each step of the clock brings the frame due then: never one ahead of the clock, never
    // more than a frame period behind it.
    const std::int64_t before = player.countSinkFrames();
    // 89 steps end at 89/30 = 2.967 s, just short of the film's 3 s, so playback is still running
    // after the loop.
    for (int k = 1; k < 90; ++k) {
        clock.advanceSeconds(1.0 / 30);
        const double now = player.player().currentTime();
        // The small addition keeps rounding from losing a frame: a time that should be frame 29
        // may come out as 28.9999999, which floor would turn into 28.
        const double due = std::floor(now * 30 + 1e-6) / 30;
        ASSERT_TRUE(runEventsUntil([&] {
            const auto frame = player.sink()->readFrame();
            return frame && std::abs(frame->time - due) < 1e-6;
        })) << k;
        const auto frame = player.sink()->readFrame();
        EXPECT_LE(frame->time, now + 1e-6) << k;
        EXPECT_GE(frame->time, now - 1.0 / 30 - 1e-6) << k;
    }
    // Each of the 89 steps waited for a frame with a new time, so the sink must have taken in at
    // least that many.
    EXPECT_GE(player.countSinkFrames() - before, 89);
    EXPECT_TRUE(editor.getIsPlaying());
    // 2.967 + 0.1 passes the end at 3 s, which stops playback.
    clock.advanceSeconds(0.1);
    EXPECT_FALSE(editor.getIsPlaying());
}

}  // namespace
}  // namespace pelmora::testing
