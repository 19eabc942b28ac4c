// The Base tab's keyframe card on a real editor and inspector: the stretch under the playhead
// (in time order, whatever the stored order), what the card shows for each place of the
// playhead, previous and next, the diamond, a curve drag as one "Edit" that one undo takes back
// and that lives through its own project change, "Clear keyframes", and playhead ticks that
// refresh the card in place.

#include <gtest/gtest.h>

#include <cstdlib>
#include <variant>

#include <QLabel>

#include "editor/ProjectEditor.h"
#include "support/ui/UiTest.h"
#include "ui/kit/IconButton.h"
#include "ui/montage/TimingCurveEditor.h"
#include "ui/montage/inspector/BaseEditor.h"
#include "ui/montage/inspector/ClipInspector.h"
#include "ui/montage/inspector/KeyframeSection.h"
#include "video/MontagePlayer.h"

namespace pelmora {
namespace {

// Puts one overlay clip with known keyframes into a montage project, drives the card that edits
// them by playhead moves and real clicks, then checks both the widgets and the project. Data goes
// from the keyframe builders through overlayWith and openWith into the editor; inspector and
// sectionOf then fetch the card that shows it. openWith has to come first, as it sets the id
// clipNow looks up and returns the editor the inspector is made on. Playhead positions are
// timeline times while keyframe times count from the clip's start at 1 s, so playhead 3 is clip
// time 2.
ClipKeyframe keyframeAt(double time, Point center = {540, 960}) {
    return {Uuid::random(), time, center, 1, 0, 1, std::nullopt};
}

// Keeps the order given as the stored order, since nothing sorts here. Each keyframe gets its own
// random id, so a test that has to recognise one later must hold on to the built list.
std::vector<ClipKeyframe> keyframesAt(std::initializer_list<double> times) {
    std::vector<ClipKeyframe> keys;
    for (double t : times) keys.push_back(keyframeAt(t));
    return keys;
}

// A colour clip at 1 s, 5 s long, on an overlay track above a 6 s main-track colour.
Clip overlayWith(std::optional<std::vector<ClipKeyframe>> keys) {
    Clip clip;
    // Spans 1 to 6 on the timeline, ending together with the 6 s backdrop, so clip times 0 to 5
    // are inside it.
    clip.start = 1;
    clip.duration = 5;
    clip.layer.name = "Sticker";
    clip.layer.content = LayerContent::color(Fill::color({0.9, 0.3, 0.2, 1}));
    // Centred at 440 + 100 = 540 and 860 + 100 = 960, which is keyframeAt's default centre and the
    // middle of the 1080 × 1920 canvas.
    clip.layer.frame = {{440, 860}, {200, 200}};
    // An empty optional means the clip is not animated. That is distinct from an empty list, and
    // it is the state "Clear keyframes" is expected to leave behind.
    clip.keyframes = std::move(keys);
    return clip;
}

class KeyframeSectionTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ClipInspector::install();
        // No sound device: the player keeps time by the clock.
        setenv("PULSE_SERVER", "unix:/nonexistent-keyframe-card", 1);
    }
    // The player is taken down while the app and its editor still exist, hence before the base
    // class. Both are checked first because a test can end before a project was opened.
    void TearDown() override {
        if (app && app->getEditor()) app->getEditor()->getPlayer().teardown();
        UiTest::TearDown();
    }
    // Replaces the main track's clips with one backdrop and adds a new overlay track holding the
    // clip under test plus any further ones. The change bypasses undo, so the history starts empty
    // and a test can compare the whole list of applied edits with what it did itself.
    ProjectEditor& openWith(const Clip& overlay, std::vector<Clip> more = {}) {
        ProjectEditor& editor = openProject("Reel", Workspace::montage);
        editor.applyWithoutUndo([&](Project& p) {
            p.format = {"story", "Story", {1080, 1920}, "rectangle.portrait", false};
            Clip base;
            base.start = 0;
            base.duration = 6;
            base.layer.name = "Backdrop";
            base.layer.content = LayerContent::color(Fill::color({0.2, 0.6, 0.9, 1}));
            base.layer.frame = {{0, 0}, {1080, 1920}};
            p.timeline.tracks.mutableAt(p.timeline.findMainTrackIndex()).clips = {base};
            Track track;
            track.kind = TrackKind::overlay;
            track.clips = {overlay};
            for (Clip& clip : more) track.clips.push_back(std::move(clip));
            p.timeline.tracks.push_back(track);
        });
        clipID = overlay.id;
        // Selecting exactly this clip is what gives the inspector a single clip to show; the last
        // test widens the selection to hide the card.
        editor.setSelectedClips({overlay.id});
        settle();
        return editor;
    }
    // Makes a new inspector on each call, so a test calls it once per project and keeps the
    // reference. Checks that the card stayed the same one make sense only within one inspector.
    ClipInspector& inspector(ProjectEditor& editor) {
        return show(make<ClipInspector>(editor), QSize(320, 1500));
    }
    // Null when the inspector currently shows some other editor, or none, so callers assert on it.
    // It looks the card up afresh each time, and comparing the result with a card fetched earlier
    // tells whether the card was rebuilt.
    static KeyframeSection* sectionOf(ClipInspector& shown) {
        auto* base = qobject_cast<BaseEditor*>(shown.currentEditor());
        return base ? base->keyframeSection() : nullptr;
    }
    // Returns a copy, so a clip read before an edit keeps its old values. Needs openWith to have
    // run and the clip to be in the timeline.
    Clip clipNow() const { return *app->getEditor()->getProject().timeline.findClip(clipID); }
    Uuid clipID;
};

