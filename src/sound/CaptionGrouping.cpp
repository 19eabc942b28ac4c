/*
 * Cuts a run of timed words into captions. Words are first filtered and measured once, then split
 * into phrases at long pauses and at punctuation, and each phrase that doesn't fit in one caption
 * is broken by a dynamic programme. The programme finds the fewest captions that respect the
 * limits, then weighs that number and one more by evenness, very short captions and how awkward
 * each cut reads. The measured facts run parallel to the words, and the work tables are reused
 * from phrase to phrase.
 */
#include "sound/CaptionGrouping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "model/UnicodeText.h"
#include "sound/Graphemes.h"

namespace pelmora {

namespace {

// Entries are compared with a whole character, so a full stop with a combining mark on it does not
// match. The array sizes must follow the lists: a size too large would fill up with empty views.
constexpr std::array<std::string_view, 9> sentenceEnds{
    ".", "?", "!", "\u2026", "\u3002", "\uFF1F", "\uFF01", "\u061F", "\u0964"};
constexpr std::array<std::string_view, 9> pauseMarks{
    ",", ";", ":", "\u3001", "\uFF0C", "\uFF1B", "\uFF1A", "\u060C", "\u061B"};
constexpr std::array<std::string_view, 9> closingMarks{"\u00BB", "\u201D", "\u2019", "\"",    "'",
                                                       ")",      "\uFF09", "\u300D", "\u300F"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view character) {
    return std::find(set.begin(), set.end(), character) != set.end();
}

// Pure ASCII lets the walkers below treat each byte as a character, except for a carriage return
// and line feed, without asking for character boundaries.
bool isAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Callers pass at least one byte; measureWord tests for empty text before calling this.
char32_t firstScalar(std::string_view text) {
    return decodeUtf8At(text, 0).first;
}

bool hasCategory(char32_t c, std::uint32_t mask) {
    // The category number becomes a single bit, so one test can cover a whole family of
    // categories, such as all kinds of letters.
    return (U_MASK(u_charType(static_cast<UChar32>(c))) & mask) != 0;
}
bool isLetter(char32_t c) {
    return hasCategory(c, U_GC_L_MASK);
}
bool isNumber(char32_t c) {
    // The family holds more than decimal digits: a fraction character or a Roman numeral character
    // counts too.
    return hasCategory(c, U_GC_N_MASK);
}
bool isPunctuation(char32_t c) {
    // Symbols are a separate family, so "$" and "+" are not punctuation here and trimPunctuation
    // leaves them on a word.
    return hasCategory(c, U_GC_P_MASK);
}
bool isUpperCase(char32_t c) {
    return u_isUUppercase(static_cast<UChar32>(c));
}
bool isWhiteSpace(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

// Calls `visit(character)` for each character of the text, from the last to the first, until
// it answers false.
template <class Visit>
void forEachCharacterBackwards(std::string_view text, Visit visit) {
    if (isAscii(text)) {
        for (std::size_t i = text.size(); i-- > 0;) {
            // A carriage return and line feed are one character.
            if (i > 0 && text[i] == '\n' && text[i - 1] == '\r') {
                // The decrement moves onto the carriage return, so the loop goes on with the
                // character before the pair.
                if (!visit(text.substr(--i, 2))) return;
                continue;
            }
            if (!visit(text.substr(i, 1))) return;
        }
        return;
    }
    const std::vector<std::size_t> starts = characterStarts(text);
    std::size_t end = text.size();
    for (std::size_t k = starts.size(); k-- > 0;) {
        // Each character ends where the one visited before it started, which is why `end` moves
        // only after the visit.
        if (!visit(text.substr(starts[k], end - starts[k]))) return;
        end = starts[k];
    }
}

// Calls `visit(character)` for each character, first to last, until it answers false.
template <class Visit>
void forEachCharacter(std::string_view text, Visit visit) {
    if (isAscii(text)) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::size_t length =
                text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            if (!visit(text.substr(i, length))) return;
            // The loop adds the last step itself, so a pair moves on by one extra byte here.
            i += length - 1;
        }
        return;
    }
    const std::vector<std::size_t> starts = characterStarts(text);
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
        if (!visit(text.substr(starts[k], end - starts[k]))) return;
    }
}

