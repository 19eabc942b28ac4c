// The inspector's Animation tab on a real editor: the families and loops per kind of clip, the
// preview box, the duration row, the tiles' edits, apply-to-all, motion blur, the echo trail
// and the fades, and the tuning card; the previews' renderer is a spy here.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QSlider>

#include "editor/ProjectEditor.h"
#include "support/ui/UiTest.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Switch.h"
#include "ui/montage/TimingCurveEditor.h"
#include "ui/montage/inspector/AnimationEditor.h"
#include "ui/montage/inspector/ClipInspector.h"
#include "ui/montage/inspector/DurationRow.h"
#include "ui/montage/inspector/MotionPreview.h"
#include "ui/montage/inspector/MotionTile.h"
#include "ui/montage/inspector/MotionTuningCard.h"
#include "ui/montage/inspector/SwitchRow.h"

namespace pelmora {
namespace {

// Tests of the Animation tab, from the choice of a preset to what it leaves in the project. They
// build plain clips with the helpers below, place them on a main, a text and a caption track, and
// open the inspector on a selection. The tests then work the tab's tiles, rows and cards, and
// check the clip's fields together with the names in the undo history. Edits and selection changes
// can put another editor in the inspector, so tests then fetch it again through current(). Slider
// and typed changes are live edits, which is why some tests let time pass before they count
// history entries.
Clip animClip(LayerContent content, double start, double duration, const std::string& name) {
    Clip clip;
    clip.start = start;
    clip.duration = duration;
    clip.layer.name = name;
    clip.layer.content = std::move(content);
    clip.layer.frame = {{0, 0}, {200, 100}};
    return clip;
}
// A flat colour counts as a picture clip for the tab, so no image file is needed.
Clip animPicture(double start, double duration) {
    return animClip(LayerContent::color(Fill::color(RGBA{0.2, 0.4, 0.9, 1})), start, duration, "Blue");
}
Clip animTitle(double start, double duration) {
    return animClip(LayerContent::text(TextContent{"Hello", TextStyle{}}), start, duration, "Hello");
}
// One word that fills the clip. Its times run from 0 to the duration whatever the clip's own start
// is.
Clip animCaption(double start, double duration) {
    CaptionContent caption;
    caption.words = {CaptionWord{"so", 0, duration}};
    return animClip(LayerContent::caption(caption), start, duration, "Subtitles");
}

// Fixture with a counting renderer in place of the real one. openClips() sets up the project,
// inspect() opens the tab on a selection and remembers the inspector, and current(), reveal() and
// press() then work on that inspector.
class AnimationEditorTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ClipInspector::install();
        saved_ = MotionPreview::stillRenderer();
        // The replacement captures this fixture and is stored outside it, so TearDown has to put
        // the old renderer back before the fixture goes.
        MotionPreview::stillRenderer() = [this](const Project&, double, double) {
            ++renders;
            QImage picture(300, 167, QImage::Format_RGBA8888_Premultiplied);
            picture.fill(Qt::darkCyan);
            return std::optional<QImage>(picture);
        };
    }
    void TearDown() override {
        MotionPreview::stillRenderer() = saved_;
        UiTest::TearDown();
    }
    // The main track's clips, then the text track's, then the caption track's.
    ProjectEditor& openClips(std::vector<Clip> main, std::vector<Clip> text = {}, std::vector<Clip> captions = {}) {
        ProjectEditor& editor = openProject("Reel", Workspace::montage);
        editor.applyWithoutUndo([&](Project& p) {
            p.format = {"story", "Story", {1080, 1920}, "rectangle.portrait", true};
            p.timeline.tracks.mutableAt(p.timeline.findMainTrackIndex()).clips = std::move(main);
            // Both tracks are added even when they have no clips. That keeps the indices fixed for
            // clipAt(): 0 for the main track, 1 for text and 2 for captions.
            for (auto [kind, clips] : {std::pair{TrackKind::text, text}, std::pair{TrackKind::caption, captions}}) {
                Track track;
                track.kind = kind;
                track.clips = std::move(clips);
                p.timeline.tracks.push_back(track);
            }
        });
        settle();
        return editor;
    }
    // Chooses the tab before the inspector is made and selects the clips after it is shown, so the
    // editor is built by the selection change as it would be in use. The height of 1600 leaves
    // room for most of the long tab.
    AnimationEditor& inspect(ProjectEditor& editor, std::set<Uuid> selection) {
        editor.setClipInspectorTab("anim");
        auto& inspector = show(make<ClipInspector>(editor), QSize(320, 1600));
        editor.setSelectedClips(std::move(selection));
        settle();
        auto* anim = qobject_cast<AnimationEditor*>(inspector.currentEditor());
        EXPECT_TRUE(anim);
        inspector_ = &inspector;
        return *anim;
    }
    // Needs inspect() to have run, and an inspector that is showing the Animation tab.
    AnimationEditor& current() { return *qobject_cast<AnimationEditor*>(inspector_->currentEditor()); }
    // Reads the live project of the open editor at each call, so a check after an edit sees the
    // new values.
    const Clip& clipAt(std::size_t track, std::size_t index) {
        return app->getEditor()->getProject().timeline.tracks[track].clips[index];
    }
    static QStringList titlesOf(const std::vector<MotionTile*>& tiles) {
        QStringList titles;
        for (MotionTile* t : tiles) titles << t->text();
        return titles;
    }
    static QStringList familyTitles(const std::vector<AnimationEditor::Family>& families) {
        QStringList titles;
        for (const auto& f : families) titles << QString::fromUtf8(getRawValue(f.family).data());
        return titles;
    }
    // A family that is not in the list gives an empty result, so the comparison in the test fails
    // with a readable difference.
    static std::vector<MotionPreset> familyOf(const std::vector<AnimationEditor::Family>& families,
                                              MotionPresetFamily family) {
        for (const auto& f : families)
            if (f.family == family) return f.presets;
        return {};
    }
    // Scrolled into the inspector's view first, as a person would.
    void reveal(QWidget* widget) {
        // Does nothing before inspect() has run or for a missing widget.
        if (!inspector_ || !widget) return;
        inspector_->scrollArea()->ensureWidgetVisible(widget, 10, 10);
        settle();
    }
    // The button is scrolled into view before the click, as a position outside the visible part of
    // the scroll area could not be clicked by a person either. A failed ASSERT leaves this helper
    // but not the calling test.
    void press(QAbstractButton* button) {
        ASSERT_TRUE(button && button->isVisible());
        reveal(button);
        testing::click(button, QRectF(button->rect()).center());
        settle();
    }

