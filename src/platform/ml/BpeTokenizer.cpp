/*
 * Turns text into a model's token ids and back by byte-level pair merging. fromFolder reads the
 * vocabulary, the ordered merges and the added tokens, and the constructor builds the lookup
 * tables from them. encode cuts the text at added tokens, splitPieces divides what lies between
 * into word-like pieces, and bytePairMerge joins each piece's bytes into vocabulary entries.
 * decode goes back through tables indexed by id. Vocabulary tokens are spelt in the byte alphabet,
 * while added tokens are plain text. In the methods here only cache_ changes after construction,
 * and cacheLock_ guards it.
 */
#include "platform/ml/BpeTokenizer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <sstream>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/ml/ModelConfig.h"

namespace pelmora::ml {

namespace {

// GPT-2's byte alphabet: printable bytes stand for themselves, the others for code points
// from 256 on, so that every byte has a visible character.
const std::array<char32_t, 256>& byteToCodePoint() {
    static const std::array<char32_t, 256> table = [] {
        std::array<char32_t, 256> out{};
        std::array<bool, 256> printable{};
        for (int b = '!'; b <= '~'; ++b) printable[b] = true;
        for (int b = 0xA1; b <= 0xAC; ++b) printable[b] = true;
        for (int b = 0xAE; b <= 0xFF; ++b) printable[b] = true;
        char32_t next = 256;
        // The 68 bytes left over take 256, 257 and so on in byte order. Bytes 0 to 32 are all left
        // over, so the space (32) becomes 256 + 32 = 288, U+0120, the mark seen at the start of
        // many vocabulary entries.
        for (int b = 0; b < 256; ++b) out[b] = printable[b] ? char32_t(b) : next++;
        return out;
    }();
    return table;
}

// The inverse of byteToCodePoint. No two bytes share a code point, since printable ones stay below
// 256 and the rest start there, so no entry overwrites another.
const std::unordered_map<char32_t, unsigned char>& codePointToByte() {
    static const std::unordered_map<char32_t, unsigned char> table = [] {
        std::unordered_map<char32_t, unsigned char> out;
        const auto& forward = byteToCodePoint();
        for (int b = 0; b < 256; ++b) out[forward[b]] = static_cast<unsigned char>(b);
        return out;
    }();
    return table;
}

// A value that is no valid code point, such as a surrogate, sets `error` and leaves `out` as it
// was.
void appendUtf8(std::string& out, char32_t c) {
    char buffer[4];
    int length = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buffer), length, 4, static_cast<UChar32>(c), error);
    if (!error) out.append(buffer, static_cast<std::size_t>(length));
}

// Token text in the byte alphabet → raw bytes; nothing when a character is outside it.
std::optional<std::string> tokenToBytes(std::string_view token) {
    const auto& table = codePointToByte();
    std::string out;
    int32_t i = 0;
    const auto length = static_cast<int32_t>(token.size());
    while (i < length) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(token.data()), i, length, c);
        const auto found = table.find(static_cast<char32_t>(c));
        // U8_NEXT gives a negative value for malformed UTF-8. One bad character rejects the whole
        // token, so the caller never gets half a token's bytes.
        if (c < 0 || found == table.end()) return std::nullopt;
        out.push_back(static_cast<char>(found->second));
    }
    return out;
}

// Spells raw bytes in the byte alphabet, the form in which vocabulary and merges are written. It
// works on single bytes, so text that is not valid UTF-8 can be spelt too.
std::string spellBytes(std::string_view bytes) {
    const auto& table = byteToCodePoint();
    std::string out;
    for (const char b : bytes) appendUtf8(out, table[static_cast<unsigned char>(b)]);
    return out;
}

// One character and the half-open byte range [begin, end) it takes up in the text it was read
// from.
struct CodePoint {
    UChar32 value;
    int32_t begin;
    int32_t end;
};

// Splits UTF-8 into characters whose ranges follow each other without gaps. Malformed bytes count
// as U+FFFD but keep their own range, so pieces cut by range still hold the original bytes.
// Offsets are 32-bit, which bounds the length of the text.
std::vector<CodePoint> codePoints(std::string_view text) {
    std::vector<CodePoint> out;
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        const int32_t begin = i;
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, length, c);
        out.push_back({c < 0 ? 0xFFFD : c, begin, i});
    }
    return out;
}

