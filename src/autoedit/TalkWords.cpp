/*
 * Reduces spoken words to a plain comparable form and picks out those that carry a sentence's
 * meaning. Normalising lower-cases, folds accents and then drops whatever is not a letter or
 * number; both word lists are meant to be looked up with the result. The content-word filter
 * combines that form with the two lists, and screenshot matching relies on it to compare speech
 * with printed text. The lists are the only shared state and do not change once built.
 */
#include "autoedit/TalkWords.h"

#include <array>

#include "autoedit/TalkText.h"

namespace pelmora::TalkEditor {

namespace {

// Written with the straight apostrophe, so the text must pass through withPlainApostrophes before
// it is compared with these.
constexpr std::array<std::string_view, 9> elisionPrefixes{"l'", "d'", "j'", "t'", "s'",
                                                          "n'", "m'", "c'", "qu'"};
constexpr std::string_view typographicApostrophe = "\xE2\x80\x99";

std::string withPlainApostrophes(std::string text) {
    // The replacement is a single byte, so searching again from `at + 1` resumes right after it.
    for (std::size_t at = text.find(typographicApostrophe); at != std::string::npos;
         at = text.find(typographicApostrophe, at + 1))
        text.replace(at, typographicApostrophe.size(), "'");
    return text;
}

}  // namespace

// Folding has to come before the filter: a composed "é" is itself a letter and would pass with its
// accent. "L'Été" becomes "lete", with the elided article still attached, and a word made only of
// punctuation becomes empty.
std::string normalizeWord(std::string_view word) {
    return keepLettersAndNumbers(foldDiacritics(lowerCase(word)));
}

// Removes one elided prefix before normalising, so "l'été" and "été" both give "ete". Typographic
// apostrophes are made plain first, otherwise the prefixes would miss them.
std::string dropElision(std::string_view word) {
    const std::string lowered = withPlainApostrophes(lowerCase(word));
    const std::size_t length = countCharacters(lowered);
    for (const std::string_view prefix : elisionPrefixes) {
        // Prefixes are ASCII: their bytes are their characters.
        if (lowered.starts_with(prefix) && length > prefix.size() + 1)
            return normalizeWord(std::string_view(lowered).substr(prefix.size()));
    }
    return normalizeWord(lowered);
}

// Built on the first call and kept until the program ends, so the returned reference can be held.
// Entries are in normalizeWord's form.
const std::unordered_set<std::string>& hesitationWords() {
    static const std::unordered_set<std::string> words{
        "euh", "euhh", "euuh", "heu", "heuu", "hum", "hmm", "hm", "mmh", "mh", "bah", "ben",
        "beh", "um",  "umm",  "uh",   "uhh", "uhm", "erm", "er", "ah",  "eh", "mm"};
    return words;
}

// French and English words too common to tell one sentence from another. Lookups use normalised
// words, so a new entry needs its lower-case, unaccented spelling without an apostrophe, as in
// "tres" or "aujourdhui"; "où" is found as "ou".
const std::unordered_set<std::string>& stopWords() {
    static const std::unordered_set<std::string> words{
    "le", "la", "les", "un", "une", "des", "du", "de", "d", "l", "et", "ou", "mais", "donc", "or",
    "ni", "car", "que", "qui", "quoi", "dont", "où", "je", "tu", "il", "elle", "on", "nous",
    "vous", "ils", "elles", "me", "te", "se", "moi", "toi", "lui", "leur", "y", "en", "ce", "c",
    "ça", "ca", "cet", "cette", "ces", "mon", "ma", "mes", "ton", "ta", "tes", "son", "sa", "ses",
    "notre", "votre", "nos", "vos", "leurs", "est", "es", "suis", "sont", "être", "etre", "était",
    "etait", "a", "as", "ai", "avons", "avez", "ont", "avoir", "fait", "faire", "pas", "ne", "n",
    "plus", "très", "tres", "bien", "tout", "tous", "toute", "toutes", "aussi", "comme", "avec",
    "sans", "pour", "par", "sur", "sous", "dans", "chez", "entre", "vers", "au", "aux", "si",
    "alors", "puis", "voilà", "voila", "genre", "coup", "enfin", "juste", "vraiment", "quand",
    "même", "meme", "là", "ici", "oui", "non", "ok", "okay", "j", "qu", "m", "t", "s", "va",
    "vais", "peut", "peux", "the", "an", "and", "but", "so", "of", "to", "in", "at", "for",
    "with", "by", "from", "is", "are", "was", "were", "be", "been", "am", "i", "you", "he", "she",
    "it", "we", "they", "him", "her", "us", "them", "my", "your", "his", "its", "our", "their",
    "this", "that", "these", "those", "do", "does", "did", "have", "has", "had", "not", "no",
    "yes", "just", "really", "very", "like", "then", "there", "here", "what", "which", "who",
    "when", "where", "how", "can", "will", "would", "should", "could", "get", "got", "go",
    "going", "gonna", "know", "think", "thing", "things", "actually", "basically", "right",
    "want", "about", "talk", "today", "everyone", "make", "need", "some", "more", "also", "only",
    "each", "every", "much", "many", "other", "into", "over", "than", "well", "still", "even",
    "because", "while", "said", "say", "tell", "see", "look", "let", "come", "take", "give",
    "way", "lot", "kind", "veux", "voulais", "parler", "aujourdhui", "chose", "choses", "quelque",
    "fois", "plein", "beaucoup", "dire", "dit", "peu", "petit", "vois", "voir", "sais", "savoir",
    "faut", "falloir", "mettre", "prendre", "donner", "venir", "aller", "allez", "truc", "trucs",
    "gens", "salut",
    };
    return words;
}

// Keeps the spoken order and the repetitions; a caller that wants distinct words builds a set, as
// matchScreenshots does. A sentence made up only of fillers and common words gives an empty list.
std::vector<std::string> listContentWords(const Sentence& sentence) {
    std::vector<std::string> content;
    for (const TranscriptWord& word : sentence.words) {
        // The tests below need the normalised form: "Très," becomes "tres" and is then found among
        // the stop words. Forms under three characters go too, including short numbers such as
        // "42".
        std::string normal = normalizeWord(word.text);
        if (countCharacters(normal) < 3 || stopWords().contains(normal) ||
            hesitationWords().contains(normal))
            continue;
        content.push_back(std::move(normal));
    }
    return content;
}

}  // namespace pelmora::TalkEditor