    int renders = 0;
    ClipInspector* inspector_ = nullptr;

private:
    MotionPreview::StillRenderer saved_;
};

TEST_F(AnimationEditorTest, FamiliesAndLoopsFollowTheKindOfClip) {
    using P = MotionPreset;
    // The argument tells whether the clip carries text: false gives the list for pictures, true
    // the one for titles and captions.
    const auto picture = AnimationEditor::presets(false);
    const auto text = AnimationEditor::presets(true);
    EXPECT_EQ(familyTitles(picture), (QStringList{"Essential", "Reveal", "Energetic", "Effects"}));
    EXPECT_EQ(familyTitles(text), (QStringList{"Letters", "Essential", "Reveal", "Energetic", "Effects"}));
    EXPECT_EQ(familyOf(picture, MotionPresetFamily::essential),
              (std::vector<P>{P::none, P::fade, P::slideUp, P::slideDown, P::slideLeft, P::slideRight, P::zoomIn,
                              P::zoomOut, P::blur}));
    EXPECT_EQ(familyOf(picture, MotionPresetFamily::reveal), (std::vector<P>{P::wipe, P::revealUp, P::iris, P::typewriter}));
    EXPECT_EQ(familyOf(picture, MotionPresetFamily::energetic),
              (std::vector<P>{P::pop, P::bounce, P::drop, P::spin, P::swing, P::stretch, P::whip, P::flip, P::punch,
                              P::skew, P::elastic, P::slam}));
    EXPECT_EQ(familyOf(picture, MotionPresetFamily::effects), (std::vector<P>{P::flicker, P::glitch, P::pixelate, P::shatter}));
    // Text gets everything that pictures get and two more effects, decode and neon, besides the
    // whole family of letters below.
    EXPECT_EQ(familyOf(text, MotionPresetFamily::effects),
              (std::vector<P>{P::flicker, P::glitch, P::pixelate, P::shatter, P::decode, P::neon}));
    EXPECT_EQ(familyOf(text, MotionPresetFamily::letters),
              (std::vector<P>{P::letters, P::rise, P::words, P::wave, P::cascade, P::converge, P::lineReveal, P::blurIn,
                              P::tracking, P::flipUp, P::springy, P::kinetic, P::shimmer, P::slideWords, P::count}));
    // Nine for pictures, "None" included. The two more for text include Wave and Rainbow, which
    // the caption is checked for below.
    EXPECT_EQ(AnimationEditor::loops(false).size(), 9u);
    EXPECT_EQ(AnimationEditor::loops(true).size(), 11u);

    // As shown: a picture clip, then a caption.
    ProjectEditor& editor = openClips({animPicture(0, 2)}, {}, {animCaption(0, 1)});
    AnimationEditor& anim = inspect(editor, {clipAt(0, 0).id});
    EXPECT_EQ(anim.sectionTitles(), (std::vector<QString>{"Essential", "Reveal", "Energetic", "Effects"}));
    EXPECT_TRUE(anim.tile("Typewriter"));
    EXPECT_FALSE(anim.tile("Decode"));
    // The sum of the picture families listed above: 9 + 4 + 12 + 4.
    EXPECT_EQ(anim.tiles().size(), 29u);
    // With no entrance chosen the box shows a hint instead of a preview, and there is nothing yet
    // to time or to tune.
    EXPECT_EQ(anim.previewMessage(), "Pick an animation below");
    EXPECT_FALSE(anim.durationRow()->isVisible());
    EXPECT_FALSE(anim.tuningCard());
    EXPECT_FALSE(anim.applyToAllBox()->isVisible());
    anim.setPhase(AnimationEditor::Phase::loop);
    EXPECT_EQ(titlesOf(anim.tiles()),
              (QStringList{"None", "Pulse", "Float", "Shake", "Swing", "Heartbeat", "Jelly", "Flicker", "Spin"}));
    EXPECT_EQ(anim.previewMessage(), "Pick a loop below");

    // Moving from a picture to a caption changes the families and brings up the apply-to-all box,
    // so the editor is fetched again.
    editor.setSelectedClips({clipAt(2, 0).id});
    settle();
    AnimationEditor& caption = current();
    EXPECT_EQ(caption.sectionTitles().front(), "Letters");
    EXPECT_TRUE(caption.tile("Decode"));
    EXPECT_TRUE(caption.applyToAllBox()->isVisible());
    caption.setPhase(AnimationEditor::Phase::loop);
    EXPECT_TRUE(caption.tile("Wave") && caption.tile("Rainbow"));
    testing::saveShot(grab(*inspector_), "animation-editor-caption-loops");
}