// The search returns the keyframe that starts the stretch, or nothing when no later keyframe ends
// it. Stored {4, 2, 0} at 3 lies between 2 and 4 in time order, so the keyframe at 2 is found, at
// stored index 1. Being slightly early counts as being there: 1.98 is 0.02 before 2 and already
// belongs to the stretch from 2, while 1.975 with 2 as the last keyframe has no stretch left.
TEST(KeyframeSegments, TheStretchUnderThePlayheadIsFoundInTimeOrder) {
    const struct {
        const char* what;
        std::vector<double> stored;
        // Clip time, passed to the search as it is; the clip's start at 1 plays no part here.
        double local;
        std::optional<double> startsAt;  // the time of the keyframe found
    } rows[] = {
        {"first stretch", {0, 2}, 1, 0},
        {"within 0.03 of the last", {0, 2}, 1.975, std::nullopt},
        {"after the last", {0, 2}, 2.5, std::nullopt},
        {"just before a keyframe counts as on it", {0, 2, 4}, 1.98, 2},
        {"before the first", {0.5, 2}, 0.2, std::nullopt},
        {"one keyframe", {0}, 0.5, std::nullopt},
        {"stored out of order", {2, 0, 4}, 1, 0},
        {"stored out of order, later stretch", {4, 2, 0}, 3, 2},
        {"stored out of order, after the last", {4, 0, 2}, 4.2, std::nullopt},
    };
    for (const auto& row : rows) {
        Clip clip = overlayWith({});
        // The {} above gives an empty optional, so a list has to be put in before push_back can go
        // through it.
        clip.keyframes = std::vector<ClipKeyframe>{};
        for (double t : row.stored) clip.keyframes->push_back(keyframeAt(t));
        const auto found = KeyframeSection::findSegmentKeyframe(clip, row.local);
        // Asserts rather than expects, because the lines below dereference both optionals and need
        // them to agree.
        ASSERT_EQ(found.has_value(), row.startsAt.has_value()) << row.what;
        if (!found) continue;
        EXPECT_EQ(found->keyframe.time, *row.startsAt) << row.what;
        // The place is the keyframe's own in the stored list.
        EXPECT_EQ((*clip.keyframes)[found->index].id, found->keyframe.id) << row.what;
    }
    EXPECT_FALSE(KeyframeSection::findSegmentKeyframe(overlayWith(std::nullopt), 1));
}

