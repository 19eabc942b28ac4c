/*
 * Checks which clips the editor takes as selected, how it sums them up and which clips an edit
 * would reach. The tests open a small project in the fixture's editor, set a selection as clip ids
 * and compare the ids, words or clips it answers with. The selection is a set of ids beside the
 * project, so it can hold an id that no clip has, and changing it makes no undo entry. Tracks are
 * looked up by index, so the tests depend on the order in which makeSelectionProject() adds them.
 */
#include <gtest/gtest.h>

#include "editor/MontageFixture.h"
#include "editor/ProjectEditor.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::idsOf;
using testing::makeCaptionClip;
using testing::makeContentClip;
using testing::makeMontageProject;
using testing::makeTitleClip;
using testing::makeTrack;
using testing::makeVideoClip;

Clip makePictureClip(double start, double duration) {
    return makeContentClip(
        LayerContent::image(ImageContent{Uuid::random(), {{0, 0}, {1, 1}}, {}, {}}), start,
        duration, "Photo");
}

// Selections are sets, so comparing through this ignores the order of the ids; tests that care
// about order compare vectors instead.
std::set<Uuid> setOf(const std::vector<Uuid>& ids) {
    return {ids.begin(), ids.end()};
}

// Track 0: main videos at 0 and 2; track 1: titles at 0 and 5; track 2: a picture at 0;
// track 3: captions at 1 and 3 and a title at 6 (locked).
Project makeSelectionProject() {
    Project project = makeMontageProject();
    project.timeline.tracks.mutableAt(0).clips = {makeVideoClip(0, 2), makeVideoClip(2, 2)};
    project.timeline.tracks.push_back(
        makeTrack(TrackKind::text, {makeTitleClip(0, 1), makeTitleClip(5, 1)}));
    project.timeline.tracks.push_back(makeTrack(TrackKind::overlay, {makePictureClip(0, 3)}));
    // The title among the captions is there to tell a rule about caption clips from one about
    // caption tracks: taking the whole track includes it, listing caption clips does not.
    Track captions = makeTrack(TrackKind::caption,
                               {makeCaptionClip(1, 1), makeCaptionClip(3, 1), makeTitleClip(6, 1)});
    captions.isLocked = true;
    project.timeline.tracks.push_back(captions);
    return project;
}

// The reference points into the editor's project. Callers here copy the clip or its id at once, so
// none is held across a change.
const Clip& clipAt(const ProjectEditor& editor, std::size_t track, std::size_t index) {
    return editor.getProject().timeline.tracks[track].clips[index];
}

TEST_F(EditorTest, ClipsAreCalledByTheirKind) {
    const std::pair<LayerContent, const char*> rows[] = {
        {LayerContent::image({}), "picture"},
        {LayerContent::text({}), "title"},
        {LayerContent::video({}), "video"},
        {LayerContent::audio({}), "sound"},
        {LayerContent::caption({}), "caption"},
        {LayerContent::block({}), "block"},
        {LayerContent::shape({}), "clip"},
        {LayerContent::design(Uuid::random()), "clip"},
        {LayerContent::color(Fill::color(RGBA{1, 0, 0, 1})), "clip"},
        {LayerContent::scene3D(Uuid::random()), "clip"},
        {LayerContent::group({}), "clip"},
        {LayerContent::adjustment({}), "clip"},
    };
    // The kind of content alone decides the word: six kinds have their own, and the other six rows
    // share "clip".
    for (const auto& [content, word] : rows)
        EXPECT_EQ(ProjectEditor::getClipKindWord(makeContentClip(content, 0, 1)), word);
}

