/*
 * Runs whole translations through Translator, from spoken words to timed words in the target
 * language. A scripted service stands in for the real one where the tests need to control
 * availability, answers and failures, and it records what it was asked. Those tests pin the batch
 * size, the progress reports, the matching of answers to requests and the wording of errors. The
 * last tests use the Apertium pipeline and check a few expected words and the timing, since its
 * exact sentences aren't fixed here.
 */
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "model/AIError.h"
#include "platform/language/ApertiumTranslation.h"
#include "sound/Translator.h"

namespace pelmora {
namespace {

using Word = Translator::Word;
using Responder = std::function<std::vector<TranslationResponse>(const std::vector<TranslationRequest>&)>;

// A translation service whose availability and answers the test sets.
class ScriptedService : public TranslationService {
public:
    // The same answer is given for every pair of languages, so a refusal of a particular pair
    // while this says installed comes from Translator itself.
    TranslationAvailability answer = TranslationAvailability::installed;
    // By default each text comes back in brackets under its own identifier, which shows both that
    // it was translated and which request it belongs to.
    Responder responder = [](const std::vector<TranslationRequest>& requests) {
        std::vector<TranslationResponse> out;
        for (const TranslationRequest& r : requests)
            out.push_back({r.sourceText, "[" + r.sourceText + "]", r.clientIdentifier});
        return out;
    };
    std::vector<std::size_t> batches;  // the size of every request
    int sessions = 0;

    TranslationAvailability availability(const std::string&, const std::string&) override {
        return answer;
    }
    std::unique_ptr<TranslationSession> makeSession(const std::string&, const std::string&) override {
        ++sessions;
        // The session keeps a reference to this service, so the service must outlive it.
        return std::make_unique<Session>(*this);
    }

private:
    struct Session : TranslationSession {
        explicit Session(ScriptedService& owner) : owner(owner) {}
        std::vector<TranslationResponse> translations(
            const std::vector<TranslationRequest>& requests) override {
            // Recorded before the responder runs, so a batch whose responder throws is counted as
            // well.
            owner.batches.push_back(requests.size());
            return owner.responder(requests);
        }
        ScriptedService& owner;
    };
};

// `count` one-word sentences, a second apart.
std::vector<Word> sentenceWords(int count) {
    std::vector<Word> words;
    // The full stop makes each word a sentence of its own. Word i starts at i seconds and lasts
    // 0.5 s, so the expected times can be read from the index.
    for (int i = 0; i < count; ++i) words.push_back({"Word" + std::to_string(i) + ".", i * 1.0, i * 1.0 + 0.5});
    return words;
}

std::string messageOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& error) {
        return error.what();
    }
    // Returned when nothing was thrown, so a missing error shows up as a readable mismatch with
    // the expected message.
    return "(no failure)";
}

TEST(TranslatorBatches, EightyOneSentencesInBatchesOfForty) {
    ScriptedService service;
    std::vector<double> progress;
    const std::vector<Word> out = Translator::translateWords(
        sentenceWords(81), "en", "es", [&](double share) { progress.push_back(share); }, service);
    // A batch holds at most 40 sentences, which leaves one for the third.
    EXPECT_EQ(service.batches, (std::vector<std::size_t>{40, 40, 1}));
    EXPECT_EQ(service.sessions, 3);  // one session per batch
    ASSERT_EQ(progress.size(), 3u);
    // Progress is the share of sentences finished and is reported after each batch, here 40 of 81
    // and then 80 of 81. The last report is exactly 1.
    EXPECT_DOUBLE_EQ(progress[0], 40.0 / 81);
    EXPECT_DOUBLE_EQ(progress[1], 80.0 / 81);
    EXPECT_DOUBLE_EQ(progress[2], 1.0);
    ASSERT_EQ(out.size(), 81u);
    // The answer has no spaces, so it stays one unit and takes the whole span of its sentence.
    EXPECT_EQ(out[7].text, "[Word7.]");
    EXPECT_EQ(out[7].start, 7.0);
    EXPECT_EQ(out[7].end, 7.5);
}

