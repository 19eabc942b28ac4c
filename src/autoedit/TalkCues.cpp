// Where the cues of a kept talk belong: six rules tried in order on each kept sentence, each
// spacing its cue from those already made, then repeats within 90 s dropped.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "autoedit/IconWords.h"
#include "autoedit/TalkDesigner.h"
#include "autoedit/TalkImportance.h"
#include "autoedit/TalkText.h"
#include "autoedit/TalkWords.h"
#include "platform/language/LanguageDetector.h"
#include "platform/language/LexicalClasses.h"

namespace pelmora::TalkDesigner {

namespace {

// Decides which on-screen cues a kept talk gets, and when. findCues gathers the kept sentences
// with their remaining words and hands them to CueFinder, which tries six rules per sentence and
// stops at the first that makes a cue. The rules share the list of earlier cue starts, used for
// spacing, and the last step number, so sentences must be visited in order. The finished cues are
// sorted by start before repeats are removed. Words are compared in normalised form, which is why
// the tables hold plain lower-case spellings.
const std::unordered_set<std::string>& stepWords() {
    static const std::unordered_set<std::string> words{
        "point", "numero", "etape", "conseil", "astuce", "regle",
        "step",  "tip",    "rule",  "number",  "lecon",  "lesson"};
    return words;
}

// Maps a spoken ordinal to its step number. openingStep looks it up near the start of a sentence,
// and isTitleFiller uses the same keys to keep these words out of titles.
const std::unordered_map<std::string, int>& ordinalAdverbs() {
    static const std::unordered_map<std::string, int> adverbs{
        {"premierement", 1}, {"deuxiemement", 2}, {"troisiemement", 3}, {"quatriemement", 4},
        {"firstly", 1},      {"secondly", 2},     {"thirdly", 3},       {"first", 1},
        {"second", 2},       {"third", 3},        {"fourth", 4}};
    return adverbs;
}

// Their order does not matter: "2eme" also ends with "e", but the remaining "2em" is not all
// digits, so isOrdinalWord goes on to "eme".
constexpr std::array<std::string_view, 8> ordinalSuffixes{"st", "nd", "rd", "th",
                                                          "e",  "er", "eme", "ere"};

// Compares characters directly, so it does not depend on the locale and accepts the negative char
// values found in UTF-8 text.
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// A normalised word made only of decimal digits, read as a number (saturated when huge).
std::optional<std::int64_t> readWholeNumber(std::string_view norm) {
    // The empty test is needed because std::all_of is true for an empty range.
    if (norm.empty() || !std::all_of(norm.begin(), norm.end(), isAsciiDigit)) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(norm.data(), norm.data() + norm.size(), value);
    // A run of digits too long for 64 bits still counts as a number, so it takes the largest value
    // instead of none.
    if (error == std::errc::result_out_of_range) return INT64_MAX;
    if (error != std::errc() || end != norm.data() + norm.size()) return std::nullopt;
    return value;
}

// Narrows without wrapping: anything above the 32-bit maximum becomes that maximum.
int toStepNumber(std::int64_t value) {
    return int(std::min<std::int64_t>(value, INT32_MAX));
}

bool isStopWord(const std::string& norm) {
    return TalkEditor::stopWords().contains(norm);
}

// Needs the word as spoken, with its punctuation, since trimming would remove the very mark it
// looks for.
bool endsTitle(std::string_view text) {
    return !text.empty() && (text.back() == ',' || text.back() == '.');
}

// A step's title from a run of words: leading words skipped while `skip` says so, then up to
// five words (a stop word ends it once three are taken; a word ending in "," or "." is the
// last), trailing stop words removed, upper case.
template <class Skip>
std::string buildTitle(const std::vector<TranscriptWord>& words, std::size_t from, Skip skip) {
    // Taking "to" and "your" as stop words that `skip` accepts, "to plan your week, then" gives
    // "PLAN YOUR WEEK": "to" is skipped, "your" stays because fewer than three words are taken,
    // and the comma ends the title. The result is empty when every word is skipped or trimmed
    // away.
    std::size_t i = from;
    while (i < words.size() && skip(words[i])) ++i;
    // The normalised form travels with the text so that trailing stop words can be removed without
    // normalising again.
    std::vector<std::pair<std::string, std::string>> taken;  // (trimmed text, normalised)
    for (; i < words.size(); ++i) {
        const std::string norm = TalkEditor::normalizeWord(words[i].text);
        if (taken.size() >= 3 && isStopWord(norm)) break;
        taken.emplace_back(TalkEditor::trimPunctuation(words[i].text), norm);
        // Tested after the word is added, so the word carrying the comma or full stop belongs to
        // the title.
        if (endsTitle(words[i].text) || taken.size() >= 5) break;
    }
    while (!taken.empty() && isStopWord(taken.back().second)) taken.pop_back();
    std::string title;
    for (const auto& [text, norm] : taken) {
        if (!title.empty()) title += ' ';
        title += text;
    }
    return TalkEditor::upperCase(title);
}

// Looks both ways in time, because a cue may start in the middle of a sentence. The comparison is
// strict: cues exactly `spacing` apart are allowed.
bool isWithin(const std::vector<double>& recent, double t, double spacing) {
    return std::any_of(recent.begin(), recent.end(),
                       [&](double r) { return std::fabs(r - t) < spacing; });
}

struct KeptSentence {
    // Points into the plan given to findCues and owns nothing, so the plan must outlive it.
    const Sentence* sentence = nullptr;
    std::vector<TranscriptWord> words;  // the words not dropped, in order
};

// Serves a single pass: built on the kept sentences, run once, then discarded. The rules answer
// true when they have added a cue. False means either no match or too close to an earlier cue, and
// in both cases the next rule gets its turn.
class CueFinder {
public:
    CueFinder(const std::vector<KeptSentence>& kept, bool iconsAllowed)
        : kept_(kept), iconsAllowed_(iconsAllowed) {
        std::vector<Sentence> sentences;
        sentences.reserve(kept.size());
        for (const KeptSentence& k : kept) sentences.push_back(*k.sentence);
        // Rated together and in the order of kept, so scores_[i] belongs to kept_[i].
        scores_ = TalkEditor::rateSentences(sentences);
        for (const Sentence& sentence : sentences) {
            const std::vector<std::string> words = TalkEditor::listContentWords(sentence);
            // The set removes repeats within a sentence, so df_ counts the sentences that contain
            // a word and not its occurrences.
            for (const std::string& word : std::set<std::string>(words.begin(), words.end()))
                ++df_[word];
        }
    }

