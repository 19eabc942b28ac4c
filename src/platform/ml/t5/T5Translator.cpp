/*
 * Translates a list of English texts with a T5 network and returns the answers in the same order.
 * translate takes what it can from a shared cache, cuts the remaining texts into sentences or
 * smaller chunks that fit a token budget, and decodes these in batches of similar length. The
 * outputs then go back to their texts by index, with fallbacks for what the model left out, and
 * new answers enter the cache at the end. The cache is the one state that calls change, and its
 * lock isn't held while the network runs.
 */
#include "platform/ml/t5/T5Translator.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <unordered_map>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "platform/ml/ModelError.h"
#include "platform/ml/t5/T5Network.h"
#include "platform/ml/sentencepiece/SentencePieceTokenizer.h"

namespace pelmora::ml {

namespace {

constexpr std::size_t kCacheEntries = 4096;

// Where the model wrote its unknown piece: a byte no translation contains.
constexpr std::string_view kUnknownMark = "\x01";

// The model's vocabulary lacks French "œ" ("cœur", "sœur", "œil"), so it writes its unknown
// piece there; "œ" always stands before "u" or "i", and any other unknown piece goes.
std::string withUnknownLetters(std::string_view text, std::string_view target) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text.substr(at, kUnknownMark.size()) != kUnknownMark) {
            out += text[at];
            continue;
        }
        // A mark at the very end has no next letter and is simply dropped.
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        const bool lowerLigature = next == 'u' || next == 'i';
        const bool upperLigature = next == 'U' || next == 'I';
        // The next letter's case picks the ligature's: for "fr", a mark before "il" gives "œil"
        // and one before "UVRE" gives "ŒUVRE". For other targets the mark goes.
        if (target == "fr" && (lowerLigature || upperLigature)) out += lowerLigature ? "œ" : "Œ";
    }
    return out;
}

// Strips ASCII blanks at both ends; other Unicode spaces stay.
std::string trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// U8_NEXT moves i forward itself and gives a negative value for malformed bytes, which are passed
// over. "42" counts as content, "---" doesn't.
bool holdsLetterOrDigit(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && u_isalnum(c)) return true;
    }
    return false;
}

// The words are views into the caller's text, which must outlive them. Runs of blanks give no
// empty words.
std::vector<std::string_view> splitAtBlanks(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t\n\r", at);
        if (start == std::string_view::npos) break;
        std::size_t end = text.find_first_of(" \t\n\r", start);
        if (end == std::string_view::npos) end = text.size();
        words.push_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}

// One piece to decode: its tokens and where its answer goes.
struct Piece {
    // Index into the texts of the translate call.
    std::size_t text = 0;
    // Kept beside the tokens because it replaces an empty output and is searched for characters
    // the vocabulary lacks.
    std::string source;
    std::vector<int> tokens;
};

}  // namespace

std::vector<std::string> t5CheckpointFiles() {
    return {"config.json", "spiece.model", "model.safetensors"};
}

// The name goes into the prompt in words; a language without one makes translate throw.
std::optional<std::string> t5TargetName(std::string_view language) {
    if (language == "de") return "German";
    if (language == "fr") return "French";
    if (language == "ro") return "Romanian";
    return std::nullopt;
}

// The blanks between sentences are trimmed away, so a caller that joins the result can't restore
// line breaks. Break positions count UTF-16 units, hence the cutting in the UnicodeString before
// the return to UTF-8.
std::vector<std::string> splitSentences(std::string_view text) {
    std::vector<std::string> out;
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createSentenceInstance(icu::Locale::getEnglish(), status));
    // Without a break iterator the whole text stands as one sentence, so translation goes on.
    if (U_FAILURE(status) || !breaks) {
        if (std::string whole = trimmed(text); !whole.empty()) out.push_back(std::move(whole));
        return out;
    }
    // The iterator refers to this string and doesn't own it, so the string must stay alive and
    // unchanged during the loop.
    breaks->setText(unicode);
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; end = breaks->next()) {
        std::string sentence;
        unicode.tempSubStringBetween(start, end).toUTF8String(sentence);
        if (std::string piece = trimmed(sentence); !piece.empty()) out.push_back(std::move(piece));
        start = end;
    }
    return out;
}

