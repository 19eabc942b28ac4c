/*
 * Parses a text format of nested dictionaries, arrays, strings, names and numbers into a tree of
 * EngineValue, and writes such a tree back as bytes. EngineValue::parse sets an EngineParser on
 * the bytes and parseValue descends recursively; its read helpers share one cursor, position_, and
 * leave it just behind what they consumed. Malformed input ends the parse with an exception, while
 * lookups in a finished tree answer null. serialize walks the tree through write, which calls
 * itself for nested values with a deeper indentation.
 */
#include "psd/EngineData.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "psd/PSDStrings.h"

namespace pelmora {

namespace {

// Bounds the recursion of parseValue, so that deeply nested input ends in an error instead of
// exhausting the stack. The outermost value has depth 0, which allows 128 levels.
constexpr int kMaxDepth = 127;

// The one exit for malformed input: the error code is the same whether the bytes ended early or a
// token made no sense. Being noreturn, it lets parseValue end without a return.
[[noreturn]] void fail() {
    throw PSDError(PSDError::truncated);
}

// A zero byte counts as space too, so it separates tokens and is skipped between values.
bool isSpace(std::uint8_t b) {
    return b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == 0;
}

// A name or token ends before any of these bytes, with no space needed: "/A[1" reads as the name
// A, then an array.
bool isDelimiter(std::uint8_t b) {
    switch (b) {
    case '/':
    case '[':
    case ']':
    case '(':
    case ')':
    case '<':
    case '>': return true;
    default: return isSpace(b);
    }
}

std::string decodeUtf8(PSDByteView bytes) {
    return PSDStrings::sanitizeUtf8(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Takes an optional sign and decimal digits, nothing else. A value beyond 64 bits gives none, and
// parseValue then tries the same token as a double.
std::optional<std::int64_t> parseInteger(std::string_view token) {
    std::string_view digits = token;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        digits.remove_prefix(1);
    }
    // Refuses a lone sign as well as an empty token, which also makes token.front() below valid.
    if (digits.empty()) return std::nullopt;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // from_chars takes no "+"; the sign is put back by hand.
    std::string_view text = token.front() == '+' ? token.substr(1) : token;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> parseNumber(std::string token) {
    // The format drops the zero before the point: ".5" becomes "0.5" here and "-.5" becomes
    // "-0.5".
    if (token.starts_with('.')) {
        token.insert(0, "0");
    } else if (token.starts_with("-.")) {
        token.replace(0, 1, "-0");
    }
    // The platform's conversion takes a leading "+" as well; from_chars does not.
    std::string_view text = token;
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        // Without this, "+-5" would pass as -5, since from_chars accepts a minus of its own.
        if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole token must be consumed, so "12abc" is no number. An out-of-range number still
    // passes, because from_chars then points behind its text.
    if (end != text.data() + text.size()) return std::nullopt;
    // from_chars leaves value untouched here, so the text has to tell the direction: "1e999" gives
    // infinity, "-1e-999" gives -0.0.
    if (error == std::errc::result_out_of_range) {
        // Too large: an infinity of the sign; too small: zero.
        const bool negative = text.starts_with('-');
        const bool huge = text.find_first_of("eE") == std::string_view::npos ||
                          text.substr(text.find_first_of("eE") + 1).find('-') ==
                              std::string_view::npos;
        if (huge) return negative ? -HUGE_VAL : HUGE_VAL;
        return negative ? -0.0 : 0.0;
    }
    if (error != std::errc()) return std::nullopt;
    return value;
}

void appendText(PSDBytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

void appendTabs(PSDBytes& out, int count) {
    out.insert(out.end(), static_cast<std::size_t>(count), '\t');
}

}  // namespace

// --- values ---

EngineValue EngineValue::makeDict(std::vector<EngineItem> items) {
    EngineValue v;
    v.storage = Dict{std::move(items)};
    return v;
}
EngineValue EngineValue::makeArray(Array values) {
    EngineValue v;
    v.storage = std::move(values);
    return v;
}
EngineValue EngineValue::makeInteger(std::int64_t value) {
    EngineValue v;
    v.storage = value;
    return v;
}
EngineValue EngineValue::makeNumber(double value) {
    EngineValue v;
    v.storage = value;
    return v;
}
EngineValue EngineValue::makeBool(bool value) {
    EngineValue v;
    v.storage = value;
    return v;
}
EngineValue EngineValue::makeString(std::string text) {
    EngineValue v;
    v.storage = std::move(text);
    return v;
}
EngineValue EngineValue::makeName(std::string name) {
    EngineValue v;
    // The wrapper keeps a name apart from a string with the same characters; both would otherwise
    // be the same alternative of storage.
    v.storage = Name{std::move(name)};
    return v;
}

// Values of different kinds are never equal, so the integer 1 differs from the number 1.0.
// Dictionaries compare as lists: the same entries in another order are unequal.
bool EngineValue::isEqual(const EngineValue& other) const {
    if (storage.index() != other.storage.index()) return false;
    return std::visit(
        [&](const auto& a) -> bool {
            using T = std::decay_t<decltype(a)>;
            const T& b = std::get<T>(other.storage);
            if constexpr (std::is_same_v<T, Dict>) {
                return a.items == b.items;
            } else if constexpr (std::is_same_v<T, Name>) {
                return a.name == b.name;
            } else {
                return a == b;
            }
        },
        storage);
}

// Keys are not made unique by the parser; the first match wins. The pointer leads into this tree,
// so it is valid only while the tree lives unchanged.
const EngineValue* EngineValue::valueForKey(std::string_view key) const {
    const Dict* dict = asDict();
    if (!dict) return nullptr;
    for (const EngineItem& item : dict->items) {
        if (item.key == key) return &item.value;
    }
    return nullptr;
}

// Follows keys and array indices down from this value. An empty path answers the value itself; a
// missing key, a bad index or a value of the wrong kind answers null.
const EngineValue* EngineValue::valueAtPath(const std::vector<PathComponent>& components) const {
    const EngineValue* value = this;
    for (const PathComponent& component : components) {
        if (const auto* key = std::get_if<std::string>(&component)) {
            value = value->valueForKey(*key);
        } else {
            std::int64_t index = 0;
            if (const auto* i = std::get_if<std::int64_t>(&component)) {
                index = *i;
            } else {
                const double d = std::get<double>(component);
                // A double serves as an index only when it is whole: 2.0 selects element 2, 2.5
                // nothing. The test comes before the cast because converting NaN or a value
                // outside the integer's range is undefined.
                if (!std::isfinite(d) || d != std::floor(d) || std::abs(d) > 9e15) return nullptr;
                index = static_cast<std::int64_t>(d);
            }
            const Array* array = value->asArray();
            if (!array || index < 0 || index >= static_cast<std::int64_t>(array->size())) {
                return nullptr;
            }
            value = &(*array)[static_cast<std::size_t>(index)];
        }
        // Checked in each round, since the next component dereferences value.
        if (!value) return nullptr;
    }
    return value;
}

// --- parsing ---

EngineValue EngineValue::parse(PSDByteView bytes) {
    EngineParser parser(bytes);
    parser.skipSpace();
    // One value is read; bytes behind it are not looked at. Empty or blank input throws.
    return parser.parseValue(0);
}

void EngineParser::skipSpace() {
    while (position_ < bytes_.size() && isSpace(bytes_[position_])) ++position_;
}

bool EngineParser::hasPrefix(std::string_view text) const {
    // The subtraction cannot wrap, as position_ never passes the end of the bytes.
    if (bytes_.size() - position_ < text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (bytes_[position_ + i] != static_cast<std::uint8_t>(text[i])) return false;
    }
    return true;
}

// Expects the cursor on the slash. A delimiter right behind it gives an empty name.
std::string EngineParser::readName() {
    ++position_;  // the "/"
    const std::size_t start = position_;
    while (position_ < bytes_.size() && !isDelimiter(bytes_[position_])) ++position_;
    return decodeUtf8(bytes_.subspan(start, position_ - start));
}

std::string EngineParser::readToken() {
    const std::size_t start = position_;
    while (position_ < bytes_.size() && !isDelimiter(bytes_[position_])) ++position_;
    // Consumes a stray delimiter such as ")" as a token of its own; parseValue then rejects it, as
    // it is no number.
    if (position_ == start && position_ < bytes_.size()) ++position_;
    return decodeUtf8(bytes_.subspan(start, position_ - start));
}

// Expects the cursor on the opening parenthesis. Escapes are undone byte by byte before any
// decoding, because they may sit in the middle of a UTF-16 unit.
std::string EngineParser::readString() {
    ++position_;  // the "("
    std::string collected;
    for (;;) {
        if (position_ >= bytes_.size()) fail();
        const std::uint8_t b = bytes_[position_];
        if (b == ')') {
            ++position_;
            break;
        }
        // The byte after a backslash is taken as it is, so an escaped ")" does not end the string.
        if (b == '\\' && position_ + 1 < bytes_.size()) {
            collected.push_back(static_cast<char>(bytes_[position_ + 1]));
            position_ += 2;
            continue;
        }
        collected.push_back(static_cast<char>(b));
        ++position_;
    }
    const PSDByteView raw(reinterpret_cast<const std::uint8_t*>(collected.data()), collected.size());
    // A leading FE FF marks big-endian UTF-16; any other content is read as UTF-8.
    if (raw.size() >= 2 && raw[0] == 0xFE && raw[1] == 0xFF) {
        return PSDStrings::utf16BEToUtf8(raw.subspan(2));
    }
    return decodeUtf8(raw);
}

EngineValue EngineParser::parseValue(int depth) {
    if (depth > kMaxDepth) fail();
    skipSpace();
    if (position_ >= bytes_.size()) fail();
    // Tested before the switch, which looks at a single byte and has no case for "<".
    if (hasPrefix("<<")) {
        position_ += 2;
        std::vector<EngineItem> items;
        for (;;) {
            skipSpace();
            if (position_ >= bytes_.size()) fail();
            if (hasPrefix(">>")) {
                position_ += 2;
                return EngineValue::makeDict(std::move(items));
            }
            if (bytes_[position_] != '/') fail();
            std::string key = readName();
            // Entries keep their order and duplicates, so writing the tree gives them back in the
            // same sequence.
            items.push_back(EngineItem{std::move(key), parseValue(depth + 1)});
        }
    }
    switch (bytes_[position_]) {
    case '(': return EngineValue::makeString(readString());
    case '/': return EngineValue::makeName(readName());
    case '[': {
        ++position_;
        EngineValue::Array values;
        for (;;) {
            skipSpace();
            if (position_ >= bytes_.size()) fail();
            if (bytes_[position_] == ']') {
                ++position_;
                return EngineValue::makeArray(std::move(values));
            }
            values.push_back(parseValue(depth + 1));
        }
    }
    default: break;
    }
    const std::string token = readToken();
    if (token == "true") return EngineValue::makeBool(true);
    if (token == "false") return EngineValue::makeBool(false);
    // A point marks a double even when the value is whole: "3" becomes an integer, "3.0" a number.
    if (token.find('.') == std::string::npos) {
        if (const auto integer = parseInteger(token)) return EngineValue::makeInteger(*integer);
    }
    if (const auto number = parseNumber(token)) return EngineValue::makeNumber(*number);
    fail();
}

// --- writing ---

PSDBytes EngineValue::serialize() const {
    PSDBytes out{'\n', '\n'};
    write(0, out);
    out.push_back('\n');
    return out;
}

// The caller has already placed the cursor of the opening line; indentation applies to the lines
// that follow. A dictionary holding A = 1 at level 0 comes out as "<<", a line with one tab and
// "/A 1", then ">>".
void EngineValue::write(int indentation, PSDBytes& out) const {
    struct Writer {
        int n;
        PSDBytes& out;
        void operator()(const Dict& dict) const {
            appendText(out, "<<\n");
            for (const EngineItem& item : dict.items) {
                appendTabs(out, n + 1);
                out.push_back('/');
                appendText(out, item.key);
                if (item.value.asDict()) {
                    out.push_back('\n');
                    appendTabs(out, n + 1);
                } else {
                    out.push_back(' ');
                }
                item.value.write(n + 1, out);
                out.push_back('\n');
            }
            appendTabs(out, n);
            appendText(out, ">>");
        }
        void operator()(const Array& array) const {
            bool hasDict = false;
            // Only direct elements count. Without a dictionary among them the array stays on one
            // line, as in "[ 1 2 ]"; otherwise each element gets its own line.
            for (const EngineValue& v : array) hasDict = hasDict || v.asDict();
            if (!hasDict) {
                appendText(out, "[ ");
                for (const EngineValue& v : array) {
                    v.write(n, out);
                    out.push_back(' ');
                }
                out.push_back(']');
                return;
            }
            appendText(out, "[\n");
            for (const EngineValue& v : array) {
                appendTabs(out, n + 1);
                v.write(n + 1, out);
                out.push_back('\n');
            }
            appendTabs(out, n);
            out.push_back(']');
        }
        void operator()(std::int64_t value) const { appendText(out, std::to_string(value)); }
        void operator()(double value) const { appendText(out, formatNumber(value)); }
        void operator()(bool value) const { appendText(out, value ? "true" : "false"); }
        void operator()(const std::string& text) const {
            out.push_back('(');
            out.push_back(0xFE);
            out.push_back(0xFF);
            for (const char16_t unit : PSDStrings::utf8ToUtf16(text)) {
                for (const auto byte : {static_cast<std::uint8_t>(unit >> 8),
                                        static_cast<std::uint8_t>(unit & 0xFF)}) {
                    // Escaping works on the bytes of each UTF-16 unit, not on characters,
                    // mirroring readString. U+5C29 has the bytes 5C 29, both special, and is
                    // written as 5C 5C 5C 29.
                    if (byte == '(' || byte == ')' || byte == '\\') out.push_back('\\');
                    out.push_back(byte);
                }
            }
            out.push_back(')');
        }
        void operator()(const Name& name) const {
            out.push_back('/');
            appendText(out, name.name);
        }
    };
    std::visit(Writer{indentation, out}, storage);
}

std::string EngineValue::formatNumber(double x) {
    // The format's text has no form for infinity or NaN here, so both are written as zero.
    if (!std::isfinite(x)) return "0.0";
    // Fixed notation of the largest double: 309 digits, the point and five decimals.
    char buffer[330];
    // std::to_chars never reads the locale.
    if (x == std::round(x) && std::abs(x) < 1e15) {
        // Whole numbers keep one decimal, 12 giving "12.0", so that parsing returns a number and
        // not an integer.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 1);
        return std::string(buffer, end.ptr);
    }
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 5);
    std::string text(buffer, end.ptr);
    while (!text.empty() && text.back() == '0') text.pop_back();
    // Drops the zero before the point, which parseNumber puts back: 0.5 goes from "0.50000" over
    // "0.5" to ".5", and -0.25 ends as "-.25".
    if (text.starts_with("0.")) {
        text.erase(0, 1);
    } else if (text.starts_with("-0.")) {
        text = "-" + text.substr(2);
    }
    return text;
}

}  // namespace pelmora
