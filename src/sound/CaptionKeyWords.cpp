/*
 * Picks the words that stay lit in captions by scoring each word on its own, then ranking the
 * captions against each other. chooseKeyWords walks the captions in order, carrying along whether
 * a sentence has just ended, and asks scoreKeyWord about each word. The scorer trims the word to
 * its letters, digits and currency signs, then tries its rules from figures down to plain length,
 * the first match deciding. normalizeKeyWord shares the trimming and lower-casing but accepts a
 * different set of characters at the ends.
 */
#include "sound/CaptionKeyWords.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "model/UnicodeText.h"
#include "sound/CaptionGrouping.h"
#include "sound/Graphemes.h"

namespace pelmora {

namespace {

constexpr std::string_view currencySigns[] = {"%", "\u20AC", "$", "\u00A3", "\u00A5"};

// Compares the whole character byte for byte, so a sign of several UTF-8 bytes matches only when
// complete. The percent sign is in the list too, which is why "50%" scores like "$50".
bool isCurrencySign(std::string_view character) {
    return std::find(std::begin(currencySigns), std::end(currencySigns), character) !=
           std::end(currencySigns);
}

// The mask may join several categories: u_charType gives one category and U_MASK turns it into a
// single bit.
bool hasCategory(char32_t c, std::uint32_t mask) {
    return (U_MASK(u_charType(static_cast<UChar32>(c))) & mask) != 0;
}

// The characters of the text, each a view into it.
std::vector<std::string_view> charactersOf(std::string_view text) {
    std::vector<std::string_view> characters;
    const std::vector<std::size_t> starts = characterStarts(text);
    for (std::size_t k = 0; k < starts.size(); ++k) {
        // The last character has no next start, so it runs to the end of the text.
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
        characters.push_back(text.substr(starts[k], end - starts[k]));
    }
    return characters;
}

// Reads only the first scalar, so a letter followed by combining marks is judged by its base
// letter.
char32_t scalarOf(std::string_view character) {
    return decodeUtf8At(character, 0).first;
}

// The characters between the first and the last one that `keep` accepts.
template <class Keep>
std::vector<std::string_view> trimCharacters(std::string_view text, Keep keep) {
    std::vector<std::string_view> characters = charactersOf(text);
    auto first = std::find_if(characters.begin(), characters.end(), keep);
    // base() of the reverse search points one past the last accepted character. When none is
    // accepted, first is the end and last the beginning, so the test below returns an empty list.
    auto last = std::find_if(characters.rbegin(), characters.rend(), keep).base();
    if (first >= last) return {};
    return {first, last};
}

std::string joined(const std::vector<std::string_view>& characters) {
    std::string text;
    for (std::string_view c : characters) text += c;
    return text;
}

// The root locale keeps the result independent of the user's language; Turkish rules, for one,
// would turn "I" into a dotless i and miss the stored words.
std::string lowerCase(const std::string& text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    unicode.toLower(icu::Locale::getRoot());
    std::string lowered;
    unicode.toUTF8String(lowered);
    return lowered;
}

// The set holds views of the list's string literals, which live as long as the program. The text
// must already be lower case, as the entries are.
bool isEmphasisWord(const std::string& lowered) {
    static const std::unordered_set<std::string_view> set(captionEmphasisWords().begin(),
                                                          captionEmphasisWords().end());
    return set.count(lowered) != 0;
}

bool hasLowerCase(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto [c, length] = decodeUtf8At(text, at);
        if (u_isULowercase(static_cast<UChar32>(c))) return true;
        at += length;
    }
    return false;
}

}  // namespace

const std::vector<std::string_view>& captionEmphasisWords() {
    static const std::vector<std::string_view> words{
        "never",         "always",     "only",          "best",     "worst",    "free",
        "new",           "now",        "stop",          "secret",   "mistake",  "mistakes",
        "first",         "last",       "everything",    "nothing",  "nobody",   "everyone",
        "today",         "money",      "love",          "hate",     "win",      "lose",
        "fast",          "easy",       "hard",          "truth",    "wrong",    "biggest",
        "most",          "zero",       "jamais",        "toujours", "seul",     "seule",
        "meilleur",      "meilleure",  "pire",          "gratuit",  "gratuite", "nouveau",
        "nouvelle",      "maintenant", "secret",        "erreur",   "erreurs",  "premier",
        "premi\u00E8re", "dernier",    "derni\u00E8re", "tout",     "rien",     "personne",
        "aujourd'hui",   "argent",     "vite",          "facile",   "vrai",     "faux",
        "z\u00E9ro"};
    return words;
}