// Keys are the target, a newline and the text. Held by pointer, so the const translate can still
// write to it; the lock guards the map against calls on other threads.
struct T5Translator::Cache {
    std::mutex lock;
    std::unordered_map<std::string, std::string> answers;
};

T5Translator::T5Translator(std::unique_ptr<SentencePieceTokenizer> tokenizer, std::unique_ptr<T5Network> network)
    : tokenizer_(std::move(tokenizer)), network_(std::move(network)),
      cache_(std::make_unique<Cache>()) {}

T5Translator::~T5Translator() = default;

std::shared_ptr<const T5Translator> T5Translator::load(const std::filesystem::path& folder) {
    auto tokenizer = std::make_unique<SentencePieceTokenizer>(folder / "spiece.model");
    auto network = std::make_unique<T5Network>(folder);
    // Each id the tokenizer gives must exist in the network's vocabulary. The network may have
    // more entries than that; translate keeps those out of the output through the allowed limit.
    if (tokenizer->pieceCount() > network->dimensions().vocabulary)
        throw ModelError("The model file spiece.model holds more pieces than config.json's vocabulary");
    return std::shared_ptr<const T5Translator>(
        new T5Translator(std::move(tokenizer), std::move(network)));
}

std::vector<std::string> T5Translator::translate(const std::vector<std::string>& texts,
                                                 std::string_view target,
                                                 const T5TranslationOptions& options) const {
    const std::optional<std::string> name = t5TargetName(target);
    if (!name) throw std::invalid_argument("T5 doesn't translate into " + std::string(target));
    const std::string prefix = "translate English to " + *name + ": ";
    // Encoded once and put in front of each piece as tokens. The pieces are encoded on their own,
    // so the prompt doesn't affect how they are cut.
    const std::vector<int> prefixTokens = tokenizer_->encode(prefix);
    const int endToken = network_->dimensions().endToken;
    // What the prompt and the end token leave of longestPiece: 100 with a prompt of 9 tokens
    // leaves 90. The floor of 8 keeps room for text even when the option is very small.
    const int budget = std::max(8, options.longestPiece - static_cast<int>(prefixTokens.size()) - 1);

    std::vector<std::string> answers(texts.size());
    std::vector<bool> answered(texts.size(), false);
    std::vector<Piece> pieces;
    {
        // Held just for the lookups. Two calls may therefore work on the same text at once, and
        // the later one overwrites the entry. A text that occurs twice in one call is also
        // translated twice.
        std::lock_guard guard(cache_->lock);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto hit = cache_->answers.find(std::string(target) + '\n' + texts[i]);
            if (hit != cache_->answers.end()) {
                answers[i] = hit->second;
                answered[i] = true;
            }
        }
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (answered[i]) continue;
        // Texts of symbols or blanks alone come back unchanged and don't reach the network.
        if (!holdsLetterOrDigit(texts[i])) {
            answers[i] = texts[i];
            answered[i] = true;
            continue;
        }
        for (const std::string& sentence : splitSentences(texts[i])) {
            std::vector<int> tokens = tokenizer_->encode(sentence);
            if (static_cast<int>(tokens.size()) <= budget) {
                pieces.push_back({i, sentence, std::move(tokens)});
                continue;
            }
            // Too long to translate well in one go: cut at words within the budget.
            std::string chunk;
            std::vector<int> chunkTokens;
            for (const std::string_view word : splitAtBlanks(sentence)) {
                std::vector<int> wordTokens = tokenizer_->encode(word);
                // The sum over single words decides where to cut; the tokens sent come from
                // encoding the joined chunk. The test for an empty chunk lets the first word in
                // whatever its length, so no empty piece is made.
                if (!chunk.empty() &&
                    chunkTokens.size() + wordTokens.size() > static_cast<std::size_t>(budget)) {
                    pieces.push_back({i, chunk, tokenizer_->encode(chunk)});
                    chunk.clear();
                    chunkTokens.clear();
                }
                if (!chunk.empty()) chunk += ' ';
                chunk += word;
                // A single word beyond the budget is cut by tokens.
                if (wordTokens.size() > static_cast<std::size_t>(budget))
                    wordTokens.resize(static_cast<std::size_t>(budget));
                chunkTokens.insert(chunkTokens.end(), wordTokens.begin(), wordTokens.end());
            }
            if (!chunk.empty()) {
                std::vector<int> last = tokenizer_->encode(chunk);
                if (static_cast<int>(last.size()) > budget) last.resize(static_cast<std::size_t>(budget));
                pieces.push_back({i, chunk, std::move(last)});
            }
        }
    }

    // Similar lengths decode together: less padding.
    std::vector<std::size_t> order(pieces.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices and leaves pieces in text order, which the joining below relies on. Token
    // counts 9, 3 and 5 give the order 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return pieces[a].tokens.size() < pieces[b].tokens.size();
    });
    std::vector<std::string> outputs(pieces.size());
    // At least 1, or the loop below wouldn't advance.
    const std::size_t perCall = static_cast<std::size_t>(std::max(1, options.piecesPerCall));
    const int allowed = tokenizer_->pieceCount();
    for (std::size_t first = 0; first < order.size(); first += perCall) {
        const std::size_t last = std::min(order.size(), first + perCall);
        std::vector<std::vector<int>> inputs;
        std::vector<int> limits;
        for (std::size_t k = first; k < last; ++k) {
            std::vector<int> input = prefixTokens;
            const std::vector<int>& tokens = pieces[order[k]].tokens;
            input.insert(input.end(), tokens.begin(), tokens.end());
            input.push_back(endToken);
            inputs.push_back(std::move(input));
            // Room for twice the piece's tokens plus 16, capped at 384: 20 tokens may give 56, and
            // the cap is reached at 184.
            limits.push_back(std::min(384, static_cast<int>(tokens.size()) * 2 + 16));
        }
        // An exception here, cancelling included, leaves translate before the cache is written, so
        // no partial answers are kept.
        const std::vector<std::vector<int>> generated =
            network_->generate(inputs, limits, allowed, options.cancel);
        // generated is numbered within the batch, outputs by piece, hence k - first on one side
        // and order[k] on the other.
        for (std::size_t k = first; k < last; ++k)
            outputs[order[k]] = trimmed(
                withUnknownLetters(tokenizer_->decode(generated[k - first], kUnknownMark), target));
        // Counts pieces, not texts, after each batch; with nothing left to decode it isn't called.
        if (options.progress) options.progress(last, order.size());
    }

    // Join each text's pieces again; nothing the model dropped is lost.
    std::vector<std::vector<std::size_t>> byText(texts.size());
    // Pieces were added in reading order, so each text's list is in that order too.
    for (std::size_t p = 0; p < pieces.size(); ++p) byText[pieces[p].text].push_back(p);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (answered[i]) continue;
        std::string joined;
        for (const std::size_t p : byText[i]) {
            // An empty output gives way to the source sentence, so the text has no gap.
            std::string out = outputs[p].empty() ? pieces[p].source : outputs[p];
            // Characters the vocabulary lacks are put after the sentence unless the output already
            // has them: if it lacks "🙂", "Hi 🙂" translated as "Salut" becomes "Salut 🙂".
            for (const std::string& unknown : tokenizer_->unknownPieces(pieces[p].source))
                if (out.find(unknown) == std::string::npos) out += " " + unknown;
            if (!joined.empty()) joined += ' ';
            joined += out;
        }
        answers[i] = joined.empty() ? texts[i] : joined;
    }
    {
        std::lock_guard guard(cache_->lock);
        // Emptied as a whole once over the limit. The test comes before the inserts, so the map
        // can exceed the limit by the new texts of a call.
        if (cache_->answers.size() > kCacheEntries) cache_->answers.clear();
        // Texts marked answered are skipped: they came from the cache or were returned unchanged.
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (!answered[i]) cache_->answers[std::string(target) + '\n' + texts[i]] = answers[i];
    }
    return answers;
}

}  // namespace pelmora::ml
