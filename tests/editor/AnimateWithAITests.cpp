// "Animate with AI" on a real editor against a loopback Messages service: what the model is
// told, the contact sheet it is shown, and how the two plans land in the history.

#include "editor/MotionDirectorAI.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include "cloud/ClaudeClient.h"
#include "cloud/MessagesTestServer.h"
#include "editor/MontageFixture.h"
#include "model/AIError.h"
#include "model/Json.h"
#include "motion/MotionPlanFormat.h"
#include "platform/ScratchFolder.h"
#include "platform/core/Task.h"
#include "platform/net/Endpoints.h"
#include "platform/secrets/TestKeyring.h"
#include "support/EventLoopWait.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::makeCaptionClip;
using testing::makeContentClip;
using testing::makeMontageProject;
using testing::makeTitleClip;
using testing::makeTrack;
using testing::Provider;
using testing::runEventsUntil;
using testing::ScopedEnvironment;

// Runs MotionDirector against a local Provider that plays the Messages service, so a test can
// script the answers and read back the requests. Tests that need an answer call useKey() first and
// skip when it returns false; the one without a key builds claude itself. A test opens its project
// before animate(), which works on whatever editor the app holds at that moment.
class AnimateWithAITest : public EditorTest {
protected:
    void TearDown() override {
        // The key is removed while lock_ is still held, since members are destroyed after
        // TearDown, and before the base class tears down what it owns. Without this the key would
        // stay in the keyring for the next test.
        if (keyed_) settings->setAnthropicKey("");
        EditorTest::TearDown();
    }
    // Returns false when there is no throwaway keyring or the key can't be stored. The lock comes
    // before the write because the keyring is shared with other test programs.
    bool useKey() {
        if (!testing::hasTestKeyring()) return false;
        lock_.emplace();
        keyed_ = settings->setAnthropicKey("sk-test");
        claude.emplace(*settings, *account, HttpClient::shared());
        return keyed_;
    }