TEST_F(AnimationEditorTest, TheLengthRangesAndTypedLengths) {
    // One clip of ordinary length and one so short that the usual lengths do not fit in it.
    ProjectEditor& editor = openClips({animPicture(0, 2), animPicture(2, 0.25)});
    editor.applyWithoutUndo([](Project& p) {
        CowVector<Clip>& clips = p.timeline.tracks.mutableAt(0).clips;
        for (std::size_t i = 0; i < clips.size(); ++i) {
            clips.mutableAt(i).motionIn = MotionPreset::fade;
            clips.mutableAt(i).motionOut = MotionPreset::pop;
        }
    });
    AnimationEditor& anim = inspect(editor, {clipAt(0, 0).id});
    // The expected range and shown length for one clip in one phase; the clips themselves have no
    // length of their own stored.
    struct Row {
        std::size_t clip;
        AnimationEditor::Phase phase;
        double lower, upper, value;
    };
    // On the 2 s clip the upper limits are 60 % of its length for the entrance, 1.2, and half for
    // the exit, 1.0, and the usual 0.5 and 0.7 fit below them. On the 0.25 s clip the same shares
    // give 0.15 and 0.125, which are the lengths shown, while the range still reaches up to 0.2.
    const Row rows[] = {
        {0, AnimationEditor::Phase::entrance, 0.1, 1.2, 0.5},
        {0, AnimationEditor::Phase::exit, 0.1, 1.0, 0.7},
        {1, AnimationEditor::Phase::entrance, 0.1, 0.2, 0.15},
        {1, AnimationEditor::Phase::exit, 0.1, 0.2, 0.125},
    };
    for (const Row& row : rows) {
        editor.setSelectedClips({clipAt(0, row.clip).id});
        settle();
        current().setPhase(row.phase);
        DurationRow* duration = current().durationRow();
        ASSERT_TRUE(duration->isVisible());
        EXPECT_DOUBLE_EQ(duration->range().lower, row.lower);
        EXPECT_DOUBLE_EQ(duration->range().upper, row.upper);
        EXPECT_DOUBLE_EQ(duration->value(), row.value);
        EXPECT_EQ(duration->upperLabel()->text().toStdString(),
                  "up to " + DurationRow::format(row.upper) + " s for this clip");
    }
    (void)anim;

    // Formats and typed texts.
    for (auto [value, text] : {std::pair{0.5, "0.5"}, {1.0, "1.0"}, {0.25, "0.25"}, {1.2, "1.2"}, {0.1, "0.1"}})
        EXPECT_EQ(DurationRow::format(value), text) << value;
    const DurationRow::Range range{0.1, 1.2};
    struct Typed {
        const char* text;
        std::optional<double> read;
    };
    // A comma is read as the decimal point, and spaces and a closing s or S are ignored. The
    // number is rounded to hundredths, 0.756 to 0.76, and then held within the range: 1,25 becomes
    // 1.2 and -1 becomes 0.1. Infinity and NaN are refused like any other unreadable text, not
    // clamped.
    for (const Typed& t : {Typed{"1,25s", 1.2}, Typed{" 0.333 ", 0.33}, Typed{"0,5 S", 0.5}, Typed{"abc", std::nullopt},
                           Typed{"inf", std::nullopt}, Typed{"nan", std::nullopt}, Typed{"", std::nullopt},
                           Typed{"-1", 0.1}, Typed{"0.756", 0.76}}) {
        EXPECT_EQ(DurationRow::readTyped(QString::fromUtf8(t.text), range), t.read) << t.text;
    }
    // The same text under a wider limit keeps its value, so the 1.2 above came from the range and
    // not from the reading.
    EXPECT_EQ(DurationRow::readTyped("1,25s", {0.1, 2}), 1.25);

    // Typed into the field of the 2 s clip's entrance: one live edit "Animation in".
    editor.setSelectedClips({clipAt(0, 0).id});
    settle();
    current().setPhase(AnimationEditor::Phase::entrance);
    QLineEdit* field = current().durationRow()->field();
    field->setText("1,15s");
    current().durationRow()->commitTyped();
    settle();
    EXPECT_EQ(clipAt(0, 0).motionInDuration, 1.15);
    EXPECT_EQ(current().durationRow()->field()->text(), "1.15");
    // Fetched again, because the committed edit may have rebuilt the row.
    field = current().durationRow()->field();
    field->setText("abc");
    current().durationRow()->commitTyped();
    // Unreadable text is replaced by the last good length, and the clip keeps its value.
    EXPECT_EQ(field->text(), "1.15");
    EXPECT_EQ(clipAt(0, 0).motionInDuration, 1.15);
    // The history is read only after this pause, when the live edit has ended; the refused text
    // has added no entry of its own.
    advance(0.8);
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Animation in"});
    // The stepper takes 0.1 s steps within the range.
    current().durationRow()->stepBy(1);
    // One step from 1.15 would be 1.25, so the step stops at the upper limit.
    EXPECT_DOUBLE_EQ(*clipAt(0, 0).motionInDuration, 1.2);
}

