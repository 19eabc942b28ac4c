/*
 * Titles are placed behind the subject of the footage under them, and these tests check when that
 * is allowed. footageBeneath first collects the spans of video drawn under the target clip. With
 * such a span, placeBehindSubject looks at frames in background work and reports an outcome
 * through its callback, so the test must drain that work first; with no span the answer comes
 * before the call returns. A last test covers the choice of frame times inside a span, which needs
 * neither an editor nor a movie.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "editor/BehindSubjectAction.h"
#include "editor/MontageFixture.h"
#include "state/MediaLibrary.h"

namespace pelmora {
namespace {

using testing::drainBackgroundWork;
using testing::EditorTest;
using testing::makeContentClip;
using testing::makeMontageProject;
using testing::makeTitleClip;
using testing::makeTrack;

class BehindSubjectTest : public EditorTest {
protected:
    // A movie made by the ffmpeg tool from `input`, imported into the library.
    Asset importMovie(const std::string& name, const std::string& input) {
        const std::filesystem::path file = scratch / name;
        // The input is a whole run of ffmpeg options, filters and encoder included, so it goes in
        // unquoted and brings its own quotes where the shell needs them.
        const std::string command =
            "timeout 60 ffmpeg -nostdin -v error -y " + input + " '" + file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<Asset> assets =
            app->getLibrary().importFiles({file}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u);
        return assets.empty() ? Asset{} : assets.front();
    }
    // The movie on the main track for 2 s, a title above it on a text track.
    ProjectEditor& openOver(const Asset& movie, Clip& title) {
        Project project = makeMontageProject(1080, 1920);
        Clip video = makeContentClip(LayerContent::video(MediaContent{movie.id, {{0, 0}, {1, 1}}}),
                                     0, 2, "Video");
        title = makeTitleClip(0, 2, "Word");
        // Track order is drawing order: the title's track comes second, so the video counts as
        // lying beneath it.
        project.timeline.tracks = {makeTrack(TrackKind::video, {video}, true),
                                   makeTrack(TrackKind::text, {title})};
        return open(project);
    }
    std::string toastText() const { return app->getToast() ? app->getToast()->message : ""; }
};

// A title passes behind the subject of footage only when the subject is found on most frames
// looked at: bricks drifting in flat light have none, and the title stays in front with a word
// to the user instead of being hidden at random.
TEST_F(BehindSubjectTest, FootageDecidesWhetherATitlePassesBehind) {
    struct Row {
        const char* what;
        const char* file;
        std::string input;
        BehindSubject::Outcome outcome;
    };
    // The disc has a radius of 30 and its centre moves from x = 40 to 280 in 2 s, so it stays
    // whole inside the 320 wide picture. The bricks slide 80 pixels in the same time, which gives
    // motion but nothing that stands out. Their picture comes from the scikit-image package, which
    // must be installed at this path.
    const Row rows[] = {
        {"a light disc crossing a dark picture", "disc.mp4",
         "-f lavfi -i color=c=black:s=320x180:r=10:d=2 -vf "
         "\"geq=lum='if(lt(hypot(X-(40+T*120)\\,Y-90)\\,30)\\,220\\,40)':cb=128:cr=128\" "
         "-c:v libx264 -preset ultrafast -pix_fmt yuv420p",
         BehindSubject::Outcome::placed},
        {"bricks panned", "bricks.mp4",
         "-loop 1 -framerate 10 -i /usr/lib/python3/dist-packages/skimage/data/brick.png "
         "-vf \"crop=320:180:x='40*t':y=100,format=yuv420p\" -t 2 -c:v libx264 -preset ultrafast",
         BehindSubject::Outcome::noSubject},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Asset movie = importMovie(row.file, row.input);
        Clip title;
        ProjectEditor& editor = openOver(movie, title);
        // One span of footage means that frames have to be examined. Without it the title would be
        // placed at once and the row would prove nothing.
        ASSERT_EQ(BehindSubject::footageBeneath(editor.getProject(), {title.id}).size(), 1u);
        // Opening or importing may already have left a toast, so success is checked as no change
        // rather than as no toast.
        const std::string toastBefore = toastText();
        // Stays empty until the callback runs, so an outcome that is never reported fails the
        // comparison too.
        std::optional<BehindSubject::Outcome> outcome;
        BehindSubject::placeBehindSubject(editor, {title.id}, "Behind the subject",
                                          [&](BehindSubject::Outcome done) { outcome = done; });
        drainBackgroundWork();
        ASSERT_EQ(outcome, row.outcome);
        // A copy of the clip as it is after the work has run; the title made above still holds the
        // state from before.
        const Clip after = *editor.getProject().timeline.findClip(title.id);
        if (row.outcome == BehindSubject::Outcome::placed) {
            EXPECT_EQ(after.behindSubject, true);
            EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Behind the subject"});
            EXPECT_EQ(toastText(), toastBefore);
        } else {
            EXPECT_FALSE(after.behindSubject);
            // A refusal must leave the project untouched, with no undo entry and only the message
            // to explain it.
            EXPECT_TRUE(editor.getHistory().applied.empty());
            EXPECT_EQ(toastText(), BehindSubject::kNoSubjectMessage);
            EXPECT_EQ(app->getToast()->style, Toast::Style::error);
        }
    }
}

// What lies beneath: video clips of the tracks drawn before the target, over the time they
// share with it; nothing beneath (or a clip deleted meanwhile) needs no look at frames.
TEST_F(BehindSubjectTest, TheFootageBeneathIsTheVideoDrawnBeforeTheClip) {
    const Asset movie = importMovie("grey.mp4", "-f lavfi -i color=c=gray:s=160x90:r=10:d=4 "
                                                "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
    Project project = makeMontageProject(1080, 1920);
    const LayerContent video = LayerContent::video(MediaContent{movie.id, {{0, 0}, {1, 1}}});
    const Clip main = makeContentClip(video, 0, 4, "Main");
    Clip hiddenVideo = makeContentClip(video, 0, 4, "Hidden");
    const Clip later = makeContentClip(video, 3, 1, "Later");
    // The title lasts from 1 to 2.5 s. Of the four video clips, one is on a hidden track, one
    // starts only at 3 s and one is drawn after the title, which leaves the main clip.
    const Clip title = makeTitleClip(1, 1.5, "Word");
    const Clip above = makeContentClip(video, 0, 4, "Above");
    Track hidden = makeTrack(TrackKind::overlay, {hiddenVideo});
    hidden.isHidden = true;
    project.timeline.tracks = {makeTrack(TrackKind::video, {main}, true), hidden,
                               makeTrack(TrackKind::overlay, {later}),
                               makeTrack(TrackKind::text, {title}),
                               makeTrack(TrackKind::overlay, {above})};
    ProjectEditor& editor = open(project);
    const std::vector<FootageSubject::Span> spans =
        BehindSubject::footageBeneath(editor.getProject(), {title.id});
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].clip.id, main.id);
    EXPECT_EQ(spans[0].from, 1);
    // The span is cut to the shared time: the main clip runs to 4 s, but the title ends at 1 + 1.5
    // = 2.5 s.
    EXPECT_EQ(spans[0].to, 2.5);

    // A title over a picture only: placed at once, without reading a frame.
    const Clip still = makeTitleClip(0, 1, "Still");
    Project plain = makeMontageProject(1080, 1920);
    // The clip on the video track is itself a title, so it is the content of a clip that makes it
    // footage, not the kind of its track.
    plain.timeline.tracks = {makeTrack(TrackKind::video, {makeTitleClip(0, 1, "Under")}, true),
                             makeTrack(TrackKind::text, {still})};
    ProjectEditor& other = open(plain);
    std::optional<BehindSubject::Outcome> outcome;
    BehindSubject::placeBehindSubject(other, {still.id}, "Behind the subject",
                                      [&](BehindSubject::Outcome done) { outcome = done; });
    // Read without draining any background work, which proves that the callback ran during the
    // call.
    EXPECT_EQ(outcome, BehindSubject::Outcome::placed);
    EXPECT_EQ(other.getProject().timeline.findClip(still.id)->behindSubject, true);
    // No such clip: nothing.
    outcome.reset();
    BehindSubject::placeBehindSubject(other, {Uuid::random()}, "Behind the subject",
                                      [&](BehindSubject::Outcome done) { outcome = done; });
    EXPECT_EQ(outcome, BehindSubject::Outcome::leftAlone);
    // Still the one entry from the title placed above; the unknown id added none.
    EXPECT_EQ(other.getHistory().applied, std::vector<std::string>{"Behind the subject"});
}

// Samples start at the span's beginning and leave out its end, with a step of 0.5 s that widens
// once eight samples no longer cover the span.
TEST(FootageSubjectTimes, EveryHalfSecondAtMostEightPerSpan) {
    struct Row {
        double from, to;
        std::vector<double> times;
    };
    // From 0 to 10 s the step becomes 10 / 8 = 1.25 s, and the last sample falls at 8.75 s. A span
    // of 0.2 s still gets its first frame. Empty, reversed, NaN and infinite ranges give no times,
    // so a bad range can't lead to an endless list.
    const Row rows[] = {
        {0, 2, {0, 0.5, 1, 1.5}},
        {1, 1.2, {1}},
        {1, 1, {}},
        {2, 1, {}},
        {0, 10, {0, 1.25, 2.5, 3.75, 5, 6.25, 7.5, 8.75}},
        {std::nan(""), 2, {}},
        {0, INFINITY, {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FootageSubject::sampleTimes(row.from, row.to), row.times) << row.from << " " << row.to;
}

}  // namespace
}  // namespace pelmora
