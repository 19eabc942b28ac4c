// Sentence importance: the raw score's signals and the smoothing.

#include <gtest/gtest.h>

#include <cmath>

#include "autoedit/TalkFixtures.h"
#include "autoedit/TalkImportance.h"

namespace pelmora::testing {
namespace {

using namespace TalkEditor;

// The score of a sentence alone in the middle of a talk of three, without topic words.
double middleScore(const std::string& text) {
    const std::vector<Sentence> talk{speak(0, 0, "first"), speak(1, 2, text), speak(2, 4, "last")};
    return scoreSentence(1, talk[1], {}, {}, talk, 3);
}

TEST(TalkImportance, SmoothingTakesFromTheNeighbours) {
    const std::vector<double> raw{1, 0, 1};
    EXPECT_NEAR(smoothScore(0, raw), 0.85, 1e-12);
    EXPECT_NEAR(smoothScore(1, raw), 0.3, 1e-12);
    EXPECT_NEAR(smoothScore(2, raw), 0.85, 1e-12);
    EXPECT_NEAR(smoothScore(0, {2}), 2, 1e-12);
}

TEST(TalkImportance, ALoneSentenceIsFirstAndLastOnce) {
    // Four content words of count 1 each: 0.45 ln 2 apiece, over the root of 4, times 1.4.
    const std::vector<double> scores = rateSentences({speak(0, 0, "cameras capture light beautifully")});
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_NEAR(scores[0], 4 * 0.45 * std::log(2.0) / 2 * 1.4, 1e-12);
    // Combien ça coûte? A question of three words (two content words), short.
    EXPECT_NEAR(rateSentences({speak(0, 0, "Combien \xC3\xA7""a co\xC3\xBB""te?")})[0],
                2 * 0.45 * std::log(2.0) / std::sqrt(2.0) * 1.15 * 0.6 * 1.4, 1e-12);
    EXPECT_TRUE(rateSentences({}).empty());
}

TEST(TalkImportance, SignalsMultiplyTheScore) {
    struct Case {
        std::string text, plain;
        double factor;
    };
    const Case cases[] = {
        {"we sold 500 units today", "we sold abc units today", 1.25},
        {"why does this camera work?", "why does this camera work", 1.15},
        {"we almost finished the project", "we nearly finished the project", 1.3},
        {"our Mistakes taught the project", "our lessons taught the project", 1.3},
        {"bref the camera works fine", "zorg the camera works fine", 0.25},
        {"au passage the camera works fine", "au pasage the camera works fine", 0.25},
        {"d'ailleurs the camera works fine", "d\xE2\x80\x99""ailleurs the camera works fine", 0.25},
        {"the camera", "the camera is there", 0.6},
    };
    for (const Case& c : cases) {
        // The same content words, one signal apart.
        const double plain = middleScore(c.plain);
        ASSERT_GT(plain, 0) << c.plain;
        EXPECT_NEAR(middleScore(c.text), plain * c.factor, 1e-12) << c.text;
    }
}

TEST(TalkImportance, TopicsAndEmptySentences) {
    const std::vector<Sentence> talk{speak(0, 0, "intro"), speak(1, 2, "bright yellow flowers bloom"),
                                     speak(2, 4, "outro")};
    const double base = 4 * 0.45 * std::log(3.0 + 1) / 2;
    EXPECT_NEAR(scoreSentence(1, talk[1], {}, {"camera"}, talk, 3), base * 0.55, 1e-12);
    EXPECT_NEAR(scoreSentence(1, talk[1], {}, {"flowers"}, talk, 3), base, 1e-12);
    // A word counted in two sentences weighs ln 3 and is rarer by half.
    EXPECT_NEAR(scoreSentence(1, talk[1], {{"bright", 2}}, {}, talk, 3),
                (3 * 0.45 * std::log(4.0) + std::log(3.0) * std::log(3.0 / 2 + 1)) / 2, 1e-12);

    // Stop words and hesitations only: 0, and after smoothing 0.15 of each neighbour.
    const std::vector<Sentence> three{speak(0, 0, "cameras capture light beautifully"),
                                      speak(1, 2, "euh so we are here"),
                                      speak(2, 4, "lenses bend rays carefully")};
    const std::vector<double> scores = rateSentences(three);
    const double outer = 4 * 0.45 * std::log(4.0) / 2 * 1.4;
    ASSERT_EQ(scores.size(), 3u);
    EXPECT_NEAR(scores[1], 0.3 * outer, 1e-12);
    EXPECT_NEAR(scores[0], 0.85 * outer, 1e-12);
}

}  // namespace
}  // namespace pelmora::testing