TEST_F(AnimationEditorTest, TilesChoosePresetsAndLoops) {
    ProjectEditor& editor = openClips({animPicture(0, 2)});
    // Gives the clip a length and an intensity before any preset is chosen, to see which of them
    // survives the choice.
    editor.applyWithoutUndo([](Project& p) {
        Clip& clip = p.timeline.tracks.mutableAt(0).clips.mutableAt(0);
        clip.motionInDuration = 0.9;
        clip.motionInOptions = MotionOptions{std::nullopt, 1.5, {}, {}, {}};
    });
    AnimationEditor& anim = inspect(editor, {clipAt(0, 0).id});
    press(anim.tile("Pop"));
    EXPECT_EQ(clipAt(0, 0).motionIn, MotionPreset::pop);
    // A new preset drops the stored length, so the preset's own applies again, but keeps the
    // tuning options with their intensity of 1.5.
    EXPECT_FALSE(clipAt(0, 0).motionInDuration);
    EXPECT_EQ(clipAt(0, 0).motionInOptions->intensity, 1.5);
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Animation in"});
    AnimationEditor& chosen = current();
    EXPECT_TRUE(chosen.tile("Pop")->isSelected());
    EXPECT_FALSE(chosen.tile("Fade")->isSelected());
    EXPECT_TRUE(chosen.previewMessage().isEmpty());
    EXPECT_TRUE(chosen.preview()->isVisible());
    // A chosen preset replaces the hint with a preview that is already running.
    EXPECT_TRUE(chosen.preview()->isTicking());
    ASSERT_TRUE(chosen.tuningCard());
    EXPECT_EQ(chosen.tuningCard()->titleLabel()->text(), "Tune pop");
    EXPECT_TRUE(chosen.durationRow()->isVisible());

    chosen.setPhase(AnimationEditor::Phase::exit);
    press(current().tile("Fade"));
    EXPECT_EQ(clipAt(0, 0).motionOut, MotionPreset::fade);
    EXPECT_EQ(editor.getHistory().applied.back(), "Animation out");

    current().setPhase(AnimationEditor::Phase::loop);
    press(current().tile("Shake"));
    EXPECT_EQ(clipAt(0, 0).motionLoop, LoopMotion::shake);
    // A loop has neither an entrance's length nor its tuning, so the card and the row are both
    // gone.
    EXPECT_FALSE(current().tuningCard());
    EXPECT_FALSE(current().durationRow()->isVisible());
    press(current().tile("None"));
    // For a loop "None" empties the optional, while for the entrance further down it stores
    // MotionPreset::none.
    EXPECT_FALSE(clipAt(0, 0).motionLoop.has_value());
    EXPECT_EQ(current().previewMessage(), "Pick a loop below");
    EXPECT_EQ(editor.getHistory().applied.back(), "Loop animation");

    // The entrance's "None" removes it.
    current().setPhase(AnimationEditor::Phase::entrance);
    press(current().tile("None"));
    EXPECT_EQ(clipAt(0, 0).motionIn, MotionPreset::none);
    EXPECT_FALSE(current().tuningCard());
}