TEST(TranslatorBatches, ClientIdentifiersArePositions) {
    ScriptedService service;
    service.responder = [](const std::vector<TranslationRequest>& requests) {
        // Identifiers are the positions in the batch, counted from 0 and written in decimal.
        EXPECT_EQ(requests[3].clientIdentifier, "3");
        // Answers arrive out of order and with bad identifiers on purpose. Only "+2" and "-0" read
        // as valid positions, 2 and 0. The identifiers 7 and -1 are out of range, "abc" and the
        // one with a leading space aren't read as numbers, and one answer has none.
        return std::vector<TranslationResponse>{
            {"", "seven", "7"},       // out of range
            {"", "two", "+2"},        // a sign is read
            {"", "none", std::nullopt},
            {"", "word", "abc"},
            {"", "minus", "-1"},
            {"", "zero", "-0"},
            {"", "space", " 4"},
        };
    };
    const std::unique_ptr<TranslationSession> session = service.makeSession("en", "es");
    // Positions without a usable answer keep their source text, so the list always has as many
    // entries as were sent.
    EXPECT_EQ(Translator::translateBatch({"a", "b", "c", "d", "e"}, *session),
              (std::vector<std::string>{"zero", "b", "two", "d", "e"}));
    EXPECT_TRUE(Translator::translateBatch({}, *session).empty());
    EXPECT_EQ(service.batches.size(), 1u);  // the empty list asked nothing
}

TEST(TranslatorBatches, IncompleteOrFailingBatchesReturnNothing) {
    // Makes two batches, of 40 and 5, so a failure can come in the first or after one has
    // succeeded.
    const std::vector<Word> words = sentenceWords(45);
    EXPECT_EQ(messageOf([&] {
                  Translator::translateWordsUsing(words, "en", "es", {},
                                                  [](const std::vector<std::string>& texts) {
                                                      // Drops the last answer. Here the missing text isn't
                                                      // filled in from the source as in translateBatch:
                                                      // the count is compared and the whole translation is
                                                      // refused, because later sentences could no longer
                                                      // be paired with their times.
                                                      return std::vector<std::string>(
                                                          texts.begin(), texts.end() - 1);
                                                  });
              }),
              "The translation came back incomplete (39 of 40 sentences).");

    int calls = 0;
    std::vector<double> progress;
    EXPECT_EQ(messageOf([&] {
                  Translator::translateWordsUsing(
                      words, "en", "es", [&](double share) { progress.push_back(share); },
                      [&](const std::vector<std::string>& texts) {
                          // Fails on the second batch. The exception must reach the caller with
                          // its own message, and the 40 sentences already translated are not
                          // returned.
                          if (++calls == 2) throw std::runtime_error("The session broke.");
                          return texts;
                      });
              }),
              "The session broke.");
    // Only the finished batch was reported, so progress never reached 1.
    EXPECT_EQ(progress, std::vector<double>{40.0 / 45});
}

TEST(TranslatorBatches, BlankWordsAskNothing) {
    ScriptedService service;
    std::vector<double> progress;
    const std::vector<Word> blank{{" ", 0, 1}, {"\n", 1, 2}, {"", 2, 3}};
    EXPECT_TRUE(Translator::translateWords(blank, "en", "es", [&](double p) { progress.push_back(p); },
                                           service)
                    .empty());
    EXPECT_TRUE(service.batches.empty());
    // There is no final report of 1 either: a caller can't wait for it to learn that the call has
    // ended.
    EXPECT_TRUE(progress.empty());
    // The language checks still run first.
    service.answer = TranslationAvailability::unsupported;
    EXPECT_EQ(messageOf([&] { Translator::translateWords(blank, "en", "es", {}, service); }),
              "This computer can't translate English to Spanish yet.");
}

TEST(TranslatorBatches, LanguageMessages) {
    ScriptedService service;
    const std::vector<Word> words = sentenceWords(3);
    // The region doesn't make es-MX another language than es, so this is refused although the
    // service says it is installed.
    EXPECT_EQ(messageOf([&] { Translator::translateWords(words, "es-MX", "es", {}, service); }),
              "This is already in Spanish.");
    // Supported means that the pair could be translated but isn't on the computer yet. It gets its
    // own message, which tells the user how to add the language.
    service.answer = TranslationAvailability::supported;
    EXPECT_EQ(messageOf([&] { Translator::translateWords(words, "en", "es", {}, service); }),
              "Spanish isn't on this computer yet for translation. Translate once from the Captions "
              "panel (the system offers the download), or add it in System Settings, General, "
              "Language & Region, Translation Languages.");
    // Without a source the first words are read: English here, and text with no language
    // counts as English too.
    const std::vector<Word> english{{"The", 0, 0.2},   {"meeting", 0.2, 0.5}, {"starts", 0.5, 0.8},
                                    {"after", 0.8, 1}, {"lunch", 1, 1.3},     {"today.", 1.3, 1.6}};
    // The service still answers supported here, yet the message is about the language being the
    // same: that check comes before the one for availability.
    EXPECT_EQ(messageOf([&] { Translator::translateWords(english, std::nullopt, "en-GB", {}, service); }),
              "This is already in English.");
    EXPECT_EQ(messageOf([&] {
                  Translator::translateWords({{"1234", 0, 1}}, std::nullopt, "en", {}, service);
              }),
              "This is already in English.");
    // None of the refusals above sent a text to the service.
    EXPECT_TRUE(service.batches.empty());
}

