// The language model's rough-cut plan against a Messages service on 127.0.0.1: the request as
// the service receives it, and the lenient reading of replies.

#include <gtest/gtest.h>

#include "autoedit/RushPlan.h"
#include "autoedit/TalkFixtures.h"
#include "cloud/CarouselTaskRun.h"
#include "cloud/ClaudeClient.h"
#include "cloud/CloudFixture.h"
#include "cloud/MessagesTestServer.h"
#include "platform/net/Endpoints.h"

namespace pelmora::testing {
namespace {

// The plan travels as a string inside the first content block, so it is encoded twice: here by
// object.dump(), then again when the caller dumps the whole envelope. The stop reason can be
// replaced to imitate a reply that did not end normally.
Json replyWith(const Json& object, const std::string& stop = "end_turn") {
    return {{"content", Json::array({{{"type", "text"}, {"text", object.dump()}}})},
            {"stop_reason", stop}};
}

// Puts a client in front of a local provider. The base class supplies settings, account and http;
// this class adds the server, the environment variable that points at it, and the client, which is
// held in an optional so that it can be built late and destroyed early.
class RushPlanRequest : public CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        // A skip inside the base SetUp returns from that function alone, so this one has to stop
        // by itself. The client then stays empty, and resetting an empty optional in TearDown does
        // nothing.
        if (IsSkipped()) return;
        start();
        claude.emplace(settings, *account, http);
    }
    void TearDown() override {
        // The client was built from the base fixture's settings, account and http, so it goes
        // before the base class takes them down.
        claude.reset();
        CloudTest::TearDown();
    }
    // Hands back the TaskResult instead of the plan, so a test can examine a failure as well as a
    // value. The reply must already be set with provider.answer, because the request runs to its
    // end in here.
    TaskResult<RushPlan> ask(const std::vector<Sentence>& sentences) {
        return runTask(RushPlan::requestFromModel(clip, sentences, {"sk-rush", "claude-haiku-5"}, &*claude));
    }

    const Uuid clip = Uuid::random();
    Provider provider;
    // Members are initialised in the order of declaration, so provider has to stand above this
    // line for its url() to be usable. Destruction runs the other way: the variable's guard goes
    // before the server does.
    ScopedEnvironment anthropic_{Endpoints::anthropicVariable, provider.url()};
    std::optional<ClaudeClient> claude;
};

TEST_F(RushPlanRequest, TheRequestCarriesInstructionsTranscriptAndSchema) {
    // The times are picked for their rounding: 12.04 prints as 12.0, 0.04 as 0.0 and 59.96 as
    // 60.0. Sentence 7 has no words, so its range prints as 0.0 to 0.0 and its text and word list
    // stay blank.
    const std::vector<Sentence> sentences{
        timed(3, {{"So", 12.04, 12.5}, {"uh", 12.6, 12.9}, {"yes", 13.0, 13.5}}),
        timed(4, {{"fine", 0.04, 59.96}}), timed(7, {})};
    provider.answer(200, replyWith({{"decisions", Json::array()}, {"title", "T"}, {"summary", "S"}}).dump());
    TaskResult<RushPlan> result = ask(sentences);
    ASSERT_FALSE(result.failed()) << thrownText(result);
    ASSERT_EQ(provider.count(), 1u);

    // The model is checked alone and then removed together with fallbacks. What is left is
    // compared as one object further down, so an additional field in the request fails the test
    // just as a lacking one does.
    Json body = Json::parse(provider.last().body);
    EXPECT_EQ(body["model"], "claude-haiku-5");
    body.erase("model");
    body.erase("fallbacks");
    // The number in brackets is the sentence's id (3, 4, 7), while words are numbered by position
    // from 0. The literals are split after \x93 because a hex escape swallows the hex digits that
    // follow it: joined up, "\x93" and "13.5s" would read as one overlong escape.
    const std::string text =
        "Transcript (3 sentences):\n"
        "[3] (12.0s\xE2\x80\x93" "13.5s) So uh yes\n    words: 0:So 1:uh 2:yes\n"
        "[4] (0.0s\xE2\x80\x93" "60.0s) fine\n    words: 0:fine\n"
        "[7] (0.0s\xE2\x80\x93" "0.0s) \n    words: \n";
    const Json schema = Json::parse(R"({
        "type": "object", "additionalProperties": false,
        "required": ["decisions", "title", "summary"],
        "properties": {
            "title": {"type": "string"}, "summary": {"type": "string"},
            "decisions": {"type": "array", "items": {
                "type": "object", "additionalProperties": false,
                "required": ["id", "keep", "reason", "drop_words"],
                "properties": {"id": {"type": "integer"}, "keep": {"type": "boolean"},
                               "reason": {"type": "string"},
                               "drop_words": {"type": "array", "items": {"type": "integer"}}}}}}})");
    EXPECT_EQ(body, (Json{{"max_tokens", 16000},
                          {"system", RushPlan::systemPrompt()},
                          {"messages", {{{"role", "user"}, {"content", {{{"type", "text"}, {"text", text}}}}}}},
                          {"output_config", {{"format", {{"type", "json_schema"}, {"schema", schema}}}}}}));
    const std::string& prompt = RushPlan::systemPrompt();
    // The size is in bytes, so a dash written as three UTF-8 bytes counts as three. A change to
    // the prompt's length or line count has to be made here too.
    EXPECT_EQ(prompt.size(), 838u);
    EXPECT_EQ(std::count(prompt.begin(), prompt.end(), '\n'), 6);
    EXPECT_TRUE(prompt.starts_with("You are a senior video editor cutting a raw talking-head"));
    EXPECT_TRUE(prompt.ends_with("(3\xE2\x80\x93" "8 words). Also propose a catchy title in the language of the recording."));
    // Compares addresses, not contents: both calls must return a reference to the same object.
    EXPECT_EQ(&RushPlan::makeReplySchema(), &RushPlan::makeReplySchema());

    // Every sentence kept (an empty decision list), title and summary taken.
    const RushPlan plan = result.get();
    EXPECT_EQ(plan, (RushPlan{.clipID = clip,
                              .decisions = {{.sentence = sentences[0]}, {.sentence = sentences[1]},
                                            {.sentence = sentences[2]}},
                              .title = "T",
                              .summary = "S"}));
    EXPECT_EQ(RushPlan::makeUserText({}), "Transcript (0 sentences):\n");
}