TEST_F(AnimationEditorTest, CaptionsReachTheirTrackAndSelectionsReachTheirClips) {
    ProjectEditor& editor = openClips({animPicture(0, 2), animPicture(2, 2)}, {},
                                      {animCaption(0, 1), animCaption(1, 1), animCaption(2, 1)});
    // Set before the inspector opens, so the box starts out ticked from the stored choice.
    defaults.setBoolean(AnimationEditor::applyToAllKey, true);
    // A full copy, to show that one undo takes the change back from all three captions.
    const Project before = editor.getProject();
    AnimationEditor& anim = inspect(editor, {clipAt(2, 1).id});
    ASSERT_TRUE(anim.applyToAllBox()->isVisible());
    EXPECT_TRUE(anim.applyToAll());
    press(anim.tile("Word by word"));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(clipAt(2, i).motionIn, MotionPreset::words);
    // Three clips changed but there is one entry, so the edit to the track is made as a single
    // step.
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Animation in"});
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);

    // Off: the caption alone; the choice is kept in the user defaults.
    press(current().applyToAllBox());
    EXPECT_FALSE(current().applyToAll());
    EXPECT_EQ(defaults.boolean(AnimationEditor::applyToAllKey), false);
    press(current().tile("Word by word"));
    EXPECT_EQ(clipAt(2, 1).motionIn, MotionPreset::words);
    // The undo above had put all captions back to none, so this neighbour shows that the second
    // choice stayed with the selected one.
    EXPECT_EQ(clipAt(2, 0).motionIn, MotionPreset::none);
    // Switched on again so that the pictures below are tried with the stored choice active, though
    // the box is hidden for them.
    defaults.setBoolean(AnimationEditor::applyToAllKey, true);

    // Two pictures selected: the box is not offered and both change.
    editor.setSelectedClips({clipAt(0, 0).id, clipAt(0, 1).id});
    settle();
    EXPECT_FALSE(current().applyToAllBox()->isVisible());
    // With several clips selected the selection itself decides which clips change.
    press(current().tile("Zoom in"));
    EXPECT_EQ(clipAt(0, 0).motionIn, MotionPreset::zoomIn);
    EXPECT_EQ(clipAt(0, 1).motionIn, MotionPreset::zoomIn);
}

