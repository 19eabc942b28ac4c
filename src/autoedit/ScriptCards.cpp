// Cutting a script into cards and reading each card's words: the word to light, a figure, an
// icon and particles.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "autoedit/IconWords.h"
#include "autoedit/ScriptVideo.h"
#include "autoedit/TalkText.h"
#include "autoedit/TalkWords.h"
#include "model/UnicodeText.h"

namespace pelmora::ScriptVideo {

namespace {

// Turns raw script text into cards and picks out what each card should stress. makeCards first
// rewrites line ends as sentence ends, then splits into sentences, then into words, and gathers
// the words into groups that makeCard turns into cards. makeCard strips edge punctuation first,
// because the key index has to count the same words that end up in the card's text. Icons and
// particles come from keyword tables compared with normalised words. No state outlives a call
// except the constant tables.
constexpr std::array<std::string_view, 16> scriptBreakWords{
    "mais", "et", "parce", "car", "donc", "puis", "alors", "but",
    "and",  "because", "so", "then", "or", "ou", "while", "pendant"};

// Listed words are lower case and unaccented because firstRowMatch compares them for exact
// equality with normalised words. Row order is also priority order.
const std::vector<KeywordRow<ShapeKind>>& particleRows() {
    static const std::vector<KeywordRow<ShapeKind>> rows{
        {ShapeKind::confetti,
         {"gagne", "gagner", "victoire", "bravo", "fete", "celebrer", "win", "won", "celebrate",
          "party", "record", "reussi", "succes", "success"}},
        {ShapeKind::sparks,
         {"energie", "puissance", "boost", "explose", "explosion", "power", "energy", "fast",
          "rapide", "vite", "instant"}},
        {ShapeKind::embers, {"feu", "chaud", "brule", "fire", "hot", "burn", "passion"}},
    };
    return rows;
}

// Rows are the outer loop, so the table's order decides, not the order of the words: with
// particleRows, "fire" followed by "win" gives confetti, since that row precedes embers.
template <class Value>
std::optional<Value> firstRowMatch(const std::vector<KeywordRow<Value>>& rows,
                                   const std::vector<std::string>& normalised) {
    for (const KeywordRow<Value>& row : rows)
        for (const std::string& word : normalised)
            for (const std::string_view listed : row.words)
                if (word == listed) return row.value;
    return std::nullopt;
}

// Full stops, exclamation and question marks are not needed here on the makeCards path, as
// splitSentences has already consumed them.
bool isCardPunctuation(char c) {
    return c == ',' || c == ':' || c == ';';
}

// Trims both edges and leaves inner marks alone, so "10:30," becomes "10:30". A word made only of
// these marks becomes empty, and makeCard then drops it.
std::string cleanCardWord(std::string_view word) {
    std::size_t from = 0;
    std::size_t to = word.size();
    while (from < to && isCardPunctuation(word[from])) ++from;
    while (to > from && isCardPunctuation(word[to - 1])) --to;
    return std::string(word.substr(from, to - from));
}

bool isBreakWord(std::string_view word) {
    const std::string normal = TalkEditor::normalizeWord(word);
    for (const std::string_view breaker : scriptBreakWords)
        if (normal == breaker) return true;
    return false;
}

// Line breaks end sentences; a carriage return counts as one, so that text written with
// Windows line ends never leaves an invisible card.
std::string withSentenceBreaks(std::string_view script) {
    std::string out;
    out.reserve(script.size() + 16);
    for (std::size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        // Skipping the first half of a CR LF pair lets the line feed alone add the sentence end.
        if (c == '\r' && i + 1 < script.size() && script[i + 1] == '\n') continue;
        if (c == '\n' || c == '\r') out += ". ";
        else out += c;
    }
    return out;
}

std::vector<std::string> splitSentences(std::string_view text) {
    std::vector<std::string> sentences;
    std::size_t begin = 0;
    // Runs one step past the end so that the last sentence is closed without a final mark; the
    // size test must come before text[i] is read. "Wait... what?" gives "Wait" and "what", the
    // empty pieces between the dots being dropped.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '.' && text[i] != '!' && text[i] != '?') continue;
        const std::string_view piece = trimBlanks(text.substr(begin, i - begin));
        if (!piece.empty()) sentences.emplace_back(piece);
        begin = i + 1;
    }
    return sentences;
}

std::vector<std::string> splitAtSpaces(std::string_view text) {
    std::vector<std::string> words;
    std::size_t begin = 0;
    // Same extra step at the end as in splitSentences. Runs of spaces give empty pieces, which the
    // i > begin test leaves out.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ' ') continue;
        if (i > begin) words.emplace_back(text.substr(begin, i - begin));
        begin = i + 1;
    }
    return words;
}

}  // namespace

std::vector<Card> makeCards(std::string_view script, int maxWords) {
    std::vector<Card> cards;
    // Clearing the group matters as much as storing the card, since the same vector collects the
    // next words of the sentence.
    const auto close = [&](std::vector<std::string>& group) {
        if (group.empty()) return;
        Card card = makeCard(group);
        // A group of punctuation alone makes no card.
        if (!card.text.empty()) cards.push_back(std::move(card));
        group.clear();
    };
    for (const std::string& sentence : splitSentences(withSentenceBreaks(script))) {
        std::vector<std::string> group;
        for (std::string& word : splitAtSpaces(sentence)) {
            if (group.size() >= 2 && isBreakWord(word)) close(group);
            // Read before the word is moved into the group, because its content can't be relied on
            // afterwards.
            const bool closes = word.ends_with(',') || word.ends_with(':');
            group.push_back(std::move(word));
            if (closes || int(group.size()) >= maxWords) close(group);
        }
        // Ends the group with its sentence, so a card never spans two sentences.
        close(group);
    }
    return cards;
}

Card makeCard(const std::vector<std::string>& words) {
    std::vector<std::string> clean;
    for (const std::string& word : words)
        if (std::string cleaned = cleanCardWord(word); !cleaned.empty())
            clean.push_back(std::move(cleaned));

    Card card;
    for (std::size_t i = 0; i < clean.size(); ++i) card.text += (i ? " " : "") + clean[i];
    std::vector<std::string> normalised;
    normalised.reserve(clean.size());
    // Kept index for index with clean, so a position found in one list is valid in the other.
    for (const std::string& word : clean) normalised.push_back(TalkEditor::dropElision(word));

    std::optional<int> firstFigure;
    for (std::size_t i = 0; i < clean.size() && !firstFigure; ++i)
        if (TalkEditor::hasNumeric(clean[i])) firstFigure = int(i);
    card.number = firstFigure.has_value();

    // The key is chosen in three steps: a lone word is its own key, then the first word with a
    // figure, then the longest word of four characters or more that is not a stop word. If none
    // qualifies the key stays unset.
    if (clean.size() == 1) {
        card.key = 0;
    } else if (firstFigure) {
        card.key = firstFigure;
    } else {
        std::size_t longest = 0;
        for (std::size_t i = 0; i < normalised.size(); ++i) {
            const std::size_t length = TalkEditor::countCharacters(normalised[i]);
            if (length < 4 || TalkEditor::stopWords().contains(normalised[i])) continue;
            // The strict comparison keeps the earlier of two equally long words.
            if (!card.key || length > longest) {
                card.key = int(i);
                longest = length;
            }
        }
    }
    card.icon = firstRowMatch(iconWordRows(), normalised);
    card.particles = firstRowMatch(particleRows(), normalised);
    return card;
}

}  // namespace pelmora::ScriptVideo
