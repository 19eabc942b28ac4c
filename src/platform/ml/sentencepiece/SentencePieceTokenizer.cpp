/*
 * Loads a unigram vocabulary and a character map from a protocol-buffer file, then turns text into
 * token ids and back. The constructor reads the fields in file order first, then builds the lookup
 * tables from the finished piece list. A piece's id is its position in that list, and both encode
 * and decode rest on this. encode runs normalize, which rewrites the text by the character map,
 * and then searches the result for the best-scoring cut. unknownPieces works from the raw text
 * instead. The model isn't written after construction, so the const methods share it without a
 * lock.
 */
#include "platform/ml/sentencepiece/SentencePieceTokenizer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/ml/ModelError.h"

namespace pelmora::ml {

namespace {

constexpr std::string_view kSpace = "\xE2\x96\x81";  // U+2581, SentencePiece's blank
// Taken off the lowest normal score for an unknown character: with a lowest score of -12 it gets
// -22, below each normal piece.
constexpr double kUnknownPenalty = 10.0;

// The values are the ones stored in the file and are cast from it directly, so they can't be
// renumbered.
enum class PieceType { normal = 1, unknown = 2, control = 3, userDefined = 4, unused = 5, byte = 6 };

// A protocol-buffer message read field by field.
class WireReader {
public:
    // Keeps a view, not a copy: the buffer must outlive the reader and the views that bytes()
    // hands out.
    explicit WireReader(std::string_view data) : data_(data) {}

    bool done() const { return at_ >= data_.size(); }

    // Seven bits a byte, lowest group first, the high bit saying that more follow: AC 02 gives
    // 0x2C + (2 << 7) = 300. A number that runs past the data or past ten bytes fails.
    std::uint64_t varint() {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at_ >= data_.size()) fail();
            const auto byte = static_cast<unsigned char>(data_[at_++]);
            value |= std::uint64_t(byte & 0x7F) << shift;
            if (!(byte & 0x80)) return value;
        }
        fail();
    }

    // The next field's number and wire type.
    std::pair<std::uint32_t, int> key() {
        // The low three bits are the wire type, the rest the field number: 0x0A is field 1 of type
        // 2, a length-prefixed value.
        const std::uint64_t key = varint();
        return {static_cast<std::uint32_t>(key >> 3), static_cast<int>(key & 7)};
    }

    std::string_view bytes() {
        const std::uint64_t length = varint();
        // at_ doesn't pass the data's size, so this subtraction can't wrap, while at_ + length
        // could overflow on a huge length.
        if (length > data_.size() - at_) fail();
        const std::string_view out = data_.substr(at_, length);
        at_ += length;
        return out;
    }

    float fixed32() {
        if (data_.size() - at_ < 4) fail();
        // Put together lowest byte first, whatever the host's byte order: 00 00 80 3F gives
        // 0x3F800000, which is 1.0.
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= std::uint32_t(static_cast<unsigned char>(data_[at_ + i])) << (8 * i);
        at_ += 4;
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // The wire type alone tells how far to move, so fields the loader doesn't use need no
    // knowledge of their meaning. A type without a case has no known length here and fails.
    void skip(int type) {
        switch (type) {
            case 0: varint(); return;
            case 1: if (data_.size() - at_ < 8) fail(); at_ += 8; return;
            case 2: bytes(); return;
            case 5: fixed32(); return;
            default: fail();
        }
    }

    [[noreturn]] static void fail() {
        throw ModelError("The model file spiece.model isn't a SentencePiece model");
    }

private:
    std::string_view data_;
    std::size_t at_ = 0;
};

// The length of the UTF-8 character at the text's start, or 0 when it is malformed.
std::size_t characterLength(std::string_view text) {
    if (text.empty()) return 0;
    // The lead byte's high bits give the length: E2 96 81 starts with 1110, so it is 3 once two
    // continuation bytes are confirmed. Callers that step through text widen a 0 to one byte, or
    // they would stand still on malformed input.
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) length = 2;
    else if ((lead & 0xF0) == 0xE0) length = 3;
    else if ((lead & 0xF8) == 0xF0) length = 4;
    else return 0;
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
    return length;
}

}  // namespace

struct SentencePieceTokenizer::Model {
    struct Piece {
        std::string text;
        float score = 0;
        PieceType type = PieceType::normal;
    };
    // Indexed by token id, so pieces that encode doesn't look up must keep their place too.
    std::vector<Piece> pieces;
    std::unordered_map<std::string, int> ids;  // normal and user-defined pieces
    std::unordered_set<std::string> characters;  // every character some piece writes
    // In bytes; bounds how far encode looks ahead from a position.
    std::size_t longestPiece = 1;
    float lowestScore = 0;
    int unknown = 0;
    bool dummyPrefix = true;
    bool collapseBlanks = true;
    bool escapeBlanks = true;
    std::vector<std::uint32_t> trie;  // the character map's double array
    std::string normalized;           // its replacement texts, NUL-terminated