TEST_F(KeyframeSectionTest, TheCardShowsWhatThePlayheadAndTheKeyframesAllow) {
    // The flags vary separately. On a keyframe the diamond is filled, yet the curve shows only if
    // a later keyframe follows: playhead 2.98 is clip time 1.98, on the keyframe at 2, with the
    // stretch to 4 still ahead. Playhead 0.999 is clip time −0.001 and still counts as on the
    // clip, whereas 0.5 disables the diamond. Clearing stays possible in both cases.
    struct Row {
        const char* what;
        std::optional<std::vector<double>> keys;
        double playhead;  // timeline time; the clip starts at 1
        bool badge;
        bool diamondEnabled;
        bool filled;
        const char* help;
        bool curve;
        bool clear;
    };
    const Row rows[] = {
        {"no keyframes", std::nullopt, 2, false, true, false, KeyframeSection::stillHelp, false, false},
        {"segment of two", std::vector<double>{0, 2}, 2, true, true, false, KeyframeSection::animatedHelp, true, true},
        {"near the last", std::vector<double>{0, 2}, 2.975, true, true, true, KeyframeSection::animatedHelp, false, true},
        {"after the last", std::vector<double>{0, 2}, 3.5, true, true, false, KeyframeSection::animatedHelp, false, true},
        {"on the middle one", std::vector<double>{0, 2, 4}, 2.98, true, true, true, KeyframeSection::animatedHelp, true, true},
        {"a thousandth before", std::vector<double>{0, 2}, 0.999, true, true, true, KeyframeSection::animatedHelp, true, true},
        {"off the clip", std::vector<double>{0, 2}, 0.5, true, false, false, KeyframeSection::offClipHelp, false, true},
        {"one keyframe", std::vector<double>{1}, 2, true, true, true, KeyframeSection::animatedHelp, false, true},
    };
    for (const Row& row : rows) {
        std::optional<std::vector<ClipKeyframe>> keys;
        if (row.keys) {
            keys.emplace();
            for (double t : *row.keys) keys->push_back(keyframeAt(t));
        }
        // Opens a new project for each row, so nothing from the row before is left in the editor.
        ProjectEditor& editor = openWith(overlayWith(keys));
        editor.setPlayhead(row.playhead);
        ClipInspector& shown = inspector(editor);
        KeyframeSection* card = sectionOf(shown);
        ASSERT_TRUE(card) << row.what;
        EXPECT_TRUE(card->isVisible()) << row.what;
        const std::size_t count = row.keys ? row.keys->size() : 0;
        EXPECT_EQ(card->badge()->isVisible(), row.badge) << row.what;
        if (row.badge) EXPECT_EQ(card->badge()->count(), count) << row.what;
        // Both buttons depend on there being a keyframe, not on one lying in that direction: with
        // a single keyframe right under the playhead they are still enabled.
        EXPECT_EQ(card->previousButton()->isEnabled(), count > 0) << row.what;
        EXPECT_EQ(card->nextButton()->isEnabled(), count > 0) << row.what;
        EXPECT_EQ(card->previousButton()->toolTip(), "Previous keyframe");
        EXPECT_EQ(card->nextButton()->toolTip(), "Next keyframe");
        EXPECT_EQ(card->diamondButton()->isEnabled(), row.diamondEnabled) << row.what;
        EXPECT_EQ(card->diamondButton()->isFilled(), row.filled) << row.what;
        EXPECT_EQ(card->diamondButton()->toolTip(),
                  row.filled ? "Remove this keyframe" : "Add a keyframe at the playhead")
            << row.what;
        EXPECT_EQ(card->helpLabel()->text(), row.help) << row.what;
        EXPECT_EQ(card->curveEditor()->isVisible(), row.curve) << row.what;
        EXPECT_EQ(card->clearButton()->isVisible(), row.clear) << row.what;
    }
}

