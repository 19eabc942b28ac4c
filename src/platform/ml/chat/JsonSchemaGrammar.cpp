/*
 * Compiles a schema into a flat list of nodes linked by index, then checks JSON text against them
 * one byte at a time with a small stack machine. A State points back at its grammar, which
 * therefore has to outlive it and stay where it is. feed hands each byte to step, which reads the
 * top frame, moves its phase, and calls pushValue when a value opens or popValue when one closes;
 * the bytes of string values go to stringByte. minimumCompletion reads the same frames to add up
 * what is still owed.
 */
#include "platform/ml/chat/JsonSchemaGrammar.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <stdexcept>

namespace pelmora::ml {

namespace {

using Kind = JsonSchemaGrammar::Node::Kind;

constexpr int kMaxSpaces = 10;
constexpr int kMaxWordLength = 40;
constexpr int kMostWords = 10'000;
// compile's depth runs from 0 to 22, so at most 23 values nest; with the root's frame that makes
// 24, the size of State::stack_. If this grew alone, pushValue would refuse the deepest value that
// the schema requires.
constexpr int kMaxDepth = 22;  // leaves room for the root and a string on the stack

// Object phases.
enum : std::uint8_t { oOpen, oKey, oAfterKey, oAfterColon, oAfterValue, oAfterComma };
// Array phases.
enum : std::uint8_t { aOpen, aAfterValue, aAfterComma };
// String phases.
enum : std::uint8_t { sBody, sEscape, sHex, sContinuation, sWantBackslash, sWantU };
// Root phases.
enum : std::uint8_t { rBefore, rAfter };

bool isSpace(unsigned char b) {
    return b == ' ' || b == '\t' || b == '\n' || b == '\r';
}

int hexValue(unsigned char b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return -1;
}

// ASCII is settled without ICU. Beyond it, digits of any script pass, and so do alphabetic
// characters that are neither upper nor title case, which lets in scripts that have no case at
// all.
bool isWordCharacter(std::uint32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    const auto u = static_cast<UChar32>(c);
    if (u_isdigit(u)) return true;
    return u_isUAlphabetic(u) && !u_isUUppercase(u) && !u_istitle(u);
}

// The code points a word may hold, as sorted ranges, found once.
const std::vector<std::pair<std::uint32_t, std::uint32_t>>& wordRanges() {
    // The sweep over every code point runs on the first call only, and the initialisation of a
    // function's static is thread-safe. Going upward keeps the ranges sorted and disjoint, which
    // the binary search in anyWordCharacter relies on.
    static const std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges = [] {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (std::uint32_t c = 0; c <= 0x10FFFF; ++c) {
            if (!isWordCharacter(c)) continue;
            if (!out.empty() && out.back().second + 1 == c) out.back().second = c;
            else out.emplace_back(c, c);
        }
        return out;
    }();
    return ranges;
}

// Whether a word character lies in [low, high]: a character begun in UTF-8 must be able to end
// as one.
bool anyWordCharacter(std::uint32_t low, std::uint32_t high) {
    const auto& ranges = wordRanges();
    // Finds the first range that ends at or after low. Ranges before it end too early, and later
    // ones start even higher, so this one alone decides whether anything overlaps.
    auto it = std::lower_bound(ranges.begin(), ranges.end(), low,
                               [](const auto& r, std::uint32_t v) { return r.second < v; });
    return it != ranges.end() && it->first <= high;
}

}  // namespace

JsonSchemaGrammar::JsonSchemaGrammar(const nlohmann::json& schema) {
    // The root's pseudo-node sits at index 0 of nothing; the schema's nodes follow.
    root_ = compile(schema, 0);
}

// Appends the node for a schema and returns its index. Children are compiled first, so they always
// have lower indices than their parent, the root comes last, and a child's shortest is ready when
// the parent adds it up.
int JsonSchemaGrammar::compile(const nlohmann::json& schema, int depth) {
    if (depth > kMaxDepth) throw std::invalid_argument("The schema nests too deeply.");
    if (!schema.is_object() || !schema.contains("type") || !schema["type"].is_string())
        throw std::invalid_argument("A schema without a type.");
    const std::string type = schema["type"].get<std::string>();
    // Built as a local and moved into nodes_ at the end: the recursive calls below append to
    // nodes_, and a reference into it could dangle when it reallocates.
    Node node;
    if (type == "string") {
        const bool word = schema.contains("form") && schema["form"] == "word";
        if (schema.contains("form") && !word)
            throw std::invalid_argument("A string schema of an unknown form.");
        node.kind = word ? Kind::word : Kind::string;
        // A word needs a letter between its quotes, while a text may be just the two quotes.
        node.shortest = word ? 3 : 2;
        node.maximumLength = word ? kMaxWordLength : 0;
        if (schema.contains("maximumLength")) {
            const nlohmann::json& n = schema["maximumLength"];
            if (!n.is_number_integer() || n.get<long long>() < 1 || n.get<long long>() > 1'000'000)
                throw std::invalid_argument("A string schema's maximumLength is not a count.");
            node.maximumLength = static_cast<int>(n.get<long long>());
            if (word) node.maximumLength = std::min(node.maximumLength, kMaxWordLength);
        }
        // An absent key gives 0, which means no limit. Since 0 is refused as an explicit value,
        // the two can't be confused. A word schema may not carry word counts at all.
        const auto wordCount = [&](const char* key) {
            if (!schema.contains(key)) return 0;
            const nlohmann::json& n = schema[key];
            if (word || !n.is_number_integer() || n.get<long long>() < 1 ||
                n.get<long long>() > kMostWords)
                throw std::invalid_argument(std::string("A text schema's ") + key +
                                            " is not a count of words.");
            return static_cast<int>(n.get<long long>());
        };
        node.minimumWords = wordCount("minimumWords");
        node.maximumWords = wordCount("maximumWords");
        if (node.maximumWords > 0 && node.minimumWords > node.maximumWords)
            throw std::invalid_argument("A text schema asks for more words than it allows.");
        if (node.minimumWords > 0) {
            // Three words need at least 5 characters, as in "a b c", so a maximumLength of 4 is
            // refused here rather than leaving a text that could never be closed.
            const int due = 2 * node.minimumWords - 1;  // one letter a word, a space between
            if (node.maximumLength > 0 && node.maximumLength < due)
                throw std::invalid_argument("A text schema's words don't fit its length.");
            node.shortest += due;
        }
    } else if (type == "object") {
        node.kind = Kind::object;
        const nlohmann::json properties = schema.value("properties", nlohmann::json::array());
        if (!properties.is_array())
            throw std::invalid_argument("An object schema whose properties are not a list.");
        node.shortest = 2;
        for (const nlohmann::json& p : properties) {
            if (!p.is_object() || !p.contains("name") || !p["name"].is_string() ||
                !p.contains("schema"))
                throw std::invalid_argument("A property without a name or a schema.");
            const int child = compile(p["schema"], depth + 1);
            // dump adds the quotes and escapes the name, and step compares the model's bytes with
            // exactly this spelling. Another valid JSON escape of the same name is not accepted.
            node.keys.push_back(nlohmann::json(p["name"].get<std::string>()).dump());
            node.values.push_back(child);
            node.shortest += static_cast<int>(node.keys.back().size()) + 1 +
                             nodes_[static_cast<std::size_t>(child)].shortest;
        }
        // The commas. Two text properties named a and b cost 2 for the braces, 3 + 1 + 2 for each
        // member and 1 here: 15 bytes, the length of {"a":"","b":""}.
        if (node.keys.size() > 1) node.shortest += static_cast<int>(node.keys.size()) - 1;
    } else if (type == "array") {
        node.kind = Kind::array;
        if (!schema.contains("items")) throw std::invalid_argument("An array schema without items.");
        node.items = compile(schema["items"], depth + 1);
        const auto count = [&](const char* key, int fallback) {
            if (!schema.contains(key)) return fallback;
            if (!schema[key].is_number_integer() || schema[key].get<long long>() < 0 ||
                schema[key].get<long long>() > 10000)
                throw std::invalid_argument(std::string("An array schema's ") + key +
                                            " is not a count.");
            return static_cast<int>(schema[key].get<long long>());
        };
        node.minimum = count("minimumElements", 0);
        node.maximum = count("maximumElements", 10000);
        if (node.minimum > node.maximum)
            throw std::invalid_argument("An array schema whose minimum exceeds its maximum.");
        const int s = nodes_[static_cast<std::size_t>(node.items)].shortest;
        // Brackets, the fewest elements and the commas between them: with a minimum of 3 and
        // elements of 2 bytes, 2 + 6 + 2 = 10, as in ["","",""].
        node.shortest = 2 + node.minimum * s + (node.minimum > 0 ? node.minimum - 1 : 0);
    } else {
        throw std::invalid_argument("A schema of the unknown type \"" + type + "\".");
    }
    nodes_.push_back(std::move(node));
    return static_cast<int>(nodes_.size()) - 1;
}

JsonSchemaGrammar::State JsonSchemaGrammar::start() const {
    State state;
    state.grammar_ = this;
    // Node −1 marks the root's frame. It stays at the bottom of the stack for the whole text, so
    // popValue always finds a parent.
    state.stack_[0].node = -1;
    state.stack_[0].phase = rBefore;
    state.depth_ = 1;
    return state;
}

bool JsonSchemaGrammar::allowsPrefix(std::string_view text) const {
    State s = start();
    return s.feed(text);
}

bool JsonSchemaGrammar::allowsWhole(std::string_view text) const {
    State s = start();
    return s.feed(text) && s.complete();
}

bool JsonSchemaGrammar::State::feed(std::string_view bytes) {
    if (failed_) return false;
    for (const char c : bytes) {
        if (!step(static_cast<unsigned char>(c))) {
            // A refused byte may already have changed the frame, a length for instance, so the
            // state can't be resumed. Callers try a token on a copy and keep the copy only if it
            // was accepted.
            failed_ = true;
            return false;
        }
    }
    return true;
}

bool JsonSchemaGrammar::State::complete() const {
    return done_ && !failed_;
}

bool JsonSchemaGrammar::State::insideText() const {
    if (failed_ || depth_ <= 0) return false;
    const Frame& f = stack_[static_cast<std::size_t>(depth_ - 1)];
    if (f.node < 0) return false;
    const Kind kind = grammar_->nodes_[static_cast<std::size_t>(f.node)].kind;
    return kind == Kind::string || kind == Kind::word;
}

// Opens a value with its first byte, which is consumed here. The caller moves its own frame to the
// phase that follows the value before calling, so popValue has no phase to restore except the
// root's.
bool JsonSchemaGrammar::State::pushValue(int node, unsigned char byte) {
    const Node& n = grammar_->nodes_[static_cast<std::size_t>(node)];
    const bool fits = (n.kind == Kind::string || n.kind == Kind::word)
                          ? byte == '"'
                          : byte == (n.kind == Kind::object ? '{' : '[');
    if (!fits || depth_ >= static_cast<int>(stack_.size())) return false;
    Frame& f = stack_[static_cast<std::size_t>(depth_++)];
    // Clears what an earlier value left in this slot. Phase 0 is the opening phase of objects and
    // arrays and the body of strings, so the first enumerator of each of those lists must stay
    // first.
    f = Frame{};
    f.node = node;
    return true;
}

void JsonSchemaGrammar::State::popValue() {
    --depth_;
    Frame& parent = stack_[static_cast<std::size_t>(depth_ - 1)];
    parent.spaces = 0;
    if (parent.node < 0) {
        parent.phase = rAfter;
        // Only the root's value ends the text. From here step refuses every byte, whitespace
        // included.
        done_ = true;
    }
}

namespace {

// The character a word's frame has begun can still end as a word character.
template <class Frame>
bool canEndAsWord(const Frame& f) {
    // Each continuation byte still due adds six unknown bits, so the possible characters form one
    // block. After E2 80 one byte is due and the block is U+2000 to U+203F, which holds no letter
    // or digit: a word is refused there, not at a third byte that could never fit.
    const unsigned shift = 6u * f.pending;
    const std::uint32_t low = f.codePoint << shift;
    return anyWordCharacter(low, low | ((1u << shift) - 1u));
}

}  // namespace

namespace {

// Characters a text still needs for its fewest words: a letter for each word it lacks and a
// space before each (none before the next one when the last character was a space).
int charactersForWords(const JsonSchemaGrammar::Node& node, int words, bool inWord) {
    // With 3 words due and 1 begun, 2 are missing: inside the word that takes 4 characters, " b
    // c", and after a space only 3, "b c".
    const int missing = node.minimumWords - words;
    if (missing <= 0) return 0;
    return inWord ? 2 * missing : 2 * missing - 1;
}

}  // namespace

// Counts a character of a text against its word counts, refusing the one that would begin a
// word too many or leave too little room for the words still due.
bool JsonSchemaGrammar::State::admitCharacter(Frame& f, bool separator) const {
    const Node& node = grammar_->nodes_[static_cast<std::size_t>(f.node)];
    if (node.minimumWords == 0 && node.maximumWords == 0) return true;
    int words = f.words;
    bool inWord = false;
    if (!separator) {
        if (!f.inWord) {
            if (node.maximumWords > 0 && words >= node.maximumWords) return false;
            // Counted up to the most any range names: past that, a text without a most (and
            // without a length) would wrap the count.
            if (words < kMostWords) ++words;
        }
        inWord = true;
    }
    // length doesn't yet count this character, hence the + 1. With 3 words due in at most 5
    // characters, "a" leaves 4 and needs 4, but "ab" would leave 3 and still need 4, so the b is
    // refused and a separator must come instead. The frame is changed only after both checks pass.
    if (node.maximumLength > 0 &&
        node.maximumLength - (f.length + 1) < charactersForWords(node, words, inWord))
        return false;
    f.words = static_cast<std::int16_t>(words);
    f.inWord = inWord ? 1 : 0;
    return true;
}

// Before an escape's letter: whether any character may still come.
bool JsonSchemaGrammar::State::admitsSomeCharacter(const Frame& f) const {
    // Works on copies, because admitCharacter records what it admits and the escape's letter will
    // be admitted by its own call. Without this test a backslash could be accepted where no letter
    // after it would be.
    Frame asSeparator = f, asLetter = f;
    return admitCharacter(asSeparator, true) || admitCharacter(asLetter, false);
}

bool JsonSchemaGrammar::State::stringByte(Frame& f, unsigned char b) {
    const Node& node = grammar_->nodes_[static_cast<std::size_t>(f.node)];
    const bool word = node.kind == Kind::word;
    // Counts a finished character, so several bytes in UTF-8 or a whole escape add one to length.
    // admitCharacter, by contrast, is called as soon as the character's kind is known, before
    // this.
    const auto oneMore = [&] {
        ++f.length;
        return node.maximumLength == 0 || f.length <= node.maximumLength;
    };
    // A character may begin (an escape, a lead byte) only where one more still fits.
    const bool room = node.maximumLength == 0 || f.length < node.maximumLength;
    switch (f.phase) {
        case sBody:
            if (b == '"') {
                if (word && f.length == 0) return false;
                if (f.words < node.minimumWords) return false;
                popValue();
                return true;
            }
            if (b == '\\') {
                if (word || !room || !admitsSomeCharacter(f)) return false;
                f.phase = sEscape;
                return true;
            }
            if (b < 0x20) return false;
            // The order matters: the character test changes nothing, admitCharacter updates the
            // word count, and oneMore then counts the character.
            if (b < 0x80)
                return (!word || isWordCharacter(b)) && admitCharacter(f, b == ' ') && oneMore();
            // Every character beyond ASCII counts as part of a word, never as a separator. The
            // checks come at the lead byte, since refusing at the last byte would leave a begun
            // character that can't be finished.
            if (!room || !admitCharacter(f, false)) return false;
            f.minNext = 0x80;
            f.maxNext = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                f.pending = 1;
                f.codePoint = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                f.pending = 2;
                f.codePoint = b & 0x0F;
                if (b == 0xE0) f.minNext = 0xA0;  // no overlong forms
                if (b == 0xED) f.maxNext = 0x9F;  // no surrogates
            } else if (b >= 0xF0 && b <= 0xF4) {
                f.pending = 3;
                f.codePoint = b & 0x07;
                if (b == 0xF0) f.minNext = 0x90;
                if (b == 0xF4) f.maxNext = 0x8F;  // nothing past U+10FFFF
            } else {
                return false;
            }
            f.phase = sContinuation;
            return !word || canEndAsWord(f);
        case sContinuation:
            if (b < f.minNext || b > f.maxNext) return false;
            // Only the first continuation byte has a narrowed range; the later ones take the full
            // one.
            f.minNext = 0x80;
            f.maxNext = 0xBF;
            f.codePoint = (f.codePoint << 6) | (b & 0x3F);
            if (--f.pending > 0) return !word || canEndAsWord(f);
            f.phase = sBody;
            return (!word || isWordCharacter(f.codePoint)) && oneMore();
        case sEscape:
            if (b == 'u') {
                // Counted as part of a word before its digits are known. The second half of a
                // surrogate pair comes through sWantU instead, so a pair is counted once.
                if (!admitCharacter(f, false)) return false;
                f.phase = sHex;
                f.pending = 4;
                f.codePoint = 0;
                return true;
            }
            if (b == '"' || b == '\\' || b == '/' || b == 'b' || b == 'f' || b == 'n' ||
                b == 'r' || b == 't') {
                // Only \n, \r and \t separate words; the other escapes count as letters do.
                if (!admitCharacter(f, b == 'n' || b == 'r' || b == 't')) return false;
                f.phase = sBody;
                return oneMore();
            }
            return false;
        case sHex: {
            const int v = hexValue(b);
            if (v < 0) return false;
            f.codePoint = (f.codePoint << 4) | static_cast<std::uint32_t>(v);
            if (--f.pending > 0) {
                // A low half must start with DC..DF: refuse as soon as its first digits can't.
                if (f.lowSurrogate && f.pending == 2 && (f.codePoint < 0xDC || f.codePoint > 0xDF))
                    return false;
                return true;
            }
            if (f.lowSurrogate) {
                f.lowSurrogate = 0;
                f.phase = sBody;
                return oneMore();
            }
            if (f.codePoint >= 0xDC00 && f.codePoint <= 0xDFFF) return false;
            if (f.codePoint >= 0xD800 && f.codePoint <= 0xDBFF) {
                f.phase = sWantBackslash;
                return true;
            }
            f.phase = sBody;
            return oneMore();
        }
        case sWantBackslash:
            if (b != '\\') return false;
            f.phase = sWantU;
            return true;
        case sWantU:
            if (b != 'u') return false;
            f.phase = sHex;
            f.pending = 4;
            f.codePoint = 0;
            f.lowSurrogate = 1;
            return true;
        default:
            return false;
    }
}