TEST_F(AnimationEditorTest, MotionBlurEchoAndFades) {
    ProjectEditor& editor = openClips({animPicture(0, 2)});
    AnimationEditor& anim = inspect(editor, {clipAt(0, 0).id});
    // The project has no stored value yet, and that counts as on.
    EXPECT_TRUE(anim.motionBlurRow()->isOn());
    press(anim.motionBlurRow()->control());
    EXPECT_EQ(editor.getProject().timeline.motionBlur, std::optional<bool>(false));
    EXPECT_FALSE(current().motionBlurRow()->isOn());
    press(current().motionBlurRow()->control());
    // Turning it on again removes the stored value instead of writing true, so the timeline is
    // back in its first state. Both presses are kept as separate entries.
    EXPECT_FALSE(editor.getProject().timeline.motionBlur.has_value());
    EXPECT_EQ(editor.getHistory().applied, (std::vector<std::string>{"Motion blur", "Motion blur"}));

    EXPECT_FALSE(current().echoRow()->isOn());
    EXPECT_FALSE(current().copiesRow()->isVisible());
    press(current().echoRow()->control());
    ASSERT_TRUE(clipAt(0, 0).echo);
    // The trail starts with these values, which the rows show in their own units: 5 copies, 0.04 s
    // as 40 ms and 0.6 as 60 %.
    EXPECT_EQ(*clipAt(0, 0).echo, (Echo{5, 0.04, 0.6}));
    EXPECT_TRUE(current().copiesRow()->isVisible());
    EXPECT_EQ(current().copiesRow()->valueLabel()->text(), "5");
    EXPECT_EQ(current().spacingRow()->valueLabel()->text(), "40 ms");
    EXPECT_EQ(current().echoFadeRow()->valueLabel()->text(), "60 %");
    current().copiesRow()->setUserValue(7.4);
    // Copies are whole, so 7.4 from the slider is stored as 7.
    EXPECT_EQ(clipAt(0, 0).echo->count, 7);
    // Ends the live edit of the copies before the switch is pressed.
    advance(0.8);
    press(current().echoRow()->control());
    EXPECT_FALSE(clipAt(0, 0).echo);

    // A drag of "Fade in" from 0 to 1.5 s: one entry "Fade".
    const std::size_t entries = editor.getHistory().applied.size();
    SliderRow* fadeIn = current().fadeInRow();
    // Marks the slider as held, so the three values that follow belong to one drag and become one
    // entry. The row is fetched once and used again at the release, so it has to live through the
    // edits made in between.
    fadeIn->slider()->setSliderDown(true);
    for (double v : {0.3, 0.9, 1.5}) {
        current().fadeInRow()->setUserValue(v);
        settle();
    }
    fadeIn->slider()->setSliderDown(false);
    advance(0.8);
    EXPECT_DOUBLE_EQ(clipAt(0, 0).fadeIn, 1.5);
    EXPECT_EQ(current().fadeInRow()->valueLabel()->text(), "1.5 s");
    EXPECT_EQ(editor.getHistory().applied.size(), entries + 1);
    EXPECT_EQ(editor.getHistory().applied.back(), "Fade");
}