    // The character map's longest rule at the text's start: (replacement, length consumed).
    std::pair<std::string_view, std::size_t> normalizePrefix(std::string_view text) const {
        std::size_t longest = 0;
        std::uint32_t value = 0;
        if (!trie.empty()) {
            // The distance to a unit's children is in the bits from 10 up; bit 9 set shifts it
            // left by 8 more, since 512 >> 6 is 8.
            const auto offset = [](std::uint32_t unit) {
                return (unit >> 10) << ((unit & (1U << 9)) >> 6);
            };
            std::size_t node = 0;
            std::uint32_t unit = trie[0];
            node ^= offset(unit);
            for (std::size_t i = 0; i < text.size(); ++i) {
                const auto c = static_cast<unsigned char>(text[i]);
                node ^= c;
                // A damaged map can point outside the array, so the node is tested before both
                // reads.
                if (node >= trie.size()) break;
                unit = trie[node];
                // The low byte is the unit's label. Bit 31 marks a unit that holds a value, and
                // keeping it in the comparison stops such a unit from matching a text byte.
                if ((unit & ((1U << 31) | 0xFF)) != c) break;
                node ^= offset(unit);
                if (node >= trie.size()) break;
                // Bit 8 says that a rule ends here, with its value in the node just reached. The
                // walk goes on, so a longer rule replaces a shorter one.
                if ((unit >> 8) & 1) {
                    longest = i + 1;
                    value = trie[node] & ((1U << 31) - 1);
                }
            }
        }
        // The value is an offset into the replacement texts, and the view made there ends at the
        // next NUL. An empty replacement deletes the characters it consumed. An offset beyond the
        // texts falls through to the character itself.
        if (longest > 0 && value < normalized.size())
            return {std::string_view(normalized.c_str() + value), longest};
        const std::size_t length = characterLength(text);
        // A malformed byte becomes U+FFFD and is consumed alone, so the caller still moves
        // forward.
        if (length == 0) return {"\xEF\xBF\xBD", 1};
        return {text.substr(0, length), length};
    }
};

SentencePieceTokenizer::SentencePieceTokenizer(const std::filesystem::path& modelFile) : model_(std::make_unique<Model>()) {
    std::ifstream in(modelFile, std::ios::binary);
    if (!in) throw ModelError("The model file " + modelFile.filename().string() + " is missing");
    // The readers below hold views into this string, so whatever the model keeps is copied out of
    // them.
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Model& m = *model_;
    WireReader file(data);
    // A file that doesn't state its type counts as unigram, which is 1.
    std::uint64_t modelType = 1;
    while (!file.done()) {
        const auto [field, type] = file.key();
        if (field == 1 && type == 2) {
            WireReader message(file.bytes());
            Model::Piece piece;
            while (!message.done()) {
                const auto [f, t] = message.key();
                if (f == 1 && t == 2) piece.text = std::string(message.bytes());
                else if (f == 2 && t == 5) piece.score = message.fixed32();
                else if (f == 3 && t == 0) piece.type = static_cast<PieceType>(message.varint());
                else message.skip(t);
            }
            m.pieces.push_back(std::move(piece));
        } else if (field == 2 && type == 2) {
            WireReader trainer(file.bytes());
            while (!trainer.done()) {
                const auto [f, t] = trainer.key();
                if (f == 3 && t == 0) modelType = trainer.varint();
                else trainer.skip(t);
            }
        } else if (field == 3 && type == 2) {
            WireReader normalizer(file.bytes());
            while (!normalizer.done()) {
                const auto [f, t] = normalizer.key();
                if (f == 2 && t == 2) {
                    const std::string_view map = normalizer.bytes();
                    // The map is a four-byte little-endian length, a double array of that many
                    // bytes, then the replacement texts. A length of 8 gives two units, with the
                    // texts from byte 12. The size is tested first so that map.size() - 4 can't
                    // wrap.
                    if (map.size() < 4) WireReader::fail();
                    std::uint32_t trieBytes = 0;
                    for (int i = 0; i < 4; ++i)
                        trieBytes |= std::uint32_t(static_cast<unsigned char>(map[i])) << (8 * i);
                    if (trieBytes % 4 != 0 || trieBytes > map.size() - 4) WireReader::fail();
                    m.trie.resize(trieBytes / 4);
                    std::memcpy(m.trie.data(), map.data() + 4, trieBytes);
                    m.normalized = std::string(map.substr(4 + trieBytes));
                } else if (f == 3 && t == 0) {
                    m.dummyPrefix = normalizer.varint() != 0;
                } else if (f == 4 && t == 0) {
                    m.collapseBlanks = normalizer.varint() != 0;
                } else if (f == 5 && t == 0) {
                    m.escapeBlanks = normalizer.varint() != 0;
                } else {
                    normalizer.skip(t);
                }
            }
        } else {
            file.skip(type);
        }
    }
    if (modelType != 1 || m.pieces.empty())
        throw ModelError("The model file " + modelFile.filename().string() +
                         " isn't a unigram SentencePiece model");
    // Starts at the largest float so that the first normal piece replaces it. User-defined pieces
    // are left out, as encode doesn't use their stored score.
    m.lowestScore = std::numeric_limits<float>::max();
    bool foundUnknown = false;
    for (std::size_t i = 0; i < m.pieces.size(); ++i) {
        const Model::Piece& piece = m.pieces[i];
        if (piece.type == PieceType::unknown && !foundUnknown) {
            m.unknown = static_cast<int>(i);
            foundUnknown = true;
        }
        if (piece.type != PieceType::normal && piece.type != PieceType::userDefined) continue;
        // emplace keeps the first id when two pieces have the same text.
        m.ids.emplace(piece.text, static_cast<int>(i));
        m.longestPiece = std::max(m.longestPiece, piece.text.size());
        if (piece.type == PieceType::normal) m.lowestScore = std::min(m.lowestScore, piece.score);
        // Splits the piece into its characters for unknownPieces: "▁the" adds "▁", "t", "h" and
        // "e".
        for (std::size_t at = 0; at < piece.text.size();) {
            const std::size_t length = std::max<std::size_t>(1, characterLength(piece.text.substr(at)));
            m.characters.insert(piece.text.substr(at, length));
            at += length;
        }
    }
    if (!foundUnknown)
        throw ModelError("The model file " + modelFile.filename().string() + " has no unknown piece");
}

