// The editing agent against a Messages service on 127.0.0.1 that answers with scripted turns,
// its tools running on a real editor.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include <QImage>

#include "agent/AgentContext.h"
#include "agent/AgentRunner.h"
#include "agent/CoreToolFixture.h"
#include "cloud/ClaudeClient.h"
#include "model/AIError.h"
#include "platform/ScratchFolder.h"
#include "platform/net/Base64.h"
#include "platform/net/Endpoints.h"
#include "platform/secrets/TestKeyring.h"
#include "support/WhisperTestModel.h"
#include "support/HttpTestServer.h"
#include "support/SpeechFixtures.h"

namespace pelmora::testing {
namespace {

// Expected progress lines are put together from these two prefixes: this one stands before a
// failed tool's message, the next before the label of a tool that is being run. They are compared
// byte for byte, spaces included.
const std::string warning = "  \xE2\x9A\xA0\xEF\xB8\x8E ";
const std::string bullet = "\xE2\x80\xA2 ";

Json textBlock(const std::string& text) {
    return {{"type", "text"}, {"text", text}};
}
Json toolUse(const std::string& id, const std::string& name, Json input = Json::object()) {
    return {{"type", "tool_use"}, {"id", id}, {"name", name}, {"input", std::move(input)}};
}
// Builds a reply body with just the two members these tests vary, the content blocks and the stop
// reason.
Json turn(Json content, const std::string& stop) {
    return {{"content", std::move(content)}, {"stop_reason", stop}};
}

// The provider's Messages service: answers each request with the next scripted reply (then a
// plain "Done."), keeps every request, and can hold its answer until released.
class Provider {
public:
    // A request takes its index on arrival, from 0, and that index decides whether it is held. The
    // handler uses the mutex, the queue and the counters, so `server_` is declared after them: it
    // is built last and destroyed first.
    Provider()
        : server_([this](const RawHttpServer::Request&) {
              std::unique_lock lock(mutex_);
              const std::size_t index = served_++;
              // Waiting gives up the mutex, so a test can still script, hold or release meanwhile.
              // The wait is bounded: after 20 s the answer goes out even without a release, so a
              // forgotten one delays a test but does not hang it. The reply is picked after the
              // wait, from what is queued by then.
              changed_.wait_for(lock, std::chrono::seconds(20),
                                [&] { return index < holdFrom_ || released_; });
              if (replies_.empty()) return RawHttpServer::reply(200, turn({textBlock("Done.")}, "end_turn").dump());
              std::string next = std::move(replies_.front());
              replies_.pop_front();
              return next;
          }) {}
    // Runs before the members are destroyed, so a handler still holding its answer wakes at once
    // and does not sit out its 20 s while the server goes down.
    ~Provider() { release(); }
    // Appends to whatever is still queued; replies left over from an earlier run would be served
    // first.
    void script(std::vector<Json> turns) {
        std::lock_guard lock(mutex_);
        for (Json& t : turns) replies_.push_back(RawHttpServer::reply(200, t.dump()));
    }
    // Shares the queue with `script`, so failures and turns come out in the order they were added.
    void fail(int status) {
        std::lock_guard lock(mutex_);
        replies_.push_back(RawHttpServer::reply(status, R"({"type":"error"})"));
    }
    // Requests from the n-th on (from 0) wait for `release`.
    void holdFrom(std::size_t n) {
        // Wakes no one: the new bound is read when a request next checks its condition. Set it
        // before the request it is meant for can arrive.
        std::lock_guard lock(mutex_);
        holdFrom_ = n;
    }
    // Lasting: `released_` is not set back, so later requests are no longer held either, whatever
    // `holdFrom_` says.
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    std::string url() const { return server_.url(); }
    // Parses the stored requests afresh and returns them by value, so a reference into the result
    // must not outlive the vector it came from.
    std::vector<Json> bodies() {
        std::vector<Json> out;
        for (const auto& r : server_.requests()) out.push_back(Json::parse(r.body));
        return out;
    }
    // A request counts while its answer is still held; the cancellation test waits for exactly
    // that.
    std::size_t count() { return server_.requests().size(); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> replies_;
    std::size_t served_ = 0;
    // No index reaches this start value in practice, so nothing is held unless a test asks.
    std::size_t holdFrom_ = SIZE_MAX;
    bool released_ = false;
    RawHttpServer server_;
};

class AgentRunnerTest : public CoreToolTest {
protected:
    // The key is stored before the client is built on the same settings, and the keyring lock is
    // taken before the base fixture and the key are set up.
    void SetUp() override {
        PELMORA_REQUIRE_TEST_KEYRING();
        lock_.emplace();
        CoreToolTest::SetUp();
        ASSERT_TRUE(settings->setAnthropicKey("sk-test"));
        claude.emplace(*settings, *account, HttpClient::shared());
    }
    void TearDown() override {
        if (::testing::Test::IsSkipped()) return;
        settings->setAnthropicKey("");
        CoreToolTest::TearDown();
    }