bool JsonSchemaGrammar::State::step(unsigned char b) {
    if (depth_ <= 0) return false;
    Frame& f = stack_[static_cast<std::size_t>(depth_ - 1)];
    if (f.node < 0) {  // the root
        if (f.phase == rAfter) return false;
        if (isSpace(b)) return ++f.spaces <= kMaxSpaces;
        return pushValue(grammar_->root_, b);
    }
    const Node& n = grammar_->nodes_[static_cast<std::size_t>(f.node)];
    if (n.kind == Kind::string || n.kind == Kind::word) return stringByte(f, b);

    // Between the parts of an object or an array, whitespace in short runs.
    const bool betweenParts = !(n.kind == Kind::object && f.phase == oKey);
    if (betweenParts && isSpace(b)) return ++f.spaces <= kMaxSpaces;
    // The limit is on whitespace in a row, so any other byte starts the count again.
    f.spaces = 0;

    if (n.kind == Kind::object) {
        const int count = static_cast<int>(n.keys.size());
        switch (f.phase) {
            case oOpen:
                if (count == 0) {
                    if (b != '}') return false;
                    popValue();
                    return true;
                }
                if (b != '"') return false;
                f.phase = oKey;
                f.index = 0;
                // The opening quote just read is the key's first byte, so comparison goes on from
                // position 1. While a key is written, length counts its bytes.
                f.length = 1;
                return true;
            case oKey: {
                const std::string& key = n.keys[static_cast<std::size_t>(f.index)];
                if (b != static_cast<unsigned char>(key[static_cast<std::size_t>(f.length)]))
                    return false;
                if (++f.length == static_cast<int>(key.size())) f.phase = oAfterKey;
                return true;
            }
            case oAfterKey:
                if (b != ':') return false;
                f.phase = oAfterColon;
                return true;
            case oAfterColon:
                // Set before the push, so that the object is already waiting for a comma or its
                // brace when the value closes.
                f.phase = oAfterValue;
                return pushValue(n.values[static_cast<std::size_t>(f.index)], b);
            case oAfterValue:
                if (f.index + 1 < count) {
                    if (b != ',') return false;
                    f.phase = oAfterComma;
                    return true;
                }
                if (b != '}') return false;
                popValue();
                return true;
            case oAfterComma:
                if (b != '"') return false;
                ++f.index;
                f.length = 1;
                f.phase = oKey;
                return true;
            default:
                return false;
        }
    }

    // An array.
    switch (f.phase) {
        case aOpen:
            if (b == ']') {
                if (n.minimum > 0) return false;
                popValue();
                return true;
            }
            if (n.maximum == 0) return false;
            f.phase = aAfterValue;
            // For an array, index counts the elements begun, the open one included.
            f.index = 1;
            return pushValue(n.items, b);
        case aAfterValue:
            if (b == ',') {
                // Refused at the comma, because after one another element must follow.
                if (f.index >= n.maximum) return false;
                f.phase = aAfterComma;
                return true;
            }
            if (b != ']' || f.index < n.minimum) return false;
            popValue();
            return true;
        case aAfterComma:
            f.phase = aAfterValue;
            ++f.index;
            return pushValue(n.items, b);
        default:
            return false;
    }
}