// Every word of the result lies within the span of the source sentence it came from.
void expectInsideSentences(const std::vector<Word>& source, const std::vector<Word>& result,
                           const std::string& language) {
    // Splits the source again with the same function, so the allowed spans are those of its own
    // sentences.
    const std::vector<Translator::Sentence> sentences = Translator::makeSentences(source, language);
    // Below any time in the tests, so the first word passes the order check.
    double previousStart = -1;
    for (const Word& word : result) {
        bool inside = false;
        // The word has to fit entirely into one sentence. One that begins in a sentence and ends
        // in the next lies in neither and fails. The tolerance allows for rounding in the computed
        // times.
        for (const Translator::Sentence& s : sentences)
            inside |= word.start >= s.words.front().start - 1e-9 && word.end <= s.words.back().end + 1e-9;
        EXPECT_TRUE(inside) << word.text << " " << word.start << "–" << word.end;
        EXPECT_GE(word.start, previousStart);
        previousStart = word.start;
    }
}

TEST(TranslatorApertium, EnglishWordsBecomeTimedSpanishWords) {
    // Two sentences, from 0 to 1.1 s and from 2.0 to 3.2 s. The pause between them shows up any
    // word that drifts out of its own sentence.
    const std::vector<Word> words{{"The", 0.0, 0.2},  {"house", 0.2, 0.6}, {"is", 0.6, 0.7},
                                  {"big.", 0.7, 1.1}, {"My", 2.0, 2.2},    {"friend", 2.2, 2.6},
                                  {"is", 2.6, 2.7},   {"here.", 2.7, 3.2}};
    std::vector<double> progress;
    // No service is passed, so the default one is used.
    const std::vector<Word> out = Translator::translateWords(
        words, "en", "es", [&](double p) { progress.push_back(p); });
    ASSERT_FALSE(out.empty());
    std::string text;
    for (const Word& w : out) text += w.text + " ";
    EXPECT_NE(text.find("casa"), std::string::npos) << text;
    EXPECT_NE(text.find("amigo"), std::string::npos) << text;
    // Both sentences fit into one batch, so there is a single report.
    EXPECT_EQ(progress, std::vector<double>{1.0});
    expectInsideSentences(words, out, "en");

    // Italian has no pair with English and no model: it goes through Spanish, timed the same way.
    const std::vector<Word> italian = Translator::translateWords(words, "en", "it", {});
    std::string italianText;
    for (const Word& w : italian) italianText += w.text + " ";
    EXPECT_NE(italianText.find("casa"), std::string::npos) << italianText;
    // Only the stem is looked for, so "amico" and other forms with the same beginning all pass.
    EXPECT_NE(italianText.find("amic"), std::string::npos) << italianText;
    expectInsideSentences(words, italian, "en");

    EXPECT_EQ(messageOf([&] { Translator::translateWords(words, "en", "ja"); }),
              "This computer can't translate English to Japanese yet.");
    EXPECT_EQ(Translator::checkAvailability("en", "es"), Translator::Availability::installed);
    EXPECT_EQ(Translator::checkAvailability("en", "ja"), Translator::Availability::unsupported);
    // An unknown source language gives unsupported and not an exception.
    EXPECT_EQ(Translator::checkAvailability("xx", "de"), Translator::Availability::unsupported);
}

TEST(TranslatorApertium, SeveralBatchesThroughOneChild) {
    // Its own instance, so the count of started pipelines includes nothing from other tests.
    ApertiumTranslation apertium;
    std::vector<Word> words;
    // Three words to a sentence make 90 sentences, sent as batches of 40, 40 and 10.
    for (int i = 0; i < 90; ++i) {
        const double t = i * 1.0;
        words.push_back({"The", t, t + 0.2});
        words.push_back({"dog", t + 0.2, t + 0.4});
        words.push_back({"sleeps.", t + 0.4, t + 0.8});
    }
    const std::vector<Word> out = Translator::translateWords(words, "en", "es", {}, apertium);
    // Every sentence must give at least one word; how many more depends on the Spanish wording.
    EXPECT_GE(out.size(), 90u);
    EXPECT_EQ(apertium.spawnCount(), 1);  // three batches, one pipeline
    expectInsideSentences(words, out, "en");
    // A later call for the same pair through the same object must reuse the running pipeline, so
    // the count stays at 1.
    EXPECT_EQ(Translator::translateTexts({"The dog sleeps."}, "en", "es", apertium).size(), 1u);
    EXPECT_EQ(apertium.spawnCount(), 1);
}

}  // namespace
}  // namespace pelmora