    // Opens a project whose one clip, 4 s long, fills the whole 320 x 240 canvas.
    ProjectEditor& openMontage() {
        Project project = makeMontageProject(320, 240);
        project.workspace = Workspace::montage;
        Clip backdrop = makeContentClip(LayerContent::color(Fill::color(RGBA{0, 0, 1, 1})), 0, 4,
                                        "Backdrop");
        backdrop.layer.frame = {{0, 0}, {320, 240}};
        project.timeline.tracks.mutableAt(0).clips = {backdrop};
        return open(project);
    }
    // Runs a request to its end; gives the lines reported and the failure's message, if any.
    std::optional<std::string> run(const std::string& request) {
        // A new runner replaces the last one, so two calls in one test are two separate
        // conversations. `lines` is emptied as well and afterwards holds the latest run alone.
        runner.emplace(app->shareEditor(), &*claude);
        lines.clear();
        auto outcome = runTask(runner->run(request, [this](const std::string& line) {
            lines.push_back(line);
        }));
        // An empty optional means success; otherwise the text is the one a user would be shown for
        // the error.
        if (!outcome.failed()) return std::nullopt;
        return AgentTools::describeFailure(outcome.error());
    }

    // Declaration order matters from here on: the endpoint variable needs the provider's address,
    // it must be set before SetUp builds the client, and the runner, which holds a pointer to the
    // client, is destroyed before it.
    Provider provider;
    ScopedEnvironment endpoint_{Endpoints::anthropicVariable, provider.url()};
    std::optional<ClaudeClient> claude;
    std::optional<AgentRunner> runner;
    std::vector<std::string> lines;

private:
    // Not reset in TearDown, so the lock is held until the fixture itself is destroyed, after the
    // key has been cleared.
    std::optional<KeyringLock> lock_;
};

TEST_F(AgentRunnerTest, TheFirstRequestCarriesPromptToolsAndTheUsersTurn) {
    ProjectEditor& editor = openMontage();
    EXPECT_EQ(run("Make it pop"), std::optional<std::string>());
    EXPECT_EQ(lines, std::vector<std::string>{"Done."});
    ASSERT_EQ(provider.count(), 1u);
    Json body = provider.bodies()[0];
    EXPECT_EQ(body["model"], "claude-opus-5");
    // With these two members removed, the rest is compared whole, so an unexpected extra member of
    // the request fails the test too.
    body.erase("model");
    body.erase("fallbacks");
    EXPECT_EQ(body, (Json{{"max_tokens", 16000},
                          {"system", AgentRunner::systemPrompt()},
                          {"tools", AgentRunner::toolList()},
                          {"messages", {{{"role", "user"},
                                         {"content", {textBlock("Make it pop")}}}}}}));
    // Every tool of the table, in its order, ending with the context family.
    const Json& tools = body["tools"];
    ASSERT_EQ(tools.size(), AgentTools::allTools().size());
    EXPECT_EQ(tools[0]["name"], "get_project");
    EXPECT_EQ(tools[tools.size() - 2]["name"], "get_context");
    EXPECT_EQ(tools.back()["name"], "view_context");
    EXPECT_EQ(tools.back()["input_schema"], AgentTools::inputSchema(*AgentTools::findTool("view_context")));

    // Something selected: the picture first, then the request with the context in front.
    editor.setSelectedClips({editor.getProject().timeline.tracks[0].clips[0].id});
    EXPECT_EQ(run("Make this darker"), std::optional<std::string>());
    // Copied, not bound by reference: the vector that `bodies` returns is gone at the end of this
    // statement.
    const Json content = provider.bodies()[1]["messages"][0]["content"];
    ASSERT_EQ(content.size(), 2u);
    EXPECT_EQ(content[0]["type"], "image");
    EXPECT_EQ(content[0]["source"]["type"], "base64");
    EXPECT_EQ(content[0]["source"]["media_type"], "image/jpeg");
    const std::optional<std::string> jpeg = decodeBase64(content[0]["source"]["data"].get<std::string>());
    ASSERT_TRUE(jpeg);
    // The format is named, so bytes that are not a JPEG give a null image, whose size is 0 x 0 and
    // fails the check below.
    const QImage picture = QImage::fromData(reinterpret_cast<const uchar*>(jpeg->data()),
                                            static_cast<int>(jpeg->size()), "JPEG");
    EXPECT_EQ(picture.size(), QSize(320, 240));
    // The expected text is made after the run by the function under the agent's own name for it,
    // so it matches only while the selection is still the one set above.
    EXPECT_EQ(content[1], textBlock(makeAgentRequestText(editor, "Make this darker")));

    const std::string prompt = AgentRunner::systemPrompt();
    EXPECT_EQ(std::count(prompt.begin(), prompt.end(), '\n'), 8);
    EXPECT_EQ(prompt.find("Mac"), std::string::npos);
}

TEST_F(AgentRunnerTest, ToolCallsRunInOrderAndTheirResultsGoBackTogether) {
    ProjectEditor& editor = openMontage();
    provider.script({turn({textBlock("On it."), toolUse("t1", "add_text_clip", {{"text", "First"}}),
                           toolUse("t2", "nothing_here"),
                           toolUse("t3", "add_text_clip", {{"text", "Second"}})},
                          "tool_use"),
                     turn({textBlock("Added two titles.")}, "end_turn")});
    int signalled = 0;
    std::optional<std::string> failure;
    runner.emplace(app->shareEditor(), &*claude);
    // Connected after `emplace`, since that creates the object that sends the signal. Lines are
    // reported both by this signal and by the callback given to `run`; the two counts must agree
    // at five.
    QObject::connect(&*runner, &AgentRunner::reported, [&](const QString&) { ++signalled; });
    auto outcome = runTask(runner->run("Two titles", [&](const std::string& line) {
        lines.push_back(line);
    }));
    EXPECT_FALSE(outcome.failed());
    // "On it." is missing because text that comes along with tool calls is not reported. A name
    // that is no tool is shown as it stands, followed by its failure, and the third call still
    // runs.
    EXPECT_EQ(lines, (std::vector<std::string>{bullet + "Adding text", bullet + "nothing_here",
                                               warning + "Unknown tool: nothing_here",
                                               bullet + "Adding text", "Added two titles."}));
    EXPECT_EQ(signalled, 5);

    std::vector<std::string> texts;
    for (const Track& track : editor.getProject().timeline.tracks)
        for (const Clip& clip : track.clips)
            if (const auto* text = clip.layer.content.get<LayerContent::Text>()) texts.push_back(text->text);
    EXPECT_EQ(texts, (std::vector<std::string>{"First", "Second"}));

    const std::vector<Json> bodies = provider.bodies();
    ASSERT_EQ(bodies.size(), 2u);
    // Three messages: the user's request, the assistant's turn sent back as it came, and one user
    // message with the results. The text block is at index 0 of the assistant's content, so the
    // first call is at 1.
    const Json& messages = bodies[1]["messages"];
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1]["role"], "assistant");
    EXPECT_EQ(messages[1]["content"][1], toolUse("t1", "add_text_clip", {{"text", "First"}}));
    EXPECT_EQ(messages[2]["role"], "user");
    const Json& results = messages[2]["content"];
    // One result for each call, in call order, with the failed one in its place. A success carries
    // no `is_error` member at all, not a false one.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0]["tool_use_id"], "t1");
    EXPECT_FALSE(results[0].contains("is_error"));
    EXPECT_EQ(results[1], (Json{{"type", "tool_result"}, {"tool_use_id", "t2"},
                                {"content", "Unknown tool: nothing_here"}, {"is_error", true}}));
    EXPECT_EQ(results[2]["tool_use_id"], "t3");
}

TEST_F(AgentRunnerTest, TheTurnEndsWithoutToolCallsOnOtherStopReasons) {
    openMontage();
    struct Case {
        Json reply;
        std::vector<std::string> lines;
        std::optional<std::string> failure;
    };
    const Case cases[] = {
        // Cut short: no tool runs, the text is reported.
        {turn({textBlock("I would "), textBlock("add a title."), toolUse("t1", "add_text_clip", {{"text", "X"}})},
              "max_tokens"),
         {"I would add a title."}, std::nullopt},
        // Asked for tools but sent none: a final answer.
        {turn({textBlock("Nothing to do.")}, "tool_use"), {"Nothing to do."}, std::nullopt},
        {turn({toolUse("t1", "get_project")}, ""), {}, std::nullopt},
        {turn(Json::array(), "end_turn"), {}, std::nullopt},
        {Json{{"content", "not a list"}, {"stop_reason", "end_turn"}}, {}, std::nullopt},
        {turn({textBlock("No.")}, "refusal"), {}, "Claude declined this request."},
    };
    for (const Case& c : cases) {
        const std::size_t before = provider.count();
        provider.script({c.reply});
        EXPECT_EQ(run("Go"), c.failure) << c.reply.dump();
        EXPECT_EQ(lines, c.lines) << c.reply.dump();
        // One request per case: none of these replies leads to a second step. It also leaves the
        // queue empty for the next case.
        EXPECT_EQ(provider.count(), before + 1);
    }
    // The cut-short reply held an `add_text_clip` call; an empty history shows that it did not
    // run.
    EXPECT_EQ(app->getEditor()->getHistory().applied, std::vector<std::string>{});
}

TEST_F(AgentRunnerTest, AModelThatNeverStopsGetsSixteenSteps) {
    openMontage();
    // Twenty turns are more than the limit allows, so the run ends by its own count and not
    // because the script ran out and "Done." was served.
    std::vector<Json> turns(20, turn({toolUse("t", "get_project")}, "tool_use"));
    provider.script(turns);
    // Reaching the limit is no failure: the run ends normally and says so in its last line.
    EXPECT_EQ(run("Loop"), std::optional<std::string>());
    EXPECT_EQ(provider.count(), 16u);
    // Sixteen tool lines and the closing one, so the tool asked for in the last step is still
    // reported.
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines.front(), bullet + "Reading the project");
    EXPECT_EQ(lines.back(), "Stopped after 16 steps.");
    // The 16th request holds 15 rounds of call and result after the first turn.
    EXPECT_EQ(provider.bodies().back()["messages"].size(), 31u);
}