    // 1080 x 1920 at 30 fps: two shots on the main track, a title, two captions, a song and a
    // hidden overlay; beats at 1.004 and 1.6.
    Project makeSmallMontage() {
        // The ids are random, so two calls give two different projects. A test builds one, opens
        // it and keeps it, both to look up ids and to compare after undo.
        Project project = makeMontageProject(1080, 1920);
        project.timeline.fps = 30;
        Clip first = makeContentClip(LayerContent::color(Fill::color(RGBA{0, 0, 1, 1})), 0, 2, "Blue");
        first.layer.frame = {{0, 0}, {1080, 1920}};
        // The odd length makes the montage end at 3.456 s, which shows whether the description
        // rounds: it must say 1.46 for the clip and 3.46 for the whole.
        Clip second = makeContentClip(LayerContent::color(Fill::color(RGBA{1, 0, 0, 1})), 2, 1.456, "Red");
        second.layer.frame = {{0, 0}, {1080, 1920}};
        second.transition = Transition{TransitionKind::whip, 0.3};
        Clip title = makeTitleClip(0.5, 2, "Hi there");
        // On a 1080 x 1920 canvas this frame covers 5% of the area, and its centre (378, 288) lies
        // at 35% and 15%. The text size of 96 is 5% of the height.
        title.layer.frame = {{108, 192}, {540, 192}};
        title.layer.content.getMutable<LayerContent::Text>()->style.size = 96;
        title.motionIn = MotionPreset::pop;
        title.motionLoop = LoopMotion::pulse;
        Clip song = makeContentClip(LayerContent::audio(MediaContent{Uuid::random(), {{0, 0}, {1, 1}}}),
                                    0, 3, "Song");
        Track hidden = makeTrack(TrackKind::overlay, {makeTitleClip(0, 1, "Hidden")});
        hidden.isHidden = true;
        // The order fixes the track numbers used below: 0 main, 1 title, 2 captions, 3 song, 4
        // hidden. The later caption stands first in its track, so the description has to go by
        // time and not by position.
        project.timeline.tracks = {
            makeTrack(TrackKind::video, {first, second}, true),
            makeTrack(TrackKind::text, {title}),
            makeTrack(TrackKind::caption,
                      {makeCaptionClip(1, 1, {{"late", 1, 1.5}}),
                       makeCaptionClip(0, 0.5, {{"so", 0, 0.2}, {"early", 0.2, 0.5}})}),
            makeTrack(TrackKind::audio, {song}),
            hidden};
        // The label is what makes a marker a beat. 1.004 must reach the model rounded to 1.0.
        for (double beat : {1.004, 1.6})
            project.timeline.markers.push_back(
                Marker{Uuid::random(), beat, std::string(ProjectEditor::beatLabel)});
        return project;
    }
    // Goes through the app each time, so it reads the project of the editor opened last.
    const Clip& clipAt(std::size_t track, std::size_t index) {
        return app->getEditor()->getProject().timeline.tracks[track].clips[index];
    }
    // The plan is dumped twice: the service sends it as a string inside a text block, not as
    // nested JSON, so its quotes must be escaped by the outer dump.
    static std::string reply(const Json& plan) {
        return Json{{"content", Json::array({{{"type", "text"}, {"text", plan.dump()}}})},
                    {"stop_reason", "end_turn"}}
            .dump();
    }
    // A plan for one clip in which just the preset and the notes vary between tests. With nullopt
    // the notes key is left out altogether, which is different from an empty string.
    static Json planFor(const Uuid& id, std::string_view preset, std::optional<std::string> notes) {
        Json plan{{"motion_blur", false},
                  {"clips", {{{"clip_id", id.toString()},
                              {"in", {{"preset", preset}, {"duration", 0.6}, {"curve", "auto"},
                                      {"intensity", 1}, {"unit", "auto"}, {"order", "auto"},
                                      {"overlap", -1}}}}}}};
        if (notes) plan["notes"] = *notes;
        return plan;
    }
    // Starts the task and spins the event loop until its callback has stored a result, so the test
    // reads as if the call were synchronous. claude must be set before, as it is dereferenced
    // here. No style, an empty direction and no beats are passed, so the brief is empty. A nullopt
    // for only means every clip.
    TaskResult<std::string> animate(std::optional<std::set<Uuid>> only = std::nullopt,
                                    std::function<void(std::string)> progress = {}) {
        std::optional<TaskResult<std::string>> result;
        startTask(MotionDirector::animateWithAI(app->shareEditor(), &*claude, std::nullopt, "",
                                                false, std::move(only), std::move(progress)),
                  std::function<void(TaskResult<std::string>)>(
                      [&](TaskResult<std::string> r) { result = std::move(r); }));
        // If the wait runs out the expectation fails and an empty result is returned, so the
        // caller doesn't dereference an empty optional.
        EXPECT_TRUE(runEventsUntil([&] { return result.has_value(); }));
        return result ? std::move(*result) : TaskResult<std::string>{};
    }
    // Rethrows the stored exception to get at its message, for use in assertion output; a result
    // that didn't fail gives an empty string.
    static std::string failureText(const TaskResult<std::string>& result) {
        try {
            if (result.failed()) std::rethrow_exception(result.error());
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }
    // Both requests carry their content in the first message: the first has its text at index 0,
    // the second an image followed by text.
    static Json userContent(const testing::RawHttpServer::Request& request) {
        return Json::parse(request.body)["messages"][0]["content"];
    }

    Provider provider;
    // provider is declared above because its url() is needed here. Members are destroyed in
    // reverse order, so the variable is put back before the server goes away.
    ScopedEnvironment endpoint_{Endpoints::anthropicVariable, provider.url()};
    std::optional<ClaudeClient> claude;
    std::optional<testing::KeyringLock> lock_;
    bool keyed_ = false;
};

TEST_F(AnimateWithAITest, TheMessagesSayWhatTheUserAsked) {
    EXPECT_EQ(MotionDirector::makeBriefText(std::nullopt, "", false), "");
    // A direction of nothing but white space counts as none, so no empty heading reaches the
    // model.
    EXPECT_EQ(MotionDirector::makeBriefText(std::nullopt, " \n\t ", false), "");
    // The direction is passed on as typed: the blanks around "slow it down" survive. Trimming is
    // used just to decide whether there is any text.
    EXPECT_EQ(MotionDirector::makeBriefText(MotionStyle::premium, "  slow it down ", true),
              "Style: Premium. " + std::string(direction(MotionStyle::premium)) +
                  "\nDirection from the user:   slow it down \nLand entrances on the beats.\n");
    // An empty brief leaves the leading line break in place, which is why the first request below
    // also starts with one.
    const std::string first = MotionDirector::makeFirstText("", "{\"a\":1}");
    EXPECT_EQ(first, "\nThe video:\n{\"a\":1}\n\nReturn the plan for every clip listed.");
    // The plan goes in with b before a and comes out as a, b: the JSON type sorts its keys and
    // dumps without spaces.
    const std::string review = MotionDirector::makeReviewText("Style: X. y\n", Json{{"b", 1}, {"a", 2}});
    EXPECT_TRUE(review.starts_with("Style: X. y\n\nThis is your plan rendered by Pelmora."));
    EXPECT_TRUE(review.ends_with("change what doesn't). Your plan was:\n{\"a\":2,\"b\":1}"));

    const std::string& system = MotionDirector::makeSystemText();
    EXPECT_TRUE(system.starts_with(
        "You are a senior motion designer finishing a short video in Pelmora.\nPrinciples:\n- "));
    // The guide closes the system text word for word, so a change to the vocabulary reaches the
    // prompt without a second edit.
    EXPECT_TRUE(system.ends_with("as it is.\n\nVocabulary:\n" + MotionDirector::planGuide()));
}

TEST_F(AnimateWithAITest, TheMontageIsDescribedForTheModel) {
    const Project project = makeSmallMontage();
    ProjectEditor& editor = open(project);
    const Track& main = project.timeline.tracks[0];
    const Clip& title = project.timeline.tracks[1].clips[0];
    const Track& captions = project.timeline.tracks[2];
    const Json description = MotionDirector::describeClips(editor, std::nullopt);
    // The song and the hidden overlay don't appear. Captions are folded into one entry with the id
    // of the earliest, clips[1], and a typical duration of 0.75 for lengths of 1 and 0.5. Whole
    // numbers and decimals compare equal here, so 100 matches 100.0. cut_index numbers the shots
    // of the main track and is absent elsewhere.
    const Json expected{
        {"canvas", {1080, 1920}},
        {"fps", 30},
        {"duration", 3.46},
        {"beats", {1.0, 1.6}},
        {"motion_blur", true},
        {"clips",
         {{{"id", main.clips[0].id.toString()}, {"track", "main"}, {"kind", "Color"},
           {"start", 0.0}, {"duration", 2.0}, {"size_percent_of_canvas", 100},
           {"center_percent", {50, 50}}, {"current", {{"in", "none"}, {"out", "none"}}},
           {"cut_index", 0}},
          {{"id", main.clips[1].id.toString()}, {"track", "main"}, {"kind", "Color"},
           {"start", 2.0}, {"duration", 1.46}, {"size_percent_of_canvas", 100},
           {"center_percent", {50, 50}},
           {"current", {{"in", "none"}, {"out", "none"}, {"transition", "whip"}}},
           {"cut_index", 1}},
          {{"id", title.id.toString()}, {"track", "text"}, {"kind", "Text"}, {"start", 0.5},
           {"duration", 2.0}, {"size_percent_of_canvas", 5}, {"center_percent", {35, 15}},
           {"current", {{"in", "pop"}, {"out", "none"}, {"loop", "pulse"}}},
           {"text", "Hi there"}, {"font_size_percent_of_height", 5}},
          {{"id", captions.clips[1].id.toString()}, {"track", "captions"},
           {"applies_to_all_captions", true}, {"count", 2},
           {"first_lines", {"so early", "late"}}, {"typical_duration", 0.75},
           {"current", {{"in", "none"}, {"out", "none"}}}}}}};
    EXPECT_EQ(description, expected) << description.dump(1);
    // The first space in the whole dump is the one inside "Hi there". Keys are sorted, so beats
    // and canvas come before the clips, and the title comes before the captions: no layout spaces
    // are spent on the way there.
    EXPECT_EQ(description.dump().find(' '), description.dump().find("Hi there") + 2);

    // Chosen clips only; a caption track shows when one of its clips is chosen.
    const Json chosen = MotionDirector::describeClips(
        editor, std::set<Uuid>{title.id, captions.clips[0].id, project.timeline.tracks[3].clips[0].id});
    ASSERT_EQ(chosen["clips"].size(), 2u);
    EXPECT_EQ(chosen["clips"][0]["id"], title.id.toString());
    EXPECT_EQ(chosen["clips"][1]["track"], "captions");
}

TEST_F(AnimateWithAITest, WithoutTheModelNothingChanges) {
    // Under the keyring's lock and with no key stored: another program's key would otherwise
    // show here.
    if (testing::hasTestKeyring()) {
        lock_.emplace();
        settings->setAnthropicKey("");
        // Nor a session of the cloud another program left in the keyring.
        account->signOut();
    }
    ProjectEditor& editor = open(makeSmallMontage());
    // Built by hand because useKey() would store a key. keyed_ stays false, so TearDown leaves the
    // keyring alone.
    claude.emplace(*settings, *account, HttpClient::shared());
    auto result = animate();
    ASSERT_TRUE(result.failed());
    try {
        // get() rethrows the stored failure. The assertion above has made sure there is one, so
        // the check in the handler can't be skipped by a success; an exception of another type
        // fails the test.
        result.get();
    } catch (const AIError& error) {
        EXPECT_EQ(std::string(error.what()), "Directing with Claude needs Claude: " +
                                                 account->claudeAccessHint() +
                                                 ". The quick style works without it.");
    }
    // The refusal comes before any request is sent and before the project is touched.
    EXPECT_EQ(provider.count(), 0u);
    EXPECT_FALSE(editor.canUndo());
}

// Plan, sheet, final plan: one undo restores the montage; the second plan's missing notes
// give the first's.
TEST_F(AnimateWithAITest, TwoPlansMakeOneStep) {
    if (!useKey()) GTEST_SKIP() << "needs the throwaway keyring: run through scripts/with-keyring.sh";
    const Project before = makeSmallMontage();
    ProjectEditor& editor = open(before);
    const Uuid title = before.timeline.tracks[1].clips[0].id;
    // The answers differ in preset and notes, so the checks can tell which plan won: the second
    // sets the motion, the first supplies the notes.
    provider.answerInTurn({{200, reply(planFor(title, "fade", "Calm and clear."))},
                           {200, reply(planFor(title, "rise", std::nullopt))}});
    std::vector<std::string> said;
    auto result = animate(std::nullopt, [&](std::string text) { said.push_back(text); });
    ASSERT_FALSE(result.failed()) << failureText(result);
    EXPECT_EQ(result.get(), "Calm and clear.");
    EXPECT_EQ(said, (std::vector<std::string>{std::string(MotionDirector::kDesigningText),
                                              std::string(MotionDirector::kWatchingText),
                                              std::string(MotionDirector::kRefiningText)}));
    ASSERT_EQ(provider.count(), 2u);
    // Copied once, so the checks below look at a fixed list.
    const std::vector<testing::RawHttpServer::Request> requests = provider.requests();
    const Json firstBody = Json::parse(requests[0].body);
    EXPECT_EQ(firstBody["max_tokens"], 16000);
    EXPECT_EQ(firstBody["system"], MotionDirector::makeSystemText());
    EXPECT_EQ(firstBody["output_config"]["format"]["schema"], MotionDirector::makePlanSchema());
    // The decimal in 1.0 matters in this text comparison, unlike in the JSON one above. The order
    // of beats and canvas is that of the sorted keys.
    const std::string firstText = userContent(requests[0])[0]["text"];
    EXPECT_TRUE(firstText.starts_with("\nThe video:\n{\"beats\":[1.0,1.6],\"canvas\":[1080,1920]"))
        << firstText;

    const Json review = userContent(requests[1]);
    ASSERT_EQ(review.size(), 2u);
    EXPECT_EQ(review[0]["type"], "image");
    EXPECT_EQ(review[0]["source"]["type"], "base64");
    EXPECT_EQ(review[0]["source"]["media_type"], "image/jpeg");
    // The data is decoded and tested for the first three bytes of a JPEG, so the sheet must be a
    // real image and not just be labelled as one.
    const QByteArray jpeg = QByteArray::fromBase64(
        QByteArray::fromStdString(review[0]["source"]["data"].get<std::string>()));
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8\xFF"));
    // The model sees its own first plan again in full, notes included, next to the picture of it.
    EXPECT_TRUE(review[1]["text"].get<std::string>().ends_with(
        planFor(title, "fade", "Calm and clear.").dump()));

    // The second plan replaces the first, yet the history holds one entry, and no gesture is left
    // open that would swallow later edits into it.
    EXPECT_EQ(clipAt(1, 0).motionIn, MotionPreset::rise);
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Animate with AI"});
    EXPECT_FALSE(editor.isGestureOpen());
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);
}

