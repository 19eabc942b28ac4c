// Key words of captions: the scores, the choice of the best captions, and the comparison of
// listed words with caption words.

#include "sound/CaptionKeyWords.h"

#include <gtest/gtest.h>

#include <set>

namespace pelmora {
namespace {

TEST(CaptionKeyWords, Scores) {
    struct Case {
        const char* text;
        bool startsSentence, inCapitals;
        double score;
    };
    const Case cases[] = {
        {"50%", false, false, 3.5},
        {"$20", false, false, 3.5},
        {"(2025)", false, false, 3},
        {"the", false, false, 0},
        {"THE", false, false, 0},
        {"FREE", false, false, 2.5},
        {"free!", false, false, 2.5},
        {"I", false, false, 0},
        {"NASA", false, false, 2},
        {"NASA", false, true, 0},
        {"Paris", false, false, 1.6},
        {"Paris", true, false, 0},
        {"Paris", false, true, 0},
        {"wonderful", true, false, 1.08},
        {"extraordinary", false, false, 1.4},
        {"incomprehensibilities", false, false, 1.5},
        {"...", false, false, 0},
        {"\u00C9t\u00E9", false, false, 1.6},
        {"aujourd'hui", false, false, 2.5},
        {"z\u00E9ro", false, false, 2.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(scoreKeyWord(c.text, c.startsSentence, c.inCapitals), c.score, 1e-12)
            << c.text << " " << c.startsSentence << c.inCapitals;

    const auto& emphasis = captionEmphasisWords();
    EXPECT_EQ(emphasis.size(), 61u);
    EXPECT_EQ(std::set<std::string_view>(emphasis.begin(), emphasis.end()).size(), 60u);
    EXPECT_EQ(normalizeKeyWord("Free!"), normalizeKeyWord("free,"));
    EXPECT_EQ(normalizeKeyWord("\u00ABL'\u00C9t\u00E9\u00BB"), "l'\u00E9t\u00E9");
    EXPECT_EQ(normalizeKeyWord("?!"), "");
}

TEST(CaptionKeyWords, TheBestCaptionsKeepTheirBestWord) {
    using Captions = std::vector<std::vector<std::string>>;
    // Ten captions each with a candidate: four keep it, the best scores first.
    Captions ten;
    for (int i = 0; i < 10; ++i) ten.push_back({"a", i % 3 == 0 ? "free" : "wonderful"});
    const auto picks = chooseKeyWords(ten);
    int kept = 0;
    for (const auto& pick : picks) kept += pick ? 1 : 0;
    EXPECT_EQ(kept, 4);
    for (int i : {0, 3, 6, 9}) EXPECT_EQ(picks[static_cast<std::size_t>(i)], 1u) << i;

    // One or two captions: at most one; equal scores go to the earlier caption.
    EXPECT_EQ(chooseKeyWords({{"free", "now"}, {"love", "it"}}),
              (std::vector<std::optional<std::size_t>>{0u, std::nullopt}));
    // A caption whose best word is under 1 gets none, even with places left.
    EXPECT_EQ(chooseKeyWords({{"the", "cat"}}),
              (std::vector<std::optional<std::size_t>>{std::nullopt}));
    // Capitals after a sentence end, at the very start, and in a caption all in capitals.
    EXPECT_EQ(chooseKeyWords({{"Paris", "we", "left."}, {"Paris", "went"}}),
              (std::vector<std::optional<std::size_t>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(chooseKeyWords({{"we", "met"}, {"Paris", "went"}}),
              (std::vector<std::optional<std::size_t>>{std::nullopt, 0u}));
    EXPECT_EQ(chooseKeyWords({{"WE", "MET", "NASA"}}),
              (std::vector<std::optional<std::size_t>>{std::nullopt}));
    EXPECT_TRUE(chooseKeyWords({}).empty());
}

}  // namespace
}  // namespace pelmora
