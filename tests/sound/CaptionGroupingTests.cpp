// Timed words grouped into captions: the phrase pass, the breaking of phrases, the break costs
// and the character sets, checked on the edge cases that decide where captions end, and the
// fast programme against a plain full-table one on random phrases.

#include "sound/CaptionGrouping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace pelmora {
namespace {

// Words of 0.5 s each, end to end from 0, unless times are given.
std::vector<CaptionWord> spoken(const std::vector<std::string>& texts) {
    // The words touch, so no pause ever closes a phrase. Up to six of them last 3 s, inside the
    // 3.2 s a caption may take, so in short lists only the texts and the limits decide.
    std::vector<CaptionWord> words;
    for (std::size_t i = 0; i < texts.size(); ++i)
        words.push_back(
            {texts[i], 0.5 * static_cast<double>(i), 0.5 * static_cast<double>(i + 1), {}});
    return words;
}

// The groups as texts: "a b | c".
std::string shape(const std::vector<CaptionGroup>& groups) {
    // Shows only where the groups end. Times and keys are lost here, so they need a comparison of
    // the groups themselves.
    std::string text;
    for (const CaptionGroup& group : groups) {
        if (!text.empty()) text += " | ";
        // Compares addresses to find the first word. Comparing texts would go wrong on repeated
        // words, and the loop variable must stay a reference for this to work.
        for (const CaptionWord& word : group)
            text += (&word == &group.front() ? "" : " ") + word.text;
    }
    return text;
}

TEST(CaptionGrouping, EdgeCasesOfPhrasesAndBreaks) {
    struct Case {
        const char* label;
        std::vector<CaptionWord> words;
        // V is the most words in a caption. An empty A leaves the character limit to the function,
        // which the rows with V of 5 expect to be 35.
        std::int64_t V;
        std::optional<std::int64_t> A;
        bool countSpaces, keepPauseMarks;
        std::string expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::string fortyLetters(40, 'x');
    // The pause rows give "alpha" no length, so the pause is exactly the next start, with no
    // rounding at the limit of 0.35. The rows of five seven-letter words differ only in
    // countSpaces: 35 characters fit, 35 + 4 do not. A comma closes a phrase only once the phrase
    // has more than one word, which is why "Hello, world" stays whole while "Yes, yes," ends.
    const Case cases[] = {
        {"a pause of 0.35 s closes the phrase",
         {{"alpha", 0, 0, {}}, {"beta", 0.35, 0.6, {}}},
         5,
         {},
         true,
         false,
         "alpha | beta"},
        {"a pause of 0.34 s does not",
         {{"alpha", 0, 0, {}}, {"beta", 0.34, 0.6, {}}},
         5,
         {},
         true,
         false,
         "alpha beta"},
        {"one word before a comma stays",
         spoken({"Hello,", "world"}),
         5,
         {},
         true,
         false,
         "Hello, world"},
        {"the second comma closes",
         spoken({"Yes,", "yes,", "sure"}),
         5,
         {},
         true,
         false,
         "Yes, yes, | sure"},
        {"kept pause marks close nothing",
         spoken({"Yes,", "yes,", "sure"}),
         5,
         {},
         true,
         true,
         "Yes, yes, sure"},
        {"closing marks are skipped",
         spoken({"\u201CStop.\u201D", "Then", "go.)", "now"}),
         5,
         {},
         true,
         false,
         "\u201CStop.\u201D | Then go.) | now"},
        {"CJK sentence ends",
         spoken({"\u597D\u3002", "\u8D70"}),
         5,
         {},
         false,
         true,
         "\u597D\u3002 | \u8D70"},
        {"a word over A characters stands alone",
         spoken({"a", fortyLetters, "b"}),
         5,
         {},
         true,
         false,
         "a | " + fortyLetters + " | b"},
        {"a word over 3.2 s stands alone",
         {{"so", 0, 0.2, {}}, {"long", 0.2, 4, {}}, {"yes", 4, 4.2, {}}},
         5,
         {},
         true,
         false,
         "so | long | yes"},
        {"V of 0 is 1", spoken({"one", "two", "three"}), 0, {}, true, false, "one | two | three"},
        {"V of -3 is 1", spoken({"one", "two"}), -3, {}, true, false, "one | two"},
        {"V of 1: one word a caption, however long",
         spoken({"fifteen-letters", "x"}),
         1,
         {},
         true,
         false,
         "fifteen-letters | x"},
        {"V of 5 allows 35 characters",
         spoken({"aaaaaaa", "bbbbbbb", "ccccccc", "ddddddd", "eeeeeee"}),
         5,
         {},
         false,
         false,
         "aaaaaaa bbbbbbb ccccccc ddddddd eeeeeee"},
        {"counted spaces make 39",
         spoken({"aaaaaaa", "bbbbbbb", "ccccccc", "ddddddd", "eeeeeee"}),
         5,
         {},
         true,
         false,
         "aaaaaaa bbbbbbb | ccccccc ddddddd eeeeeee"},
        {"spaces counted: 11 > 10", spoken({"hello", "world"}), 5, 10, true, false,
         "hello | world"},
        {"spaces not counted: 10", spoken({"hello", "world"}), 5, 10, false, false, "hello world"},
        {"a name is not split",
         spoken({"New", "York", "today"}),
         2,
         {},
         true,
         false,
         "New York | today"},
        {"five words, V = 3, cut after the pause mark",
         spoken({"Yesterday", "we", "left,", "then", "slept"}),
         3,
         {},
         true,
         true,
         "Yesterday we left, | then slept"},
        {"five words, V = 3, not after a function word",
         spoken({"I", "saw", "the", "big", "dog"}),
         3,
         {},
         true,
         false,
         "I saw | the big dog"},
        {"blank words go, a line break stays",
         {{"  ", 0, 0.1, {}},
          {"go", 0.1, 0.4, {}},
          {"\t", 0.4, 0.5, {}},
          {"\n", 0.5, 0.6, {}},
          {"on", 0.6, 0.9, {}}},
         5,
         {},
         true,
         false,
         "go \n on"},
        {"times that are not finite are dropped",
         {{"bad", NAN, 1, {}}, {"good", 0, 0.5, {}}, {"worse", 0.5, inf, {}}, {"fine", 0.5, 1, {}}},
         5,
         {},
         true,
         false,
         "good fine"},
    };
    // The checks do not stop at a failure, and the label tells which rows broke.
    for (const Case& c : cases)
        EXPECT_EQ(shape(groupCaptionWords(c.words, c.V, c.A, c.countSpaces, c.keepPauseMarks)),
                  c.expected)
            << c.label;
    // No words give no groups, not one empty group.
    EXPECT_TRUE(groupCaptionWords({}, 5, {}, true, false).empty());
    // Words keep their texts, times and keys.
    const std::vector<CaptionWord> keyed{{" Big ", 1, 1.5, true}, {"win", 1.5, 2, {}}};
    // Compares whole groups, so the spaces around "Big", the times and the key must all survive.
    EXPECT_EQ(groupCaptionWords(keyed, 5, {}, true, false), std::vector<CaptionGroup>{keyed});
}

TEST(CaptionGrouping, BreakCostsAndCharacterSets) {
    // Both words get the same times in each call, so differences between the results come from the
    // texts alone.
    auto penalty = [](const char* a, const char* b) {
        return breakPenalty({a, 0, 1, {}}, {b, 1, 2, {}});
    };
    // A negative cost draws a break to this place, since the costs are added up and the lowest
    // total wins.
    EXPECT_EQ(penalty("left,", "then"), -1.5);
    EXPECT_EQ(penalty("the", "dog"), 3);
    // The rules add up: 3 for the stop word and -1.5 for the comma.
    EXPECT_EQ(penalty("The,", "dog"), 1.5);       // a stop word behind punctuation
    EXPECT_EQ(penalty("\u00DCber", "alles"), 3);  // lower-cased beyond ASCII
    EXPECT_EQ(penalty("New", "York"), 4);
    EXPECT_EQ(penalty("\u00C9cole", "\u00C9t\u00E9"), 4);
    EXPECT_EQ(penalty("sold", "42"), 3);
    EXPECT_EQ(penalty("3,5", "more"), 3);
    // A number on each side costs 3, so two of them make 6.
    EXPECT_EQ(penalty("1.5", "2"), 6);
    EXPECT_EQ(penalty("Paris!", "London"), 0);  // ends in a mark: no capital rule
    // A blank word has no last character and no first letter, so no rule applies.
    EXPECT_EQ(penalty("  ", "Now"), 0);
    EXPECT_EQ(penalty("we", "went"), 3);

    // Looks from the end past white space and closing marks. What it then finds need not be a
    // mark, as the "k" of the next line shows, and nullopt means that nothing else was there.
    EXPECT_EQ(lastMarkCharacter("done.\u201D  \n"), ".");
    EXPECT_EQ(lastMarkCharacter("(ok)"), "k");
    EXPECT_EQ(lastMarkCharacter(" \u00BB\" "), std::nullopt);
    EXPECT_EQ(lastMarkCharacter("e\u0301"), "e\u0301");  // one character of two scalars
    for (const char* c :
         {".", "?", "!", "\u2026", "\u3002", "\uFF1F", "\uFF01", "\u061F", "\u0964"})
        EXPECT_TRUE(isSentenceEnd(c)) << c;
    for (const char* c :
         {",", ";", ":", "\u3001", "\uFF0C", "\uFF1B", "\uFF1A", "\u060C", "\u061B"})
        EXPECT_TRUE(isPauseMark(c)) << c;
    for (const char* c :
         {"\u00BB", "\u201D", "\u2019", "\"", "'", ")", "\uFF09", "\u300D", "\u300F"})
        EXPECT_TRUE(isClosingMark(c)) << c;
    // The sets are kept apart: a comma is a pause mark but ends no sentence.
    EXPECT_FALSE(isSentenceEnd(","));

    const auto& stops = captionStopWords();
    // The list holds seven repeats, so its size and its count of distinct words differ. A change
    // to the list has to be carried over to both numbers, and to the first and last word if it
    // touches the ends.
    EXPECT_EQ(stops.size(), 276u);
    EXPECT_EQ(std::set<std::string_view>(stops.begin(), stops.end()).size(), 269u);
    EXPECT_EQ(stops.front(), "a");
    EXPECT_EQ(stops.back(), "sein");
    for (const char* word : {"i'm", "qu'elles", "n\u00E3o", "\u00E8", "f\u00FCr", "da"})
        EXPECT_TRUE(isCaptionStopWord(word)) << word;
    // The lookup is exact and expects lower case. breakPenalty lower-cases the word and strips its
    // punctuation first, which is how "The," counts above.
    EXPECT_FALSE(isCaptionStopWord("The"));
}

// The programme as written out in full: every caption count for every position.
std::vector<CaptionGroup> referenceBreak(const std::vector<CaptionWord>& w, std::int64_t V,
                                         std::int64_t A, bool spaces) {
    // Works in two passes: first the fewest captions K that can hold the phrase, then the cheapest
    // breaks for K and for K + 1 captions. A position i means that i words are placed, and a
    // caption from l to i holds the words l to i - 1.
    const std::size_t n = w.size();
    if (n <= 1) return n ? std::vector<CaptionGroup>{w} : std::vector<CaptionGroup>{};
    auto length = [&](std::size_t i) {
        std::int64_t count = 0;  // ASCII words in this test
        count = static_cast<std::int64_t>(w[i].text.size());
        return count;
    };
    auto allowed = [&](std::size_t l, std::size_t i) {
        const auto m = static_cast<std::int64_t>(i - l);
        // A single word may always stand alone, however long it is or lasts. Without this a word
        // over a limit would leave the phrase with no division at all.
        if (m == 1) return true;
        std::int64_t chars = spaces ? m - 1 : 0;
        for (std::size_t x = l; x < i; ++x) chars += length(x);
        return m <= V && chars <= A && w[i - 1].end - w[l].start <= 3.2;
    };
    // A phrase that fits is returned before costs are looked at. Otherwise a cheap break, such as
    // one after a comma, could split it.
    if (static_cast<std::int64_t>(n) <= V && allowed(0, n)) return {w};
    const double inf = std::numeric_limits<double>::infinity();
    // best[i] is the fewest captions for the first i words. As single words are allowed, best[n]
    // is finite for V of 1 or more, which the conversion to K needs.
    std::vector<double> best(n + 1, inf);
    best[0] = 0;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t l = i > static_cast<std::size_t>(V) ? i - static_cast<std::size_t>(V) : 0;
             l < i; ++l)
            if (best[l] < inf && allowed(l, i)) best[i] = std::min(best[i], best[l] + 1);
    const auto K = static_cast<std::size_t>(best[n]);
    double bestTotal = inf;
    std::vector<CaptionGroup> result;
    // One caption more than needed is tried too, but never more captions than words.
    for (std::size_t k = K; k <= std::min(K + 1, n); ++k) {
        // cost[j][i] is the lowest cost of the first i words in exactly j captions, and cut[j][i]
        // is where the last of them starts. Both are made anew for each k, because the even size n
        // / k changes the costs.
        std::vector<std::vector<double>> cost(k + 1, std::vector<double>(n + 1, inf));
        std::vector<std::vector<std::size_t>> cut(k + 1, std::vector<std::size_t>(n + 1, 0));
        cost[0][0] = 0;
        // The start l is signed because i - V can go below zero. It is at least j - 1, since the
        // captions before it need a word each.
        for (std::size_t j = 1; j <= k; ++j)
            for (std::size_t i = 1; i <= n; ++i)
                for (std::int64_t l = std::max<std::int64_t>(static_cast<std::int64_t>(j) - 1,
                                                             static_cast<std::int64_t>(i) - V);
                     l < static_cast<std::int64_t>(i); ++l) {
                    const auto s = static_cast<std::size_t>(l);
                    if (cost[j - 1][s] == inf || !allowed(s, i)) continue;
                    const double m = static_cast<double>(i - s);
                    // Five words in two captions have an even size of 2.5, so 2 + 3 and 3 + 2 both
                    // cost 0.125 + 0.125. The break penalty then decides between them.
                    double c = 0.5 * (m - static_cast<double>(n) / static_cast<double>(k)) *
                               (m - static_cast<double>(n) / static_cast<double>(k));
                    if (i - s == 1) c += 6;
                    // A caption shorter than 0.7 s pays for what is missing: 0.5 s costs 8 * 0.2 =
                    // 1.6.
                    c += 8 * std::max(0.0, 0.7 - (w[i - 1].end - w[s].start));
                    // The last caption has no break behind it, so it pays no penalty.
                    if (i < n) c += breakPenalty(w[i - 1], w[i]);
                    // The strict comparison keeps the earliest start among equal costs.
                    if (cost[j - 1][s] + c < cost[j][i]) {
                        cost[j][i] = cost[j - 1][s] + c;
                        cut[j][i] = s;
                    }
                }
        if (cost[k][n] == inf) continue;
        // The extra caption must save more than 1.5 to be chosen; on a tie the smaller count,
        // tried first, stays.
        const double total = cost[k][n] + 1.5 * static_cast<double>(k - K);
        if (total < bestTotal) {
            bestTotal = total;
            result.clear();
            // Walks back from the end: each cut gives the start of a caption and the end of the
            // one before, so groups go in at the front.
            std::size_t i = n;
            for (std::size_t j = k; j > 0; --j) {
                const std::size_t l = cut[j][i];
                result.insert(result.begin(),
                              CaptionGroup(w.begin() + static_cast<std::ptrdiff_t>(l),
                                           w.begin() + static_cast<std::ptrdiff_t>(i)));
                i = l;
            }
        }
    }
    return result;
}

TEST(CaptionGrouping, PhrasesBreakAsTheFullProgrammeBreaksThem) {
    // A fixed seed gives the same phrases on each run, so a round named in a failure can be run
    // again.
    std::mt19937 random(7);
    // Mixes stop words, capitals, numbers and a pause mark so that the break costs come into play.
    // "extraordinarily" has 15 letters and is over A whenever A is below 15. The words must stay
    // ASCII, because the reference counts bytes.
    const std::vector<std::string> vocabulary{
        "the", "New",   "York", "42", "and",    "go,", "big",
        "dog", "Paris", "1.5",  "we", "lovely", "a",   "extraordinarily"};
    for (int round = 0; round < 300; ++round) {
        const std::size_t n = 2 + random() % 24;
        std::vector<CaptionWord> words;
        double t = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // Words last 0.1 to 0.99 s with gaps of at most 0.04 s, so captions can run into both
            // the 0.7 s and the 3.2 s limit.
            const double length = 0.1 + (random() % 90) / 100.0;
            words.push_back({vocabulary[random() % vocabulary.size()], t, t + length, {}});
            t += length + (random() % 5) / 100.0;
        }
        // V runs from 1 to 7 and A from 8 to 37. The reference needs V to be at least 1.
        const std::int64_t V = 1 + static_cast<std::int64_t>(random() % 7);
        const std::int64_t A = 8 + static_cast<std::int64_t>(random() % 30);
        const bool spaces = random() % 2 == 0;
        EXPECT_EQ(shape(breakPhrase(words, V, A, spaces)),
                  shape(referenceBreak(words, V, A, spaces)))
            << "round " << round << " V " << V << " A " << A;
    }
}

TEST(CaptionGrouping, AnHourOfUnpunctuatedSpeechIsOnePhraseBrokenInSmallTables) {
    // Pauses of 0.02 s and no marks leave nothing to close a phrase. The reference is not used
    // here: at least 4000 captions by 20001 positions would take about 640 MB for the costs alone.
    std::vector<CaptionWord> words;
    for (int i = 0; i < 20000; ++i)
        words.push_back({i % 7 == 0 ? "the" : "word", i * 0.3, i * 0.3 + 0.28, {}});
    const std::vector<CaptionGroup> groups = groupCaptionWords(words, 5, {}, true, false);
    // Together with the limit of five, the sum shows that no words were dropped or doubled on
    // balance.
    std::size_t total = 0;
    for (const CaptionGroup& group : groups) {
        EXPECT_LE(group.size(), 5u);
        total += group.size();
    }
    EXPECT_EQ(total, words.size());
}

}  // namespace
}  // namespace pelmora