TEST_F(KeyframeSectionTest, PreviousNextAndTheDiamondGoThroughTheEditor) {
    ProjectEditor& editor = openWith(overlayWith(keyframesAt({0, 2, 4})));
    editor.setPlayhead(2);  // 1 s into the clip
    ClipInspector& shown = inspector(editor);
    KeyframeSection* card = sectionOf(shown);
    ASSERT_TRUE(card);
    // From clip time 1 the next keyframe is at 2, which is 3 on the timeline; the one after is at
    // 4, so 5. Two steps back pass 3 again and end at 1, on the keyframe at clip time 0.
    testing::click(card->nextButton(), {15, 15});
    EXPECT_DOUBLE_EQ(editor.getPlayhead(), 3);
    EXPECT_TRUE(card->diamondButton()->isFilled());
    testing::click(card->nextButton(), {15, 15});
    EXPECT_DOUBLE_EQ(editor.getPlayhead(), 5);
    testing::click(card->previousButton(), {15, 15});
    testing::click(card->previousButton(), {15, 15});
    EXPECT_DOUBLE_EQ(editor.getPlayhead(), 1);

    // On a keyframe the diamond removes it; off one it adds one.
    testing::click(card->diamondButton(), {15, 15});
    settle();
    EXPECT_EQ(editor.getUndoName(), "Remove keyframe");
    EXPECT_EQ(card->badge()->count(), 2u);
    // The keyframe at 0 is gone and the playhead now stands before the first one left, at 2, so
    // the same button offers to add again.
    EXPECT_FALSE(card->diamondButton()->isFilled());
    testing::click(card->diamondButton(), {15, 15});
    settle();
    EXPECT_EQ(editor.getUndoName(), "Keyframe");
    EXPECT_EQ(card->badge()->count(), 3u);
    EXPECT_TRUE(card->diamondButton()->isFilled());
    // The same card all along.
    EXPECT_EQ(sectionOf(shown), card);
}

TEST_F(KeyframeSectionTest, ACurveDragIsOneEditThatOneUndoTakesBack) {
    // Stored out of time order: the stretch under the playhead starts at the keyframe at 0,
    // stored second.
    std::vector<ClipKeyframe> stored = {keyframeAt(2), keyframeAt(0), keyframeAt(4)};
    ProjectEditor& editor = openWith(overlayWith(stored));
    editor.setPlayhead(2);
    ClipInspector& shown = inspector(editor);
    KeyframeSection* card = sectionOf(shown);
    ASSERT_TRUE(card);
    TimingCurveEditor* curve = card->curveEditor();
    ASSERT_TRUE(curve->isVisible());
    ASSERT_TRUE(card->segment());
    EXPECT_EQ(card->segment()->keyframe.id, stored[1].id);
    // No curve of its own: the automatic easing over the fallback.
    EXPECT_EQ(curve->title(), TimingCurveEditor::headerTitle(std::nullopt, KeyframeSection::fallbackCurve()));
    // Taken before the drag and compared after it: an edit that made the inspector build a new
    // editor would destroy the handle being held.
    const std::size_t made = shown.editorsMade();

    QWidget* graph = curve->graph();
    const QRectF plot = TimingCurveEditor::plotRect(QRectF(graph->rect()));
    // With no curve of its own, the stretch is drawn with the fallback's handles, so the press has
    // to land on the fallback's first control point.
    const auto [p1, p2] = TimingCurveEditor::controlPoints(KeyframeSection::fallbackCurve());
    const QPointF from = TimingCurveEditor::pointAt(plot, p1.x(), p1.y());
    const QPointF to = TimingCurveEditor::pointAt(plot, 0.1, 0.9);
    testing::mousePress(graph, from);
    // The divisor is 6.0 because step / 6 in integers would be 0 until the last step. Step 6 lands
    // exactly on the target.
    for (int step = 1; step <= 6; ++step)
        testing::mouseMove(graph, from + (to - from) * (step / 6.0), {}, Qt::LeftButton);
    // Each step's edit came back to the same card and the same held handle.
    EXPECT_EQ(curve->grabbed(), std::optional<int>(1));
    EXPECT_EQ(sectionOf(shown), card);
    testing::mouseRelease(graph, to);
    settle();
    EXPECT_EQ(shown.editorsMade(), made);

    // Six moves leave a single entry. The setup is absent from the list because openWith applied
    // it without undo.
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Edit"});
    const Clip after = clipNow();
    // Index 1 is the keyframe at time 0, second in the stored list; a mix-up of time order and
    // stored order would change index 0.
    ASSERT_TRUE((*after.keyframes)[1].curve);
    // The handle where the pointer let go (the window places events on whole pixels).
    const auto* dragged = std::get_if<Curve::Bezier>(&(*after.keyframes)[1].curve->value);
    ASSERT_TRUE(dragged);
    EXPECT_NEAR(dragged->x1, 0.1, 0.02);
    EXPECT_NEAR(dragged->y1, 0.9, 0.02);
    // Compared exactly: the untouched handle has to be carried over from the fallback curve when
    // the keyframe gets its first curve.
    EXPECT_EQ(dragged->x2, p2.x());
    EXPECT_EQ(dragged->y2, p2.y());
    // Only the stretch's own keyframe changed.
    EXPECT_FALSE((*after.keyframes)[0].curve);
    EXPECT_FALSE((*after.keyframes)[2].curve);
    EXPECT_EQ(curve->curve(), (*after.keyframes)[1].curve);
    testing::saveShot(grab(shown), "keyframe-card-curve");

    editor.undo();
    settle();
    // Compares the whole list, ids and stored order included, so an undo that sorted the keyframes
    // would fail too.
    EXPECT_EQ(*clipNow().keyframes, stored);
    EXPECT_EQ(curve->curve(), std::nullopt);

    // A preset chip is one edit too.
    testing::click(curve->chip("Linear"), {10, 8});
    settle();
    EXPECT_EQ((*clipNow().keyframes)[1].curve, Curve::linear());
    EXPECT_EQ(editor.getUndoName(), "Edit");
}

