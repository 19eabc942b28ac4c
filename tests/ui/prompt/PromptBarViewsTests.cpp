// The prompt bar's two layouts on real models and editors, driven by synthetic input: typing
// and sending, the chips and composer requests, the options menu and its settings, the compact
// bar's rows, paperclip and reactions to the editor, and the send button's pixels.

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QGraphicsDropShadowEffect>
#include <QMenu>
#include <QTest>

#include "editor/AgentMarks.h"
#include "support/ui/UiProbes.h"
#include "ui/home/HomeView.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/MontageWorkspace.h"
#include "ui/prompt/AgentLogView.h"
#include "ui/prompt/CompactPromptBar.h"
#include "ui/prompt/ProminentPromptBar.h"
#include "ui/prompt/PromptBarFixture.h"
#include "ui/prompt/PromptButtons.h"
#include "ui/prompt/PromptField.h"
#include "ui/prompt/PromptOptionsButton.h"
#include "ui/prompt/PromptStatusRows.h"

namespace pelmora {
namespace {

using testing::PromptBarTest;

// Gives the view tests a bar built on the model of its place and shown at a set size, a montage
// with two clips to select from, and a search through the options menu.
class PromptBarViewsTest : public PromptBarTest {
protected:
    // No test here waits for a result. A request that has started therefore stays in running(),
    // and the tests can count it and read its line after settle().
    void SetUp() override {
        PromptBarTest::SetUp();
        // Nothing answers: requests stay under way.
        fal.setStatusNames({"IN_PROGRESS"});
    }
    ProminentPromptBar& homeBar() {
        // The 880 is the same width that placementOf gives as maxWidth for homeMain; the size
        // passed to show is a little wider.
        auto& view = make<ProminentPromptBar>(bar(PromptPlace::homeMain), 880);
        return show(view, {900, 220});
    }
    // The view is built on the model that bar(place) hands out, so a test can put that model into
    // a chosen state before the view exists and see what building the view changes.
    CompactPromptBar& compact(PromptPlace place) {
        auto& view = make<CompactPromptBar>(bar(place), 0);
        return show(view, {720, 360});
    }
    // A montage with one picture clip and one colour clip.
    ProjectEditor& openMontageWithPicture() {
        ProjectEditor& editor = openProject("Clips", Workspace::montage);
        Clip picture;
        // This helper stores no asset under the random ID. That is enough here, because the
        // paperclip test depends on which kind of layer is selected, not on the picture itself.
        picture.layer.content = LayerContent::image(ImageContent{Uuid::random()});
        picture.duration = 2;
        Clip colour;
        colour.layer.content = LayerContent::color(Fill::color(RGBA{1, 0, 0, 1}));
        // Starts at the picture clip's duration, so the two clips follow each other without
        // overlapping.
        colour.start = 2;
        colour.duration = 2;
        // The assignment replaces the whole clip list of the main track, which fixes the order:
        // clips[0] is the picture and clips[1] the colour.
        editor.editProject("Clips", [&](Project& p) {
            p.timeline.tracks.mutableAt(p.timeline.findMainTrackIndex()).clips = {picture, colour};
        });
        return editor;
    }
    // Searches depth first and returns the first exact match, or nullptr. An entry that opens a
    // submenu is compared by its own text before its submenu is searched, so a title wins over a
    // row inside it.
    static QAction* findAction(QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions()) {
            if (action->text() == text) return action;
            if (action->menu())
                if (QAction* inner = findAction(action->menu(), text)) return inner;
        }
        return nullptr;
    }
};

// The cases run one after another on the same bar, and started carries over between them: a case
// that must not start anything has to leave the number of running requests where it was.
TEST_F(PromptBarViewsTest, TypingAndSendingFromTheHomeBar) {
    ProminentPromptBar& view = homeBar();
    PromptBarModel& home = view.model();
    ASSERT_EQ(home.mode(), PromptMode::image);
    struct Case {
        QString typed;
        bool lineBreak;
        bool starts;
        bool generateEnabled;
    };
    const Case cases[] = {
        {"   ", false, false, false},
        {"", true, false, true},  // a line break alone: Generate on, but nothing starts
        {"  a red fox  ", false, true, true},
    };
    int started = 0;
    for (const Case& c : cases) {
        // A prompt that was not sent stays in the field, so each case has to begin by emptying it.
        view.field()->clear();
        settle();
        QTest::keyClicks(view.field(), c.typed);
        // Shift keeps Return from sending, so this adds a line to the text; the plain Return
        // further down is the one that sends.
        if (c.lineBreak) QTest::keyClick(view.field(), Qt::Key_Return, Qt::ShiftModifier);
        settle();
        EXPECT_EQ(view.generateButton()->isEnabled(), c.generateEnabled) << c.typed.toStdString();
        // Read after settle(), so a refused Return is compared with what the model really held
        // rather than with the typed string.
        const std::string before = home.text();
        QTest::keyClick(view.field(), Qt::Key_Return);
        settle();
        if (c.starts) {
            ++started;
            EXPECT_EQ(home.text(), "");
            EXPECT_TRUE(view.field()->toPlainText().isEmpty());
        } else {
            EXPECT_EQ(home.text(), before);
        }
        EXPECT_EQ(static_cast<int>(home.running().size()), started);
    }
    ASSERT_EQ(home.running().size(), 1u);
    // The prompt was typed with two spaces on each side. The label carries it trimmed, behind the
    // title of the mode.
    EXPECT_EQ(home.running().front().label, "Image: a red fox");
    EXPECT_TRUE(view.runningLine()->isVisible());
    EXPECT_EQ(view.runningLine()->label(), "Image: a red fox");
    // A picture request from home made its square project in the design workspace.
    ASSERT_TRUE(app->getEditor());
    EXPECT_EQ(app->getEditor()->getProject().format.id, "square");
}

TEST_F(PromptBarViewsTest, ChipsFollowTheHomeModeAndComposerRequests) {
    // Set before the bar is built, so its first chips and its first mode already come from the
    // montage set: video, the first of the three.
    app->setHomeMode(Workspace::montage);
    ProminentPromptBar& view = homeBar();
    PromptBarModel& home = view.model();
    std::vector<std::string> titles;
    // Compared as an ordered list, because the steps below pick chips by index: 1 is Voice and 2
    // is Music.
    for (ModeChip* chip : view.chips()) titles.push_back(chip->text().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"Video", "Voice", "Music"}));
    EXPECT_EQ(home.mode(), PromptMode::video);
    EXPECT_TRUE(view.chips()[0]->isSelected());

    view.chips()[2]->click();
    settle();
    EXPECT_EQ(home.mode(), PromptMode::music);
    EXPECT_TRUE(view.field()->hasFocus());
    // The click on the chip gave the field focus. It is taken away so that the focus seen after
    // the next step can only come from the composer request.
    view.field()->clearFocus();
    EXPECT_FALSE(view.field()->hasFocus());

    app->setComposerRequest(ComposerRequest{Uuid::random(), PromptMode::voice});
    settle();
    EXPECT_EQ(home.mode(), PromptMode::voice);
    EXPECT_TRUE(view.chips()[1]->isSelected());
    EXPECT_TRUE(view.field()->hasFocus());
    // A request for a mode no chip shows is followed all the same.
    app->setComposerRequest(ComposerRequest{Uuid::random(), PromptMode::image});
    settle();
    EXPECT_EQ(home.mode(), PromptMode::image);
    // The design home mode gives two chips and moves the mode into them.
    home.setMode(PromptMode::music);
    // The design home offers image and sticker but not music, so the mode just set has no chip and
    // the bar falls back to the first one offered, image.
    app->setHomeMode(Workspace::design);
    settle();
    EXPECT_EQ(view.chips().size(), 2u);
    EXPECT_EQ(home.mode(), PromptMode::image);
}

