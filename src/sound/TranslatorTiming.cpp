// Sentences of timed words, the units of a translated sentence, and their timing over the
// source words.

#include <algorithm>
#include <array>
#include <unordered_set>

#include <unicode/uchar.h>

#include "model/UnicodeText.h"
#include "platform/language/TextSegments.h"
#include "sound/CaptionClips.h"
#include "sound/Graphemes.h"
#include "sound/TranscriptText.h"
#include "sound/Translator.h"

namespace pelmora::Translator {

namespace {

// Cuts timed words into sentences, cuts a translated sentence into units, and lays those units
// over the time of the source words. Sentences close on marks, pauses and word counts, with a full
// stop judged by the word before it and the pause after it. Units keep their punctuation attached,
// so that a lone mark gets no time of its own where a word can carry it. The timing treats both
// texts as lengths in characters and maps positions in one onto the other, so it needs no
// word-by-word match between the languages.
constexpr std::array<std::string_view, 9> sentenceMarks{".", "?", "!", "…", "。", "？", "！", "؟", "।"};
constexpr std::array<std::string_view, 9> clauseMarks{",", ";", ":", "、", "，", "；", "：", "،", "؛"};
// Straight quotes are not in this list, so in spaced text a token made only of them is glued to
// the word before it, if there is one.
constexpr std::array<std::string_view, 15> openingMarks{"«", "¿", "¡", "(", "[", "{", "“", "‘",
                                                        "„", "「", "『", "（", "《", "〈", "【"};
constexpr std::string_view noBreakSpace = "\u00A0";

template <std::size_t N>
bool isOneOf(const std::array<std::string_view, N>& set, std::string_view character) {
    return std::find(set.begin(), set.end(), character) != set.end();
}

// Built once, on first use (a function-local static is initialised thread-safely).
const std::unordered_set<std::string_view>& abbreviations() {
    static const std::unordered_set<std::string_view> set{"mr",   "mrs", "ms", "dr",   "st",  "vs",
                                                          "jr",   "sr",  "prof", "mme", "mlle"};
    return set;
}

// Changes only A to Z, so the bytes of other UTF-8 characters stay as they are. The abbreviations
// are stored in lower case and without their full stop.
std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool isLetter(std::string_view character) {
    const char32_t c = decodeUtf8At(character, 0).first;
    return u_isalpha(static_cast<UChar32>(c)) != 0;
}

bool isOpeningMark(std::string_view character) {
    return isOneOf(openingMarks, character);
}

// Whether a word ends a sentence before a gap of `gap` seconds.
bool endsSentence(std::string_view text, const CharacterShape& shape, double gap) {
    if (shape.count == 0) return false;
    const std::string_view last = text.substr(shape.lastStart);
    if (!isOneOf(sentenceMarks, last)) return false;
    // Only a full stop is ambiguous, and a pause of 0.3 s settles it. "Dr." followed by 0.1 s goes
    // on to the abbreviation test and does not end the sentence; followed by 0.5 s it does.
    if (last != "." || gap >= 0.3) return true;
    const std::string_view stem = text.substr(0, shape.lastStart);
    if (abbreviations().count(asciiLower(stem)) != 0) return false;
    // An initial: one letter and its full stop.
    if (shape.count == 2 && isLetter(stem)) return false;
    return true;
}

bool endsClause(std::string_view text, const CharacterShape& shape) {
    return shape.count > 0 && isOneOf(clauseMarks, text.substr(shape.lastStart));
}

std::size_t characterCount(std::string_view text) {
    return countCharacters(text);
}

// The characters of a text, in order.
std::vector<std::string_view> charactersOf(std::string_view text) {
    // The pieces are views into the text, so they are valid only while that text lives and is not
    // changed.
    std::vector<std::string_view> out;
    const std::vector<std::size_t> starts = characterStarts(text);
    out.reserve(starts.size());
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
        out.push_back(text.substr(starts[k], end - starts[k]));
    }
    return out;
}

bool isOnlyPunctuationOrSymbols(std::string_view token) {
    // Most tokens are words that start with an ASCII letter or digit.
    if (!token.empty()) {
        const char c = token.front();
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return false;
    }
    // Each character is judged by its first code point. An empty token passes as punctuation.
    for (std::string_view character : charactersOf(token))
        if (!isPunctuationOrSymbol(decodeUtf8At(character, 0).first)) return false;
    return true;
}

std::vector<std::string> splitUnspaced(std::string_view text) {
    std::vector<std::size_t> starts = wordStarts(text);
    std::vector<std::string> units;
    // With no word found, a text that isn't blank becomes a single unit, so text made only of
    // marks is kept.
    if (starts.empty()) {
        if (!trimWhitespaceAndNewlines(text).empty()) units.emplace_back(text);
        return units;
    }
    // Whatever stands before the first word is put into the first unit; without this it would be
    // lost.
    starts.front() = 0;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
        const std::string_view piece = text.substr(starts[k], end - starts[k]);
        // White space between words joins the unit before it, so the units put together still give
        // the whole text.
        if (trimWhitespaceAndNewlines(piece).empty() && !units.empty())
            units.back() += piece;
        else
            units.emplace_back(piece);
    }
    // Opening quotes and brackets start the word they open.
    std::string carry;
    // Stops before the last unit, which has no follower to hand its marks to. With units "東京「" and
    // "駅" the bracket moves over, giving "東京" and "「駅".
    for (std::size_t k = 0; k + 1 < units.size(); ++k) {
        std::vector<std::string_view> characters = charactersOf(units[k]);
        // At least one character stays behind, so no unit is emptied by the move.
        std::size_t kept = characters.size();
        while (kept >= 2 && isOpeningMark(characters[kept - 1])) --kept;
        if (kept < characters.size()) {
            // The byte position is worked out before the unit changes, because the character views
            // point into it.
            const std::size_t cut =
                static_cast<std::size_t>(characters[kept].data() - units[k].data());
            carry = units[k].substr(cut) + carry;
            units[k].resize(cut);
        }
        if (!carry.empty()) {
            units[k + 1] = carry + units[k + 1];
            carry.clear();
        }
    }
    return units;
}

