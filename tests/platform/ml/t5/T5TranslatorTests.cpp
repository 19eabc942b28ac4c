#include "platform/ml/t5/T5Translator.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <stdexcept>

#include "platform/language/LanguageDetector.h"
#include "platform/ml/t5/T5Network.h"
#include "support/T5TestModel.h"

namespace pelmora {
namespace {

const ml::T5Translator& translator() {
    static const std::shared_ptr<const ml::T5Translator> shared =
        ml::T5Translator::load(testing::t5SmallFolder());
    return *shared;
}

struct Sentence {
    const char* text;
    std::vector<const char*> kept;  // numbers and names the translation must keep
};

// Caption-like sentences of our own, each long enough for the language identifier.
const std::vector<Sentence> kSentences = {
    {"The meeting with Anna starts at 9 o'clock in the morning.", {"Anna", "9"}},
    {"We sold 250 tickets for the concert in Oslo last week.", {"250", "Oslo"}},
    {"My brother Thomas bought a new bicycle for his daughter.", {"Thomas"}},
    {"The train to Berlin leaves from platform 7 every hour.", {"Berlin", "7"}},
    {"Please send me the report before Friday, because the director needs it.", {}},
    {"This recipe needs 3 eggs, 200 grams of flour and a little milk.", {"3", "200"}},
};

TEST(T5Translator, TranslatesSentencesIntoTheTargetLanguage) {
    std::vector<std::string> texts;
    for (const Sentence& s : kSentences) texts.push_back(s.text);
    for (const char* target : {"de", "fr"}) {
        const std::vector<std::string> out = translator().translate(texts, target);
        ASSERT_EQ(out.size(), texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(std::string(target) + ": " + texts[i] + " → " + out[i]);
            EXPECT_FALSE(out[i].empty());
            EXPECT_NE(out[i], texts[i]);
            EXPECT_EQ(detectDominantLanguage(out[i]).value_or("none"), target);
            for (const char* kept : kSentences[i].kept)
                EXPECT_NE(out[i].find(kept), std::string::npos) << kept;
        }
    }
}

// French writes "œ" in everyday words the model's vocabulary has no piece for: the model
// writes "oe" (a spelling French allows) or its unknown piece, and the word must not lose the
// letter ("cur" for "cœur").
TEST(T5Translator, FrenchKeepsTheLigatureItsVocabularyLacks) {
    struct Case {
        const char* english;
        std::vector<const char*> spellings;
    };
    const Case cases[] = {{"The eggs are in the kitchen.", {"œufs", "oeufs"}},
                          {"My sister lives in Paris.", {"sœur", "soeur"}},
                          {"She has a big heart.", {"cœur", "coeur"}}};
    std::vector<std::string> texts;
    for (const Case& c : cases) texts.push_back(c.english);
    const std::vector<std::string> out = translator().translate(texts, "fr");
    ASSERT_EQ(out.size(), std::size(cases));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const bool spelt = std::any_of(cases[i].spellings.begin(), cases[i].spellings.end(),
                                       [&](const char* w) { return out[i].find(w) != std::string::npos; });
        EXPECT_TRUE(spelt) << cases[i].english << " → " << out[i];
        EXPECT_EQ(out[i].find('\x01'), std::string::npos);
    }
}

// Pieces from several texts decode in one call; each keeps its own answer, and a text
// translated before comes from the cache without a model call.
TEST(T5Translator, BatchesKeepEachTextsAnswer) {
    const std::vector<std::string> one = translator().translate({kSentences[1].text}, "de");
    translator().translate({kSentences[3].text}, "de");
    ml::T5TranslationOptions options;
    options.piecesPerCall = 4;
    std::vector<std::pair<std::size_t, std::size_t>> reports;
    options.progress = [&](std::size_t done, std::size_t total) { reports.emplace_back(done, total); };
    const std::vector<std::string> fresh = {"The dog sleeps under the table.",
                                            kSentences[3].text,
                                            "Two cats play in the garden. They are happy.",
                                            "The children read a book.", "I drink coffee."};
    const std::vector<std::string> many = translator().translate(fresh, "de", options);
    ASSERT_EQ(many.size(), fresh.size());
    // Five pieces (one text holds two sentences, one was translated before) in calls of four.
    EXPECT_EQ(reports, (std::vector<std::pair<std::size_t, std::size_t>>{{4, 5}, {5, 5}}));
    EXPECT_NE(many[2].find(". "), std::string::npos) << many[2];
    EXPECT_EQ(translator().translate({kSentences[1].text}, "de"), one);
}

// Faults: nothing to translate comes back as it was, a long text is cut to the model's
// length and every part translated, what the vocabulary can't write is kept, a language the
// model wasn't trained on is refused, and a raised cancel flag stops the work.
TEST(T5Translator, AnswersFaultsClearly) {
    const std::string emoji = "\xF0\x9F\x8E\x89\xF0\x9F\x94\xA5";
    EXPECT_EQ(translator().translate({"", "   ", emoji, "?!"}, "de"),
              (std::vector<std::string>{"", "   ", emoji, "?!"}));

    const std::string withEmoji = "We won the final " + emoji;
    const std::string answer = translator().translate({withEmoji}, "de").front();
    EXPECT_NE(answer.find(emoji), std::string::npos) << answer;

    // A caption of 2000 characters in one sentence, as someone who talks without a pause, is
    // cut at words within the model's length.
    const char* people[] = {"my sister", "the old farmer", "our neighbour", "the young doctor",
                            "a tired student", "the baker"};
    const char* deeds[] = {"opened the window", "bought fresh bread", "wrote a short letter",
                           "found a lost key", "painted the door green", "cooked a big soup",
                           "read the newspaper"};
    const char* times[] = {"in the morning", "after lunch", "before dinner", "on Sunday",
                           "late at night"};
    std::string runOn;
    for (int i = 0; runOn.size() < 1980; ++i)
        runOn += std::string(people[i % 6]) + " " + deeds[i % 7] + " " + times[i % 5] + " and ";
    runOn += "we moved to a new house in 2024.";
    ASSERT_GE(runOn.size(), 2000u);
    const std::string cut = translator().translate({runOn}, "de").front();
    EXPECT_GT(cut.size(), runOn.size() / 2) << cut;
    EXPECT_NE(cut.find("2024"), std::string::npos) << cut;
    EXPECT_EQ(detectDominantLanguage(cut).value_or("none"), "de") << cut;

    EXPECT_THROW(translator().translate({"Hello"}, "xx"), std::invalid_argument);
    EXPECT_THROW(translator().translate({"Hello"}, "ja"), std::invalid_argument);

    const std::atomic<bool> cancelled{true};
    ml::T5TranslationOptions options;
    options.cancel = &cancelled;
    EXPECT_THROW(translator().translate({"A sentence nobody asked for before."}, "fr", options),
                 std::runtime_error);
}

// The bucket of a relative position, as the checkpoints were trained: exact up to half the
// buckets, logarithmic beyond, the last bucket from the largest distance on.
TEST(T5Network, BucketsRelativePositions) {
    struct Case { int relative; bool bidirectional; int bucket; };
    for (const Case& c : std::vector<Case>{{0, true, 0}, {3, true, 19}, {-3, true, 3},
                                           {-8, true, 8}, {-20, true, 10}, {-127, true, 15},
                                           {500, true, 31}, {-5, false, 5}, {4, false, 0},
                                           {-15, false, 15}, {-16, false, 16}, {-40, false, 23},
                                           {-1000, false, 31}})
        EXPECT_EQ(ml::t5RelativeBucket(c.relative, c.bidirectional, 32, 128), c.bucket)
            << c.relative << (c.bidirectional ? " both ways" : " one way");
}

}  // namespace
}  // namespace pelmora