TEST_F(RushPlanRequest, RepliesAreReadLeniently) {
    const std::vector<Sentence> sentences{speak(0, 0, "one two"), speak(1, 2, "three four"),
                                          speak(2, 4, "five six"), speak(3, 6, "seven eight")};
    // Sentence 0 is dropped. For id 1, "no" is not a boolean, 5 is not a string and the word list
    // holds an "x", and the result is a default decision. Id 2 comes twice: 2.0 counts as 2 and
    // the later entry replaces the earlier one completely, word list included. The text "3" does
    // not match sentence 3, and 42 belongs to no sentence.
    const Json decisions = Json::parse(R"([
        {"id": 0, "keep": false, "reason": "first take", "drop_words": []},
        {"id": 1, "keep": "no", "reason": 5, "drop_words": [1, "x"]},
        {"id": 2, "keep": false, "reason": "early", "drop_words": [0]},
        {"id": 2.0, "keep": true, "reason": "later wins", "drop_words": [1, 9]},
        {"id": "3", "keep": false},
        {"keep": false},
        {"id": 42, "keep": false},
        "not an object"])");
    struct Case {
        std::string label;
        Json reply;
        std::vector<RushPlan::Decision> expected;
        std::optional<std::string> title, summary;
    };
    const std::vector<RushPlan::Decision> allKept{
        {.sentence = sentences[0]}, {.sentence = sentences[1]}, {.sentence = sentences[2]},
        {.sentence = sentences[3]}};
    // Fields are judged separately: a summary of 3 becomes no summary while the title beside it is
    // still taken. Word index 9 passes through unchecked against the two words of "five six".
    // Wrong types and absent fields both lead to the same plan, with the sentences kept.
    const Case cases[] = {
        {"decisions by id",
         {{"decisions", decisions}, {"title", "Le titre"}, {"summary", 3}},
         {{.sentence = sentences[0], .keep = false, .reason = "first take"},
          {.sentence = sentences[1]},
          {.sentence = sentences[2], .reason = "later wins", .dropWords = {1, 9}},
          {.sentence = sentences[3]}},
         "Le titre", std::nullopt},
        {"garbled", {{"decisions", "all of them"}, {"title", Json::array()}}, allKept, {}, {}},
        {"nothing", Json::object(), allKept, {}, {}},
    };
    for (const Case& c : cases) {
        provider.answer(200, replyWith(c.reply).dump());
        TaskResult<RushPlan> result = ask(sentences);
        ASSERT_FALSE(result.failed()) << c.label << ": " << thrownText(result);
        const RushPlan plan = result.get();
        EXPECT_EQ(plan.decisions, c.expected) << c.label;
        EXPECT_EQ(plan.title, c.title) << c.label;
        EXPECT_EQ(plan.summary, c.summary) << c.label;
        // The clip id comes from the caller; none of these replies carries one.
        EXPECT_EQ(plan.clipID, clip) << c.label;
    }
}

TEST_F(RushPlanRequest, FailuresAreTheClients) {
    const std::vector<Sentence> sentences{speak(0, 0, "one two")};
    struct Case {
        int status;
        Json answer;
        std::string message;
    };
    // The first two arrive with status 200. The refusal is recognised by its stop reason although
    // its text is a readable plan, and the second fails because the text is an array where an
    // object is needed. The 401 and 529 bodies are empty objects, so those messages depend on the
    // status.
    const Case cases[] = {
        {200, replyWith({{"decisions", Json::array()}}, "refusal"), "Claude declined this request."},
        {200, replyWith(Json::array({1, 2})), "Couldn't read Claude's answer."},
        {401, Json::object(), "Anthropic key refused. Check it in Settings \xE2\x86\x92 AI."},
        {529, Json::object(), "Claude is busy, try again in a moment."},
    };
    for (const Case& c : cases) {
        provider.answer(c.status, c.answer.dump());
        const TaskResult<RushPlan> result = ask(sentences);
        ASSERT_TRUE(result.failed()) << c.answer;
        EXPECT_EQ(thrownText(result), c.message) << c.answer;
    }
}

TEST(RushPlanNumbers, OneDecimalWhateverTheLocale) {
    // 0.25 is exact in binary, a true tie between 0.2 and 0.3, and it goes to the even digit. 1e20
    // must be written out in full, without an exponent.
    const std::pair<double, std::string> cases[] = {
        {0.04, "0.0"}, {59.96, "60.0"}, {12.04, "12.0"}, {0.25, "0.2"}, {1e20, "100000000000000000000.0"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(formatOneDecimal(value), text) << value;
    // 301 digits before the point, the point and one decimal make 303 characters, so a small fixed
    // buffer would not hold the result.
    EXPECT_EQ(formatOneDecimal(1e300).size(), 303u);
}

}  // namespace
}  // namespace pelmora::testing
