#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "editor/EditorFixture.h"
#include "editor/ProjectEditor.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::makeClip;

struct Span {
    double start;
    double duration;
    double trimIn;
    bool operator==(const Span&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Span& s) {
    return out << "(" << s.start << ", " << s.duration << ", " << s.trimIn << ")";
}

using Spans = std::vector<Span>;
using Place = std::pair<std::size_t, std::size_t>;  // track, clip

class TrimToPlayheadTest : public EditorTest {
protected:
    // Main track: 0-4, 4-10, 10-13; an overlay track with one clip from 5.5 to 8.
    ProjectEditor& openMontage() {
        Project project = makeProject();
        Track& main = project.timeline.tracks.mutableAt(0);
        main.clips = {makeClip(0, 4), makeClip(4, 6), makeClip(10, 3)};
        Track overlay;
        overlay.kind = TrackKind::overlay;
        overlay.clips = {makeClip(5.5, 2.5)};
        project.timeline.tracks.push_back(overlay);
        return open(std::move(project));
    }
    static std::vector<Spans> spans(const ProjectEditor& editor) {
        std::vector<Spans> out;
        for (const Track& track : editor.getProject().timeline.tracks) {
            out.emplace_back();
            for (const Clip& clip : track.clips)
                out.back().push_back({clip.start, clip.duration, clip.trimIn});
        }
        return out;
    }
    static std::set<Uuid> idsAt(const ProjectEditor& editor, const std::vector<Place>& places) {
        std::set<Uuid> ids;
        for (const auto& [track, clip] : places)
            ids.insert(editor.getProject().timeline.tracks[track].clips[clip].id);
        return ids;
    }
};

TEST_F(TrimToPlayheadTest, QAndWCutTheClipsUnderThePlayhead) {
    struct Row {
        const char* what;
        bool trimStart;
        double playhead;
        std::vector<Place> selected;
        std::vector<Spans> tracks;
        double playheadAfter;
        std::vector<Place> selectedAfter;
        // Selected afterwards although deleted, by their places before the trim.
        std::vector<Place> selectedGone = {};
    };
    const Span rest{0, 4, 0};
    const Span overlay{5.5, 2.5, 0};
    const Row rows[] = {
        // What lies over the main track moves with it: the overlay started over the stretch
        // that Q removes, so it starts where the pictures go on.
        {"Q on the selected clip",
         true,
         6,
         {{0, 1}},
         {{rest, {4, 4, 2}, {8, 3, 0}}, {{4, 2.5, 0}}},
         4,
         {{0, 1}}},
        {"W on the selected clip",
         false,
         6,
         {{0, 1}},
         {{rest, {4, 2, 0}, {6, 3, 0}}, {overlay}},
         6,
         {}},
        {"Q on every clip under the playhead",
         true,
         6,
         {},
         {{rest, {4, 4, 2}, {8, 3, 0}}, {{4, 2, 0.5}}},
         4,
         {{0, 1}, {1, 0}}},
        {"W on every clip under the playhead",
         false,
         6,
         {},
         {{rest, {4, 2, 0}, {6, 3, 0}}, {{5.5, 0.5, 0}}},
         6,
         {}},
        // On a cut only the clip that starts there counts, and it is too close to be split;
        // Q leaves the selection on it, as the piece it would have kept.
        {"Q on a cut", true, 4, {}, {{rest, {4, 3, 0}}, {{4, 2.5, 0}}}, 4, {}, {{0, 1}}},
        {"W on a cut", false, 4, {}, {{rest, {4, 3, 0}}, {{4, 2.5, 0}}}, 4, {}},
        // The overlay clip starts 0.03125 s before the playhead: whole or untouched.
        {"Q beside a clip too close to cut",
         true,
         5.53125,
         {},
         {{rest, {4, 4.46875, 1.53125}, {8.46875, 3, 0}}},
         4,
         {{0, 1}}},
        {"W beside a clip too close to cut",
         false,
         5.53125,
         {},
         {{rest, {4, 1.53125, 0}, {5.53125, 3, 0}}, {overlay}},
         5.53125,
         {}},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = openMontage();
        const Project before = editor.getProject();
        editor.setSelectedClips(idsAt(editor, row.selected));
        const std::set<Uuid> gone = idsAt(editor, row.selectedGone);
        editor.setPlayhead(row.playhead);
        editor.trimToPlayhead(row.trimStart);

        EXPECT_EQ(spans(editor), row.tracks) << row.what;
        EXPECT_EQ(editor.getPlayhead(), row.playheadAfter) << row.what;
        std::set<Uuid> selected = idsAt(editor, row.selectedAfter);
        selected.insert(gone.begin(), gone.end());
        EXPECT_EQ(editor.getSelectedClips(), selected) << row.what;
        EXPECT_EQ(editor.getHistory().applied, (std::vector<std::string>{"Split", "Delete clip"}))
            << row.what;
        // The message, not just its presence: a stray toast names what raised it.
        EXPECT_EQ(app->getToast() ? app->getToast()->message : std::string(), "") << row.what;

        editor.undo();
        EXPECT_EQ(editor.getUndoName(), "Split") << row.what;
        editor.undo();
        EXPECT_EQ(editor.getProject(), before) << row.what;
    }
}

TEST_F(TrimToPlayheadTest, WithoutAClipUnderThePlayheadAHintShows) {
    struct Row {
        const char* what;
        double playhead;
        bool selectOverlay;
    };
    const Row rows[] = {
        {"past the end", 20, false},
        // A main-track clip lies under the playhead, but the selection is elsewhere.
        {"selection on another track", 2, true},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = openMontage();
        const Project before = editor.getProject();
        if (row.selectOverlay) editor.setSelectedClips(idsAt(editor, {{1, 0}}));
        editor.setPlayhead(row.playhead);
        editor.trimToPlayhead(true);
        ASSERT_TRUE(app->getToast()) << row.what;
        EXPECT_EQ(app->getToast()->message, "Put the playhead over a clip to trim it");
        EXPECT_EQ(app->getToast()->style, Toast::Style::info);
        EXPECT_EQ(editor.getProject(), before) << row.what;
        EXPECT_FALSE(editor.canUndo()) << row.what;
        app->setToast(std::nullopt);
    }
}

TEST_F(TrimToPlayheadTest, ThePlayheadLiesWithinAClipGiveOrTakeAMillisecond) {
    struct Row {
        double playhead;
        std::optional<double> expected;
    };
    // The clip runs from 4 to 10.
    const Row rows[] = {
        {3.9995, -0.0005}, {3.998, std::nullopt},  {4, 0}, {7, 3}, {10, 6},
        {10.0005, 6.0005}, {10.002, std::nullopt},
    };
    ProjectEditor& editor = openMontage();
    const Clip clip = editor.getProject().timeline.tracks[0].clips[1];
    for (const Row& row : rows) {
        editor.setPlayhead(row.playhead);
        const std::optional<double> t = editor.getPlayheadTimeInClip(clip);
        ASSERT_EQ(t.has_value(), row.expected.has_value()) << row.playhead;
        if (t) {
            EXPECT_NEAR(*t, *row.expected, 1e-9) << row.playhead;
        }
    }
}

}  // namespace
}  // namespace pelmora