// The text without punctuation scalars at both ends.
std::string_view trimPunctuation(std::string_view text) {
    // Only the ends are trimmed: "(don't)," becomes "don't" with its apostrophe kept. Text made of
    // punctuation alone becomes empty.
    std::size_t begin = 0, end = text.size();
    while (begin < end) {
        const auto [c, length] = decodeUtf8At(text, begin);
        if (!isPunctuation(c)) break;
        begin += length;
    }
    while (end > begin) {
        // Steps back over UTF-8 continuation bytes to the first byte of the last scalar, since
        // decoding has to begin there.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        if (!isPunctuation(decodeUtf8At(text, start).first)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string lowerCase(std::string_view text) {
    if (isAscii(text)) {
        std::string lowered(text);
        for (char& c : lowered)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return lowered;
    }
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps the result the same on every system. Under Turkish rules "I" would
    // become a dotless letter, and "IN" would no longer match the stop word "in".
    unicode.toLower(icu::Locale::getRoot());
    std::string lowered;
    unicode.toUTF8String(lowered);
    return lowered;
}

// `none` is for text with nothing but blanks and closing marks; `other` means that the last
// remaining character is neither a sentence end nor a pause mark.
enum class Mark { none, sentenceEnd, pause, other };

Mark classifyMark(std::string_view text) {
    const std::optional<std::string_view> c = lastMarkCharacter(text);
    if (!c) return Mark::none;
    if (isSentenceEnd(*c)) return Mark::sentenceEnd;
    if (isPauseMark(*c)) return Mark::pause;
    return Mark::other;
}

// What the grouping needs to know of one word, measured once.
struct WordFacts {
    std::int64_t length = 0;  // characters of the text as stored
    Mark mark = Mark::none;
    // As the last word of a caption (its text trimmed of blanks):
    double endBase = 0;      // the clause-mark bonus and the function-word penalty
    bool endsAlnum = false;  // ends in a letter or a number
    bool startsUpper = false;
    // True for "10,000" and false for "3rd".
    bool allFigures = false;  // only numbers, "." and ","
    // As the first word of a caption (its text as stored):
    bool headUpper = false;
    bool headNumber = false;
};

WordFacts measureWord(const CaptionWord& word) {
    WordFacts facts;
    // Blanks stored with the word count towards the caption's character limit.
    facts.length = static_cast<std::int64_t>(countCharacters(word.text));
    facts.mark = classifyMark(word.text);
    if (!word.text.empty()) {
        const char32_t head = firstScalar(word.text);
        facts.headUpper = isUpperCase(head);
        facts.headNumber = isNumber(head);
    }
    const std::string_view t = trimBlanks(word.text);
    // The two amounts add up: "and," gets -1.5 for the comma and 3 for the function word, 1.5 in
    // all.
    if (facts.mark == Mark::pause) facts.endBase -= 1.5;
    if (isCaptionStopWord(lowerCase(trimPunctuation(t)))) facts.endBase += 3;
    // Blank text has no last character to examine, so the remaining facts keep their defaults.
    if (t.empty()) return facts;
    std::string_view last;
    // Answering false at once stops the walk after the first character visited, which is the last
    // of the text.
    forEachCharacterBackwards(t, [&](std::string_view c) {
        last = c;
        return false;
    });
    const char32_t end = firstScalar(last);
    facts.endsAlnum = isLetter(end) || isNumber(end);
    facts.startsUpper = isUpperCase(firstScalar(t));
    facts.allFigures = true;
    // The walk stops at the first character that doesn't belong in a figure.
    forEachCharacter(t, [&](std::string_view c) {
        if (c != "." && c != "," && !isNumber(firstScalar(c))) facts.allFigures = false;
        return facts.allFigures;
    });
    return facts;
}

double combinePenalty(const WordFacts& last, const WordFacts& next) {
    double p = last.endBase;
    // A word that ends in punctuation already separates itself from the next, so the rules below
    // apply only after a letter or number. "Paris," before "Texas" costs -1.5, while "New" before
    // "York" costs 4.
    if (!last.endsAlnum) return p;
    if (last.startsUpper && next.headUpper) p += 4;
    // Keeps a number with the word before it: "page" before "12" costs 3. Between two figures, as
    // in "20" before "30", this and the next rule both apply and give 6.
    if (next.headNumber) p += 3;
    if (last.allFigures) p += 3;
    return p;
}

constexpr double infinity = std::numeric_limits<double>::infinity();

// The tables of the dynamic programme, kept between phrases so that a long text allocates
// them once.
struct Scratch {
    std::vector<std::int64_t> sums;        // prefix sums of word lengths
    std::vector<double> penalties;         // [i]: cutting before word i
    std::vector<std::int64_t> fewest;      // [i]: fewest captions for the first i words
    std::vector<std::int64_t> fewestRest;  // [i]: fewest captions for the words from i on
    std::vector<std::int64_t> low, high;   // [i]: the caption counts that can still finish
    // Has one entry more than there are word positions, so that the last gives the size of the
    // packed tables.
    std::vector<std::size_t> base;         // [i]: where word i's band starts in the tables
    std::vector<double> cost;
    std::vector<std::size_t> cut;
    // Copies of the best attempt's tables, needed because the next caption count overwrites the
    // working ones.
    std::vector<std::size_t> winningCut, winningBase;
    std::vector<std::int64_t> winningLow;
};

// Breaks words[0, n) into `out`. The programme keeps, for each word position i, only the
// caption counts j that can still lead to exactly k captions for the whole phrase: at least
// the fewest for the first i words and at most k minus the fewest for the rest. Since the
// fewest for the whole phrase is at most the sum of the two, that leaves at most two counts a
// position; every cost it computes equals that of the full table, summed in the same order.
void breakWords(const CaptionWord* words, const WordFacts* facts, std::size_t n, std::int64_t V,
                std::int64_t A, bool countSpaces, Scratch& s, std::vector<CaptionGroup>& out) {
    if (n == 0) return;
    if (n == 1) {
        out.push_back({words[0]});
        return;
    }
    s.sums.assign(n + 1, 0);
    // With prefix sums, the length of any run of words is one subtraction.
    for (std::size_t i = 0; i < n; ++i) s.sums[i + 1] = s.sums[i] + facts[i].length;
    auto duration = [&](std::size_t l, std::size_t i) { return words[i - 1].end - words[l].start; };
    // A single word is allowed whatever its length or duration, so there is always some way to
    // cover the phrase. For longer runs one space is counted between neighbours: lengths 2, 3 and
    // 4 make 9 characters, or 11 with spaces.
    auto allowed = [&](std::size_t l, std::size_t i) {
        const auto m = static_cast<std::int64_t>(i - l);
        if (m == 1) return true;
        const std::int64_t characters = s.sums[i] - s.sums[l] + (countSpaces ? m - 1 : 0);
        return m <= V && characters <= A && duration(l, i) <= maxCaptionSeconds;
    };
    auto whole = [&] { out.emplace_back(words, words + n); };
    // A phrase that fits in one caption is not weighed against a split, even if a cut inside it
    // would have a negative penalty.
    if (static_cast<std::int64_t>(n) <= V && allowed(0, n)) return whole();

    // Limiting the reach to the phrase length keeps the index sums below small even for a huge
    // word limit.
    const std::size_t reach =
        static_cast<std::size_t>(std::min<std::int64_t>(V, static_cast<std::int64_t>(n)));
    // Pass one, both ways: the fewest captions before and after each position.
    s.fewest.assign(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        // Starts from a last caption of one word, which is allowed without a test, then looks for
        // a longer one that leaves fewer captions before it. The cheap comparison comes first, so
        // the limits are checked only where they could improve the result.
        std::int64_t best = s.fewest[i - 1];
        for (std::size_t l = i > reach ? i - reach : 0; l + 1 < i; ++l)
            if (s.fewest[l] < best && allowed(l, i)) best = s.fewest[l];
        s.fewest[i] = best + 1;
    }
    s.fewestRest.assign(n + 1, 0);
    // The same search runs from the end, so each position can use the results already found for
    // the words after it.
    for (std::size_t i = n; i-- > 0;) {
        std::int64_t best = s.fewestRest[i + 1];
        for (std::size_t e = i + 2; e <= std::min(n, i + reach); ++e)
            if (s.fewestRest[e] < best && allowed(i, e)) best = s.fewestRest[e];
        s.fewestRest[i] = best + 1;
    }
    const std::int64_t K = s.fewest[n];

    s.penalties.assign(n + 1, 0);
    for (std::size_t i = 1; i < n; ++i) s.penalties[i] = combinePenalty(facts[i - 1], facts[i]);

    double bestTotal = infinity;
    std::int64_t bestK = 0;
    const auto count = static_cast<std::int64_t>(n);
    // One caption above the fewest is tried as well, but never more captions than words, since
    // none may be empty.
    for (std::int64_t k = K; k <= std::min(K + 1, count); ++k) {
        s.low.assign(n + 1, 0);
        s.high.assign(n + 1, -1);
        s.base.assign(n + 2, 0);
        for (std::size_t i = 0; i <= n; ++i) {
            const auto at = static_cast<std::int64_t>(i);
            // The remaining words can make at most one caption each, which sets the second lower
            // bound, and the first i words at most i captions, which sets the upper one. With four
            // words, two to a caption and k = 3, position 2 has one caption fewest on either side,
            // so its counts run from 1 to 2.
            s.low[i] = std::max(s.fewest[i], k - (count - at));
            s.high[i] = std::min(at, k - s.fewestRest[i]);
            // Bands are packed one after another, and a position that no valid count can reach
            // takes no room.
            s.base[i + 1] = s.base[i] + static_cast<std::size_t>(
                                            std::max<std::int64_t>(0, s.high[i] - s.low[i] + 1));
        }
        s.cost.assign(s.base[n + 1], infinity);
        s.cut.assign(s.base[n + 1], 0);
        // Maps a caption count and word position to the packed tables; -1 marks a count outside
        // the band, which the callers must test before using it as an index.
        auto slot = [&](std::int64_t j, std::size_t i) -> std::ptrdiff_t {
            if (j < s.low[i] || j > s.high[i]) return -1;
            return static_cast<std::ptrdiff_t>(s.base[i] + static_cast<std::size_t>(j - s.low[i]));
        };
        // Zero captions for zero words is the only starting state; all other costs begin at
        // infinity and are reached from it.
        if (const std::ptrdiff_t origin = slot(0, 0); origin >= 0)
            s.cost[static_cast<std::size_t>(origin)] = 0;
        const double even = static_cast<double>(n) / static_cast<double>(k);
        for (std::size_t i = 1; i <= n; ++i) {
            for (std::int64_t j = std::max<std::int64_t>(s.low[i], 1); j <= s.high[i]; ++j) {
                const auto here = static_cast<std::size_t>(slot(j, i));
                // The earlier j - 1 captions need at least one word each, and this caption can
                // hold at most V words.
                const auto from = static_cast<std::size_t>(
                    std::max<std::int64_t>(j - 1, static_cast<std::int64_t>(i) - V));
                for (std::size_t l = from; l < i; ++l) {
                    const std::ptrdiff_t before = slot(j - 1, l);
                    if (before < 0) continue;
                    const double prior = s.cost[static_cast<std::size_t>(before)];
                    if (prior == infinity || !allowed(l, i)) continue;
                    const auto m = static_cast<double>(i - l);
                    // The square favours captions of equal size. Seven words in two captions
                    // average 3.5, so 3 and 4 cost 0.125 each, while 2 and 5 cost 1.125 each.
                    double span = 0.5 * (m - even) * (m - even);
                    if (i - l == 1) span += 6;
                    // Time missing below 0.7 seconds is charged at 8 a second: a caption of 0.4
                    // seconds costs 2.4 more.
                    span += 8 * std::max(0.0, 0.7 - duration(l, i));
                    // The end of the phrase is fixed, so no cut is charged there.
                    if (i < n) span += s.penalties[i];
                    const double candidate = prior + span;
                    // The strict comparison keeps the first of equal candidates, which is the one
                    // with the longest last caption.
                    if (candidate < s.cost[here]) {
                        s.cost[here] = candidate;
                        s.cut[here] = l;
                    }
                }
            }
        }
        const std::ptrdiff_t end = slot(k, n);
        if (end < 0 || s.cost[static_cast<std::size_t>(end)] == infinity) continue;
        // The extra caption is charged 1.5, so it wins only when its layout is cheaper by more
        // than that; a tie keeps the fewest.
        const double total =
            s.cost[static_cast<std::size_t>(end)] + 1.5 * static_cast<double>(k - K);
        if (total < bestTotal) {
            bestTotal = total;
            bestK = k;
            s.winningCut = s.cut;
            s.winningBase = s.base;
            s.winningLow = s.low;
        }
    }
    // When no layout has a finite cost, the phrase goes out uncut, even beyond the limits, so that
    // no word is lost.
    if (bestTotal == infinity) return whole();

    std::vector<std::size_t> cuts;
    std::size_t i = n;
    // Follows the stored cuts back from the end of the phrase, one caption at a time. Seven words
    // cut after the third are listed as 7, 3, and the loop below reads the list in reverse to
    // output the captions in reading order.
    for (std::int64_t j = bestK; j > 0; --j) {
        cuts.push_back(i);
        i = s.winningCut[s.winningBase[i] + static_cast<std::size_t>(j - s.winningLow[i])];
    }
    std::size_t start = 0;
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
        out.emplace_back(words + start, words + *it);
        start = *it;
    }
}

