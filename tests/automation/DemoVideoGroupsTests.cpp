// The opt-in groups that work on the demo video, run in this process one after another on one
// seeding, each checked for what it leaves in the editor: the speed ramp as one "Speed ramp"
// edit, the music sheet asked for without an edit and the script panel. No window hosts them
// here, so their window shots fail by name.

#include <gtest/gtest.h>

#include <sstream>

#include "appmodel/AppModelFixture.h"
#include "automation/SceneLookups.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "editor/ProjectEditor.h"
#include "model/SpeedRamp.h"
#include "support/CommandOutput.h"
#include "support/EventLoopWait.h"
#include "support/KeptMedia.h"

namespace pelmora {
namespace {

class DemoVideoGroupsTest : public testing::AppModelTest {
protected:
    Seed::Result seedDemo() {
        std::optional<Seed::Result> result;
        startTask<Seed::Result>(Seed::makeLaunchContent(*app, testing::keptRushFolderOfThisProgram()), [&](TaskResult<Seed::Result> done) {
            ASSERT_FALSE(done.failed());
            result = std::get<1>(std::move(done.outcome));
        });
        EXPECT_TRUE(testing::runEventsUntil([&] { return result.has_value(); }));
        return result.value_or(Seed::Result{});
    }

    // The group to its end, the run's clock moved on as the event loop turns.
    void runGroup(Shots::GroupScenes group, std::shared_ptr<const Seed::Result> demo) {
        std::filesystem::create_directories(scratch / "shots");
        auto session = std::make_shared<ShotSession>(*app, scratch / "shots", lines, clock, true);
        bool done = false;
        startTask<void>(group(session, std::move(demo)), [&](TaskResult<void> result) {
            EXPECT_FALSE(result.failed());
            done = true;
        });
        EXPECT_TRUE(testing::runEventsUntil([&] {
            clock.advanceSeconds(0.1);
            return done;
        }));
    }

    std::ostringstream lines;
};

TEST_F(DemoVideoGroupsTest, EachGroupLeavesTheEditorAsItsSceneSays) {
    const auto demo = std::make_shared<const Seed::Result>(seedDemo());

    runGroup(Shots::runRampGroup, demo);
    ProjectEditor* editor = app->getEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getWorkspace(), Workspace::montage);
    EXPECT_EQ(editor->getHistory().applied, std::vector<std::string>{"Speed ramp"});
    const Timeline ramped = editor->getTimeline();
    const Track& main = ramped.tracks[ramped.findMainTrackIndex()];
    const std::optional<Clip> clip =
        Shots::firstVideoClip(main.clips.toVector());
    ASSERT_TRUE(clip);
    ASSERT_TRUE(clip->speedRamp);
    EXPECT_EQ(clip->speedRamp->name, std::optional<std::string>("velocity"));
    const SpeedRamp preset = *SpeedRamp::makePreset("velocity", 0.6);
    ASSERT_EQ(clip->speedRamp->points.size(), preset.points.size());
    for (std::size_t i = 0; i < preset.points.size(); ++i)
        EXPECT_DOUBLE_EQ(clip->speedRamp->points[i].at, preset.points[i].at) << i;
    EXPECT_EQ(editor->getSelectedClips(), std::set<Uuid>{clip->id});
    EXPECT_EQ(editor->getInspectorAnchor(), std::optional<std::string>("speed"));
    EXPECT_NEAR(editor->getPlayhead(), clip->start + 0.6 * clip->duration, 1.0 / 30);

    runGroup(Shots::runMusicEditGroup, demo);
    editor = app->getEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->getShowsMusicEdit());
    EXPECT_EQ(editor->getHistory(), EditorHistory{});

    runGroup(Shots::runScriptGroup, demo);
    editor = app->getEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getMontagePanel(), MontagePanel::text);

    // The window shots fail by name: no window here.
    const std::string printed = lines.str();
    for (const char* failed : {"SHOT failed 63-ramp", "SHOT failed 64-music-edit",
                               "SHOT failed 76-script-to-video"})
        EXPECT_NE(printed.find(failed), std::string::npos) << printed;
}

// Without the file variables the study and talk groups open nothing and print nothing.
TEST_F(DemoVideoGroupsTest, StudyAndTalkWithoutTheirFilesDoNothing) {
    ::unsetenv("PELMORA_STUDY_FILE");
    ::unsetenv("PELMORA_TALK_FILE");
    ::unsetenv("PELMORA_BEHIND_FILE");
    const auto demo = std::make_shared<const Seed::Result>();
    runGroup(Shots::runStudyGroup, demo);
    runGroup(Shots::runTalkGroup, demo);
    runGroup(Shots::runBehindGroup, demo);
    EXPECT_EQ(app->getEditor(), nullptr);
    EXPECT_EQ(lines.str(), "");
}

// A picture, a sound and a movie without a picture end the behind group quietly: the file is
// in the library and nothing is opened or printed.
TEST_F(DemoVideoGroupsTest, BehindEndsQuietlyOnFilesWithoutAPicture) {
    const auto png = scratch / "still.png";
    const auto wav = scratch / "tone.wav";
    const auto sound = scratch / "sound.mp4";
    testing::commandOutput("ffmpeg -v error -y -f lavfi -i color=c=red:s=64x64 -frames:v 1 " +
                           testing::shellQuoted(png));
    testing::commandOutput("ffmpeg -v error -y -f lavfi -i sine=d=1 " + testing::shellQuoted(wav));
    testing::commandOutput("ffmpeg -v error -y -f lavfi -i sine=d=1 -c:a aac " +
                           testing::shellQuoted(sound));
    const auto demo = std::make_shared<const Seed::Result>();
    for (const auto& file : {png, wav, sound}) {
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        ::setenv("PELMORA_BEHIND_FILE", file.c_str(), 1);
        runGroup(Shots::runBehindGroup, demo);
    }
    ::unsetenv("PELMORA_BEHIND_FILE");
    EXPECT_EQ(app->getEditor(), nullptr);
    EXPECT_EQ(lines.str(), "");
    EXPECT_EQ(app->getLibrary().assets().size(), 3u);
}

}  // namespace
}  // namespace pelmora
