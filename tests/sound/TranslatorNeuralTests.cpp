#include <gtest/gtest.h>

#include "model/AIError.h"
#include "platform/ScratchFolder.h"
#include "platform/core/CachePurges.h"
#include "platform/language/NeuralTranslation.h"
#include "sound/CaptionClips.h"
#include "sound/TranscriptText.h"
#include "sound/Translator.h"
#include "support/T5TestModel.h"

namespace pelmora {
namespace {

using Word = Translator::Word;

struct SmallestTranslationModel {
    SmallestTranslationModel() { setTranslationModelRepo(testing::kSmallestTranslationModel); }
};
const SmallestTranslationModel smallestTranslationModel;

// A sentence as spoken words, 0.4 s each, starting at `start`.
std::vector<Word> spokenSentence(const std::string& text, double start) {
    std::vector<Word> words;
    double t = start;
    for (const std::string& piece : splitWords(text)) {
        words.push_back({piece, t, t + 0.35});
        t += 0.4;
    }
    return words;
}

std::string joined(const std::vector<Word>& words) {
    std::string text;
    for (const Word& w : words) text += (text.empty() ? "" : " ") + w.text;
    return text;
}

// Speech in English becomes timed words in German and French: the target language by the
// language identifier, numbers and names kept, every word inside its source sentence's span,
// and subtitles that time their words for word-by-word looks.
TEST(TranslatorNeural, SpokenEnglishBecomesTimedGermanAndFrench) {
    std::vector<Word> words = spokenSentence("Maria bought 12 apples at the market this morning.", 0);
    const std::vector<Word> second = spokenSentence("Then she drove to Vienna with her two children.", 6);
    words.insert(words.end(), second.begin(), second.end());
    for (const char* target : {"de", "fr"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(NeuralTranslation::shared().engine("en", target), TranslationEngine::neural);
        std::vector<double> progress;
        const std::vector<Word> out = Translator::translateWords(
            words, "en", target, [&](double share) { progress.push_back(share); });
        const std::string text = joined(out);
        SCOPED_TRACE(text);
        EXPECT_EQ(progress, std::vector<double>{1.0});
        EXPECT_EQ(Translator::detectLanguage(text).value_or("none"), target);
        EXPECT_NE(text.find("Maria"), std::string::npos);
        EXPECT_NE(text.find("12"), std::string::npos);
        for (const Word& w : out) {
            const bool first = w.start >= 0 && w.end <= words[8].end + 1e-9;
            const bool later = w.start >= second.front().start - 1e-9 && w.end <= second.back().end + 1e-9;
            EXPECT_TRUE(first || later) << w.text << " " << w.start << "–" << w.end;
        }
        const std::vector<Translator::Subtitle> subtitles = Translator::makeSubtitles(out, target);
        ASSERT_FALSE(subtitles.empty());
        for (const Translator::Subtitle& s : subtitles) {
            ASSERT_FALSE(s.words.empty()) << s.text;
            for (const CaptionWord& w : s.words) {
                EXPECT_GE(w.start, 0);
                EXPECT_LE(w.end, s.end - s.start + 1e-9);
            }
        }
    }
    // Apertium keeps English to Spanish.
    EXPECT_EQ(NeuralTranslation::shared().engine("en", "es"), TranslationEngine::apertium);
    EXPECT_EQ(NeuralTranslation::shared().engine("en", "ja"), TranslationEngine::none);
}

// Memory pressure releases the loaded model; the next translation loads it again and answers
// as before.
TEST(TranslatorNeural, MemoryPressureReleasesTheModelUntilItsNextUse) {
    const std::vector<Word> words = spokenSentence("The shop opens at ten every morning.", 0);
    const std::string first = joined(Translator::translateWords(words, "en", "de", {}));
    EXPECT_TRUE(translationModelLoaded());
    for (const PurgeLevel level : {PurgeLevel::warning, PurgeLevel::critical}) {
        CachePurges::shared().run(CacheSlot::translationModel, level);
        EXPECT_FALSE(translationModelLoaded());
        // A cached answer would not need the model: the words differ each time.
        const std::vector<Word> again = spokenSentence("The shop opens at eleven on Sundays.", 0);
        EXPECT_FALSE(joined(Translator::translateWords(again, "en", "de", {})).empty());
        EXPECT_TRUE(translationModelLoaded());
    }
    EXPECT_FALSE(first.empty());
}

// A caption set keeps its count and every caption's times; faults inside it (an empty
// caption, emoji only, 2000 characters) give an answer each and lose nothing.
TEST(TranslatorNeural, CaptionSetKeepsCountAndTimes) {
    std::string longCaption;
    const char* parts[] = {"we walked along the river ", "my friend told a funny story ",
                           "the dog ran after a red ball ", "the sun went down slowly "};
    for (int i = 0; longCaption.size() < 1980; ++i) longCaption += std::string(parts[i % 4]) + "and ";
    longCaption += "we all went home at 10.";
    const std::string emoji = "\xF0\x9F\x98\x82\xF0\x9F\x94\xA5";
    const std::vector<TranscriptText::Cue> captions = {
        {0.0, 1.8, "Welcome back to my channel!"},
        {1.8, 3.1, ""},
        {3.1, 4.0, emoji},
        {4.0, 6.5, "Today I will show you how to bake bread " + emoji},
        {6.5, 60.0, longCaption},
    };
    const std::vector<Translator::Subtitle> out =
        Translator::translateCaptionSet(captions, "en", "de");
    ASSERT_EQ(out.size(), captions.size());
    for (std::size_t i = 0; i < captions.size(); ++i) {
        SCOPED_TRACE(out[i].text);
        EXPECT_EQ(out[i].start, captions[i].start);
        EXPECT_EQ(out[i].end, captions[i].end);
        for (const CaptionWord& w : out[i].words) {
            EXPECT_GE(w.start, 0);
            EXPECT_LE(w.end, captions[i].end - captions[i].start + 1e-9);
        }
    }
    EXPECT_EQ(out[1].text, "");
    EXPECT_TRUE(out[1].words.empty());
    EXPECT_EQ(out[2].text, emoji);
    EXPECT_NE(out[3].text.find(emoji), std::string::npos);
    EXPECT_EQ(Translator::detectLanguage(out[4].text).value_or("none"), "de");
    EXPECT_NE(out[4].text.find("10"), std::string::npos);
    EXPECT_GT(out[4].words.size(), 100u);
    EXPECT_DOUBLE_EQ(out[4].words.back().end, 60.0 - 6.5);
}

TEST(TranslatorNeural, UnknownLanguagesAreRefusedClearly) {
    const std::vector<TranscriptText::Cue> captions = {{0, 1, "Hello there."}};
    try {
        Translator::translateCaptionSet(captions, "en", "xx");
        ADD_FAILURE() << "an unknown target was translated";
    } catch (const AIError& error) {
        EXPECT_STREQ(error.what(), "This computer can't translate English to xx yet.");
    }
    try {
        Translator::translateCaptionSet(captions, "qq", "de");
        ADD_FAILURE() << "an unknown source was translated";
    } catch (const AIError& error) {
        EXPECT_STREQ(error.what(), "This computer can't translate qq to German yet.");
    }
    EXPECT_THROW(Translator::translateCaptionSet(captions, "en", "en"), AIError);
}

// Without the model and without a network the translation fails with the hub's message,
// which names the model, and nothing is returned.
TEST(TranslatorNeural, WithoutTheModelOrANetworkItSaysWhatIsMissing) {
    const testing::ScratchFolder emptyCache;
    const testing::ScopedEnvironment cache{"HF_HUB_CACHE", emptyCache.path().string()};
    // Nothing listens on the discard port of the loopback address.
    const testing::ScopedEnvironment endpoint{"HF_ENDPOINT", "http://127.0.0.1:9"};
    const std::vector<TranscriptText::Cue> captions = {{0, 2, "The model is not here."}};
    try {
        Translator::translateCaptionSet(captions, "en", "fr");
        ADD_FAILURE() << "translated without a model";
    } catch (const TranslationError& error) {
        EXPECT_NE(std::string(error.what()).find(testing::kSmallestTranslationModel), std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace pelmora