// Both bars read the same settings, so a resolution picked in one appears in the text of the
// other. The aspect is held by each bar's own model and stays there.
TEST_F(PromptBarViewsTest, AChoiceInTheOptionsPersistsAndReachesTheOtherBarsButNotTheirAspect) {
    ProminentPromptBar& home = homeBar();
    CompactPromptBar& media = compact(PromptPlace::homeMedia);
    // With the user's key the price is in dollars; without it, in credits.
    EXPECT_EQ(home.options()->text().toStdString(), "Nano Banana 2 \xC2\xB7 \xE2\x89\x88 0.08 $");
    app->getGenerator().setOverrideFalKey(std::nullopt);
    // The menu is built again before it is searched, so the actions found belong to the state
    // after the key was taken away.
    home.options()->rebuildMenu();
    QAction* fourK = findAction(home.options()->menu(), "4K");
    ASSERT_TRUE(fourK);
    fourK->trigger();
    settle();
    EXPECT_EQ(settings->imageResolution(), "4K");
    // 4K costs twice the 0.08 of the default, so 0.16, shown as 64 credits. That is 400 credits to
    // the dollar, the rate that also turns a track of 0.02 into the 8 credits checked at the end.
    EXPECT_EQ(media.options()->text().toStdString(), "Nano Banana 2 \xC2\xB7 64 credits");
    EXPECT_EQ(home.options()->text(), media.options()->text());
    // Looks in the file itself, so a value kept only in memory would fail. Name and value are
    // searched for separately, which leaves the layout of the file open.
    const std::string stored = testing::promptFileBytes(defaultsFile());
    EXPECT_NE(stored.find("\"imageResolution\""), std::string::npos);
    EXPECT_NE(stored.find("\"4K\""), std::string::npos);
    // The rows of the menu: checked where the value is, priced per row.
    home.options()->rebuildMenu();
    QAction* checked = findAction(home.options()->menu(), "4K");
    ASSERT_TRUE(checked);
    EXPECT_TRUE(checked->isChecked());
    // This row stands for the "auto" aspect, which the home bar still has until the next step
    // picks 4:5.
    EXPECT_TRUE(findAction(home.options()->menu(), "Match the page")->isChecked());
    findAction(home.options()->menu(), "4:5")->trigger();
    EXPECT_EQ(home.model().aspect(), "4:5");
    EXPECT_EQ(media.model().aspect(), "auto");
    // Voice: the default marks no row; choosing Aria shows it.
    media.model().setMode(PromptMode::voice);
    settle();
    EXPECT_EQ(media.options()->text(), "Charlotte");
    media.options()->rebuildMenu();
    QAction* aria = findAction(media.options()->menu(), "Aria");
    ASSERT_TRUE(aria);
    // The bar already names Charlotte, yet no row in the group is checked until the user picks a
    // voice.
    for (QAction* row : aria->actionGroup()->actions()) EXPECT_FALSE(row->isChecked());
    aria->trigger();
    settle();
    EXPECT_EQ(media.options()->text(), "Aria");
    // Music: one line, no picker.
    media.model().setMode(PromptMode::music);
    media.options()->rebuildMenu();
    // A separator would count as an action too, so a size of 1 rules out everything but the line
    // itself.
    ASSERT_EQ(media.options()->menu()->actions().size(), 1);
    EXPECT_EQ(media.options()->menu()->actions()[0]->text().toStdString(),
              "30 s track \xC2\xB7 8 credits");
}