double scoreKeyWord(std::string_view text, bool startsSentence, bool captionInCapitals) {
    const std::vector<std::string_view> t = trimCharacters(text, [](std::string_view c) {
        const char32_t s = scalarOf(c);
        return hasCategory(s, U_GC_L_MASK) || hasCategory(s, U_GC_ND_MASK) || isCurrencySign(c);
    });
    if (t.empty()) return 0;
    // One number anywhere is enough: "25" and "B2B" give 3, while "$5," is trimmed to "$5" and
    // gives 3.5.
    if (std::any_of(t.begin(), t.end(),
                    [](std::string_view c) { return hasCategory(scalarOf(c), U_GC_N_MASK); }))
        return std::any_of(t.begin(), t.end(), isCurrencySign) ? 3.5 : 3;
    const std::string lowered = lowerCase(joined(t));
    // Tested before the attention list, so a word on both lists would score 0.
    if (isCaptionStopWord(lowered)) return 0;
    if (isEmphasisWord(lowered)) return 2.5;
    std::vector<char32_t> letters;
    for (std::string_view c : t)
        if (hasCategory(scalarOf(c), U_GC_L_MASK)) letters.push_back(scalarOf(c));
    if (letters.size() < 2) return 0;
    // In a caption all in capitals, upper case says nothing about a single word, so only length is
    // left to judge. Elsewhere "NASA" gives 2 even at a sentence start, but "Paris" gives 1.6 only
    // inside a sentence, where its capital isn't due to position.
    if (!captionInCapitals) {
        if (std::all_of(letters.begin(), letters.end(),
                        [](char32_t c) { return u_isUUppercase(static_cast<UChar32>(c)); }))
            return 2;
        if (!startsSentence && u_isUUppercase(static_cast<UChar32>(scalarOf(t.front()))))
            return 1.6;
    }
    // Counts letters only, not apostrophes or hyphens: 8 give 1, 12 give 1.32, and from 15 on the
    // cap of 1.5 holds. The test also keeps the unsigned subtraction from wrapping.
    if (letters.size() >= 8)
        return std::min(1 + static_cast<double>(letters.size() - 8) * 0.08, 1.5);
    return 0;
}

std::vector<std::optional<std::size_t>> chooseKeyWords(
    const std::vector<std::vector<std::string>>& captions) {
    struct Candidate {
        std::size_t caption, word;
        double score;
    };
    std::vector<Candidate> candidates;
    // Kept across captions, because a caption may begin in the middle of a sentence.
    bool startsSentence = true;
    for (std::size_t c = 0; c < captions.size(); ++c) {
        const std::vector<std::string>& words = captions[c];
        // A single word is never taken as a caption in capitals, so a lone "NASA" can still earn
        // its score for capitals.
        const bool inCapitals =
            words.size() >= 2 && std::none_of(words.begin(), words.end(),
                                              [](const std::string& w) { return hasLowerCase(w); });
        std::optional<Candidate> best;
        for (std::size_t w = 0; w < words.size(); ++w) {
            const double score = scoreKeyWord(words[w], startsSentence, inCapitals);
            // The strict comparison keeps the earlier word when two score the same.
            if (score >= 1 && (!best || score > best->score)) best = Candidate{c, w, score};
            const std::optional<std::string_view> mark = lastMarkCharacter(words[w]);
            startsSentence = mark && isSentenceEnd(*mark);
        }
        if (best) candidates.push_back(*best);
    }
    // Seven captions give 2.8, so 2 picks; two captions give 0.8, raised to 1.
    const auto k = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::floor(0.4 * static_cast<double>(captions.size()))));
    // Each caption has at most one candidate, so score and then caption index settle the order
    // completely.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         return a.score > b.score || (a.score == b.score && a.caption < b.caption);
                     });
    std::vector<std::optional<std::size_t>> picks(captions.size());
    for (std::size_t i = 0; i < candidates.size() && i < k; ++i)
        picks[candidates[i].caption] = candidates[i].word;
    return picks;
}

// Unlike the scorer, this keeps marks and every kind of number at the ends but drops currency
// signs: "$5" becomes "5". Characters inside the word stay, so "(Don't)" becomes "don't".
std::string normalizeKeyWord(std::string_view text) {
    const std::vector<std::string_view> kept = trimCharacters(text, [](std::string_view c) {
        return hasCategory(scalarOf(c), U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK);
    });
    return lowerCase(joined(kept));
}

}  // namespace pelmora