TEST_F(KeyframeSectionTest, ClearingKeepsThePoseAtThePlayhead) {
    const std::vector<ClipKeyframe> keys = {keyframeAt(0, {200, 300}), keyframeAt(2, {600, 900})};
    ProjectEditor& editor = openWith(overlayWith(keys));
    editor.setPlayhead(2);  // 1 s into the clip: halfway, eased
    ClipInspector& shown = inspector(editor);
    KeyframeSection* card = sectionOf(shown);
    ASSERT_TRUE(card);
    // Sampled before the click, as there is nothing to sample afterwards. Taking the expected pose
    // from the clip keeps the test independent of the exact easing.
    const KeyframeSample pose = *clipNow().sampleKeyframes(1);
    testing::click(card->clearButton(), {20, 10});
    settle();
    EXPECT_EQ(editor.getUndoName(), "Clear keyframes");
    const Clip after = clipNow();
    EXPECT_FALSE(after.keyframes);
    // The clip's own frame is centred at 540, 960, which lies off the line from 200, 300 to 600,
    // 900, so a frame left where it was would fail here.
    EXPECT_NEAR(after.layer.frame.midX(), pose.center.x, 1e-9);
    EXPECT_NEAR(after.layer.frame.midY(), pose.center.y, 1e-9);
    EXPECT_FALSE(card->badge()->isVisible());
    EXPECT_FALSE(card->clearButton()->isVisible());
    EXPECT_EQ(card->helpLabel()->text(), KeyframeSection::stillHelp);
}

TEST_F(KeyframeSectionTest, SeveralClipsHideTheCardAndTicksRefreshItInPlace) {
    Clip other = overlayWith(std::nullopt);
    // Starts after the first clip ends at 6, as both share the overlay track.
    other.start = 7;
    ProjectEditor& editor = openWith(overlayWith(keyframesAt({0, 1, 2, 3, 4})), {other});
    ClipInspector& shown = inspector(editor);
    KeyframeSection* card = sectionOf(shown);
    ASSERT_TRUE(card);
    const int widgets = shown.findChildren<QWidget*>().size();
    // Moves from 0 to 6 in steps of 0.02, so the card goes from off the clip through each stretch
    // to past the last keyframe. Tick 150 is 3 s, clip time 2, where the stretch to the keyframe
    // at 3 has a curve to show.
    for (int tick = 0; tick <= 300; ++tick) {
        editor.setPlayhead(tick / 50.0);
        if (tick == 150) {
            EXPECT_EQ(card->helpLabel()->text(), KeyframeSection::animatedHelp);
            EXPECT_TRUE(card->curveEditor()->isVisible());
        }
    }
    settle();
    EXPECT_EQ(sectionOf(shown), card);
    // Counts the widgets below the inspector, so a refresh that added or dropped any on the way
    // would show up.
    EXPECT_EQ(shown.findChildren<QWidget*>().size(), widgets);

    editor.setSelectedClips({clipID, other.id});
    settle();
    // Fetched again, because the change of selection may have replaced the editor; its card exists
    // but is hidden.
    auto* base = qobject_cast<BaseEditor*>(shown.currentEditor());
    ASSERT_TRUE(base);
    EXPECT_FALSE(base->keyframeSection()->isVisible());
    testing::saveShot(grab(shown), "keyframe-card-several");
}

}  // namespace
}  // namespace pelmora
