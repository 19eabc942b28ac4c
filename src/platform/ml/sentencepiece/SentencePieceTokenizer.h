#pragma once
// A SentencePiece unigram tokenizer (T5's, Marian's), read from its .model file (the
// model's protocol-buffer file: pieces with scores, and the normaliser's precompiled character
// map) and run here: normalised as SentencePiece does (the map's longest rule at each point,
// blanks collapsed and written as U+2581, a blank in front), then cut by the pieces of best
// total score.
//
// Debian's libsentencepiece carries its own copy of the protocol-buffer runtime under the
// same exported names as libtorch's, and the two can't live in one process; its output is the
// test's peer instead. Read-only once loaded: one tokenizer serves every thread.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::ml {

class SentencePieceTokenizer {
public:
    // Throws ModelError when the file is missing or not a unigram SentencePiece model.
    explicit SentencePieceTokenizer(const std::filesystem::path& modelFile);
    ~SentencePieceTokenizer();

    // The text as SentencePiece normalises it ("▁Hello▁world").
    std::string normalize(std::string_view text) const;
    // The text's token ids, without the end token.
    std::vector<int> encode(std::string_view text) const;
    // The runs of the text's characters the vocabulary has no piece for (emoji, some
    // symbols), as they stand in the text, in order.
    std::vector<std::string> unknownPieces(std::string_view text) const;
    // The text of generated ids; control and out-of-vocabulary ids are left out, and an
    // unknown id stands as `unknownText` (nothing by default).
    std::string decode(const std::vector<int>& ids, std::string_view unknownText = {}) const;
    // Ids below this are the tokenizer's own pieces.
    int pieceCount() const;
    int unknownId() const;

    struct Model;

private:
    std::unique_ptr<Model> model_;
};

}  // namespace pelmora::ml
