/*
 * Checks how carousel pages become design clips at the end of a video's main track, how the post
 * caption is stored and how exported pages are named. Most tests build a project, open it in the
 * editor, run one action and read the project and its undo history back. Page clips are matched to
 * their pages by design id, which is also how a page already in the video is recognised. One test
 * calls the timeline directly, without an editor, to reach a track layout and a page length the
 * others do not cover.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/CarouselPages.h"
#include "editor/EditorFixture.h"

namespace pelmora {
namespace {

using testing::EditorTest;

// The same size as the pages made below, and the frame each page clip is expected to fill.
const Rect squareCanvas{{0, 0}, {1080, 1080}};

class CarouselPagesTest : public EditorTest {
protected:
    // A square carousel whose pages last the given seconds, named "Slide 1", "Slide 2" ...
    static Project makeCarousel(std::vector<double> durations) {
        Project project = makeProject("Tips");
        // Whatever designs makeProject supplies are removed, so the pages are exactly the
        // durations given, in that order.
        project.designs.clear();
        for (std::size_t i = 0; i < durations.size(); ++i) {
            Design page;
            page.name = "Slide " + std::to_string(i + 1);
            page.size = {1080, 1080};
            page.duration = durations[i];
            project.designs.push_back(page);
        }
        return project;
    }
    // Returns a reference into the editor's project, so ask again after an edit. The index is used
    // unchecked, so the timeline needs a track.
    static const CowVector<Clip>& mainClips(const ProjectEditor& editor) {
        const Timeline& timeline = editor.getProject().timeline;
        return timeline.tracks[timeline.findMainTrackIndex()].clips;
    }
};

TEST_F(CarouselPagesTest, PagesFollowTheMainTrackWithAPush) {
    Project project = makeCarousel({0.5, 4});
    Track& main = project.timeline.tracks.mutableAt(0);
    main.clips.push_back(testing::makeClip(0, 5));
    main.clips.push_back(testing::makeClip(5, 7));  // the track ends at 12 s
    ProjectEditor& editor = open(project);
    const Project before = editor.getProject();
    // The playhead and selection are moved away from their defaults so that the reset to 0 and to
    // an empty selection can be seen below.
    editor.setPlayhead(6);
    editor.setSelectedClips({main.clips[0].id});

    editor.pagesToVideo();

    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Pages to video"});
    const auto& clips = mainClips(editor);
    ASSERT_EQ(clips.size(), 4u);
    struct Row {
        double start;
        double duration;  // at least 1.5 s
    };
    // The track ends at 5 + 7 = 12, where the first page starts. Its 0.5 s is raised to 1.5, so
    // the second page starts at 13.5 and keeps its 4 s.
    const Row rows[] = {{12, 1.5}, {13.5, 4}};
    for (std::size_t i = 0; i < 2; ++i) {
        const Clip& clip = clips[i + 2];
        const Design& page = project.designs[i];
        // Comparing whole clips also catches a member set by mistake. The two ids are new with
        // each call, so they are copied from the result.
        Clip expected;  // every member but these at its default
        expected.id = clip.id;
        expected.layer.id = clip.layer.id;
        expected.layer.name = page.name;
        expected.layer.content = LayerContent::design(page.id);
        expected.layer.frame = squareCanvas;
        expected.start = rows[i].start;
        expected.duration = rows[i].duration;
        // The first page has a push as well, because a clip already stands before it on the track.
        expected.transition = Transition{TransitionKind::push, 0.45};
        EXPECT_EQ(clip, expected) << i;
    }
    EXPECT_NE(clips[2].id, clips[3].id);
    EXPECT_EQ(editor.getWorkspace(), Workspace::montage);
    EXPECT_EQ(editor.getPlayhead(), 0);
    EXPECT_TRUE(editor.getSelectedClips().empty());

    editor.undo();
    EXPECT_EQ(editor.getProject().timeline, before.timeline);
}

TEST_F(CarouselPagesTest, OnAnEmptyMainTrackOnlyTheSecondPageGetsAPush) {
    ProjectEditor& editor = open(makeCarousel({3, 2, 6}));
    editor.pagesToVideo();
    const auto& clips = mainClips(editor);
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].start, 0);
    // Nothing plays before this page, so there is nothing to push away.
    EXPECT_FALSE(clips[0].transition);
    EXPECT_EQ(clips[1].start, 3);
    EXPECT_EQ(clips[1].transition, (Transition{TransitionKind::push, 0.45}));
    // Starts add up from the full lengths, 3 and then 3 + 2 = 5, ending at 5 + 6 = 11; the 0.45 s
    // push does not shorten the track.
    EXPECT_EQ(clips[2].start, 5);
    EXPECT_EQ(editor.getProject().timeline.computeDuration(), 11);
}

TEST_F(CarouselPagesTest, PagesAlreadyInTheVideoAreAddedOnce) {
    Project project = makeCarousel({2, 2, 2});
    // The second page already plays as an overlay.
    Track overlay;
    overlay.kind = TrackKind::overlay;
    Clip shown = testing::makeClip(1, 2);
    // A page counts as being in the video on any track, not just the main one, so only the first
    // and third pages are added.
    shown.layer.content = LayerContent::design(project.designs[1].id);
    overlay.clips.push_back(shown);
    project.timeline.tracks.push_back(overlay);
    ProjectEditor& editor = open(project);

    editor.pagesToVideo();
    ASSERT_EQ(mainClips(editor).size(), 2u);
    EXPECT_EQ(mainClips(editor)[0].layer.content, LayerContent::design(project.designs[0].id));
    EXPECT_EQ(mainClips(editor)[1].layer.content, LayerContent::design(project.designs[2].id));

    // The second call finds every page in the video: no entry, but the montage from the start.
    const Project added = editor.getProject();
    // Workspace, playhead and selection are all set to something else first, to prove that the
    // second call resets them even though it adds nothing.
    editor.setWorkspace(Workspace::design);
    editor.setPlayhead(3);
    editor.setSelectedClips({mainClips(editor)[0].id});
    editor.pagesToVideo();
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Pages to video"});
    EXPECT_EQ(editor.getProject().timeline, added.timeline);
    EXPECT_EQ(editor.getWorkspace(), Workspace::montage);
    EXPECT_EQ(editor.getPlayhead(), 0);
    EXPECT_TRUE(editor.getSelectedClips().empty());
}

TEST_F(CarouselPagesTest, ATimelineWithoutTracksGetsAMainTrack) {
    Project project = makeCarousel({2, 3});
    project.timeline.tracks.clear();  // as a damaged file may have it
    ProjectEditor& editor = open(project);

    editor.pagesToVideo();
    const Timeline& timeline = editor.getProject().timeline;
    // The missing main track is created by the same action, so a single undo takes it away again
    // along with its clips.
    ASSERT_EQ(timeline.tracks.size(), 1u);
    EXPECT_TRUE(timeline.tracks[0].isMain);
    EXPECT_EQ(timeline.tracks[0].kind, TrackKind::video);
    ASSERT_EQ(timeline.tracks[0].clips.size(), 2u);
    EXPECT_EQ(timeline.tracks[0].clips[1].start, 2);

    editor.undo();
    EXPECT_TRUE(editor.getProject().timeline.tracks.empty());
}

TEST_F(CarouselPagesTest, PageClipsGoToTheFirstTrackWhenNoneIsMain) {
    Timeline timeline;
    Track first, second;
    // Neither track is marked as main, so the first one takes the page even though it is an
    // overlay.
    first.kind = TrackKind::overlay;
    first.clips.push_back(testing::makeClip(4, 1));  // unpacked: packing moves it to 0
    second.clips.push_back(testing::makeClip(0, 9));
    timeline.tracks = {first, second};
    Design page;
    page.duration = std::numeric_limits<double>::quiet_NaN();  // as unreadable as a length gets

    timeline.appendPageClips({page}, squareCanvas);
    ASSERT_EQ(timeline.tracks[0].clips.size(), 2u);
    EXPECT_EQ(timeline.tracks[0].clips[0].start, 0);
    // The old clip is packed from 4 to 0 and lasts 1 s, so the page follows at 1.
    EXPECT_EQ(timeline.tracks[0].clips[1].start, 1);
    // A length that is not a number falls back to the 1.5 s minimum instead of spreading into the
    // start times.
    EXPECT_EQ(timeline.tracks[0].clips[1].duration, 1.5);
    EXPECT_EQ(timeline.tracks[1].clips.size(), 1u);
}

TEST_F(CarouselPagesTest, TheCaptionIsStoredAsTypedAndOnlyWhenItChanges) {
    ProjectEditor& editor = open(makeCarousel({2}));
    const Project before = editor.getProject();
    struct Row {
        std::string caption;
        std::vector<std::string> hashtags;
        bool recorded;
    };
    const Row rows[] = {
        {"  Hello\n", {"a", "b"}, true},   // a project without a post gets one, untrimmed
        {"  Hello\n", {"a", "b"}, false},  // the same again
        {"  Hello\n", {"b", "a"}, true},   // the order of the hashtags counts
        {"Hello", {"b", "a"}, true},      {"", {}, true},
    };
    std::size_t entries = 0;
    for (const Row& row : rows) {
        editor.setCarouselCaption(row.caption, row.hashtags);
        if (row.recorded) ++entries;
        // The stack grows only for rows marked as recorded; the repeated row leaves it at 1. The
        // name check holds there too, since the earlier entry is still on top.
        EXPECT_EQ(editor.getUndoStack().size(), entries) << row.caption;
        EXPECT_EQ(editor.getUndoName(), "Caption");
        // The last row stores an empty post rather than removing it, so the project still has one.
        EXPECT_EQ(editor.getProject().social, (SocialPost{row.caption, row.hashtags}));
    }

    // Goes back past the first entry, undoing all four recorded changes at once, to the project
    // that had no post.
    editor.undoToEntry(-1);
    EXPECT_EQ(editor.getProject(), before);
    EXPECT_FALSE(editor.getProject().social);
}

TEST(CarouselPageFileNameTest, PagesAreNumberedFromOneInAtLeastTwoDigits) {
    struct Row {
        std::size_t index;
        const char* extension;
        const char* expected;
    };
    // The number is the index plus one, padded to two digits as a minimum: 0 gives 01, 9 gives 10,
    // and 99 gives 100 without being cut.
    const Row rows[] = {
        {0, "png", "Tips- 5-7 01.png"},
        {2, "jpg", "Tips- 5-7 03.jpg"},
        {9, "jpg", "Tips- 5-7 10.jpg"},
        {99, "png", "Tips- 5-7 100.png"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(carouselPageFileName("Tips- 5-7", row.index, row.extension), row.expected);
}

}  // namespace
}  // namespace pelmora