TEST_F(AnimationEditorTest, TheTuningCard) {
    using P = MotionPreset;
    // A preset on one side of the clip with the curve it uses when the options name none.
    struct CurveRow {
        P preset;
        MotionSide side;
        Curve curve;
    };
    // The side can matter: fade arrives on a curve that slows down at its end and leaves on one
    // that gathers speed. Others go by the character of the preset: springs with their own damping
    // for pop, elastic and flip, a bounce for drop and a straight line for iris.
    const CurveRow curves[] = {
        {P::pop, MotionSide::entrance, Curve::spring(0.58)},     {P::words, MotionSide::exit, Curve::spring(0.58)},
        {P::elastic, MotionSide::entrance, Curve::spring(0.38)}, {P::flip, MotionSide::entrance, Curve::spring(0.78)},
        {P::drop, MotionSide::exit, Curve::bounce()},             {P::shimmer, MotionSide::entrance, Curve::bezier(0.33, 1, 0.68, 1)},
        {P::wipe, MotionSide::entrance, Curve::bezier(0.83, 0, 0.17, 1)},
        {P::flipUp, MotionSide::entrance, Curve::bezier(0.34, 1.56, 0.64, 1)},
        {P::blurIn, MotionSide::exit, Curve::bezier(0.22, 1, 0.36, 1)},
        {P::iris, MotionSide::entrance, Curve::linear()},          {P::neon, MotionSide::exit, Curve::bezier(0.7, 0, 0.84, 0)},
        {P::fade, MotionSide::entrance, Curve::bezier(0.16, 1, 0.3, 1)},
        {P::fade, MotionSide::exit, Curve::bezier(0.7, 0, 0.84, 0)},
    };
    for (const CurveRow& row : curves)
        EXPECT_EQ(AnimationEditor::defaultCurve(row.preset, row.side), row.curve) << getRawValue(row.preset);

    // The picture only fills the main track; the title on track 1 is the clip that gets tuned.
    ProjectEditor& editor = openClips({animPicture(0, 3)}, {animTitle(0, 3)});
    AnimationEditor& anim = inspect(editor, {clipAt(1, 0).id});
    press(anim.tile("Elastic"));
    MotionTuningCard* card = current().tuningCard();
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->resetButton()->isVisible());
    // No curve is stored yet, so the editor shows the preset's default, the same 0.38 as in the
    // table above.
    EXPECT_EQ(card->curveEditor()->effectiveCurve(), Curve::spring(0.38));
    EXPECT_FALSE(card->unitControl());  // not a text preset

    // Intensity 1.5 shows "Reset", which removes the options.
    card->intensityRow()->setUserValue(1.5);
    settle();
    EXPECT_EQ(clipAt(1, 0).motionInOptions->intensity, 1.5);
    EXPECT_TRUE(current().tuningCard()->resetButton()->isVisible());
    // So close to 1 counts as the default: the intensity is dropped, and as it was the only option
    // the whole set goes with it. 1.03 below is far enough away to be stored, so the border lies
    // between the two.
    current().tuningCard()->intensityRow()->setUserValue(1.01);
    EXPECT_FALSE(clipAt(1, 0).motionInOptions);
    current().tuningCard()->intensityRow()->setUserValue(1.03);
    EXPECT_EQ(clipAt(1, 0).motionInOptions->intensity, 1.03);
    // Closes the live edit, so that the three intensities form one entry and the reset that
    // follows gets its own.
    advance(0.8);
    press(current().tuningCard()->resetButton());
    EXPECT_FALSE(clipAt(1, 0).motionInOptions);
    EXPECT_EQ(editor.getHistory().applied,
              (std::vector<std::string>{"Animation in", "Intensity", "Animation"}));
    EXPECT_FALSE(current().tuningCard()->resetButton()->isVisible());

    // A click on the curve's graph: one "Curve" entry at once, the gesture closed.
    TimingCurveEditor* curve = current().tuningCard()->curveEditor();
    reveal(curve);
    // The click is worked out from the plot inside the graph, not from the widget's edge, so the
    // point lands at 0.25 on both axes of the curve.
    const QRectF plot = TimingCurveEditor::plotRect(QRectF(curve->graph()->rect()));
    testing::click(curve->graph(), TimingCurveEditor::pointAt(plot, 0.25, 0.25));
    settle();
    // Unlike the sliders, the click needs no pause: releasing the mouse ends the gesture and the
    // entry is there.
    EXPECT_FALSE(editor.isGestureOpen());
    EXPECT_EQ(editor.getHistory().applied.back(), "Curve");
    ASSERT_TRUE(clipAt(1, 0).motionInOptions && clipAt(1, 0).motionInOptions->curve);

    // Typewriter on the title: the text rows, overlap from its defaults.
    press(current().tile("Typewriter"));
    card = current().tuningCard();
    EXPECT_EQ(card->titleLabel()->text(), "Tune typewriter");
    ASSERT_TRUE(card->unitControl() && card->orderMenu() && card->overlapRow());
    // Nothing has been set for the overlap, so this is the typewriter's own default.
    EXPECT_EQ(card->overlapRow()->valueLabel()->text(), "12 %");
    EXPECT_EQ(card->unitControl()->selected(), 0);
    EXPECT_EQ(card->orderMenu()->currentText(), "First to last");
    // Removes the curve set by the click above, which a new preset keeps. The unit is then the
    // only option, and the check that the options disappear depends on that.
    editor.applyWithoutUndo([](Project& p) { p.timeline.tracks.mutableAt(1).clips.mutableAt(0).motionInOptions.reset(); });
    settle();
    const std::size_t entries = editor.getHistory().applied.size();
    reveal(current().tuningCard()->unitControl());
    testing::click(current().tuningCard()->unitControl(),
                   current().tuningCard()->unitControl()->segmentRect(1).center());
    settle();
    EXPECT_EQ(clipAt(1, 0).motionInOptions->unit, TextUnit::word);
    testing::click(current().tuningCard()->unitControl(),
                   current().tuningCard()->unitControl()->segmentRect(0).center());
    settle();
    // Going back to the first segment returns the unit to its default, which leaves no option to
    // store. Both clicks still count, which makes two entries.
    EXPECT_FALSE(clipAt(1, 0).motionInOptions);
    EXPECT_EQ(editor.getHistory().applied.size(), entries + 2);
    EXPECT_EQ(editor.getHistory().applied.back(), "Letters");

    // Slide up on the title has no text rows; on the picture no Letters family at all.
    press(current().tile("Slide up"));
    // The rows for text belong to the preset and not to the clip: the title still has letters, but
    // Slide up moves it as a whole.
    EXPECT_FALSE(current().tuningCard()->unitControl());
    testing::saveShot(grab(*inspector_), "animation-editor-tuning");
}