TEST_F(PromptBarViewsTest, TheCompactBarStartsInItsPlacesMode) {
    struct Case {
        PromptPlace place;
        PromptMode mode;
    };
    for (const Case& c : {Case{PromptPlace::montage, PromptMode::video},
                          Case{PromptPlace::design, PromptMode::image},
                          Case{PromptPlace::homeMedia, PromptMode::image}}) {
        // Music is not the starting mode of any of these places. The mode seen afterwards must
        // therefore have been set by building the view, not left over from the model.
        bar(c.place).setMode(PromptMode::music);
        CompactPromptBar& view = compact(c.place);
        EXPECT_EQ(view.model().mode(), c.mode);
        EXPECT_EQ(view.modeMenu()->text().toStdString(), getTitle(c.mode));
    }
    // Its menu offers every mode, the agent last.
    CompactPromptBar& view = compact(PromptPlace::montage);
    // The six entries are the five modes that placementOf lists for the compact places, plus the
    // agent, which it lists for none.
    const auto actions = view.modeMenu()->menu()->actions();
    ASSERT_EQ(actions.size(), 6);
    EXPECT_EQ(actions.back()->text(), "Agent");
    actions.back()->trigger();
    EXPECT_EQ(view.model().mode(), PromptMode::agent);
}

TEST_F(PromptBarViewsTest, ThePaperclipShowsForOneSelectedPictureInPictureAndVideoModes) {
    ProjectEditor& editor = openMontageWithPicture();
    CompactPromptBar& view = compact(PromptPlace::montage);
    // The steps below change the selection, the mode and the switch but not the timeline, so the
    // clip IDs read through this reference stay valid throughout.
    const auto& clips = editor.getProject().timeline.tracks[editor.getProject().timeline.findMainTrackIndex()].clips;
    struct Case {
        std::set<Uuid> selected;
        PromptMode mode;
        bool shows;
    };
    // The paperclip needs three things at once: exactly one selected clip, a picture in it, and
    // image or video mode. The refused cases break these in turn: voice by its mode, the pair by
    // its count, the colour clip by its kind and the last by having no selection.
    const Case cases[] = {
        {{clips[0].id}, PromptMode::video, true},
        {{clips[0].id}, PromptMode::image, true},
        {{clips[0].id}, PromptMode::voice, false},
        {{clips[0].id, clips[1].id}, PromptMode::video, false},
        {{clips[1].id}, PromptMode::image, false},
        {{}, PromptMode::image, false},
    };
    for (const Case& c : cases) {
        editor.setSelectedClips(c.selected);
        view.model().setMode(c.mode);
        settle();
        EXPECT_EQ(view.referenceSwitch()->isVisible(), c.shows)
            << c.selected.size() << " " << getRawValue(c.mode);
    }
    // The last case left nothing selected. Without a picture selected again the switch would stay
    // hidden, and its tips and click could not be tried.
    editor.setSelectedClips({clips[0].id});
    view.model().setMode(PromptMode::image);
    settle();
    EXPECT_EQ(view.referenceSwitch()->toolTip(), ReferenceSwitch::offHelp);
    view.referenceSwitch()->click();
    settle();
    EXPECT_TRUE(view.model().useReference());
    EXPECT_EQ(view.referenceSwitch()->toolTip(), ReferenceSwitch::onHelp);
    // Kept while hidden.
    view.model().setMode(PromptMode::voice);
    settle();
    EXPECT_FALSE(view.referenceSwitch()->isVisible());
    EXPECT_TRUE(view.model().useReference());
}