// Defined here because destroying the unique_ptr needs the complete Model.
SentencePieceTokenizer::~SentencePieceTokenizer() = default;

std::string SentencePieceTokenizer::normalize(std::string_view text) const {
    const Model& m = *model_;
    std::string out;
    // Leading blanks go before the dummy prefix is written, so a text of blanks alone comes out
    // empty instead of as a lone prefix.
    if (m.collapseBlanks) {
        while (!text.empty()) {
            const auto [piece, consumed] = m.normalizePrefix(text);
            if (piece != " ") break;
            text.remove_prefix(consumed);
        }
    }
    if (text.empty()) return out;
    const std::string_view blank = m.escapeBlanks ? kSpace : std::string_view(" ");
    if (m.dummyPrefix) out += blank;
    // Starts true when collapsing, so that blanks opening a longer replacement are dropped as
    // well; the loop above handles just those that are a single blank.
    bool previousBlank = m.collapseBlanks;
    while (!text.empty()) {
        auto [piece, consumed] = m.normalizePrefix(text);
        if (previousBlank)
            while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
        // An empty piece leaves previousBlank as it was, so blanks on both sides of a deleted
        // character still collapse into one.
        if (!piece.empty()) {
            for (const char c : piece) {
                if (c == ' ') out += blank;
                else out += c;
            }
            previousBlank = piece.back() == ' ';
        }
        text.remove_prefix(consumed);
        // Without collapsing, the flag is cleared after each step so that runs of blanks stay
        // whole.
        if (!m.collapseBlanks) previousBlank = false;
    }
    // Trailing blanks are removed in their written form, three bytes at a time when escaped. A
    // dummy prefix that nothing followed goes with them.
    if (m.collapseBlanks)
        while (out.size() >= blank.size() && std::string_view(out).substr(out.size() - blank.size()) == blank)
            out.resize(out.size() - blank.size());
    return out;
}

