/*
 * Groups timed words into sentences in a single pass, collecting them in one open sentence that is
 * closed by a pause, by end punctuation or by the word limit. A sentence gets its id, times and
 * text only when it closes.
 */
#include "sound/Graphemes.h"
#include "sound/Transcriber.h"

namespace pelmora {

namespace {

constexpr std::size_t sentenceWordLimit = 40;

// The word's last character is a full stop, a question mark or an exclamation mark (not an
// ellipsis or an ideographic full stop).
bool closesSentence(std::string_view text) {
    const CharacterShape shape = measureCharacters(text);
    if (shape.count == 0) return false;
    const std::string_view last = text.substr(shape.lastStart);
    return last == "." || last == "?" || last == "!";
}

}  // namespace

std::vector<Sentence> Transcriber::groupSentences(const std::vector<Word>& words, double pause) {
    std::vector<Sentence> sentences;
    Sentence open;
    auto close = [&] {
        if (open.words.empty()) return;
        // The size before the push is the new sentence's index, from 0.
        open.id = static_cast<std::int64_t>(sentences.size());
        open.start = open.words.front().start;
        open.end = open.words.back().end;
        for (std::size_t i = 0; i < open.words.size(); ++i) {
            if (i > 0) open.text += ' ';
            open.text += open.words[i].text;
        }
        sentences.push_back(std::move(open));
        // Moving leaves the old contents unspecified, so the next sentence starts from a fresh
        // object.
        open = Sentence();
    };
    for (const Word& word : words) {
        // Tested before the word is added, so the word after the pause opens the next sentence.
        // With 0.7, a word ending at 2.0 and one starting at 3.0 are parted.
        if (!open.words.empty() && word.start - open.words.back().end > pause) close();
        open.words.push_back(word);
        if (closesSentence(word.text) || open.words.size() == sentenceWordLimit) close();
    }
    // Keeps trailing words that no rule has closed.
    close();
    return sentences;
}

}  // namespace pelmora