// With fewer than two clips found there is no summary. From two on it is their number and the
// plural of the earliest clip's kind, even for a mixed selection: a video, a title and a picture
// at 0 give "3 videos".
TEST_F(EditorTest, SelectedClipsComeInTimeOrderAndSumUpByTheFirst) {
    ProjectEditor& editor = open(makeSelectionProject());
    const Clip video0 = clipAt(editor, 0, 0), video2 = clipAt(editor, 0, 1);
    const Clip title0 = clipAt(editor, 1, 0), title5 = clipAt(editor, 1, 1);
    const Clip picture = clipAt(editor, 2, 0);

    struct Row {
        std::vector<Uuid> selected;
        std::vector<Uuid> order;
        std::optional<std::string> summary;
        // The clip the inspector shows: the only one found, or the earliest when all are of one
        // kind, as with the two videos. A mixed selection has none.
        std::optional<Uuid> inspected;
    };
    // An id of no clip stays in the selection but is skipped when the clips are looked up.
    const Uuid unknown = Uuid::random();
    const Row rows[] = {
        {{}, {}, std::nullopt, std::nullopt},
        {{unknown}, {}, std::nullopt, std::nullopt},
        {{title5.id}, {title5.id}, std::nullopt, title5.id},
        {{unknown, title5.id}, {title5.id}, std::nullopt, title5.id},
        // Equal starts keep the track order: track 0 before track 1 before track 2.
        {{picture.id, title0.id, video0.id},
         {video0.id, title0.id, picture.id},
         "3 videos",
         std::nullopt},
        {{title5.id, picture.id, title0.id},
         {title0.id, picture.id, title5.id},
         "3 titles",
         std::nullopt},
        {{video2.id, video0.id}, {video0.id, video2.id}, "2 videos", video0.id},
    };
    for (const Row& row : rows) {
        // Replaces the previous row's selection, so one editor serves the whole table.
        editor.setSelectedClips(setOf(row.selected));
        std::vector<Uuid> order;
        for (const Clip& clip : editor.getSelectedClipsInOrder()) order.push_back(clip.id);
        EXPECT_EQ(order, row.order);
        EXPECT_EQ(editor.getSelectionSummary(), row.summary);
        const std::optional<Clip> inspected = editor.getInspectedClip();
        EXPECT_EQ(inspected ? std::optional<Uuid>(inspected->id) : std::nullopt, row.inspected);
        const std::optional<Clip> one = editor.getSelectedClip();
        // Stricter than the inspected clip: exactly one id must be selected and it must be found.
        // With {unknown, title5} the inspector shows title5, yet there is no single selected clip,
        // because two ids are selected.
        EXPECT_EQ(one.has_value(), row.selected.size() == 1 && row.order.size() == 1);
    }
    EXPECT_FALSE(editor.canUndo());
    EXPECT_EQ(editor.getRevision(), 0);
}

TEST_F(EditorTest, TheInspectorShowsTheOneSelectedClipPosedAtThePlayhead) {
    Project project = makeSelectionProject();
    Clip clip = makePictureClip(10, 4);
    clip.layer.frame = {{0, 0}, {200, 100}};
    // Keyframe times count from the clip's start, so the playhead at 11 is second 1 of this clip,
    // midway between 0 and 2.
    clip.keyframes = std::vector<ClipKeyframe>{
        {Uuid::random(), 0, {100, 50}, 1, 0, 1, Curve::linear()},
        {Uuid::random(), 2, {300, 250}, 2, 90, 0.5, std::nullopt},
    };
    project.timeline.tracks.push_back(makeTrack(TrackKind::overlay, {clip}));
    ProjectEditor& editor = open(project);
    editor.setSelectedClips({clip.id});
    editor.setPlayhead(11);  // halfway between the keyframes

    const std::optional<Clip> posed = editor.getSelectedClipAtPlayhead();
    ASSERT_TRUE(posed);
    // Midway the centre is (200, 150) and the scale 1.5, so the 200 × 100 frame becomes 300 × 150
    // with its origin half that size before the centre, at (50, 75).
    EXPECT_EQ(posed->layer.frame, (Rect{{200 - 150, 150 - 75}, {300, 150}}));
    EXPECT_EQ(posed->layer.rotation, 45);
    EXPECT_EQ(posed->layer.opacity, 0.75);
    // Only the pose is worked out for the playhead; the copy still carries the stored keyframes.
    EXPECT_EQ(posed->keyframes, clip.keyframes);
    EXPECT_EQ(editor.getInspectedClip(), posed);

    // During playback both calls return the clip as stored, without posing it.
    editor.setIsPlaying(true);
    EXPECT_EQ(editor.getSelectedClipAtPlayhead(), clip);
    EXPECT_EQ(editor.getInspectedClip(), clip);
}

TEST_F(EditorTest, TrackHeadersSelectAndUnselectWholeTracks) {
    ProjectEditor& editor = open(makeSelectionProject());
    const Track main = editor.getProject().timeline.tracks[0];
    const Track titles = editor.getProject().timeline.tracks[1];
    // A track without clips does not count as fully selected.
    EXPECT_FALSE(editor.isTrackFullySelected(makeTrack(TrackKind::text)));

    // With false the track's clips replace the selection; with true they are added to it, or taken
    // out if all of them are already in.
    editor.selectTrackClips(titles.id, false);
    EXPECT_EQ(editor.getSelectedClips(), setOf(idsOf(titles)));
    EXPECT_TRUE(editor.isTrackFullySelected(titles));

    // One of the two main videos is selected, so the first call adds the other and the second
    // removes both. The title from the other track stays through both calls.
    editor.setSelectedClips({main.clips[0].id, titles.clips[0].id});
    editor.selectTrackClips(main.id, true);  // partly selected: added
    std::set<Uuid> both = setOf(idsOf(main));
    both.insert(titles.clips[0].id);
    EXPECT_EQ(editor.getSelectedClips(), both);
    editor.selectTrackClips(main.id, true);  // fully selected: removed
    EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{titles.clips[0].id});

    // An unknown track leaves the selection alone, even with false, where a known one would
    // replace it.
    editor.selectTrackClips(Uuid::random(), false);
    EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{titles.clips[0].id});
    editor.selectTrackClips(titles.id, false);
    EXPECT_FALSE(editor.canUndo());
}