// U_GET_GC_MASK gives a single bit for the character's general category, so one test covers every
// kind of letter; isNumber does the same for numbers.
bool isLetter(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0; }
bool isNumber(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0; }
bool isSpace(UChar32 c) { return u_isUWhiteSpace(c) != 0; }

// GPT-2's pre-tokenisation: 's|'t|'re|'ve|'m|'ll|'d| ?\p{L}+| ?\p{N}+| ?[^\s\p{L}\p{N}]+|\s+(?!\S)|\s+
std::vector<std::string_view> splitPieces(std::string_view text) {
    // Works on characters rather than bytes, because the classes are Unicode ones. The pieces are
    // views into `text`, which must outlive them; put end to end they give the text back
    // unchanged.
    const std::vector<CodePoint> cps = codePoints(text);
    std::vector<std::string_view> pieces;
    std::size_t i = 0;
    // Takes the characters [from, to); `to` must be greater than `from`, as cps[to - 1] is read.
    auto emit = [&](std::size_t from, std::size_t to) {
        pieces.push_back(text.substr(static_cast<std::size_t>(cps[from].begin),
                                     static_cast<std::size_t>(cps[to - 1].end - cps[from].begin)));
    };
    while (i < cps.size()) {
        const UChar32 c = cps[i].value;
        if (c == '\'' && i + 1 < cps.size()) {
            static constexpr std::array<std::string_view, 7> contractions = {
                "re", "ve", "ll", "s", "t", "m", "d"};
            bool matched = false;
            for (const std::string_view ending : contractions) {
                // The apostrophe and the ending need 1 + size characters from i on. No ending is
                // the start of another, so their order in the list does not matter. "don't" gives
                // "don" and "'t"; capitals do not match.
                if (i + ending.size() >= cps.size()) continue;
                bool same = true;
                for (std::size_t k = 0; k < ending.size(); ++k) {
                    if (cps[i + 1 + k].value != static_cast<unsigned char>(ending[k])) same = false;
                }
                if (same) {
                    emit(i, i + 1 + ending.size());
                    i += 1 + ending.size();
                    matched = true;
                    break;
                }
            }
            if (matched) continue;
        }
        std::size_t start = i;
        std::size_t j = i;
        // A single plain space is taken into the piece after it, so "a b" gives "a" and " b".
        // Other white space, such as a tab, is never joined this way.
        if (c == ' ' && j + 1 < cps.size() && !isSpace(cps[j + 1].value)) ++j;
        const UChar32 d = cps[j].value;
        if (!isSpace(d)) {
            std::size_t k = j;
            if (isLetter(d)) {
                while (k < cps.size() && isLetter(cps[k].value)) ++k;
            } else if (isNumber(d)) {
                while (k < cps.size() && isNumber(cps[k].value)) ++k;
            } else {
                // Whatever is neither space, letter nor number runs together, an apostrophe that
                // began no contraction included.
                while (k < cps.size() && !isSpace(cps[k].value) && !isLetter(cps[k].value) &&
                       !isNumber(cps[k].value)) {
                    ++k;
                }
            }
            emit(start, k);
            i = k;
            continue;
        }
        // A run of spaces: all of it at the end, else all but the last (which joins the next
        // piece).
        std::size_t k = i;
        while (k < cps.size() && isSpace(cps[k].value)) ++k;
        // "a", three spaces and "b" give "a", a piece of two spaces, and " b". If the last of the
        // run is a tab or line break, it becomes a piece of its own in the next round. A run of
        // one is not shortened, or i would never move on.
        if (k < cps.size() && k - i > 1) k -= 1;
        emit(i, k);
        i = k;
    }
    return pieces;
}

// The space is an unambiguous separator for the symbols of bytePairMerge: the byte alphabet spells
// a space as U+0120, so no symbol contains one.
std::string pairKey(std::string_view left, std::string_view right) {
    std::string key;
    key.reserve(left.size() + right.size() + 1);
    key.append(left).push_back(' ');
    key.append(right);
    return key;
}

}  // namespace