    std::vector<Cue> run() {
        for (std::size_t i = 0; i < kept_.size(); ++i) {
            // A sentence can be kept while all its words are dropped; the rules read the first and
            // last word and would fail on an empty list. Its index is still counted, which keeps
            // scores_ aligned.
            if (kept_[i].words.empty()) continue;
            findInSentence(i);
        }
        // Moves the list out, so a second call would not return the same cues.
        return std::move(cues_);
    }

private:
    // The one place that stores a cue, so each cue's start also enters the spacing list.
    void add(Cue cue) {
        recent_.push_back(cue.start);
        cues_.push_back(std::move(cue));
    }

    // Y and Z are the start of the first remaining word and the end of the last. norm runs
    // parallel to words, so the rules can use one index for both.
    void findInSentence(std::size_t i) {
        const std::vector<TranscriptWord>& words = kept_[i].words;
        const double Y = words.front().start;
        const double Z = words.back().end;
        std::vector<std::string> norm;
        norm.reserve(words.size());
        for (const TranscriptWord& word : words) norm.push_back(TalkEditor::normalizeWord(word.text));

        // Order is priority. "Tip 2" has to be tried as a step before its 2 can be taken for a
        // figure, and key words come last as the fallback. A sentence yields at most one cue.
        if (stepAfterWord(words, norm, Z)) return;
        if (figure(words, Z)) return;
        if (openingStep(words, norm, Y, Z)) return;
        if (icon(words)) return;
        if (question(i, words, Y, Z)) return;
        keyWords(i, words, norm, Y, Z);
    }

    // Rule 1: a step word and its number ("étape 3", "tip 2").
    bool stepAfterWord(const std::vector<TranscriptWord>& words, const std::vector<std::string>& norm,
                       double Z) {
        // Starts at the second word because each number is checked against the word before it.
        for (std::size_t l = 1; l < words.size(); ++l) {
            const std::optional<std::int64_t> number = readWholeNumber(norm[l]);
            if (!number || !stepWords().contains(norm[l - 1])) continue;
            // Gives up the whole rule at the first match that is too close, without looking for a
            // later one.
            if (isWithin(recent_, words[l].start, 4)) return false;
            const int step = toStepNumber(*number);
            // The cue appears when the number is spoken, not at the step word before it, and ends
            // after 3.2 s or with the sentence, whichever comes first.
            const double start = words[l].start;
            add({Cue::Step{step},
                 buildTitle(words, l + 1,
                            [](const TranscriptWord& w) {
                                const std::string n = TalkEditor::normalizeWord(w.text);
                                return isStopWord(n) || n == "cest" || n == "est";
                            }),
                 start, std::min(start + 3.2, Z)});
            lastStep_ = step;
            return true;
        }
        return false;
    }

