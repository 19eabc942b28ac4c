#pragma once
// Translation from English with one T5 checkpoint (t5-small, t5-base, flan-t5): each text cut
// into sentences, a sentence longer than the model reads well cut again at words, every piece
// sent with the task's prefix ("translate English to German: "), a few pieces per model call,
// and the answers joined again. Texts without a letter or digit come back as they are; pieces
// the vocabulary can't write (emoji) are kept; the same text is translated once per process.
//
// Thread-safe: the weights are read-only and shared, the cache has its own lock.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::ml {

class T5Network;
class SentencePieceTokenizer;

// The files of a checkpoint the translator reads.
std::vector<std::string> t5CheckpointFiles();

// The English name T5's task prefix uses for a target language ("de" → "German"), for the
// languages it was trained to translate English into; none for any other.
std::optional<std::string> t5TargetName(std::string_view language);

struct T5TranslationOptions {
    int piecesPerCall = 16;     // sentences decoded together
    int longestPiece = 128;     // tokens of one piece, prefix included
    const std::atomic<bool>* cancel = nullptr;
    // Pieces decoded so far and all pieces, after each model call.
    std::function<void(std::size_t done, std::size_t total)> progress;
};

class T5Translator {
public:
    // Loads a checkpoint folder holding t5CheckpointFiles(). Throws ModelError.
    static std::shared_ptr<const T5Translator> load(const std::filesystem::path& folder);
    ~T5Translator();

    // The texts from English into `target` (a language t5TargetName knows), one answer each,
    // in order. Throws ModelError, std::invalid_argument for a target the model wasn't trained
    // on, and std::runtime_error "Cancelled".
    std::vector<std::string> translate(const std::vector<std::string>& texts,
                                       std::string_view target,
                                       const T5TranslationOptions& options = {}) const;

    const T5Network& network() const { return *network_; }
    const SentencePieceTokenizer& tokenizer() const { return *tokenizer_; }

private:
    T5Translator(std::unique_ptr<SentencePieceTokenizer> tokenizer, std::unique_ptr<T5Network> network);

    struct Cache;
    std::unique_ptr<SentencePieceTokenizer> tokenizer_;
    std::unique_ptr<T5Network> network_;
    std::unique_ptr<Cache> cache_;
};

// The text cut into sentences by ICU's sentence rules, each trimmed, empty ones dropped.
std::vector<std::string> splitSentences(std::string_view text);

}  // namespace pelmora::ml