std::int64_t defaultCharacters(std::int64_t V) {
    // 7 × V saturates long before it could overflow.
    return V > std::numeric_limits<std::int64_t>::max() / 7
               ? std::numeric_limits<std::int64_t>::max()
               : std::max<std::int64_t>(14, 7 * V);
}

}  // namespace

bool isSentenceEnd(std::string_view character) {
    return contains(sentenceEnds, character);
}
bool isPauseMark(std::string_view character) {
    return contains(pauseMarks, character);
}
bool isClosingMark(std::string_view character) {
    return contains(closingMarks, character);
}

// Closing marks and white space are passed over, so a full stop before a closing quote is still
// found. The result is a view into `text` and must not outlive it.
std::optional<std::string_view> lastMarkCharacter(std::string_view text) {
    std::optional<std::string_view> found;
    forEachCharacterBackwards(text, [&](std::string_view c) {
        if (isWhiteSpace(firstScalar(c)) || isClosingMark(c)) return true;
        found = c;
        return false;
    });
    return found;
}

const std::vector<std::string_view>& captionStopWords() {
    // One list serves all languages, so a word counts as a function word whatever language the
    // text is in. Entries must be lower case to match the lowered words, and a word listed under
    // two languages, such as "es", does no harm in the set built from them.
    static const std::vector<std::string_view> words{
        // English
        "a", "an", "the", "of", "on", "in", "at", "to", "for", "with", "from", "by", "into", "onto",
        "and", "or", "but", "so", "that", "as", "if", "than", "my", "your", "his", "her", "its",
        "our", "their", "is", "are", "was", "were", "be", "been", "am", "have", "has", "had",
        "will", "would", "can", "could", "should", "might", "may", "must", "do", "does", "did", "i",
        "you", "he", "she", "we", "they", "it", "i'm", "i'll", "i've", "it's", "you're", "we're",
        "they're", "when", "where", "while", "because", "which", "who", "whose", "what", "how",
        "why", "then", "about", "over", "under", "after", "before", "until", "through", "between",
        "without", "not", "just", "very",
        // French
        "le", "la", "les", "un", "une", "des", "du", "de", "\u00E0", "au", "aux", "en", "dans",
        "sur", "sous", "pour", "par", "avec", "sans", "chez", "et", "ou", "mais", "donc", "que",
        "qui", "si", "mon", "ma", "mes", "ton", "ta", "tes", "son", "sa", "ses", "notre", "nos",
        "votre", "vos", "leur", "leurs", "je", "tu", "il", "elle", "nous", "vous", "ils", "elles",
        "ne", "est", "sont", "ont", "ce", "cet", "cette", "ces", "tr\u00E8s", "c'est", "j'ai",
        "quand", "comme", "o\u00F9", "dont", "puis", "parce", "apr\u00E8s", "avant", "entre",
        "vers", "me", "te", "lui", "car", "afin", "lorsque", "qu'il", "qu'elle", "qu'on", "qu'ils",
        "qu'elles", "d'un", "d'une", "n'est", "n'a",
        // Spanish
        "el", "los", "las", "unos", "unas", "del", "al", "con", "sin", "sobre", "y", "o", "pero",
        "mi", "mis", "tus", "su", "sus", "es", "no", "muy",
        // Portuguese
        "os", "um", "uma", "do", "da", "dos", "das", "em", "na", "nas", "com", "sem", "e", "mas",
        "meu", "minha", "seu", "sua", "n\u00E3o", "muito",
        // Italian
        "lo", "gli", "uno", "di", "della", "dei", "nel", "nella", "tra", "fra", "ma", "che", "se",
        "mio", "tuo", "suo", "\u00E8", "sono", "non", "molto",
        // German
        "der", "die", "das", "den", "dem", "ein", "eine", "einen", "einem", "einer", "und", "oder",
        "aber", "zu", "im", "an", "am", "auf", "aus", "bei", "mit", "nach", "von", "vom",
        "f\u00FCr", "\u00FCber", "unter", "dass", "ist", "sind", "nicht", "sehr", "ich", "du", "er",
        "sie", "es", "wir", "ihr", "mein", "dein", "sein"};
    return words;
}