TEST_F(AgentRunnerTest, ServiceFailuresAndAMissingConfigurationEndTheRun) {
    openMontage();
    provider.fail(401);
    EXPECT_EQ(run("Go"), "Anthropic key refused. Check it in Settings \xE2\x86\x92 AI.");
    // If a busy answer were retried, the queue would be empty, the retry would get "Done." and the
    // run would succeed; the expected message therefore also shows that one refusal ends it.
    provider.fail(529);
    EXPECT_EQ(run("Go"), "Claude is busy, try again in a moment.");
    EXPECT_TRUE(lines.empty());

    // Without a key the run fails before anything is sent, which the unchanged count shows.
    const std::size_t sent = provider.count();
    ASSERT_TRUE(settings->setAnthropicKey(""));
    EXPECT_EQ(run("Go"), "The agent needs Claude: " + account->claudeAccessHint() + ".");
    EXPECT_EQ(provider.count(), sent);
}

TEST_F(AgentRunnerTest, CancellingEndsTheWaitAndSendsNothingMore) {
    ProjectEditor& editor = openMontage();
    provider.script({turn({toolUse("t1", "add_text_clip", {{"text", "Kept"}})}, "tool_use")});
    // Request 0 is answered at once and request 1 waits. This has to be set before the run starts.
    provider.holdFrom(1);
    runner.emplace(app->shareEditor(), &*claude);
    std::optional<TaskResult<void>> result;
    bool cancelled = false;
    // Started without `runTask`, which would wait for the end and leave no moment to cancel in.
    startTask(runner->run("Go"), std::function<void(TaskResult<void>)>([&](TaskResult<void> r) {
                  result = std::move(r);
              }));
    // The first answer runs the tool; the second is held while the run is cancelled.
    pumpUntil([&] { return provider.count() == 2 || result.has_value(); });
    runner->cancel();
    // The answer has not been released yet, so the run ends through the cancellation and not
    // through a reply.
    pumpUntil([&] { return result.has_value(); });
    ASSERT_TRUE(result && result->failed());
    try {
        // The error's type can be read only by throwing it again; any other type leaves
        // `cancelled` false.
        std::rethrow_exception(result->error());
    } catch (const TaskCancelled&) {
        cancelled = true;
    } catch (...) {
    }
    EXPECT_TRUE(cancelled);
    provider.release();
    EXPECT_EQ(provider.count(), 2u);
    // The change made before stays.
    bool kept = false;
    for (const Track& track : editor.getProject().timeline.tracks)
        for (const Clip& clip : track.clips)
            if (const auto* text = clip.layer.content.get<LayerContent::Text>()) kept |= text->text == "Kept";
    EXPECT_TRUE(kept);
}