// An edit while the model looks at the sheet keeps its own entry; the final plan gets its own.
TEST_F(AnimateWithAITest, AnEditBetweenThePlansKeepsItsEntry) {
    if (!useKey()) GTEST_SKIP() << "needs the throwaway keyring: run through scripts/with-keyring.sh";
    const Project before = makeSmallMontage();
    ProjectEditor& editor = open(before);
    const Uuid title = before.timeline.tracks[1].clips[0].id;
    provider.answerInTurn({{200, reply(planFor(title, "fade", "One."))},
                           {200, reply(planFor(title, "rise", "Two."))}});
    // The last progress text is reported after the first plan has landed and before the second
    // does, so a rename made in this callback falls exactly between them.
    auto result = animate(std::nullopt, [&](std::string text) {
        if (text == MotionDirector::kRefiningText) setName(editor, "Renamed meanwhile");
    });
    ASSERT_FALSE(result.failed()) << failureText(result);
    EXPECT_EQ(result.get(), "Two.");
    // Folding both plans into one entry would now swallow the rename, so the second plan gets an
    // entry of its own.
    EXPECT_EQ(editor.getHistory().applied,
              (std::vector<std::string>{"Animate with AI", "Edit", "Animate with AI"}));
    // One undo takes back the second plan alone: the title returns from rise to fade and the new
    // name stays.
    editor.undo();
    EXPECT_EQ(clipAt(1, 0).motionIn, MotionPreset::fade);
    EXPECT_EQ(editor.getProject().name, "Renamed meanwhile");
}

