// The animate sheet on a real editor: the beat switch, the scope, the quick style as one undo
// step, "Direct with Claude" without a model and against a Messages service on 127.0.0.1 (its
// progress shown, one undo entry), the sheet closed while Claude works, and the sheet opened
// from the timeline's "Animate".

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include <QDialog>
#include <QLabel>
#include <QPointer>

#include "cloud/ClaudeClient.h"
#include "editor/MotionDirectorAI.h"
#include "editor/ProjectEditor.h"
#include "model/Json.h"
#include "platform/ScratchFolder.h"
#include "platform/net/Endpoints.h"
#include "platform/secrets/TestKeyring.h"
#include "support/EventLoopWait.h"
#include "support/HttpTestServer.h"
#include "ui/kit/Controls.h"
#include "ui/kit/GrowingTextField.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Switch.h"
#include "ui/kit/Theme.h"
#include "ui/montage/AnimateSheet.h"
#include "ui/montage/MontageUiFixture.h"
#include "ui/montage/TimelineToolbar.h"
#include "ui/montage/TimelineView.h"
#include "ui/montage/inspector/MotionPreview.h"

namespace pelmora {
namespace {

// The Messages service: motion plans in turn, each held back until the test lets it go.
class HeldMotionPlans {
public:
    // Each request raises asked_ and then waits until released_ has caught up: the first waits for
    // released_ to reach 1, the second for 2. The wait compares with the current asked_, so the
    // counting fits requests that come one after another. After 30 s a request is answered anyway,
    // which keeps a forgotten release from hanging the test run.
    HeldMotionPlans()
        : server_([this](const testing::RawHttpServer::Request&) {
              std::unique_lock lock(mutex_);
              ++asked_;
              changed_.notify_all();
              // The wait gives up the mutex while it sleeps, which is what lets asked() and
              // releaseOne() in while a request is held.
              changed_.wait_for(lock, std::chrono::seconds(30), [&] { return released_ >= asked_; });
              // With the script used up the answer is still a 200, but an empty object without any
              // content.
              if (plans_.empty()) return testing::RawHttpServer::reply(200, "{}");
              std::string next = testing::RawHttpServer::reply(200, plans_.front());
              plans_.pop_front();
              return next;
          }) {}
    // A request still held when the test ends would otherwise sit out the rest of its 30 s.
    ~HeldMotionPlans() { releaseAll(); }
    // Wraps each plan as a finished Messages reply. The plan is dumped to a string first and
    // placed in a text block, so the client has to parse it out of the model's text as it would a
    // real answer. Plans are added behind those already waiting and used in that order.
    void script(std::vector<Json> plans) {
        std::lock_guard lock(mutex_);
        for (const Json& plan : plans)
            plans_.push_back(Json{{"content", Json::array({{{"type", "text"}, {"text", plan.dump()}}})},
                                  {"stop_reason", "end_turn"}}
                                 .dump());
    }
    // Lets the next held request answer.
    void releaseOne() {
        std::lock_guard lock(mutex_);
        ++released_;
        changed_.notify_all();
    }
    void releaseAll() {
        std::lock_guard lock(mutex_);
        // Far above the number of requests a test here makes, so the held request and those that
        // follow it pass without another release.
        released_ = 1000;
        changed_.notify_all();
    }
    int asked() {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    std::string url() const { return server_.url(); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> plans_;
    int asked_ = 0;
    int released_ = 0;
    // Declared last on purpose: the handler uses the mutex, the queue and the counters, which are
    // therefore built before the server and destroyed after it.
    testing::RawHttpServer server_;
};

// A plan that gives one clip an entrance of 0.6 s. Only the clip, the preset and the notes vary,
// so a test can tell from the clip and from the status text which of two plans took effect.
Json entrancePlan(const Uuid& id, const char* preset, const char* notes) {
    return Json{{"notes", notes},
                {"motion_blur", true},
                {"clips", {{{"clip_id", id.toString()},
                            {"in", {{"preset", preset}, {"duration", 0.6}, {"curve", "auto"}, {"intensity", 1},
                                    {"unit", "auto"}, {"order", "auto"}, {"overlap", -1}}}}}}};
}

// Fixture that replaces the two slow or outside parts of the sheet: the still renderer gives a
// flat picture, and the Messages address points at the held plans. Tests that need an answer from
// Claude call useKey() first and skip themselves when it returns false.
class AnimateSheetTest : public testing::MontageUiTest {
protected:
    void SetUp() override {
        MontageUiTest::SetUp();
        // stillRenderer() returns a reference to the renderer shared by the whole process, so the
        // old one is kept here and put back in TearDown.
        saved_ = MotionPreview::stillRenderer();
        MotionPreview::stillRenderer() = [](const Project&, double, double) {
            QImage picture(300, 167, QImage::Format_RGBA8888_Premultiplied);
            picture.fill(Qt::darkMagenta);
            return std::optional<QImage>(picture);
        };
    }
    void TearDown() override {
        // The sheet holds a plain pointer to the client owned by this fixture, so it is taken away
        // before the client is destroyed. The key is cleared only if this test stored one.
        AnimateSheet::setClaudeClient(nullptr);
        if (keyed_) settings->setAnthropicKey("");
        MotionPreview::stillRenderer() = saved_;
        MontageUiTest::TearDown();
    }
    // Stores a test key and hands the sheet a client that uses it. The lock is taken before the
    // keyring is written and stays with the fixture, so it is still held when TearDown removes the
    // key. Without the test keyring nothing is touched and the answer is false.
    bool useKey() {
        if (!testing::hasTestKeyring()) return false;
        lock_.emplace();
        keyed_ = settings->setAnthropicKey("sk-test");
        claude.emplace(*settings, *account, HttpClient::shared());
        AnimateSheet::setClaudeClient(&*claude);
        return keyed_;
    }
    // Three markers with the editor's own beat label, added without an undo entry.
    void addBeats(ProjectEditor& editor) {
        editor.applyWithoutUndo([](Project& p) {
            for (double beat : {0.5, 1.0, 1.5})
                p.timeline.markers.push_back(Marker{Uuid::random(), beat, std::string(ProjectEditor::beatLabel)});
        });
        settle();
    }
    // Makes a new sheet at each call, so a test can compare one opened before a change with one
    // opened after it.
    AnimateSheet& sheetOn(ProjectEditor& editor) {
        return show(make<AnimateSheet>(editor), QSize(AnimateSheet::sheetWidth, 520));
    }
    // The reference leads into the live project. A test that wants to compare a clip with its
    // earlier state has to copy it.
    const Clip& mainClip(ProjectEditor& editor, std::size_t index) {
        return editor.getProject().timeline.tracks[editor.getProject().timeline.findMainTrackIndex()].clips[index];
    }
    static void press(QAbstractButton* button) {
        ASSERT_TRUE(button && button->isVisible() && button->isEnabled());
        testing::click(button, QRectF(button->rect()).center());
        settle();
    }

    // Has to stay above endpoint_, whose initializer reads the address of this server; members are
    // built in the order of their declaration.
    HeldMotionPlans plans;
    // In force for the life of the fixture, and so before any test creates its client.
    testing::ScopedEnvironment endpoint_{Endpoints::anthropicVariable, plans.url()};
    std::optional<ClaudeClient> claude;
    std::optional<testing::KeyringLock> lock_;
    bool keyed_ = false;

private:
    MotionPreview::StillRenderer saved_;
};

TEST_F(AnimateSheetTest, TheBeatSwitchFollowsTheBeatMarkers) {
    ProjectEditor& editor = openMontage();
    AnimateSheet& without = sheetOn(editor);
    EXPECT_FALSE(without.onBeatSwitch()->isOn());
    EXPECT_FALSE(without.onBeatSwitch()->isEnabled());
    EXPECT_EQ(without.onBeatSwitch()->toolTip(), AnimateSheet::noBeatHelp);
    // Without beats the effective value is off, as the switch is; after the markers are added a
    // new sheet starts with both on, and pressing the switch turns the effective value off again.
    EXPECT_FALSE(without.effectiveOnBeat());
    EXPECT_EQ(without.cards().size(), 6u);
    EXPECT_TRUE(without.cards()[0]->isSelected());
    EXPECT_FALSE(without.statusRow()->isVisible());
    // Nothing selected: no scope picker.
    EXPECT_FALSE(without.scopePicker()->isVisible());

    addBeats(editor);
    AnimateSheet& with = sheetOn(editor);
    EXPECT_TRUE(with.onBeatSwitch()->isOn());
    EXPECT_TRUE(with.onBeatSwitch()->isEnabled());
    EXPECT_EQ(with.onBeatSwitch()->toolTip(), AnimateSheet::beatHelp);
    EXPECT_TRUE(with.effectiveOnBeat());
    press(with.onBeatSwitch());
    EXPECT_FALSE(with.effectiveOnBeat());
    testing::saveShot(grab(with), "animate-sheet");
}

TEST_F(AnimateSheetTest, AQuickStyleIsOneUndoStep) {
    ProjectEditor& editor = openMontage();
    const Project before = editor.getProject();
    AnimateSheet& sheet = sheetOn(editor);
    MotionStyleCard* glitch = sheet.cards()[4];
    // Guards the fixed index 4: if the cards change order, the test stops here instead of failing
    // on the texts below.
    ASSERT_EQ(glitch->style(), MotionStyle::glitch);
    press(glitch);
    EXPECT_EQ(sheet.style(), MotionStyle::glitch);
    EXPECT_TRUE(glitch->isSelected());
    EXPECT_FALSE(sheet.cards()[0]->isSelected());
    EXPECT_EQ(editor.getProject(), before);  // choosing a card changes nothing

    press(sheet.quickButton());
    EXPECT_EQ(sheet.result(), std::optional<std::string>("Glitch: RGB splits, decodes and hard cuts."));
    EXPECT_TRUE(sheet.statusRow()->isVisible());
    EXPECT_EQ(sheet.statusLabel()->text(), "Glitch: RGB splits, decodes and hard cuts.");
    EXPECT_NE(editor.getProject(), before);
    // The whole run is a single entry, so one undo has to bring back a project equal to the copy
    // taken at the start.
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Animate: Glitch"});
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);
}

TEST_F(AnimateSheetTest, SelectedClipsAnimatesOnlyThose) {
    ProjectEditor& editor = openMontage();
    // A copy, not a reference, since it is compared with the same clip after the run.
    const Clip second = mainClip(editor, 1);
    editor.setSelectedClips({mainClip(editor, 0).id});
    settle();
    AnimateSheet& sheet = sheetOn(editor);
    ASSERT_TRUE(sheet.scopePicker()->isVisible());
    // The second segment limits the run to the selected clips.
    testing::click(sheet.scopePicker(), sheet.scopePicker()->segmentRect(1).center());
    settle();
    EXPECT_EQ(sheet.targetIDs(), std::optional<std::set<Uuid>>(std::set<Uuid>{mainClip(editor, 0).id}));
    press(sheet.quickButton());
    EXPECT_NE(mainClip(editor, 0).motionIn, MotionPreset::none);
    EXPECT_EQ(mainClip(editor, 1), second);

    // With the selection cleared the run covers the whole video.
    editor.setSelectedClips({});
    settle();
    EXPECT_FALSE(sheet.scopePicker()->isVisible());
    // An empty optional, not an empty set, stands for the whole video. It applies although the
    // picker was last left on the selected clips.
    EXPECT_FALSE(sheet.targetIDs());
}

TEST_F(AnimateSheetTest, WithoutALanguageModelTheMessageShowsInRed) {
    // Where there is a keyring it could hold a key or a session, and either would give the run a
    // language model; both are removed under the lock.
    if (testing::hasTestKeyring()) {
        lock_.emplace();
        settings->setAnthropicKey("");
        // Nor a session of the cloud another program left in the keyring.
        account->signOut();
    }
    ProjectEditor& editor = openMontage();
    claude.emplace(*settings, *account, HttpClient::shared());
    AnimateSheet::setClaudeClient(&*claude);
    AnimateSheet& sheet = sheetOn(editor);
    press(sheet.directButton());
    ASSERT_TRUE(testing::runEventsUntil([&] { return !sheet.busy(); }));
    ASSERT_TRUE(sheet.error());
    EXPECT_EQ(*sheet.error(), "Directing with Claude needs Claude: " + account->claudeAccessHint() +
                                  ". The quick style works without it.");
    EXPECT_FALSE(sheet.result());
    EXPECT_EQ(sheet.statusLabel()->text().toStdString(), *sheet.error());
    EXPECT_TRUE(sheet.statusLabel()->styleSheet().contains(Theme::red().name()));
    EXPECT_TRUE(sheet.directButton()->isEnabled());
    EXPECT_FALSE(editor.canUndo());
    // The run stops before any request is sent, and the check above shows that it leaves nothing
    // to undo.
    EXPECT_EQ(plans.asked(), 0);
}

TEST_F(AnimateSheetTest, ClaudeDirectsTheMotionThroughTheSheet) {
    if (!useKey()) GTEST_SKIP() << "needs the throwaway keyring: run through scripts/with-keyring.sh";
    ProjectEditor& editor = openMontage();
    const Project before = editor.getProject();
    const Uuid first = mainClip(editor, 0).id;
    // One run asks twice, first for a design and then for a refinement of it. The plans differ in
    // preset and notes, so the checks below can show that the second one won.
    plans.script({entrancePlan(first, "fade", "Calm and clear."), entrancePlan(first, "zoomIn", "Softer now.")});
    AnimateSheet& sheet = sheetOn(editor);
    sheet.directionField()->setPlainText("  slow it down ");
    press(sheet.directButton());
    // The first request is now held, which keeps the sheet in its designing state while the texts
    // and buttons are checked.
    ASSERT_TRUE(testing::runEventsUntil([&] { return plans.asked() == 1; }));
    EXPECT_EQ(sheet.busy(), std::optional<std::string>(MotionDirector::kDesigningText));
    EXPECT_EQ(sheet.statusLabel()->text().toStdString(), std::string(MotionDirector::kDesigningText));
    EXPECT_FALSE(sheet.quickButton()->isEnabled());
    EXPECT_FALSE(sheet.directButton()->isEnabled());
    plans.releaseOne();
    ASSERT_TRUE(testing::runEventsUntil([&] { return plans.asked() == 2; }));
    EXPECT_EQ(sheet.busy(), std::optional<std::string>(MotionDirector::kRefiningText));
    plans.releaseOne();
    ASSERT_TRUE(testing::runEventsUntil([&] { return !sheet.busy(); }));
    EXPECT_EQ(sheet.result(), std::optional<std::string>("Softer now."));
    EXPECT_FALSE(sheet.error());
    EXPECT_TRUE(sheet.directButton()->isEnabled());
    EXPECT_EQ(mainClip(editor, 0).motionIn, MotionPreset::zoomIn);
    // Two plans arrived but the history has one entry, and a single undo returns to the project
    // from before the run.
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Animate with AI"});
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);
}

// Closed while Claude works: the run lands on its editor, and nothing is written into the
// sheet that is gone.
TEST_F(AnimateSheetTest, ClosingTheSheetMidRunDropsOnlyItsStatus) {
    if (!useKey()) GTEST_SKIP() << "needs the throwaway keyring: run through scripts/with-keyring.sh";
    ProjectEditor& editor = openMontage();
    const Uuid first = mainClip(editor, 0).id;
    plans.script({entrancePlan(first, "pop", "Bouncy."), entrancePlan(first, "zoomIn", "Softer.")});
    mainWindow();
    editor.setShowsAnimate(true);
    settle();
    TimelineToolbar* toolbar = mainWindow().findChild<TimelineToolbar*>();
    ASSERT_TRUE(toolbar);
    // A QPointer becomes null when the dialog is deleted, which is how the check after closing can
    // tell that it is gone and not merely hidden.
    QPointer<QDialog> dialog = toolbar->sheet(TimelineToolbar::Sheet::animate);
    ASSERT_TRUE(dialog);
    auto* sheet = dialog->findChild<AnimateSheet*>();
    ASSERT_TRUE(sheet);
    press(sheet->directButton());
    ASSERT_TRUE(testing::runEventsUntil([&] { return plans.asked() == 1; }));
    // Pressed while the first request is still held, so the rest of the run takes place without
    // the sheet.
    press(sheet->closeButton());
    EXPECT_FALSE(dialog);
    EXPECT_FALSE(editor.getShowsAnimate());
    // Frees the refinement along with the first request, since the test has nothing to look at
    // between the two.
    plans.releaseAll();
    // Both plans land on the editor, still open, as one entry.
    ASSERT_TRUE(testing::runEventsUntil([&] { return mainClip(editor, 0).motionIn == MotionPreset::zoomIn; }));
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Animate with AI"});
    // Runs what is left of the work and its events, so that a late write into the deleted sheet
    // would happen inside this test.
    testing::drainBackgroundWork();
    settle();
}

TEST_F(AnimateSheetTest, TheTimelinesAnimateOpensTheSheet) {
    ProjectEditor& editor = openMontage();
    mainWindow();
    TimelineToolbar* toolbar = mainWindow().findChild<TimelineToolbar*>();
    ASSERT_TRUE(toolbar);
    // The cast gives null if the control at this index is not a button, and press() then reports
    // it.
    auto* animate = qobject_cast<QAbstractButton*>(toolbar->control(18));
    press(animate);
    EXPECT_TRUE(editor.getShowsAnimate());
    QDialog* dialog = toolbar->sheet(TimelineToolbar::Sheet::animate);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(dialog->findChild<AnimateSheet*>());
    EXPECT_FALSE(app->getToast());
    testing::saveShot(grab(*dialog), "animate-sheet-dialog");
    // Closing from inside the sheet has to reset both sides: the editor's flag and the toolbar's
    // dialog.
    press(dialog->findChild<AnimateSheet*>()->closeButton());
    EXPECT_FALSE(editor.getShowsAnimate());
    EXPECT_FALSE(toolbar->sheet(TimelineToolbar::Sheet::animate));
}

}  // namespace
}  // namespace pelmora