    // Rule 2: a figure worth showing.
    bool figure(const std::vector<TranscriptWord>& words, double Z) {
        // One ordinal anywhere in the sentence rules out a figure cue and leaves the sentence to
        // the later rules.
        if (std::any_of(words.begin(), words.end(),
                        [](const TranscriptWord& w) { return isOrdinalWord(w.text); }))
            return false;
        for (std::size_t l = 0; l < words.size(); ++l) {
            if (!isShownNumber(l, words)) continue;
            if (isWithin(recent_, words[l].start, 5)) return false;
            std::string text = TalkEditor::trimPunctuation(words[l].text, U"%€$");
            if (isContentWordAfter(l, words))
                text += ' ' + TalkEditor::trimPunctuation(words[l + 1].text);
            const double start = words[l].start;
            // Stays 3 s but not past the sentence, unless that would leave less than 1.6 s after
            // the word. A figure spoken from 10.0 to 10.4 in a sentence ending at 10.5 is shown
            // until 12.0.
            add({Cue::Number{}, TalkEditor::upperCase(text), start,
                 std::max(std::min(start + 3, Z), words[l].end + 1.6)});
            return true;
        }
        return false;
    }

    // Rule 3: a step that opens the sentence ("First, …", "2nd …").
    bool openingStep(const std::vector<TranscriptWord>& words, const std::vector<std::string>& norm,
                     double Y, double Z) {
        std::optional<int> step;
        // Only the first three words are searched, and the first match wins, so an ordinal adverb
        // deeper in the sentence doesn't open a step.
        for (std::size_t l = 0; l < std::min<std::size_t>(3, norm.size()) && !step; ++l) {
            const auto found = ordinalAdverbs().find(norm[l]);
            if (found != ordinalAdverbs().end()) step = found->second;
        }
        if (!step && std::any_of(words.begin(), words.end(),
                                 [](const TranscriptWord& w) { return isOrdinalWord(w.text); }))
            step = lastStep_ + 1;
        if (!step || isWithin(recent_, Y, 4)) return false;
        // The title is read from the first word, with isTitleFiller skipping the ordinal itself:
        // "First, plan ahead" becomes step 1 with "PLAN AHEAD". Title length and end follow the
        // same limits as in rule 1.
        add({Cue::Step{*step},
             buildTitle(words, 0, [](const TranscriptWord& w) { return isTitleFiller(w.text); }),
             Y, std::min(Y + 3.2, Z)});
        // Remembered here and in rule 1, so the count continues whichever rule found the step.
        lastStep_ = *step;
        return true;
    }

    // Rule 4: a 3D icon for a symbolic word.
    bool icon(const std::vector<TranscriptWord>& words) {
        if (!iconsAllowed_) return false;
        std::vector<std::string> bare;
        bare.reserve(words.size());
        for (const TranscriptWord& word : words) bare.push_back(TalkEditor::dropElision(word.text));
        // The table's rows come before the word order: a word from an earlier row wins even when
        // it is spoken later in the sentence.
        for (const KeywordRow<Primitive3D>& entry : iconWordRows()) {
            for (std::size_t l = 0; l < words.size(); ++l) {
                if (std::find(entry.words.begin(), entry.words.end(), bare[l]) == entry.words.end())
                    continue;
                if (isWithin(recent_, words[l].start, 8)) return false;
                // Lasts a fixed 1.9 s and may outlive the sentence. The word is kept as spoken,
                // and findCues compares this text when it looks for repeats.
                add({Cue::Icon{entry.value}, words[l].text, words[l].start, words[l].start + 1.9});
                return true;
            }
        }
        return false;
    }

    // Rule 5: a short question.
    bool question(std::size_t i, const std::vector<TranscriptWord>& words, double Y, double Z) {
        // Looks for the mark in the full sentence, so a question whose last word was dropped still
        // counts. The limit of 14 applies to the words that remain.
        if (kept_[i].sentence->text.find('?') == std::string::npos || words.size() > 14) return false;
        if (isWithin(recent_, Y, 6)) return false;
        std::string text;
        for (const TranscriptWord& word : words) {
            if (!text.empty()) text += ' ';
            text += word.text;
        }
        // Shown from the first word for up to 3.5 s, and at most 0.3 s beyond the last.
        add({Cue::Question{}, std::move(text), Y, std::min(Y + 3.5, Z + 0.3)});
        return true;
    }