// Prefers vocab.json with merges.txt, and reads tokenizer.json only when vocab.json is absent. A
// vocabulary that is no object or has a bad id throws ModelError, whereas merge entries of an
// unexpected form are passed over.
BpeTokenizer BpeTokenizer::fromFolder(const std::filesystem::path& folder) {
    std::unordered_map<std::string, int> vocabulary;
    std::vector<std::pair<std::string, std::string>> merges;
    std::unordered_map<std::string, int> added;
    auto readVocabulary = [&](const nlohmann::json& object, const std::string& file) {
        if (!object.is_object()) throw ModelError("The model file " + file + " has no vocabulary");
        for (auto& [token, id] : object.items()) {
            // The upper bound keeps `largest + 1` in the constructor from overflowing an int.
            if (!id.is_number_integer() || id.get<std::int64_t>() < 0 ||
                id.get<std::int64_t>() > INT_MAX / 2) {
                throw ModelError("The model file " + file + " has a damaged vocabulary");
            }
            vocabulary.emplace(token, id.get<int>());
        }
    };
    const bool hasVocab = std::filesystem::exists(folder / "vocab.json");
    if (!hasVocab && std::filesystem::exists(folder / "tokenizer.json")) {
        const ModelConfig config = ModelConfig::load(folder / "tokenizer.json");
        const nlohmann::json& model = config.root().value("model", nlohmann::json::object());
        readVocabulary(model.value("vocab", nlohmann::json()), "tokenizer.json");
        for (const auto& merge : model.value("merges", nlohmann::json::array())) {
            // Merges come in two forms, "left right" as one string or a pair of strings. Their
            // order must be kept, since the position becomes the rank.
            if (merge.is_string()) {
                const std::string text = merge.get<std::string>();
                const std::size_t space = text.find(' ');
                if (space == std::string::npos) continue;
                merges.emplace_back(text.substr(0, space), text.substr(space + 1));
            } else if (merge.is_array() && merge.size() == 2 && merge[0].is_string() &&
                       merge[1].is_string()) {
                merges.emplace_back(merge[0].get<std::string>(), merge[1].get<std::string>());
            }
        }
        for (const auto& token : config.root().value("added_tokens", nlohmann::json::array())) {
            if (token.is_object() && token.value("content", nlohmann::json()).is_string() &&
                token.value("id", nlohmann::json()).is_number_integer()) {
                added[token["content"].get<std::string>()] = token["id"].get<int>();
            }
        }
    } else {
        readVocabulary(ModelConfig::load(folder / "vocab.json").root(), "vocab.json");
        std::istringstream lines(readModelText(folder / "merges.txt"));
        std::string line;
        while (std::getline(lines, line)) {
            // With Windows line endings the right half would otherwise end in '\r' and match no
            // symbol.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Only the "#version" header is skipped, not every line starting with '#', because "#
            // #" is a possible merge.
            if (line.empty() || line.starts_with("#version")) continue;
            const std::size_t space = line.find(' ');
            if (space == std::string::npos) continue;
            merges.emplace_back(line.substr(0, space), line.substr(space + 1));
        }
        if (std::filesystem::exists(folder / "added_tokens.json")) {
            for (auto& [token, id] : ModelConfig::load(folder / "added_tokens.json").root().items()) {
                if (!id.is_number_integer()) {
                    throw ModelError("The model file added_tokens.json is damaged");
                }
                added[token] = id.get<int>();
            }
        }
    }
    return BpeTokenizer(std::move(vocabulary), std::move(merges), std::move(added));
}