bool isCaptionStopWord(std::string_view lowerCaseWord) {
    // Built on the first call and then shared. The set holds views, which stay valid because the
    // list refers to string literals.
    static const std::unordered_set<std::string_view> set(captionStopWords().begin(),
                                                          captionStopWords().end());
    return set.count(lowerCaseWord) != 0;
}

double breakPenalty(const CaptionWord& last, const CaptionWord& next) {
    // Measures both words afresh; breakWords gets the same value from facts measured beforehand.
    return combinePenalty(measureWord(last), measureWord(next));
}

std::vector<CaptionGroup> breakPhrase(const std::vector<CaptionWord>& phrase, std::int64_t maxWords,
                                      std::int64_t maxCharacters, bool countSpaces) {
    std::vector<WordFacts> facts;
    facts.reserve(phrase.size());
    // The phrase is taken as given: blank or untimed words are not dropped and pauses do not split
    // it, as they do in groupCaptionWords.
    for (const CaptionWord& word : phrase) facts.push_back(measureWord(word));
    Scratch scratch;
    std::vector<CaptionGroup> groups;
    breakWords(phrase.data(), facts.data(), phrase.size(), std::max<std::int64_t>(1, maxWords),
               maxCharacters, countSpaces, scratch, groups);
    return groups;
}