// Adds up what each open frame still owes, from the root to the innermost value. A frame with an
// open child stands in its after-value phase, so it counts only what follows that child. For text
// properties a and b, after {"a":" the string owes 1 and the object 7 for the second member with
// its comma and 1 for the brace: 9 in all.
int JsonSchemaGrammar::State::minimumCompletion() const {
    if (failed_) return 0;
    const auto& nodes = grammar_->nodes_;
    const auto shortest = [&](int node) { return nodes[static_cast<std::size_t>(node)].shortest; };
    int total = 0;
    for (int d = 0; d < depth_; ++d) {
        const Frame& f = stack_[static_cast<std::size_t>(d)];
        if (f.node < 0) {
            // The root's phase stays rBefore while its value is open, so the depth test keeps that
            // value from being counted twice.
            if (f.phase == rBefore && depth_ == 1) total += shortest(grammar_->root_);
            continue;
        }
        const Node& n = nodes[static_cast<std::size_t>(f.node)];
        switch (n.kind) {
            case Kind::string:
            case Kind::word: {
                // A word with no character yet needs one before its closing quote.
                const int emptyWord = (n.kind == Kind::word && f.length == 0) ? 1 : 0;
                switch (f.phase) {
                    case sBody: total += 1 + emptyWord; break;
                    case sEscape: total += 2; break;
                    case sHex: total += f.pending + 1; break;
                    case sContinuation: total += f.pending + 1; break;
                    case sWantBackslash: total += 6 + 1; break;
                    case sWantU: total += 5 + 1; break;
                    default: break;
                }
                // A character begun (a lead byte's, a \u's) already counts; an escape's
                // letter can still be a space inside a word, or begin the next word.
                if (f.phase == sEscape)
                    total += f.inWord ? charactersForWords(n, f.words, false)
                                      : charactersForWords(n, f.words + 1, true);
                else
                    total += charactersForWords(n, f.words, f.inWord != 0);
                break;
            }
            case Kind::object: {
                const int count = static_cast<int>(n.keys.size());
                const auto member = [&](int i) {
                    return static_cast<int>(n.keys[static_cast<std::size_t>(i)].size()) + 1 +
                           shortest(n.values[static_cast<std::size_t>(i)]);
                };
                // What the members after this one cost, each with the comma before it.
                const auto rest = [&](int after) {
                    int sum = 0;
                    for (int j = after + 1; j < count; ++j) sum += 1 + member(j);
                    return sum;
                };
                const int i = f.index;
                switch (f.phase) {
                    case oOpen:
                        total += count == 0 ? 1 : member(0) + rest(0) + 1;
                        break;
                    case oKey:
                        total += member(i) - f.length + rest(i) + 1;
                        break;
                    case oAfterKey:
                        total += 1 + shortest(n.values[static_cast<std::size_t>(i)]) + rest(i) + 1;
                        break;
                    case oAfterColon:
                        total += shortest(n.values[static_cast<std::size_t>(i)]) + rest(i) + 1;
                        break;
                    case oAfterValue:  // the value open above, or written
                        total += rest(i) + 1;
                        break;
                    case oAfterComma:
                        // index still names the member before the comma; step advances it at the
                        // next key's quote.
                        total += member(i + 1) + rest(i + 1) + 1;
                        break;
                    default: break;
                }
                break;
            }
            case Kind::array: {
                const int s = shortest(n.items);
                switch (f.phase) {
                    case aOpen:
                        total += n.minimum == 0 ? 1 : n.minimum * s + n.minimum - 1 + 1;
                        break;
                    case aAfterValue: {
                        const int need = std::max(n.minimum - f.index, 0);
                        total += need * (s + 1) + 1;
                        break;
                    }
                    case aAfterComma:
                        // The element due after the comma isn't in index yet, hence the extra − 1.
                        // With a minimum of 3 and elements of 2 bytes, after ["", this gives 2 + 1
                        // · 3 + 1 = 6, as in "",""].
                        total += s + std::max(n.minimum - f.index - 1, 0) * (s + 1) + 1;
                        break;
                    default: break;
                }
                break;
            }
        }
    }
    return total;
}

}  // namespace pelmora::ml
