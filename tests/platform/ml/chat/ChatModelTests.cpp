/*
 * Runs a real chat checkpoint from prompt format to finished answer: the cached decoder against
 * one pass over the whole sequence, answers held to a schema, refusal and cancelling, and the
 * guard against loops. The cases share one model, loaded on first use with a context of 2048
 * tokens, so they can run in any order. Answers are judged by what must hold, such as the schema,
 * the token budget or a key word, not by their full text.
 */
#include "platform/ml/chat/ChatModel.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <sstream>

#include "platform/ml/BpeTokenizer.h"
#include "platform/ml/chat/ChatNetwork.h"
#include "platform/ml/chat/JsonSchemaGrammar.h"
#include "platform/ml/hub/ModelHub.h"

namespace pelmora::ml {
namespace {

// The smallest chat checkpoint, fetched once per machine (the fixture hub_test_models).
const ChatModel& smallModel() {
    // The static keeps its result even when that is null. With the files missing, the failure is
    // recorded on the first call alone, and later calls go straight to the throw below without
    // looking again.
    static const std::shared_ptr<const ChatModel> model = [] {
        const std::optional<std::filesystem::path> folder =
            localModelFiles("HuggingFaceTB/SmolLM2-135M-Instruct", chatCheckpointFiles());
        if (!folder) {
            ADD_FAILURE() << "SmolLM2-135M-Instruct is not in the model cache: run the test "
                             "hub_test_models while online";
            return std::shared_ptr<const ChatModel>();
        }
        return ChatModel::load(*folder, 2048);
    }();
    // A reference can't stand for a missing model, so the exception ends the calling case here.
    if (!model) throw std::runtime_error("no model");
    return *model;
}

TEST(ChatModel, RendersTheCheckpointsChatFormat) {
    const ChatModel& model = smallModel();
    EXPECT_EQ(model.chatTemplate().render({{"system", "Be brief."}, {"user", "Hi"}}, true),
              "<|im_start|>system\nBe brief.<|im_end|>\n<|im_start|>user\nHi<|im_end|>\n"
              "<|im_start|>assistant\n");
    EXPECT_EQ(model.chatTemplate().endOfTurn(), "<|im_end|>");
    EXPECT_EQ(model.contextLength(), 2048);
}

// The cache gives each new token what the whole sequence at once gives its last one.
TEST(ChatModel, CachedTokensAnswerAsTheWholeSequence) {
    const ChatModel& model = smallModel();
    const std::vector<int> ids = model.tokenizer().encode("The quick brown fox jumps over the lazy");
    // Three tokens go in together below, so at least five ids leave two or more to be fed singly
    // on top of the cache.
    ASSERT_GT(ids.size(), 4u);
    const std::vector<float> whole = model.network().session(64)->feed(ids);
    std::unique_ptr<ChatSession> stepwise = model.network().session(64);
    std::vector<float> last = stepwise->feed(std::span<const int>(ids).first(3));
    for (std::size_t i = 3; i < ids.size(); ++i) last = stepwise->feed(std::span<const int>(&ids[i], 1));
    ASSERT_EQ(whole.size(), last.size());
    float worst = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) worst = std::max(worst, std::abs(whole[i] - last[i]));
    // The two ways add up their products differently, so the logits agree within a tolerance, not
    // bit for bit.
    EXPECT_LT(worst, 2e-3f);
    EXPECT_EQ(stepwise->fedCount(), static_cast<int>(ids.size()));
    // The likeliest next word is the one every reader expects.
    const auto best = std::max_element(whole.begin(), whole.end()) - whole.begin();
    // An index into the logits is a token id. The expected text starts with a space because the
    // token carries the gap before its word.
    EXPECT_EQ(model.tokenizer().decode(std::vector<int>{static_cast<int>(best)}), " dog");
}

TEST(ChatModel, AnswersAndFollowsASchema) {
    const ChatModel& model = smallModel();
    ChatOptions options;
    options.temperature = 0;
    options.maximumTokens = 40;
    const ChatAnswer free = model.answer(
        {{"system", "You answer in one short sentence."}, {"user", "What is the capital of France?"}},
        options);
    EXPECT_NE(free.text.find("Paris"), std::string::npos) << free.text;
    EXPECT_TRUE(free.complete);

    // Properties are a list of name and schema pairs, which fixes their order: city has to be
    // written before tags.
    const nlohmann::json schema = {
        {"type", "object"},
        {"properties",
         nlohmann::json::array(
             {{{"name", "city"}, {"schema", {{"type", "string"}}}},
              {{"name", "tags"},
               {"schema",
                {{"type", "array"}, {"items", {{"type", "string"}, {"form", "word"}}},
                 {"minimumElements", 2}, {"maximumElements", 3}}}}})}};
    const JsonSchemaGrammar grammar(schema);
    // The options hold only the grammar's address, so the grammar has to outlive the calls to
    // answer that use them.
    options.grammar = &grammar;
    options.temperature = 0.35;
    // A budget so short that only the schema's shortest values fit still ends in a value.
    for (const int budget : {48, 28}) {
        // The shortest value, {"city":"","tags":["a","a"]}, is 28 bytes long, so the smaller
        // budget covers it even at one byte per token.
        options.maximumTokens = budget;
        const ChatAnswer guided = model.answer(
            {{"system", "Answer with JSON."}, {"user", "The capital of France, and two tags."}},
            options);
        EXPECT_TRUE(guided.complete);
        EXPECT_LE(guided.tokens, budget);
        // This stops the case before the parse, which would throw on text that isn't JSON.
        ASSERT_TRUE(grammar.allowsWhole(guided.text)) << guided.text;
        const nlohmann::json value = nlohmann::json::parse(guided.text);
        EXPECT_GE(value["tags"].size(), 2u);
        EXPECT_LE(value["tags"].size(), 3u);
    }
}

TEST(ChatModel, RefusesWhatDoesntFitAndStopsWhenAsked) {
    const ChatModel& model = smallModel();
    ChatOptions options;
    options.maximumTokens = 1000;
    std::string longText;
    // Even at one token a word, the prompt and the answer's budget come to 1200 + 1000 = 2200
    // tokens, more than the context of 2048.
    for (int i = 0; i < 1200; ++i) longText += "word" + std::to_string(i) + " ";
    try {
        (void)model.answer({{"user", longText}}, options);
        // This failure doesn't return, so the cancelling below is still tested.
        ADD_FAILURE() << "no overflow";
    } catch (const ChatContextError& e) {
        EXPECT_GT(e.needed(), 2048);
        EXPECT_EQ(e.context(), 2048);
    }
    int progressed = 0;
    options.progress = [&](const ChatProgress& p) { progressed = p.tokens; };
    // The two callbacks meet in this counter: progress stores the tokens so far and cancelled
    // reads them. Ending at exactly 3 shows that no further token was reported once the answer was
    // to stop.
    options.cancelled = [&] { return progressed >= 3; };
    EXPECT_THROW((void)model.answer({{"user", "Tell me a long story."}}, options), ChatCancelled);
    EXPECT_EQ(progressed, 3);
}

// Asked to repeat itself, the model loops inside a string; with the guard no run of four tokens
// of its text comes twice, while the schema's own keys repeat as the form needs.
TEST(ChatModel, TheRepetitionGuardBreaksLoopsInsideTheTextOnly) {
    const ChatModel& model = smallModel();
    const nlohmann::json point = {
        {"type", "object"},
        {"properties", nlohmann::json::array({{{"name", "line"}, {"schema", {{"type", "string"}}}}})}};
    const nlohmann::json schema = {
        {"type", "array"}, {"items", point}, {"minimumElements", 3}, {"maximumElements", 3}};
    const JsonSchemaGrammar grammar(schema);
    // Returns only the text of the three lines, without keys or punctuation, so the repeats that
    // the schema itself demands aren't counted.
    const auto write = [&](double penalty, int run) {
        ChatOptions options;
        options.temperature = 0;
        options.maximumTokens = 160;
        options.grammar = &grammar;
        options.repetitionPenalty = penalty;
        options.noRepeatRun = run;
        const ChatAnswer answer = model.answer(
            {{"system", "Answer with JSON."},
             {"user", "Three lines, each the sentence \"we will win this game together\" written five times."}},
            options);
        // The ASSERT macros need a function that returns void, so a lambda that returns text has
        // to use EXPECT.
        EXPECT_TRUE(grammar.allowsWhole(answer.text)) << answer.text;
        std::string text;
        for (const auto& p : nlohmann::json::parse(answer.text)) text += p["line"].get<std::string>() + "\n";
        return text;
    };
    // The longest run of tokens that comes twice in the lines' text, runs kept inside a line.
    const auto longestRepeatedRun = [&](const std::string& text) {
        // Tries run lengths from 1 to 12, so 12 is the most it can report. Runs from all lines go
        // into one set, so a repeat in another line counts, and so do overlapping ones. The ids 5
        // 6 5 6 give 2: the pair 5 6 comes twice, but 5 6 5 and 6 5 6 differ.
        std::vector<std::vector<int>> lines;
        std::string line;
        std::istringstream in(text);
        while (std::getline(in, line)) lines.push_back(model.tokenizer().encode(line));
        int longest = 0;
        for (int n = 1; n <= 12; ++n) {
            std::set<std::vector<int>> seen;
            bool twice = false;
            for (const std::vector<int>& ids : lines)
                for (std::size_t i = 0; i + static_cast<std::size_t>(n) <= ids.size() && !twice; ++i)
                    twice = !seen.insert({ids.begin() + static_cast<long>(i),
                                          ids.begin() + static_cast<long>(i) + n}).second;
            if (twice) longest = n;
        }
        return longest;
    };
    const std::string loose = write(1.0, 0);
    // This checks the premise: if the unguarded model didn't loop, the guarded result would prove
    // nothing.
    EXPECT_GE(longestRepeatedRun(loose), 6) << "the model no longer loops here:\n" << loose;
    const std::string guarded = write(1.1, 4);
    // Runs of up to three tokens may still come twice; the guard was set to 4.
    EXPECT_LT(longestRepeatedRun(guarded), 4) << guarded;
}

}  // namespace
}  // namespace pelmora::ml
