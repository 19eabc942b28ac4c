// The rush sheet on a real editor over a pocketsphinx-testdata recording muxed into a
// full-size movie: its sentences, summary and length texts, a checkbox striking its words,
// "Refine with Claude" against a Messages service on 127.0.0.1 (merged into the plan, and
// dropped after a language change), no button without Claude, the apply's toast, and the
// sheet opened from the timeline's "AI rough cut".

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QSlider>

#include "autoedit/MusicEditMedia.h"
#include "autoedit/TalkPlan.h"
#include "cloud/ClaudeClient.h"
#include "editor/ProjectEditor.h"
#include "model/Json.h"
#include "model/Timecode.h"
#include "platform/net/Endpoints.h"
#include "platform/secrets/TestKeyring.h"
#include "state/MediaLibrary.h"
#include "support/WhisperTestModel.h"
#include "support/EventLoopWait.h"
#include "support/HttpTestServer.h"
#include "support/SpeechFixtures.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Switch.h"
#include "ui/montage/MontageUiFixture.h"
#include "ui/montage/RushSheet.h"
#include "ui/montage/TimelineToolbar.h"

namespace pelmora {
namespace {

// The Messages service: rush plans in turn, each held back until the test lets it go.
class HeldRushReplies {
public:
    // The handler blocks while it waits, so it has to run on another thread than the test, whose
    // event loop must go on. That is why the counters and the replies are kept under the mutex.
    HeldRushReplies()
        : server_([this](const testing::RawHttpServer::Request&) {
              std::unique_lock lock(mutex_);
              // Counted before the wait, so asked() tells the test that a request has arrived
              // while its reply is still held back.
              ++asked_;
              changed_.notify_all();
              // Waiting gives up the lock, so script, asked and releaseAll work meanwhile. After
              // 60 seconds the reply goes out anyway, so a test that forgets to release cannot
              // block the server for good.
              changed_.wait_for(lock, std::chrono::seconds(60), [&] { return released_ >= asked_; });
              // With nothing scripted the answer is a successful but empty object, which holds no
              // plan.
              if (replies_.empty()) return testing::RawHttpServer::reply(200, "{}");
              std::string next = testing::RawHttpServer::reply(200, replies_.front());
              replies_.pop_front();
              return next;
          }) {}
    // Lets a handler that is still waiting finish at once, before the server member is destroyed.
    ~HeldRushReplies() { releaseAll(); }
    void script(const Json& plan) {
        std::lock_guard lock(mutex_);
        // The plan is JSON inside JSON: it is dumped to a string and put in the text block of a
        // Messages answer, as the model would write it.
        replies_.push_back(Json{{"content", Json::array({{{"type", "text"}, {"text", plan.dump()}}})},
                                {"stop_reason", "end_turn"}}
                               .dump());
    }
    // Holds the requests that come from now on.
    void holdNext() {
        std::lock_guard lock(mutex_);
        // After releaseAll the limit is 1000. With one request answered it drops to 1, so the next
        // request, counted as 2, waits.
        released_ = asked_;
    }
    void releaseAll() {
        std::lock_guard lock(mutex_);
        // Far above the number of requests a test makes, so later ones pass without waiting until
        // holdNext lowers the limit again.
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
    std::deque<std::string> replies_;
    int asked_ = 0;
    int released_ = 0;
    // Declared last, so it is built after the mutex, condition and counters its handler uses, and
    // destroyed before them.
    testing::RawHttpServer server_;
};

// Text and times are derived from the words, which must not be empty because front() and back()
// are read. Words join with single spaces: "um", "go", "on" give "um go on", from 0 to 1.5. The
// list is moved into the sentence last, after these reads.
Sentence rushSentence(std::int64_t id, std::vector<TranscriptWord> words) {
    Sentence sentence;
    sentence.id = id;
    for (const TranscriptWord& word : words) sentence.text += (sentence.text.empty() ? "" : " ") + word.text;
    sentence.start = words.front().start;
    sentence.end = words.back().end;
    sentence.words = std::move(words);
    return sentence;
}

class RushSheetTest : public testing::MontageUiTest {
protected:
    // Other test programs store a key in the shared keyring while they hold its lock, and the
    // settings read the key once, when the fixture makes them: held from before then, the sheet
    // sees only this test's key.
    void SetUp() override {
        if (testing::hasTestKeyring()) lock_.emplace();
        MontageUiTest::SetUp();
    }
    // The sheet class holds a bare pointer to this fixture's client, so it is cleared before the
    // client dies. The key is removed while the settings still exist and the keyring lock is still
    // held, and only if this test stored one.
    void TearDown() override {
        RushSheet::setClaudeClient(nullptr);
        if (keyed_) settings->setAnthropicKey("");
        MontageUiTest::TearDown();
    }
    // False means that there is no throwaway keyring or that the key could not be stored; the
    // caller then skips. The client is made after the key is in the settings.
    bool useKey() {
        if (!testing::hasTestKeyring()) return false;
        keyed_ = settings->setAnthropicKey("sk-test");
        useClient();
        return keyed_;
    }
    // The pointer handed over points into the optional member, so it stays valid until the fixture
    // goes. Used without useKey, it gives a client that has no key.
    void useClient() {
        claude.emplace(*settings, *account, HttpClient::shared());
        RushSheet::setClaudeClient(&*claude);
    }
    // The montage with one clip of a movie on its main track.
    ProjectEditor& openTalk(const std::string& movie) {
        const std::vector<Asset> assets =
            app->getLibrary().importFiles({testing::SpeechFixtures::get(movie)}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u);
        talk_ = assets.front();
        ProjectEditor& editor = openProject("Talk", Workspace::montage);
        // Set up outside the undo history, so the preparation leaves no step among those the tests
        // look at.
        editor.applyWithoutUndo([&](Project& p) {
            p.format = {"story", "Story", {1080, 1920}, "rectangle.portrait", false};
            // A plain colour clip serves as the frame: it fills the canvas and lasts as long as
            // the whole recording, and its content is then replaced by the movie.
            Clip clip = testing::makeColourClip(0, talk_.duration, {0, 0, 0, 1}, {{0, 0}, {1080, 1920}}, "Talk");
            clip.layer.content = LayerContent::video(MediaContent{talk_.id, {{0, 0}, {1, 1}}});
            // Kept because the sheet is opened for this clip and the expected plans are made with
            // its id.
            clipID_ = clip.id;
            Track& main = p.timeline.tracks.mutableAt(p.timeline.findMainTrackIndex());
            main.clips.push_back(clip);
            p.timeline.fps = 15;
        });
        settle();
        return editor;
    }
    // Uses the clip of openTalk unless another id is given, so openTalk has to run first. An id
    // that is not in the timeline gives the missing-clip case.
    RushSheet& sheetOn(ProjectEditor& editor, std::optional<Uuid> clip = std::nullopt) {
        return show(make<RushSheet>(editor, RushState{clip.value_or(clipID_)}), QSize(RushSheet::sheetWidth, 760));
    }
    // Waits for a plan or an error, so a failed transcription reports its message and not just a
    // timeout. A fatal assertion leaves this helper but not the test that called it.
    static void waitForPlan(RushSheet& sheet) {
        ASSERT_TRUE(testing::runEventsUntil([&] { return sheet.plan() || sheet.error(); }));
        ASSERT_FALSE(sheet.error()) << *sheet.error();
        settle();
    }
    static std::string text(QLabel* label) { return label->text().toStdString(); }
    // A real click at the centre, made after checking that the button is visible and enabled,
    // since a click on a disabled button would silently do nothing.
    static void press(QAbstractButton* button) {
        ASSERT_TRUE(button && button->isVisible() && button->isEnabled());
        testing::click(button, QRectF(button->rect()).center());
        settle();
    }
    // The ids match the two sentences of takes.mp4. The empty reason and the summary are there to
    // be passed over by the merge, while the title is to be taken. Word indices count from 0, so 3
    // is the last word of "Go forward 10 meters."
    static Json modelPlan() {
        return Json{{"decisions",
                     {{{"id", 0}, {"keep", true}, {"reason", "Clear opening"}, {"drop_words", {3}}},
                      {{"id", 1}, {"keep", false}, {"reason", ""}, {"drop_words", {0}}}}},
                    {"title", "Forward"},
                    {"summary", "One take"}};
    }

