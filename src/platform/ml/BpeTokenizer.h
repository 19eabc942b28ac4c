#pragma once
// The byte-level BPE tokenizer of GPT-style checkpoints (Whisper, the chat models), built from
// a checkpoint's own files: vocab.json and merges.txt with added_tokens.json, or the single
// tokenizer.json. Text is split into pieces as GPT-2 does (contractions, letters, digits,
// other symbols, spaces), each piece's bytes are spelt in the byte alphabet and merged by the
// merges' ranks. Added tokens ("<|en|>") are matched whole before that.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ml/ModelError.h"

namespace pelmora::ml {

class BpeTokenizer {
public:
    // tokenizer.json when the folder has it and lacks vocab.json; otherwise vocab.json,
    // merges.txt and (when present) added_tokens.json. Throws ModelError.
    static BpeTokenizer fromFolder(const std::filesystem::path& folder);
    // From already parsed parts: the vocabulary (token text in the byte alphabet → id), the
    // merges in rank order, and the added tokens (text → id).
    BpeTokenizer(std::unordered_map<std::string, int> vocabulary,
                 std::vector<std::pair<std::string, std::string>> merges,
                 std::unordered_map<std::string, int> added);

    BpeTokenizer(const BpeTokenizer& other);
    BpeTokenizer(BpeTokenizer&& other) noexcept;

    // Token ids of UTF-8 text; with `addedTokens`, the added tokens' texts become their ids.
    std::vector<int> encode(std::string_view text, bool addedTokens = true) const;
    // UTF-8 text of ids (bytes that don't form whole characters come out as U+FFFD); with
    // `skipAdded` the added tokens are left out.
    std::string decode(std::span<const int> ids, bool skipAdded = false) const;
    // The raw bytes of one token (an added token's own text); empty for an unknown id.
    std::string tokenBytes(int id) const;
    std::optional<int> tokenId(std::string_view token) const;
    bool isAdded(int id) const;
    // One more than the largest id.
    int size() const { return static_cast<int>(idToToken_.size()); }

private:
    void bytePairMerge(std::string_view piece, std::vector<int>& out) const;
    void encodeOrdinary(std::string_view text, std::vector<int>& out) const;

    std::unordered_map<std::string, int> vocabulary_;
    std::unordered_map<std::string, int> ranks_;  // "left right" → rank
    std::unordered_map<std::string, int> added_;
    std::vector<std::string> idToBytes_;          // raw bytes per id
    std::vector<std::string> idToToken_;          // token text per id
    std::vector<bool> addedIds_;
    std::vector<std::string> addedByLength_;      // longest first, for matching
    mutable std::mutex cacheLock_;
    mutable std::unordered_map<std::string, std::vector<int>> cache_;
};

}  // namespace pelmora::ml