    // Rule 6: the two key words of an important sentence.
    void keyWords(std::size_t i, const std::vector<TranscriptWord>& words,
                  const std::vector<std::string>& norm, double Y, double Z) {
        const std::size_t n = kept_.size();
        // Rank is the number of sentences with a strictly higher score, so equal scores share a
        // rank and may pass together.
        const std::size_t r = std::size_t(std::count_if(
            scores_.begin(), scores_.end(), [&](double s) { return s > scores_[i]; }));
        // Under three sentences only the top score passes, as n / 3 would be 0 and let none
        // through. With nine, ranks 0 to 2 pass.
        const bool important = n < 3 ? r < 1 : r < n / 3;
        if (!important || isWithin(recent_, Y, 8)) return;

        std::vector<std::size_t> candidates;
        for (std::size_t l = 0; l < words.size(); ++l) {
            if (TalkEditor::countCharacters(norm[l]) < 4 || isStopWord(norm[l]) ||
                TalkEditor::hesitationWords().contains(norm[l]) || stepWords().contains(norm[l]))
                continue;
            candidates.push_back(l);
        }
        // Tagging is a preference and not a filter: when the language is unknown or no candidate
        // is tagged, the full candidate list is used.
        const std::set<std::size_t> tagged = tagContentWords(words);
        std::vector<std::size_t> preferred;
        for (std::size_t l : candidates)
            if (tagged.contains(l)) preferred.push_back(l);
        if (!preferred.empty()) candidates = std::move(preferred);
        if (candidates.empty()) return;

        // Favours long words that recur across sentences: five letters found in three sentences
        // weigh 15 and beat twelve letters found in one. A word missing from the counts is treated
        // as found once.
        const auto weight = [&](std::size_t l) {
            const auto found = df_.find(norm[l]);
            const double df = found == df_.end() ? 1 : found->second;
            return df * double(TalkEditor::countCharacters(norm[l]));
        };
        // Stable, so words of equal weight stay in spoken order and the earlier one is preferred.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](std::size_t a, std::size_t b) { return weight(a) > weight(b); });
        if (candidates.size() > 2) candidates.resize(2);
        // Back to spoken order after the choice by weight, so that the card reads as it was said
        // and the cue starts with its first word.
        std::sort(candidates.begin(), candidates.end());
        // Two words must total 16 characters or fewer, punctuation included. "marketing" and
        // "strategy" make 17, so only the one spoken first is kept, whichever weighs more.
        if (candidates.size() == 2 &&
            TalkEditor::countCharacters(words[candidates[0]].text) +
                    TalkEditor::countCharacters(words[candidates[1]].text) >
                16)
            candidates.resize(1);

        std::string text;
        for (std::size_t l : candidates) {
            if (!text.empty()) text += ' ';
            text += TalkEditor::trimPunctuation(words[l].text);
        }
        const double start = words[candidates.front()].start;
        // Held for 2.4 s from the first chosen word, ending at most 0.2 s after the sentence.
        add({Cue::Keywords{}, TalkEditor::upperCase(text), start, std::min(start + 2.4, Z + 0.2)});
    }