TEST_F(PromptBarViewsTest, MarksSwitchToTheAgentAndTheChipRemovesThem) {
    ProjectEditor& editor = openProject("Marks", Workspace::montage);
    CompactPromptBar& view = compact(PromptPlace::montage);
    EXPECT_EQ(view.model().mode(), PromptMode::video);
    EXPECT_FALSE(view.marksChip()->isVisible());
    editor.setIsMarking(true);
    settle();
    EXPECT_EQ(view.model().mode(), PromptMode::agent);
    // The three points belong to one stroke, which is why the chip speaks of 1 mark.
    editor.addAgentMark({{0.2, 0.2}, {0.4, 0.4}, {0.5, 0.3}});
    settle();
    ASSERT_TRUE(view.marksChip()->isVisible());
    EXPECT_EQ(view.marksChip()->text(), "The agent sees: 1 mark drawn");
    ASSERT_TRUE(view.marksChip()->removeButton()->isVisible());
    EXPECT_EQ(view.marksChip()->removeButton()->toolTip(), MarksChip::removeHelp);
    // The button does two things: it deletes the marks and also ends marking, so the chip has no
    // reason left to show.
    view.marksChip()->removeButton()->click();
    settle();
    EXPECT_TRUE(editor.getAgentMarks().empty());
    EXPECT_FALSE(editor.getIsMarking());
    EXPECT_FALSE(view.marksChip()->isVisible());
    // Marking off changes no mode.
    view.model().setMode(PromptMode::music);
    editor.setIsMarking(true);
    // Marking goes off again before settle() runs. The short time it was on must still have moved
    // the bar from music to the agent; a bar that looked only at the final state would have stayed
    // in music.
    editor.setIsMarking(false);
    settle();
    EXPECT_EQ(view.model().mode(), PromptMode::agent);
}

