// Script cards: how a script is cut into cards, what each card learns from its words, and the
// four looks' tables and colours.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "autoedit/ScriptVideo.h"

namespace pelmora::testing {
namespace {

using namespace ScriptVideo;

std::vector<std::string> cardTexts(std::string_view script, int maxWords = cardWords) {
    std::vector<std::string> texts;
    for (const Card& card : makeCards(script, maxWords)) texts.push_back(card.text);
    return texts;
}

TEST(ScriptCards, ScriptsCutIntoCards) {
    struct Case {
        std::string script;
        std::vector<std::string> cards;
    };
    const Case cases[] = {
        // A break word meeting three words starts the next card.
        {"We grew fast and we won", {"We grew fast", "and we won"}},
        // A break word at the start of a sentence stays with the group.
        {"and then we left", {"and then we left"}},
        // One word before a break word is no group of two: it joins.
        {"Yes and no", {"Yes and no"}},
        {"First, we start", {"First", "we start"}},
        {"Note: this works", {"Note", "this works"}},
        // A semicolon closes nothing.
        {"One; two three", {"One two three"}},
        {"one two three four five six seven", {"one two three four five", "six seven"}},
        // Line feeds and sentence ends; a card never spans two sentences.
        {"Hello world\nGood bye", {"Hello world", "Good bye"}},
        {"Hi! How are you? Fine.", {"Hi", "How are you", "Fine"}},
        {"Windows\r\nline ends", {"Windows", "line ends"}},
        {"  spaced    words  ", {"spaced words"}},
        {"", {}},
        {"  \n\n . ! ?  ,,, ;", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(cardTexts(c.script), c.cards) << c.script;
}

TEST(ScriptCards, WordLimitComesFromTheCaller) {
    EXPECT_EQ(cardTexts("a b c d", 2), (std::vector<std::string>{"a b", "c d"}));
}

TEST(ScriptCards, KeysFiguresIconsAndParticles) {
    struct Case {
        std::string words;
        std::string text;
        std::optional<int> key;
        bool number;
        std::optional<Primitive3D> icon;
        std::optional<ShapeKind> particles;
    };
    const Case cases[] = {
        {"Our customers love it", "Our customers love it", 1, false, Primitive3D::heart, {}},
        {"Hello world", "Hello world", 0, false, {}, {}},
        {"We made 3 million", "We made 3 million", 2, true, {}, {}},
        {"the", "the", 0, false, {}, {}},
        {"it is so", "it is so", {}, false, {}, {}},
        {"L\xE2\x80\x99""amour", "L\xE2\x80\x99""amour", 0, false, Primitive3D::heart, {}},
        {"pure passion", "pure passion", 1, false, Primitive3D::heart, ShapeKind::embers},
        {"total success", "total success", 1, false, Primitive3D::star, ShapeKind::confetti},
        {"the king won", "the king won", 1, false, Primitive3D::crown, ShapeKind::confetti},
        {"more money, fast", "more money fast", 1, false, Primitive3D::coin, ShapeKind::sparks},
        {"a rare gem", "a rare gem", 1, false, Primitive3D::gem, {}},
        {"on fire", "on fire", 1, false, {}, ShapeKind::embers},
        {"\xC2\xBD price", "\xC2\xBD price", 0, true, Primitive3D::coin, {}},  // ½ is a figure
        // A lone ";" cleans to nothing and is no word: MONEY is lit, not DEAL.
        {"Big ; money deal", "Big money deal", 1, false, Primitive3D::coin, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        std::vector<std::string> words;
        std::size_t begin = 0;
        for (std::size_t i = 0; i <= c.words.size(); ++i)
            if (i == c.words.size() || c.words[i] == ' ') {
                if (i > begin) words.push_back(c.words.substr(begin, i - begin));
                begin = i + 1;
            }
        const Card card = makeCard(words);
        EXPECT_EQ(card.text, c.text);
        EXPECT_EQ(card.key, c.key);
        EXPECT_EQ(card.number, c.number);
        EXPECT_EQ(card.icon, c.icon);
        EXPECT_EQ(card.particles, c.particles);
    }
}

TEST(ScriptCards, StyleNames) {
    EXPECT_EQ(parseStyle("luxury"), Style::luxury);
    EXPECT_EQ(parseStyle("Hype"), std::nullopt);
    EXPECT_EQ(parseStyle("neon"), std::nullopt);
    EXPECT_EQ(makeTitle(Style::comic), "Comic");
}

TEST(ScriptCards, TextColoursFollowTheBackground) {
    const RGBA dark{17 / 255.0, 19 / 255.0, 24 / 255.0, 1};
    const RGBA white{1, 1, 1, 1};
    const RGBA cream{243 / 255.0, 230 / 255.0, 200 / 255.0, 1};
    const auto over = [](Style style, std::size_t pair) {
        const RGBA c = makePalette(style)[pair].first;
        return makeTextColor(style, c.r, c.g, c.b);
    };
    EXPECT_EQ(over(Style::clean, 0), dark);
    EXPECT_EQ(over(Style::clean, 1), white);
    EXPECT_EQ(over(Style::clean, 2), dark);
    EXPECT_EQ(over(Style::comic, 0), dark);
    for (std::size_t pair = 1; pair < 4; ++pair) EXPECT_EQ(over(Style::comic, pair), white);
    // Luxury is cream over anything, even white.
    EXPECT_EQ(makeTextColor(Style::luxury, 1, 1, 1), cream);
    EXPECT_EQ(makeAccentColor(Style::clean), (RGBA{59 / 255.0, 130 / 255.0, 246 / 255.0, 1}));
    EXPECT_EQ(makePalette(Style::hype).size(), 4u);
    EXPECT_EQ(makePalette(Style::luxury).size(), 2u);
}

}  // namespace
}  // namespace pelmora::testing