std::vector<int> SentencePieceTokenizer::encode(std::string_view text) const {
    const Model& m = *model_;
    const std::string normal = normalize(text);
    const std::size_t n = normal.size();
    if (n == 0) return {};
    // Best total score of a cut up to each byte, and the piece that ends there.
    constexpr double kNone = -std::numeric_limits<double>::infinity();
    std::vector<double> best(n + 1, kNone);
    std::vector<int> piece(n + 1, -1);
    std::vector<std::size_t> from(n + 1, 0);
    best[0] = 0;
    const double unknownScore = double(m.lowestScore) - kUnknownPenalty;
    const std::string_view view(normal);
    for (std::size_t at = 0; at < n;) {
        const std::size_t step = std::max<std::size_t>(1, characterLength(view.substr(at)));
        // Positions are visited from left to right, so best[at] is final by now: the cuts that end
        // here began earlier.
        if (best[at] != kNone) {
            bool singleCharacter = false;
            // Lengths count bytes, so a stretch that stops inside a character is looked up too and
            // normally just misses.
            for (std::size_t length = 1; length <= m.longestPiece && at + length <= n; ++length) {
                const auto hit = m.ids.find(std::string(view.substr(at, length)));
                if (hit == m.ids.end()) continue;
                const Model::Piece& p = m.pieces[static_cast<std::size_t>(hit->second)];
                // User-defined pieces always win, as SentencePiece scores them.
                const double score = p.type == PieceType::userDefined ? 0.0 : double(p.score);
                if (length == step) singleCharacter = true;
                // With "a" at -1, "b" at -1.5 and "ab" at -3, position 2 first gets -3 from "ab",
                // then -2.5 from "a" + "b", which replaces it. The strict comparison keeps the cut
                // found first on a tie.
                if (best[at] + score > best[at + length]) {
                    best[at + length] = best[at] + score;
                    piece[at + length] = hit->second;
                    from[at + length] = at;
                }
            }
            // The unknown piece is offered just where no piece covers exactly this character. It
            // keeps the next character reachable, so the search can't get stuck.
            if (!singleCharacter && best[at] + unknownScore > best[at + step]) {
                best[at + step] = best[at] + unknownScore;
                piece[at + step] = m.unknown;
                from[at + step] = at;
            }
        }
        at += step;
    }
    std::vector<int> ids;
    // Follows the back links from the end, which gives the ids in reverse.
    for (std::size_t at = n; at > 0; at = from[at]) {
        if (piece[at] < 0) return {m.unknown};  // unreachable: every character has a way
        ids.push_back(piece[at]);
    }
    std::reverse(ids.begin(), ids.end());
    // A run of unknown characters is one unknown token, as SentencePiece gives it.
    std::vector<int> merged;
    // With unknown id 0, the ids 5 0 0 7 become 5 0 7.
    for (const int id : ids)
        if (!(id == m.unknown && !merged.empty() && merged.back() == m.unknown)) merged.push_back(id);
    return merged;
}

std::vector<std::string> SentencePieceTokenizer::unknownPieces(std::string_view text) const {
    const Model& m = *model_;
    std::vector<std::string> runs;
    std::string run;
    while (!text.empty()) {
        const std::size_t length = std::max<std::size_t>(1, characterLength(text));
        const std::string_view character = text.substr(0, length);
        // Normalised one character at a time, so map rules that span several characters don't take
        // part here.
        const auto [normal, consumed] = m.normalizePrefix(character);
        (void)consumed;
        // A character is known when the whole of its replacement is written by some piece, even
        // inside a longer one; an empty replacement counts as known. A plain blank is let through
        // because pieces may write it as U+2581.
        bool known = true;
        for (std::size_t at = 0; at < normal.size();) {
            const std::size_t l = std::max<std::size_t>(1, characterLength(normal.substr(at)));
            const std::string_view c = normal.substr(at, l);
            if (c != " " && !m.characters.count(std::string(c))) known = false;
            at += l;
        }
        if (!known) {
            run += character;
        } else if (!run.empty()) {
            runs.push_back(std::move(run));
            // A moved-from string has no specified content, so it is cleared before the next run.
            run.clear();
        }
        text.remove_prefix(length);
    }
    if (!run.empty()) runs.push_back(std::move(run));
    return runs;
}

std::string SentencePieceTokenizer::decode(const std::vector<int>& ids,
                                           std::string_view unknownText) const {
    const Model& m = *model_;
    std::string joined;
    for (const int id : ids) {
        if (id < 0 || id >= static_cast<int>(m.pieces.size())) continue;
        const Model::Piece& p = m.pieces[static_cast<std::size_t>(id)];
        // The unknown piece's own text is not used: the caller's text goes in, and the next test
        // then skips the piece.
        if (p.type == PieceType::unknown) joined += unknownText;
        if (p.type != PieceType::normal && p.type != PieceType::userDefined) continue;
        joined += p.text;
    }
    std::string out;
    for (std::size_t at = 0; at < joined.size();) {
        if (std::string_view(joined).substr(at, kSpace.size()) == kSpace) {
            out += ' ';
            at += kSpace.size();
        } else {
            out += joined[at++];
        }
    }
    // Undoes the blank normalize put in front: "▁Hello" and "▁world" give "Hello world". One blank
    // goes, no more.
    if (m.dummyPrefix && !out.empty() && out.front() == ' ') out.erase(out.begin());
    return out;
}

// Counts control and unused pieces too, since ids are positions in the file.
int SentencePieceTokenizer::pieceCount() const { return static_cast<int>(model_->pieces.size()); }

int SentencePieceTokenizer::unknownId() const { return model_->unknown; }

}  // namespace pelmora::ml