// A best-takes run as the system prompt asks for it: the transcript first, then the ranges.
TEST_F(AgentRunnerTest, AScriptedRunTranscribesThenKeepsSegments) {
    if (!std::filesystem::exists(speechTestData / "librivox")) GTEST_SKIP() << "no pocketsphinx-testdata";
    const std::vector<Asset> assets =
        app->getLibrary().importFiles({SpeechFixtures::get("at14.mp4")}, AssetOrigin::imported());
    ASSERT_EQ(assets.size(), 1u);
    Project project = makeMontageProject(320, 240);
    Clip talk = makeContentClip(LayerContent::video(MediaContent{assets.front().id, {{0, 0}, {1, 1}}}),
                                0, 8, "Talk");
    // The clip is 8 s long and starts 12 s into its recording, so times on the clip and times in
    // the recording differ by 12.
    talk.trimIn = 12;
    project.timeline.tracks.mutableAt(0).clips = {talk};
    ProjectEditor& editor = open(project);
    app->getSettings().setTranscriptionLocale("en-US");
    // The scripted calls must name the real clip, so its id is read before the turns are written.
    const std::string id = talk.id.toString();
    provider.script(
        {turn({toolUse("t1", "get_transcript", {{"clip_id", id}})}, "tool_use"),
         turn({textBlock("Keeping the sentence."),
               toolUse("t2", "keep_segments",
                       {{"clip_id", id}, {"segments", Json::parse(R"([{"start": 1.5, "end": 3}])")}})},
              "tool_use"),
         turn({textBlock("Cut to the best take.")}, "end_turn")});
    EXPECT_EQ(run("Keep only the best take"), std::optional<std::string>());
    EXPECT_EQ(lines, (std::vector<std::string>{bullet + "Transcription",
                                               bullet + "Cutting to the best takes",
                                               "Cut to the best take."}));
    // The transcript went back to the model before it chose.
    const std::vector<Json> bodies = provider.bodies();
    ASSERT_EQ(bodies.size(), 3u);
    const Json& heard = bodies[1]["messages"][2]["content"][0];
    EXPECT_EQ(heard["tool_use_id"], "t1");
    // Searched in the dumped JSON, so the check holds whether the content is a plain text or a
    // list of blocks.
    EXPECT_NE(heard["content"].dump().find("young"), std::string::npos) << heard.dump();
    const Track& main = editor.getProject().timeline.tracks[0];
    ASSERT_EQ(main.clips.size(), 1u);
    // The kept range 1.5 to 3 counts from the clip's start: 12 + 1.5 gives the new trim of 13.5,
    // and 3 - 1.5 the length of 1.5.
    EXPECT_NEAR(main.clips[0].trimIn, 13.5, 1e-9);
    EXPECT_NEAR(main.clips[0].duration, 1.5, 1e-9);
    // Reading the transcript leaves no entry, and the cut is a single one.
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Rough cut"});
}

}  // namespace
}  // namespace pelmora::testing