TEST_F(PromptBarViewsTest, APromptFocusRequestFocusesTheFieldInPictureMode) {
    ProjectEditor& editor = openProject("Focus", Workspace::design);
    CompactPromptBar& view = compact(PromptPlace::design);
    // Image is the mode this place starts in, so the test first moves away from it; otherwise the
    // switch made by the request could not be seen.
    view.model().setMode(PromptMode::agent);
    // Puts the focus on the bar itself, not on its field, so the field can gain it only through
    // the request.
    view.setFocus();
    settle();
    EXPECT_FALSE(view.field()->hasFocus());
    // The request is a counter rather than a flag: a value different from the last one asks for
    // focus, and nothing has to be reset afterwards.
    editor.setPromptFocus(editor.getPromptFocus() + 1);
    settle();
    EXPECT_EQ(view.model().mode(), PromptMode::image);
    EXPECT_TRUE(view.field()->hasFocus());
}

TEST_F(PromptBarViewsTest, TheRunningLineCountsTheOthers) {
    openProject("Busy", Workspace::montage);
    CompactPromptBar& view = compact(PromptPlace::montage);
    EXPECT_FALSE(view.runningLine()->isVisible());
    send(view.model(), PromptMode::image, "one");
    settle();
    EXPECT_TRUE(view.runningLine()->isVisible());
    EXPECT_EQ(view.runningLine()->label(), "Image: one");
    EXPECT_EQ(view.runningLine()->countText(), "");
    send(view.model(), PromptMode::image, "two");
    send(view.model(), PromptMode::music, "three");
    settle();
    EXPECT_EQ(view.runningLine()->label(), "Image: one");
    // Three requests are running, whatever their modes. The line names the oldest and counts the
    // other two.
    EXPECT_EQ(view.runningLine()->countText(), "+2");
}

TEST_F(PromptBarViewsTest, TheSendButtonLightsWithText) {
    CompactPromptBar& view = compact(PromptPlace::homeMedia);
    SendButton* send = view.sendButton();
    const QRectF circle = send->circleRect();
    // A point of the circle away from the sparkle.
    const QPoint inside = circle.center().toPoint() + QPoint(0, 12);
    // Taken while the field is still empty. The same point is read again from a second picture
    // once there is text, so the two colours can be compared.
    const QImage faint = testing::grabWidget(send);
    ASSERT_TRUE(send->graphicsEffect());
    // The effect is present from the start and is only switched on and off with the light, so its
    // existence alone says nothing about the glow.
    EXPECT_FALSE(send->graphicsEffect()->isEnabled());
    const QColor off = testing::colourAt(faint, inside);
    EXPECT_FALSE(send->isEnabled());
    // Lightness runs from 0 to 255. The limits of 120 here and 200 for the lit button lie far
    // apart, so small differences in rendering do not decide the result.
    EXPECT_LT(off.lightness(), 120);
    view.field()->setFocus();
    QTest::keyClicks(view.field(), "a red fox");
    settle();
    EXPECT_TRUE(send->isEnabled());
    EXPECT_TRUE(send->isLit());
    const QImage lit = testing::grabWidget(send);
    const QColor on = testing::colourAt(lit, inside);
    EXPECT_GT(on.lightness(), 200);
    EXPECT_GT(on.blue(), on.red());  // the bright fill's bottom leans blue
    // The glow: the sky shadow around the lit circle, none around the faint one.
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(send->graphicsEffect());
    // The cast gives null for any other kind of effect, so this must hold before the colour and
    // offset are read.
    ASSERT_TRUE(shadow);
    EXPECT_TRUE(shadow->isEnabled());
    EXPECT_EQ(shadow->color(), withAlpha(Theme::accent(), 0.5));
    // With no offset the shadow spreads evenly to all sides and reads as a glow.
    EXPECT_EQ(shadow->offset(), QPointF(0, 0));
    // The sparkle in ink at the centre.
    EXPECT_LT(testing::colourAt(lit, circle.center().toPoint()).lightness(), 60);
    // Clicking sends.
    send->click();
    settle();
    EXPECT_EQ(view.model().running().size(), 1u);
    // Sending empties the field, and without text the button goes faint again.
    EXPECT_FALSE(send->isLit());
}

}  // namespace
}  // namespace pelmora