TEST_F(AnimateWithAITest, OnlySoundAsksOnceAndAFailedFirstAnswerLeavesNothing) {
    if (!useKey()) GTEST_SKIP() << "needs the throwaway keyring: run through scripts/with-keyring.sh";
    const Project before = makeSmallMontage();
    open(before);
    const Uuid song = before.timeline.tracks[3].clips[0].id;
    // One answer is enough: with nothing but sound chosen there is no second request, and the
    // notes of the first plan are the result.
    provider.answerInTurn({{200, reply(planFor(song, "fade", "Only sound."))}});
    auto sound = animate(std::set<Uuid>{song});
    ASSERT_FALSE(sound.failed()) << failureText(sound);
    EXPECT_EQ(sound.get(), "Only sound.");
    EXPECT_EQ(provider.count(), 1u);

    // Opening the same project again gives a fresh editor, so the undo check below isn't affected
    // by the first half.
    open(before);
    // The service reports that it is overloaded, so there is no plan at all: the task must fail
    // without an entry in the history or a change to the project.
    provider.answer(529, R"({"type":"error","error":{"type":"overloaded_error"}})");
    auto failed = animate();
    EXPECT_TRUE(failed.failed());
    EXPECT_FALSE(app->getEditor()->canUndo());
    EXPECT_EQ(app->getEditor()->getProject(), before);
}

}  // namespace
}  // namespace pelmora