TEST_F(EditorTest, SelectingEverythingLeavesLockedTracksOutWholeTracksDoNot) {
    ProjectEditor& editor = open(makeSelectionProject());
    const auto& tracks = editor.getProject().timeline.tracks;
    std::set<Uuid> unlocked;
    // Tracks 0 to 2; track 3 is the locked one.
    for (std::size_t t = 0; t < 3; ++t)
        for (const Uuid& id : idsOf(tracks[t])) unlocked.insert(id);
    editor.selectAllClips();
    EXPECT_EQ(editor.getSelectedClips(), unlocked);

    // A selected clip takes its whole track, locked or not.
    editor.setSelectedClips({tracks[3].clips[2].id, tracks[2].clips[0].id});
    // The title picked on track 3 brings both captions with it, while the picture is alone on its
    // track and adds nothing more.
    editor.selectWholeTracks();
    std::set<Uuid> expected = setOf(idsOf(tracks[3]));
    expected.insert(tracks[2].clips[0].id);
    EXPECT_EQ(editor.getSelectedClips(), expected);

    // Nothing selected: the caption tracks.
    editor.setSelectedClips({});
    editor.selectWholeTracks();
    EXPECT_EQ(editor.getSelectedClips(), setOf(idsOf(tracks[3])));
    // The toast is for a project without captions; here the fallback found some.
    EXPECT_FALSE(app->getToast());
    EXPECT_FALSE(editor.canUndo());
}

TEST_F(EditorTest, SelectingWholeTracksWithoutCaptionsSaysSo) {
    ProjectEditor& editor = open(makeMontageProject());
    // This id belongs to no clip and so leads to no track, which makes the call fall back to
    // caption tracks as it does for an empty selection. The project has none.
    editor.setSelectedClips({Uuid::random()});
    editor.selectWholeTracks();
    // Must stop the test on failure, since the next checks dereference the toast.
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, "No captions yet");
    EXPECT_EQ(app->getToast()->style, Toast::Style::info);
    EXPECT_EQ(editor.getSelectedClips().size(), 1u);  // unchanged
}

TEST_F(EditorTest, EditTargetsAreTheSelectionOrTheCaptionRule) {
    ProjectEditor& editor = open(makeSelectionProject());
    const Track captions = editor.getProject().timeline.tracks[3];
    const Uuid caption = captions.clips[0].id, title = captions.clips[2].id;
    const Uuid video = clipAt(editor, 0, 0).id, picture = clipAt(editor, 2, 0).id;
    const std::set<Uuid> allCaptions{captions.clips[0].id, captions.clips[1].id};
    std::set<Uuid> titleAndCaptions = allCaptions;
    titleAndCaptions.insert(title);

    struct Row {
        Uuid clip;
        bool wholeTrack;
        std::set<Uuid> expected;
    };
    // Without wholeTrack a clip stands for itself. With it, a caption brings all captions, and the
    // title on the caption track brings them and itself, but the video on the main track still
    // gives only itself. An unknown id gives nothing.
    const Row rows[] = {
        {Uuid::random(), true, {}},      {caption, false, {caption}}, {caption, true, allCaptions},
        {title, true, titleAndCaptions}, {video, true, {video}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(editor.resolveCaptionTargets(row.clip, row.wholeTrack), row.expected);
        // With just this clip selected, the selection adds nothing and the caption rule decides,
        // so both calls must agree.
        editor.setSelectedClips({row.clip});
        EXPECT_EQ(editor.resolveEditTargets(row.clip, row.wholeTrack), row.expected);
    }

    // One of several selected clips: the whole selection, whatever applyToAll says.
    const std::set<Uuid> three{caption, video, picture};
    editor.setSelectedClips(three);
    EXPECT_EQ(editor.resolveEditTargets(video, false), three);
    EXPECT_EQ(editor.resolveEditTargets(caption, true), three);
    // The title is not among the three selected clips, so the selection does not count for it and
    // it is edited alone.
    EXPECT_EQ(editor.resolveEditTargets(title, false), std::set<Uuid>{title});
}

TEST_F(EditorTest, CaptionClipsAreListedInTimeOrder) {
    Project project = makeSelectionProject();
    // Lies on a later track but starts before the captions at 1 and 3, so it comes first only if
    // start times, not track order, decide.
    const Clip early = makeCaptionClip(0.5, 1);
    project.timeline.tracks.push_back(makeTrack(TrackKind::caption, {early}));
    ProjectEditor& editor = open(project);
    const Track& captions = editor.getProject().timeline.tracks[3];
    std::vector<Uuid> ids;
    for (const Clip& clip : editor.listCaptionClips()) ids.push_back(clip.id);
    // Captions on the locked track are listed too; the title at 6 on that track is not.
    EXPECT_EQ(ids, (std::vector<Uuid>{early.id, captions.clips[0].id, captions.clips[1].id}));
}

}  // namespace
}  // namespace pelmora