    // A reference, so the vector passed to the constructor has to live until run has finished.
    const std::vector<KeptSentence>& kept_;
    bool iconsAllowed_;
    std::vector<double> scores_;
    std::map<std::string, int> df_;
    std::vector<Cue> cues_;
    // Starts of the cues made so far, of every kind, so a step also holds back a nearby icon or
    // question.
    std::vector<double> recent_;
    // Number of the latest step cue, 0 before the first one.
    int lastStep_ = 0;
};

}  // namespace

bool isOrdinalWord(std::string_view word) {
    const std::string norm = TalkEditor::normalizeWord(word);
    if (norm.empty() || !isAsciiDigit(norm.front())) return false;
    for (const std::string_view suffix : ordinalSuffixes) {
        // The size test demands at least one character before the suffix, and all of them must be
        // digits: "21st" and "1er" pass, "2x" does not.
        if (norm.size() <= suffix.size() || !norm.ends_with(suffix)) continue;
        const std::string_view digits(norm.data(), norm.size() - suffix.size());
        if (std::all_of(digits.begin(), digits.end(), isAsciiDigit)) return true;
    }
    return false;
}

// At the last word, next stays empty, counts zero characters and gives false, so the caller needs
// no bounds check. A true result guarantees that words[index + 1] exists, which rule 2 relies on.
bool isContentWordAfter(std::size_t index, const std::vector<TranscriptWord>& words) {
    const std::string next =
        index + 1 < words.size() ? TalkEditor::normalizeWord(words[index + 1].text) : std::string();
    return TalkEditor::countCharacters(next) >= 3 && !isStopWord(next) && next != "cest";
}

// Shows a number that carries a percent or currency sign, or that is followed by a content word.
// Otherwise a bare whole number must exceed 9: "7" alone is left out, "12" is shown.
bool isShownNumber(std::size_t index, const std::vector<TranscriptWord>& words) {
    if (index >= words.size()) return false;
    const std::string& text = words[index].text;
    if (!TalkEditor::hasNumeric(text)) return false;
    // The euro sign takes several bytes in UTF-8, so it is searched as a string while the other
    // two are single characters.
    if (text.find('%') != std::string::npos || text.find("€") != std::string::npos ||
        text.find('$') != std::string::npos)
        return true;
    if (isContentWordAfter(index, words)) return true;
    const std::optional<std::int64_t> number = readWholeNumber(TalkEditor::normalizeWord(text));
    // Numeric text that doesn't normalise to digits alone has no value to compare and counts as
    // worth showing.
    return !number || *number > 9;
}

bool isTitleFiller(std::string_view word) {
    const std::string norm = TalkEditor::normalizeWord(word);
    if (ordinalAdverbs().contains(norm) || isStopWord(norm)) return true;
    // Collects the first whole UTF-8 character. Bytes of the form 10xxxxxx continue a character,
    // so the loop stops at the next byte that starts one. Cutting after one byte would break a
    // numeric character outside ASCII.
    std::string first;
    for (const char c : word) {
        if (!first.empty() && (static_cast<unsigned char>(c) & 0xC0) != 0x80) break;
        first += c;
    }
    return TalkEditor::hasNumeric(first);
}

// Returns the indices of words whose lexical class is not `other`. An empty set also stands for an
// unknown language or missing classes, and keyWords then falls back to its own candidates.
std::set<std::size_t> tagContentWords(const std::vector<TranscriptWord>& words) {
    std::string text;
    std::vector<std::size_t> starts;
    starts.reserve(words.size());
    for (const TranscriptWord& word : words) {
        if (!text.empty()) text += ' ';
        // Recorded after the space is added, so each offset is the byte where its word begins in
        // the joined text.
        starts.push_back(text.size());
        text += word.text;
    }
    const std::optional<std::string> language = detectDominantLanguage(text);
    if (!language) return {};
    const std::optional<std::vector<LexicalClass>> classes =
        readLexicalClasses(text, starts, *language);
    std::set<std::size_t> tagged;
    if (!classes) return tagged;
    // Classes are matched to words by position, in the order of the start offsets.
    for (std::size_t i = 0; i < classes->size(); ++i)
        if ((*classes)[i] != LexicalClass::other) tagged.insert(i);
    return tagged;
}

std::vector<Cue> findCues(const RushPlan& plan, bool iconsAllowed) {
    std::vector<KeptSentence> kept;
    for (const RushPlan::Decision& decision : plan.decisions) {
        if (!decision.keep) continue;
        // The loop variable is a reference, so this address points into the plan itself and stays
        // valid after the loop.
        KeptSentence sentence{&decision.sentence, {}};
        // dropsWord is asked with the index in the full sentence, so the original list is walked
        // and the remaining words are copied.
        for (std::size_t j = 0; j < decision.sentence.words.size(); ++j)
            if (!decision.dropsWord(j)) sentence.words.push_back(decision.sentence.words[j]);
        kept.push_back(std::move(sentence));
    }
    std::vector<Cue> cues = CueFinder(kept, iconsAllowed).run();
    // Needed before the repeat check, which subtracts starts and expects the earlier cue to come
    // first.
    std::stable_sort(cues.begin(), cues.end(),
                     [](const Cue& a, const Cue& b) { return a.start < b.start; });
    std::vector<Cue> shown;
    for (Cue& cue : cues) {
        // Compares with cues already shown, not with dropped ones: the same text at 0, 60 and 100
        // s appears at 0 and 100, since the one at 60 was removed and doesn't count. Only the text
        // is compared, not the kind of cue.
        const bool repeated = std::any_of(shown.begin(), shown.end(), [&](const Cue& earlier) {
            return earlier.text == cue.text && cue.start - earlier.start < 90;
        });
        if (!repeated) shown.push_back(std::move(cue));
    }
    return shown;
}

}  // namespace pelmora::TalkDesigner