std::vector<CaptionGroup> groupCaptionWords(const std::vector<CaptionWord>& words,
                                            std::int64_t maxWords,
                                            std::optional<std::int64_t> maxCharacters,
                                            bool countSpaces, bool keepPauseMarks) {
    const std::int64_t V = std::max<std::int64_t>(1, maxWords);
    const std::int64_t A = maxCharacters ? *maxCharacters : defaultCharacters(V);

    std::vector<CaptionWord> kept;
    std::vector<WordFacts> facts;
    kept.reserve(words.size());
    facts.reserve(words.size());
    for (const CaptionWord& word : words) {
        // Phrase gaps and caption durations are differences of these times, so a word without
        // finite times is left out before it is measured.
        if (!std::isfinite(word.start) || !std::isfinite(word.end)) continue;
        if (trimBlanks(word.text).empty()) continue;
        kept.push_back(word);
        // Added together with the word, so both lists share one index; breakWords relies on that.
        facts.push_back(measureWord(word));
    }

    std::vector<CaptionGroup> groups;
    Scratch scratch;
    std::size_t phraseStart = 0;
    // Runs one past the last index so that the end of the list closes the final phrase. With no
    // words kept it does not run, and the result is empty.
    for (std::size_t i = 1; i <= kept.size(); ++i) {
        bool closes = i == kept.size();
        if (!closes) {
            const Mark mark = facts[i - 1].mark;
            // Negative when words overlap, which does not count as a pause.
            const double gap = kept[i].start - kept[i - 1].end;
            closes = gap >= phrasePause || mark == Mark::sentenceEnd ||
                     (mark == Mark::pause && i - phraseStart >= 2 && !keepPauseMarks);
        }
        if (!closes) continue;
        // `kept` no longer grows at this point, so pointers into it stay valid; the captions
        // receive copies of the words.
        breakWords(kept.data() + phraseStart, facts.data() + phraseStart, i - phraseStart, V, A,
                   countSpaces, scratch, groups);
        phraseStart = i;
    }
    return groups;
}

}  // namespace pelmora