// Relies on vocabulary ids being in range, which fromFolder has checked; ids of added tokens are
// checked here. The parameters are moved into the members first, so the body reads the members.
BpeTokenizer::BpeTokenizer(std::unordered_map<std::string, int> vocabulary,
                           std::vector<std::pair<std::string, std::string>> merges,
                           std::unordered_map<std::string, int> added)
    : vocabulary_(std::move(vocabulary)), added_(std::move(added)) {
    for (std::size_t rank = 0; rank < merges.size(); ++rank) {
        // The lower the rank, the earlier a pair is merged. emplace keeps the first rank of a pair
        // listed twice.
        ranks_.emplace(pairKey(merges[rank].first, merges[rank].second), static_cast<int>(rank));
    }
    int largest = -1;
    for (const auto& [token, id] : vocabulary_) largest = std::max(largest, id);
    for (const auto& [token, id] : added_) {
        if (id < 0 || id > INT_MAX / 2) throw ModelError("A model's added token has a bad id");
        largest = std::max(largest, id);
    }
    // Ids index these tables directly, so gaps between ids stay as empty strings. With no tokens
    // at all `largest` is -1 and the tables are empty.
    idToBytes_.resize(static_cast<std::size_t>(largest + 1));
    idToToken_.resize(static_cast<std::size_t>(largest + 1));
    addedIds_.assign(static_cast<std::size_t>(largest + 1), false);
    for (const auto& [token, id] : vocabulary_) {
        idToToken_[id] = token;
        // A token with characters outside the byte alphabet stands for its own text.
        idToBytes_[id] = tokenToBytes(token).value_or(token);
    }
    // Runs after the vocabulary so that an added token wins an id both use. Its text is taken
    // literally, not through the byte alphabet.
    for (const auto& [token, id] : added_) {
        idToToken_[id] = token;
        idToBytes_[id] = token;
        addedIds_[id] = true;
        addedByLength_.push_back(token);
    }
    // Longest first, so that encode's first match is the longest: with "<a>" and "<a><b>" both
    // added, the second is tried before the first. Equal lengths go by text to keep the order
    // fixed.
    std::sort(addedByLength_.begin(), addedByLength_.end(),
              [](const std::string& a, const std::string& b) {
                  return a.size() != b.size() ? a.size() > b.size() : a < b;
              });
}

// The mutex cannot be copied, and the cache only saves work, so a copy starts with an empty cache
// and a lock of its own. As cache_ is not read, the other's lock is not needed.
BpeTokenizer::BpeTokenizer(const BpeTokenizer& other)
    : vocabulary_(other.vocabulary_), ranks_(other.ranks_), added_(other.added_),
      idToBytes_(other.idToBytes_), idToToken_(other.idToToken_), addedIds_(other.addedIds_),
      addedByLength_(other.addedByLength_) {}

// Leaves the cache behind as the copy does, and takes no lock.
BpeTokenizer::BpeTokenizer(BpeTokenizer&& other) noexcept
    : vocabulary_(std::move(other.vocabulary_)), ranks_(std::move(other.ranks_)),
      added_(std::move(other.added_)), idToBytes_(std::move(other.idToBytes_)),
      idToToken_(std::move(other.idToToken_)), addedIds_(std::move(other.addedIds_)),
      addedByLength_(std::move(other.addedByLength_)) {}