    HeldRushReplies replies;
    // Sends the client to the local server. It needs the address of replies, so it is declared
    // after it, and it is in place before any client is made.
    testing::ScopedEnvironment endpoint_{Endpoints::anthropicVariable, replies.url()};
    std::optional<ClaudeClient> claude;
    std::optional<testing::KeyringLock> lock_;
    bool keyed_ = false;
    Asset talk_;
    Uuid clipID_;
};

// These functions are static and work on plain values, so the test needs no fixture, recording or
// window.
TEST(RushSheetTexts, SummaryLengthMergeAndToast) {
    const Sentence first = rushSentence(0, {{"um", 0, 0.5}, {"go", 0.6, 1}, {"on", 1.1, 1.5}});
    const Sentence second = rushSentence(1, {{"so", 2, 2.5}, {"uh", 2.6, 3}});
    const Uuid clip = Uuid::random();
    RushPlan plan{clip, {{first, true, "1 hesitation", {0}}, {second, false, "Only hesitations", {1}}}, {}, "Kept"};
    // The second sentence's dropped word is no hesitation: the sentence goes whole.
    EXPECT_EQ(RushSheet::summaryText(plan), "2 sentences \xC2\xB7 1 left out \xC2\xB7 1 hesitations");
    // The sum of the spoken words, 2.2 s, without the pauses between them. Measuring each sentence
    // from start to end would give 1.5 + 1.0 = 2.5 s.
    EXPECT_DOUBLE_EQ(RushSheet::measureFullSpeech(clip, {first, second}), 0.5 + 0.4 + 0.4 + 0.5 + 0.4);
    // Whole seconds, rounded down: 2.2 becomes 0:02, and the kept "go" and "on" make less than one
    // second, so 0:00.
    EXPECT_EQ(RushSheet::timesText(2.2, plan), "0:02 \xE2\x86\x92 0:00");
    // A sentence left out has both words struck although its plan drops only one. The kept
    // sentence has just "um" struck.
    EXPECT_EQ(RushSheet::sentenceHtml(plan.decisions[1]).count(QStringLiteral("<s ")), 2);
    EXPECT_EQ(RushSheet::sentenceHtml(plan.decisions[0]).count(QStringLiteral("<s ")), 1);

    struct LengthRow {
        double target;
        double full;
        const char* shown;
    };
    // From 0.995 up the target counts as cleaning only. Below that the time is target times full,
    // rounded down: 0.99 × 100 is 99 s or 1:39, and 0.5 × 125 is 62.5 s or 1:02.
    for (const LengthRow& row : {LengthRow{1.0, 100, "Only clean it up"}, LengthRow{0.995, 100, "Only clean it up"},
                                 LengthRow{0.99, 100, "About 99 % \xC2\xB7 1:39"},
                                 LengthRow{0.5, 125, "About 50 % \xC2\xB7 1:02"},
                                 LengthRow{0.2, 60, "About 20 % \xC2\xB7 0:12"}})
        EXPECT_EQ(RushSheet::lengthText(row.target, row.full), row.shown) << row.target;

    // No plan yet: the model's taken whole, its summary too.
    RushPlan model{clip, {{first, false, "", {2}}, {second, true, "Best take", {0}}}, "Title", "Model summary"};
    EXPECT_EQ(RushSheet::takeRefinement(std::nullopt, model), model);
    // With a plan: keep from the model, local reasons kept where the model gave none, dropped
    // words joined, the title taken and the summary kept.
    const RushPlan merged = RushSheet::takeRefinement(plan, model);
    // The model's keep flags are the reverse of the plan's in both decisions, so taking either one
    // from the wrong side would show.
    EXPECT_FALSE(merged.decisions[0].keep);
    EXPECT_EQ(merged.decisions[0].reason, "1 hesitation");
    // The union of {0} from the plan and {2} from the model; for the second sentence it is {1} and
    // {0}.
    EXPECT_EQ(merged.decisions[0].dropWords, (std::set<std::int64_t>{0, 2}));
    EXPECT_TRUE(merged.decisions[1].keep);
    EXPECT_EQ(merged.decisions[1].reason, "Best take");
    EXPECT_EQ(merged.decisions[1].dropWords, (std::set<std::int64_t>{0, 1}));
    EXPECT_EQ(merged.title, std::optional<std::string>("Title"));
    EXPECT_EQ(merged.summary, std::optional<std::string>("Kept"));
    // A decision the model does not name stays as it was.
    RushPlan partial{clip, {{second, false, "x", {}}}, {}, {}};
    // The partial answer names sentence 1 alone, so decisions are matched by sentence id and not
    // by position: its first entry must not touch the plan's first.
    EXPECT_EQ(RushSheet::takeRefinement(plan, partial).decisions[0], plan.decisions[0]);

    TalkResult result;
    result.speechBefore = 75.2;
    result.durationAfter = 41;
    // Designs are named even at 0, whereas icons appear from 1 up and screenshots only when some
    // were asked for. 75.2 s is cut to 1:15.
    EXPECT_EQ(RushSheet::toastText(result, 0), "1:15 of speech \xE2\x86\x92 0:41 \xC2\xB7 0 designs");
    result.designs = 1;
    result.icons = 1;
    EXPECT_EQ(RushSheet::toastText(result, 0), "1:15 of speech \xE2\x86\x92 0:41 \xC2\xB7 1 designs, 1 3D icons");
    result.designs = 4;
    result.icons = 2;
    EXPECT_EQ(RushSheet::toastText(result, 0), "1:15 of speech \xE2\x86\x92 0:41 \xC2\xB7 4 designs, 2 3D icons");
    result.designs = 0;
    result.icons = 0;
    // An entry without a time counts as not placed, so two of the three requested make 2/3.
    result.screenshots = {{"a", 3.0}, {"b", std::nullopt}, {"c", 9.5}};
    EXPECT_EQ(RushSheet::toastText(result, 3),
              "1:15 of speech \xE2\x86\x92 0:41 \xC2\xB7 0 designs, 2/3 screenshots");
}

TEST_F(RushSheetTest, TheClipIsHeardPlannedAndAdjusted) {
    if (!std::filesystem::exists(testing::speechTestData / "goforward.raw"))
        GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    ProjectEditor& editor = openTalk("takes.mp4");
    // A full copy, compared at the end: listening, planning and adjusting must leave the project
    // alone until the apply.
    const Project before = editor.getProject();
    RushSheet& sheet = sheetOn(editor);
    EXPECT_EQ(sheet.language(), settings->transcriptionLocale());
    // Loading starts with the sheet itself, and the row is checked before the wait lets the
    // transcription finish.
    EXPECT_TRUE(sheet.loadingRow()->isVisible());
    waitForPlan(sheet);
    ASSERT_EQ(sheet.sentences().size(), 2u);
    EXPECT_EQ(sheet.sentences()[0].text, "Go forward 10 meters.");
    EXPECT_FALSE(sheet.loadingRow()->isVisible());
    EXPECT_FALSE(sheet.errorLabel()->isVisible());
    ASSERT_EQ(sheet.rows().size(), 2u);
    // The rules leave the earlier take out.
    EXPECT_EQ(text(sheet.summaryLabel()), "2 sentences \xC2\xB7 1 left out \xC2\xB7 0 hesitations");
    const double full = RushSheet::measureFullSpeech(clipID_, sheet.sentences());
    EXPECT_EQ(text(sheet.timesLabel()), RushSheet::timesText(full, *sheet.plan()));
    EXPECT_EQ(text(sheet.lengthLabel()), "Only clean it up");
    // With no target the sheet's plan is exactly what TalkEditor makes from the same sentences.
    EXPECT_EQ(*sheet.plan(), TalkEditor::makePlan(clipID_, sheet.sentences(), std::nullopt));
    EXPECT_FALSE(sheet.rows()[0]->checkBox()->isChecked());
    EXPECT_TRUE(sheet.rows()[0]->reasonLabel()->isVisible());
    // rfind with position 0 tests for a prefix; the time that follows depends on the recognition
    // and is left open.
    EXPECT_EQ(text(sheet.rows()[0]->reasonLabel()).rfind("Earlier take (said again at ", 0), 0u);

    // Half the speech: the percentage and half the time, and the plan for that target.
    sheet.lengthSlider()->setValue(500);
    settle();
    // The slider counts in thousandths, so 500 is a target of 0.5.
    EXPECT_DOUBLE_EQ(sheet.target(), 0.5);
    EXPECT_EQ(text(sheet.lengthLabel()), "About 50 % \xC2\xB7 " + formatTimecode(full * 0.5));
    // The planner takes its target in seconds of speech, not as a fraction, hence full × 0.5.
    EXPECT_EQ(*sheet.plan(), TalkEditor::makePlan(clipID_, sheet.sentences(), full * 0.5));
    // Back to the full length, so the checkbox step below starts from the plain plan again, with
    // the second take kept.
    sheet.lengthSlider()->setValue(1000);
    settle();
    EXPECT_EQ(text(sheet.lengthLabel()), "Only clean it up");

    // Unchecking the kept take strikes its words and moves the counts and the kept time.
    QCheckBox* keep = sheet.rows()[1]->checkBox();
    ASSERT_TRUE(keep->isChecked());
    testing::click(keep, QRectF(keep->rect()).center());
    settle();
    EXPECT_FALSE(sheet.plan()->decisions[1].keep);
    EXPECT_EQ(text(sheet.summaryLabel()), "2 sentences \xC2\xB7 2 left out \xC2\xB7 0 hesitations");
    // The full speech stays as it was; only the kept time falls to nothing.
    EXPECT_EQ(text(sheet.timesLabel()), formatTimecode(full) + " \xE2\x86\x92 0:00");
    // All four words are struck, since the sentence is out as a whole.
    EXPECT_EQ(sheet.rows()[1]->textLabel()->text().count(QStringLiteral("<s ")), 4);

    // Designs off: the 3D icons switch is disabled, keeps its value, and the apply sends none.
    press(sheet.designsSwitch());
    EXPECT_FALSE(sheet.iconsSwitch()->isEnabled());
    EXPECT_TRUE(sheet.iconsSwitch()->isOn());
    // The option combines both switches. Reading the icons switch alone would ask for icons with
    // designs off, because that switch stays on while disabled.
    EXPECT_FALSE(sheet.makeOptions().icons3D);
    EXPECT_FALSE(sheet.makeOptions().designs);
    EXPECT_EQ(sheet.makeOptions().plan, sheet.plan());
    // No Claude: no button. Nothing changed in the project.
    EXPECT_FALSE(sheet.refineButton()->isVisible());
    EXPECT_EQ(editor.getProject(), before);
    testing::saveShot(grab(sheet), "rush-sheet");
}

TEST_F(RushSheetTest, AClipThatIsGoneOrSilentSaysSo) {
    ProjectEditor& editor = openTalk("silence.mp4");
    RushSheet& missing = sheetOn(editor, Uuid::random());
    // A missing clip is reported at once, without running the event loop; silence is known only
    // after the recording has been listened to.
    EXPECT_EQ(missing.error(), std::optional<std::string>(RushSheet::clipNotFoundText));
    EXPECT_TRUE(missing.errorLabel()->isVisible());
    EXPECT_TRUE(missing.loadingRow()->isVisible());
    EXPECT_FALSE(missing.plan());

    RushSheet& silent = sheetOn(editor);
    // waitForPlan cannot be used here, as it treats an error as a failure.
    ASSERT_TRUE(testing::runEventsUntil([&] { return silent.error().has_value(); }));
    EXPECT_EQ(*silent.error(), RushSheet::noSpeechText);
    EXPECT_FALSE(silent.plan());
    settle();
    EXPECT_TRUE(silent.loadingRow()->isVisible());
}

TEST_F(RushSheetTest, ClaudesPlanIsMergedAndAnAnswerForAnOlderLoadIsDropped) {
    if (!std::filesystem::exists(testing::speechTestData / "goforward.raw"))
        GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    if (!useKey()) GTEST_SKIP() << "needs the throwaway keyring: run through scripts/with-keyring.sh";
    ProjectEditor& editor = openTalk("takes.mp4");
    RushSheet& sheet = sheetOn(editor);
    waitForPlan(sheet);
    // A copy, because the merge replaces the sheet's plan and the rules' reasons and summary are
    // compared afterwards.
    const RushPlan rules = *sheet.plan();
    ASSERT_TRUE(sheet.refineButton()->isVisible());

    replies.script(modelPlan());
    press(sheet.refineButton());
    // The reply is held back, so the busy state can be examined for as long as needed.
    ASSERT_TRUE(testing::runEventsUntil([&] { return replies.asked() == 1; }));
    EXPECT_TRUE(sheet.isBusy());
    EXPECT_EQ(text(sheet.busyLabel()), RushSheet::refiningText);
    EXPECT_FALSE(sheet.refineButton()->isEnabled());
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    replies.releaseAll();
    ASSERT_TRUE(testing::runEventsUntil([&] { return !sheet.isBusy(); }));
    settle();
    const RushPlan& merged = *sheet.plan();
    EXPECT_TRUE(merged.decisions[0].keep);
    EXPECT_EQ(merged.decisions[0].reason, "Clear opening");
    EXPECT_EQ(merged.decisions[0].dropWords, (std::set<std::int64_t>{3}));
    EXPECT_FALSE(merged.decisions[1].keep);
    // The model gave no reason for this sentence, so the one from the rules remains.
    EXPECT_EQ(merged.decisions[1].reason, rules.decisions[1].reason);
    EXPECT_EQ(merged.decisions[1].dropWords, (std::set<std::int64_t>{0}));
    EXPECT_EQ(merged.title, std::optional<std::string>("Forward"));
    EXPECT_EQ(merged.summary, rules.summary);
    // One, not two: the word dropped from the sentence that is left out does not count as a
    // hesitation.
    EXPECT_EQ(text(sheet.summaryLabel()), "2 sentences \xC2\xB7 1 left out \xC2\xB7 1 hesitations");

    // A refinement asked before a language change: its answer names the older load's sentences.
    replies.holdNext();
    replies.script(modelPlan());
    RushSheet& again = sheetOn(editor);
    waitForPlan(again);
    const std::uint64_t generation = again.generation();
    // Called directly, it returns while the request is under way.
    again.refine();
    // The request must have reached the server before the language changes; otherwise there would
    // be no older answer to drop.
    ASSERT_TRUE(testing::runEventsUntil([&] { return replies.asked() == 2; }));
    // The choice is stored in the settings, raises the generation, clears the plan and starts a
    // new transcription.
    again.chooseLanguage("en-GB");
    EXPECT_EQ(settings->transcriptionLocale(), "en-GB");
    EXPECT_GT(again.generation(), generation);
    EXPECT_FALSE(again.plan());
    EXPECT_EQ(again.status(), RushSheet::transcribingText);
    // The new plan has to be there before the old reply is let go, so that a late answer has
    // something it could wrongly be merged into.
    waitForPlan(again);
    replies.releaseAll();
    ASSERT_TRUE(testing::runEventsUntil([&] { return !again.isBusy(); }));
    settle();
    // Still the plan of the rules. Had the answer been merged, it would carry the title "Forward"
    // and the reason "Clear opening".
    EXPECT_EQ(*again.plan(), TalkEditor::makePlan(clipID_, again.sentences(), std::nullopt));
    // Picking the language already chosen starts nothing.
    const std::uint64_t now = again.generation();
    again.chooseLanguage("en-GB");
    EXPECT_EQ(again.generation(), now);
    EXPECT_TRUE(again.plan());
}

// Goes the whole way through the main window: toolbar button, dialog, plan, apply, toast and
// history.
TEST_F(RushSheetTest, TheTimelinesRoughCutOpensTheSheetAndTheApplyCutsAndCloses) {
    if (!std::filesystem::exists(testing::speechTestData / "goforward.raw"))
        GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    // No key: no button.
    useClient();
    ProjectEditor& editor = openTalk("takes.mp4");
    // Imported before the sheet opens, so that it is offered there as a tile.
    const std::vector<Asset> pictures = app->getLibrary().importFiles(
        {testing::MusicEditMedia::get("still.png")}, AssetOrigin::imported());
    mainWindow();
    TimelineToolbar* toolbar = mainWindow().findChild<TimelineToolbar*>();
    ASSERT_TRUE(toolbar);
    press(qobject_cast<QAbstractButton*>(toolbar->control(17)));
    // The QPointer turns null when the dialog is deleted, which is how the test later sees that
    // the apply has finished.
    QPointer<QDialog> dialog = toolbar->sheet(TimelineToolbar::Sheet::rush);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    auto* sheet = dialog->findChild<RushSheet*>();
    ASSERT_TRUE(sheet);
    // No toast yet, so the one found at the end comes from the apply.
    EXPECT_FALSE(app->getToast());
    waitForPlan(*sheet);
    // The client is set but has no key, which is enough to hide the button.
    EXPECT_FALSE(sheet->refineButton()->isVisible());
    // One tile for each picture; the imported movie gets none.
    ASSERT_EQ(sheet->tiles().size(), pictures.size());
    testing::saveShot(grab(*dialog), "rush-sheet-dialog");

    // A cheap design: no punch-ins, designs or captions; one picture that no sentence names.
    press(sheet->punchInsSwitch());
    press(sheet->designsSwitch());
    press(sheet->captionsSwitch());
    press(sheet->tiles()[0]);
    EXPECT_TRUE(sheet->tiles()[0]->isChosen());
    press(sheet->applyButton());
    // The apply runs on after the click and the dialog is destroyed when it is done. The sheet
    // pointer is dead from here on, so the checks below use the toolbar, the app and the editor.
    ASSERT_TRUE(testing::runEventsUntil([&] { return !dialog; }));
    EXPECT_FALSE(toolbar->rush());
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->style, Toast::Style::success);
    const std::string toast = app->getToast()->message;
    EXPECT_NE(toast.find(" of speech \xE2\x86\x92 "), std::string::npos) << toast;
    // One picture was chosen but no sentence names it, so it is not placed: 0 of 1.
    EXPECT_NE(toast.find(" \xC2\xB7 0 designs, 0/1 screenshots"), std::string::npos) << toast;
    EXPECT_EQ(toast.find("3D icons"), std::string::npos) << toast;
    const std::vector<std::string> applied = editor.getHistory().applied;
    // Looked up anywhere among the applied steps, so the check does not depend on it being the
    // last.
    EXPECT_NE(std::find(applied.begin(), applied.end(), "Rough cut"), applied.end());
    // Background work is finished before the fixture takes down the app it may still use.
    testing::drainBackgroundWork();
    settle();
}

}  // namespace
}  // namespace pelmora