TEST_F(AnimationEditorTest, ThePreviewBoxPlaysOnlyWhileShown) {
    ProjectEditor& editor = openClips({animPicture(0, 2)});
    editor.applyWithoutUndo([](Project& p) { p.timeline.tracks.mutableAt(0).clips.mutableAt(0).motionIn = MotionPreset::fade; });
    AnimationEditor& anim = inspect(editor, {clipAt(0, 0).id});
    ASSERT_TRUE(anim.preview()->isTicking());
    // Long enough for several frames, so the count below proves that the box plays and did not
    // just draw once.
    advance(0.2);
    EXPECT_GT(anim.preview()->renderCount(), 3u);
    // Another tab: the editor goes; a hidden inspector stops the preview.
    inspector_->hide();
    // Hiding stops the ticking at once, without waiting for events, and the count must then stand
    // still for a full second.
    EXPECT_FALSE(current().preview()->isTicking());
    const std::uint64_t shown = current().preview()->renderCount();
    advance(1);
    EXPECT_EQ(current().preview()->renderCount(), shown);
    inspector_->show();
    settle();
    // Showing the inspector again is enough to restart the preview; nothing is selected anew.
    EXPECT_TRUE(current().preview()->isTicking());
    // Tiles at rest rendered their still once each and no more.
    const int rest = renders;
    advance(0.5);
    // The limit leaves room for the preview's own frames in half a second. With 29 tiles on show,
    // another round of their stills would go past it.
    EXPECT_LE(renders - rest, 17);
}

}  // namespace
}  // namespace pelmora