// A token of marks alone is glued to a neighbour: "Bonjour ! « oui »" gives two units, "Bonjour !"
// and "« oui »", held together by no-break spaces. Opening marks wait in the prefix for the next
// word, other marks join the word before.
std::vector<std::string> splitSpaced(std::string_view text) {
    std::vector<std::string> units;
    std::string prefix;
    for (const std::string& token : splitWords(text)) {
        if (!isOnlyPunctuationOrSymbols(token)) {
            units.push_back(prefix + token);
            prefix.clear();
            continue;
        }
        bool allOpening = true;
        for (std::string_view character : charactersOf(token))
            if (!isOpeningMark(character)) allOpening = false;
        // Before the first word there is nothing to attach to, so even marks that don't open
        // anything wait for it.
        if (units.empty() || allOpening) {
            prefix += token;
            prefix += noBreakSpace;
        } else {
            units.back() += noBreakSpace;
            units.back() += token;
        }
    }
    // Marks still waiting at the end have no word to open. Their trailing no-break space is
    // removed and they join the last unit, or form the only unit when the text had no words.
    if (!prefix.empty()) {
        prefix.resize(prefix.size() - noBreakSpace.size());
        if (units.empty()) {
            units.push_back(prefix);
        } else {
            units.back() += noBreakSpace;
            units.back() += prefix;
        }
    }
    return units;
}

}  // namespace

std::vector<Sentence> makeSentences(const std::vector<Word>& words, const std::string& source) {
    // Blank words are left out before any gap is measured, so a pause runs from one real word to
    // the next. The pointers refer to the caller's list, which stays unchanged during the call.
    std::vector<const Word*> kept;
    kept.reserve(words.size());
    for (const Word& word : words)
        if (!trimWhitespaceAndNewlines(word.text).empty()) kept.push_back(&word);

    std::vector<Sentence> sentences;
    std::vector<Word> current;
    auto close = [&] {
        // The text must be joined before the words are moved out of the list.
        std::string text = TranscriptText::joinWords(current, source);
        sentences.push_back({std::move(current), std::move(text)});
        current = {};
    };
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const Word& word = *kept[i];
        current.push_back(word);
        // The last word has no following gap to measure; its sentence is closed after the loop.
        if (i + 1 == kept.size()) break;
        const double gap = kept[i + 1]->start - word.end;
        const CharacterShape shape = measureCharacters(word.text);
        const std::size_t count = current.size();
        // From 40 words on, a comma or a pause of 0.5 s is enough to cut; without either, the
        // sentence runs on to 70 words at most.
        if (endsSentence(word.text, shape, gap) || gap >= 2.0 || count >= 70 ||
            (count >= 40 && (endsClause(word.text, shape) || gap >= 0.5)))
            close();
    }
    if (!current.empty()) close();
    return sentences;
}

std::vector<std::string> splitTranslation(std::string_view text, bool unspaced) {
    return unspaced ? splitUnspaced(text) : splitSpaced(text);
}

std::vector<Word> spreadUnits(const std::vector<std::string>& units, const std::vector<Word>& words) {
    std::vector<Word> out;
    if (units.empty() || words.empty()) return out;
    const std::size_t n = words.size();
    // P[k] is the number of characters before source word k. Each word counts at least 1, so P
    // rises at each step and the division in the position lookup can't be by zero.
    std::vector<double> P(n + 1, 0);
    for (std::size_t k = 0; k < n; ++k)
        P[k + 1] = P[k] + static_cast<double>(std::max<std::size_t>(1, characterCount(words[k].text)));
    const double A = P[n];
    std::vector<double> weights;
    weights.reserve(units.size());
    double S = 0;
    for (const std::string& unit : units) {
        weights.push_back(static_cast<double>(std::max<std::size_t>(1, characterCount(trimBlanks(unit)))));
        S += weights.back();
    }
    auto at = [&](std::size_t k, double position) {
        // Finds how far the position lies inside word k and takes the same share of that word's
        // time. The clamp holds the result within the word despite rounding.
        const double share = std::clamp((position - P[k]) / (P[k + 1] - P[k]), 0.0, 1.0);
        return words[k].start + (words[k].end - words[k].start) * share;
    };
    out.reserve(units.size());
    double D = 0;
    std::size_t k = 0, l = 0;  // positions only grow: both searches resume where they were
    for (std::size_t j = 0; j < units.size(); ++j) {
        const double F = D + weights[j];
        const double h = A * D / S;
        // The last unit gets the exact total instead of a rounded quotient, so it ends with the
        // last source word.
        const double g = j + 1 == units.size() ? A : A * F / S;
        while (k + 1 < n && !(P[k + 1] > h)) ++k;
        while (l + 1 < n && !(P[l + 1] >= g)) ++l;
        // Starts and ends on a word boundary resolve differently. With source words of 4
        // characters each at 0.0–1.0 and 2.0–3.0 and two units of 4, the first unit ends at 1.0
        // and the second starts at 2.0, so the pause between the words is kept.
        const double t = at(k, h);
        const double e = at(l, g);
        // A unit is not allowed to end before it starts, whatever order the source times are in.
        out.push_back({units[j], t, std::max(e, t)});
        D = F;
    }
    return out;
}

}  // namespace pelmora::Translator
