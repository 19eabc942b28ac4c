/*
 * Feeds recorded phrases to the recognizer and checks the words, times and confidences it returns.
 * Locale handling has two sides: supportedLocale maps an identifier to "en-US" whether or not a
 * model is present, while installedLocales depends on the model folder. analyze needs a usable
 * locale, the model and a readable file, and throws SpeechError when one of them is lacking.
 */
#include "platform/speech/PocketSphinxRecognizer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ScratchFolder.h"
#include "support/SpeechFixtures.h"

namespace pelmora {
namespace {

using testing::ScratchFolder;
using testing::SpeechFixtures;

std::vector<std::string> texts(const std::vector<SpeechRun>& runs) {
    std::vector<std::string> out;
    for (const SpeechRun& run : runs) out.push_back(run.text);
    return out;
}

TEST(PocketSphinxRecognizer, EnglishOfAnyRegionStandsForUsEnglish) {
    const PocketSphinxRecognizer recognizer;
    EXPECT_EQ(recognizer.installedLocales(), std::vector<std::string>{"en-US"});
    // An empty second value means nullopt. Case and "_" versus "-" make no difference, but the
    // language must match whole ("eng" fails) and the region must be well formed ("en-US/.."
    // fails).
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"en", "en-US"},    {"en-US", "en-US"}, {"en-GB", "en-US"}, {"en_AU", "en-US"},
        {"EN-in", "en-US"}, {"fr-FR", {}},      {"de", {}},         {"eng", {}},
        {"", {}},           {"en US", {}},      {"en-US/..", {}},   {"en-\xc3\xa9", {}},
    };
    for (const auto& [identifier, expected] : cases) {
        EXPECT_EQ(recognizer.supportedLocale(identifier), expected) << identifier;
    }
}

TEST(PocketSphinxRecognizer, WithoutTheModelNothingIsInstalled) {
    ScratchFolder empty;
    const PocketSphinxRecognizer recognizer(empty.path());
    EXPECT_TRUE(recognizer.installedLocales().empty());
    // Support is a matter of the identifier alone, so it holds even with an empty model folder.
    EXPECT_EQ(recognizer.supportedLocale("en-GB"), std::optional<std::string>("en-US"));
    EXPECT_THROW(recognizer.analyze(SpeechFixtures::get("goforward.wav"), "en-US", {}),
                 SpeechError);
}

TEST(PocketSphinxRecognizer, WordsWithTimesAndConfidencesAcrossUtterances) {
    const PocketSphinxRecognizer recognizer;
    const std::vector<SpeechRun> runs =
        recognizer.analyze(SpeechFixtures::get("twice.wav"), "en-US", {true, true});
    const std::vector<std::string> phrase = {"go", "forward", "ten", "meters"};
    std::vector<std::string> twice = phrase;
    twice.insert(twice.end(), phrase.begin(), phrase.end());
    EXPECT_EQ(texts(runs), twice);  // no <s>, </s>, <sil>, fillers or "(2)" marks
    // Fatal, unlike the comparison above, because runs[4] and runs[7] are indexed below.
    ASSERT_EQ(runs.size(), 8u);
    for (const SpeechRun& run : runs) {
        ASSERT_TRUE(run.timeRange && run.confidence) << run.text;
        EXPECT_LT(run.timeRange->start, run.timeRange->end);
        EXPECT_GE(*run.confidence, 0.0);
        EXPECT_LE(*run.confidence, 1.0);
    }
    // The phrase starts 3 s in, then again 3 s after its 2.8 s end: times count from the
    // start of the file, not of each utterance.
    EXPECT_NEAR(runs[0].timeRange->start, 3.47, 0.25);
    // The first word starts about 0.47 s into the phrase, giving 3.47 s for the first utterance
    // and 9.26 s here. Times counted from each utterance would miss by far more than 0.25.
    EXPECT_NEAR(runs[4].timeRange->start, 3 + 2.79 + 3 + 0.47, 0.25);
    // The second phrase ends at 3 + 2.79 + 3 + 2.79 = 11.58 s, so the last word may overrun it by
    // about 0.2 s.
    EXPECT_LT(runs[7].timeRange->end, 11.8);

    // Without asking, runs carry no confidence.
    const std::vector<SpeechRun> plain =
        recognizer.analyze(SpeechFixtures::get("goforward.wav"), "en-GB", {});
    // This run was asked for as "en-GB", so analyze accepts another English region as well.
    EXPECT_EQ(texts(plain), phrase);
    for (const SpeechRun& run : plain) EXPECT_FALSE(run.confidence);
}

TEST(PocketSphinxRecognizer, UnreadableFileOrUnsupportedLocaleFails) {
    ScratchFolder folder;
    const PocketSphinxRecognizer recognizer;
    // Each call has a single fault: here the locale is good and the file is not sound, below it is
    // the reverse.
    EXPECT_THROW(recognizer.analyze(folder.write("x.caf", "not sound"), "en-US", {}), SpeechError);
    EXPECT_THROW(recognizer.analyze(SpeechFixtures::get("goforward.wav"), "fr-FR", {}),
                 SpeechError);
}

}  // namespace
}  // namespace pelmora