// Appends the ids of one piece to `out`. The lock is held only to look up and to store, not while
// merging, so two threads may work out the same piece; both get the same ids and the first stored
// stays.
void BpeTokenizer::bytePairMerge(std::string_view piece, std::vector<int>& out) const {
    const std::string spelt = spellBytes(piece);
    {
        std::lock_guard<std::mutex> guard(cacheLock_);
        const auto cached = cache_.find(spelt);
        if (cached != cache_.end()) {
            out.insert(out.end(), cached->second.begin(), cached->second.end());
            return;
        }
    }
    std::vector<std::string> symbols;
    for (const CodePoint& cp : codePoints(spelt)) {
        symbols.emplace_back(spelt.substr(static_cast<std::size_t>(cp.begin),
                                          static_cast<std::size_t>(cp.end - cp.begin)));
    }
    // Each round joins the adjacent pair of lowest rank, the leftmost when equal. With "l o" at
    // rank 0 and "lo w" at rank 1, l, o, w becomes lo, w and then low. Every round scans all pairs
    // again, so the cost grows steeply with the length of a piece.
    while (symbols.size() > 1) {
        int best = INT_MAX;
        std::size_t at = 0;
        for (std::size_t i = 0; i + 1 < symbols.size(); ++i) {
            const auto rank = ranks_.find(pairKey(symbols[i], symbols[i + 1]));
            if (rank != ranks_.end() && rank->second < best) {
                best = rank->second;
                at = i;
            }
        }
        if (best == INT_MAX) break;
        symbols[at] += symbols[at + 1];
        symbols.erase(symbols.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    }
    std::vector<int> ids;
    for (const std::string& symbol : symbols) {
        const auto found = vocabulary_.find(symbol);
        if (found != vocabulary_.end()) {
            ids.push_back(found->second);
            continue;
        }
        // A symbol the vocabulary lacks is spelt byte by byte.
        for (const CodePoint& cp : codePoints(symbol)) {
            // Each character of a symbol stands for one byte; one without an entry of its own adds
            // no id.
            const auto single = vocabulary_.find(symbol.substr(
                static_cast<std::size_t>(cp.begin), static_cast<std::size_t>(cp.end - cp.begin)));
            if (single != vocabulary_.end()) ids.push_back(single->second);
        }
    }
    // Copied to `out` first, because the cache then takes `ids` by move.
    out.insert(out.end(), ids.begin(), ids.end());
    std::lock_guard<std::mutex> guard(cacheLock_);
    // A full cache keeps what it has, and further pieces are worked out anew each time.
    if (cache_.size() < 100000) cache_.emplace(spelt, std::move(ids));
}

void BpeTokenizer::encodeOrdinary(std::string_view text, std::vector<int>& out) const {
    for (const std::string_view piece : splitPieces(text)) bytePairMerge(piece, out);
}

// Without `addedTokens` the loop is skipped and such tokens' text is encoded like any other. With
// "a<s>b" and "<s>" added, the match at 1 encodes "a", appends the token's id and sets `from` to
// 4, leaving "b" for the last call.
std::vector<int> BpeTokenizer::encode(std::string_view text, bool addedTokens) const {
    std::vector<int> out;
    std::size_t from = 0;
    std::size_t i = 0;
    while (addedTokens && i < text.size()) {
        const std::string* match = nullptr;
        for (const std::string& token : addedByLength_) {
            // An empty token would match everywhere without moving i, and the loop would not end.
            if (!token.empty() && text.compare(i, token.size(), token) == 0) {
                match = &token;
                break;
            }
        }
        if (!match) {
            ++i;
            continue;
        }
        encodeOrdinary(text.substr(from, i - from), out);
        out.push_back(added_.at(*match));
        i += match->size();
        from = i;
    }
    encodeOrdinary(text.substr(from), out);
    return out;
}

// Joins the bytes of all tokens before reading characters, since one character may be split
// between tokens: C3 and A9 from two tokens give one "é", but read apart would give two U+FFFD.
// Ids outside the table are skipped.
std::string BpeTokenizer::decode(std::span<const int> ids, bool skipAdded) const {
    std::string bytes;
    for (const int id : ids) {
        if (id < 0 || static_cast<std::size_t>(id) >= idToBytes_.size()) continue;
        if (skipAdded && addedIds_[static_cast<std::size_t>(id)]) continue;
        bytes += idToBytes_[static_cast<std::size_t>(id)];
    }
    // Bytes that don't form whole characters become U+FFFD.
    std::string out;
    for (const CodePoint& cp : codePoints(bytes)) appendUtf8(out, static_cast<char32_t>(cp.value));
    return out;
}

// The raw bytes, which may be only part of a character; empty for an unknown id.
std::string BpeTokenizer::tokenBytes(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= idToBytes_.size()) return {};
    return idToBytes_[static_cast<std::size_t>(id)];
}

// Added tokens come first, and are found by their plain text. Vocabulary entries are found by
// their spelling in the byte alphabet, so a leading space must be given as U+0120.
std::optional<int> BpeTokenizer::tokenId(std::string_view token) const {
    const std::string key(token);
    if (const auto found = added_.find(key); found != added_.end()) return found->second;
    if (const auto found = vocabulary_.find(key); found != vocabulary_.end()) return found->second;
    return std::nullopt;
}

// True also for a vocabulary id that an added token shares; false for ids out of range.
bool BpeTokenizer::isAdded(int id) const {
    return id >= 0 && static_cast<std::size_t>(id) < addedIds_.size() &&
           addedIds_[static_cast<std::size_t>(id)];
}

}  // namespace pelmora::ml
