#pragma once
// Engine data: the text engine's PostScript-like dictionaries inside a text layer. The parser
// takes any layout and is bounded in depth; the writer gives one fixed indented layout.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "psd/PSDCursor.h"

namespace pelmora {

struct EngineItem;

struct EngineValue {
    enum class Case { dict, array, integer, number, bool_, string, name };
    struct Dict {
        std::vector<EngineItem> items;  // in text order; lookups take the first key
    };
    struct Name {
        std::string name;
    };
    using Array = std::vector<EngineValue>;
    using Storage = std::variant<Dict, Array, std::int64_t, double, bool, std::string, Name>;

    EngineValue();  // the integer 0

    Storage storage;

    static EngineValue makeDict(std::vector<EngineItem> items);
    static EngineValue makeArray(Array values);
    static EngineValue makeInteger(std::int64_t value);
    static EngineValue makeNumber(double value);
    static EngineValue makeBool(bool value);
    static EngineValue makeString(std::string text);
    static EngineValue makeName(std::string name);

    Case getCase() const { return static_cast<Case>(storage.index()); }
    const Dict* asDict() const { return std::get_if<Dict>(&storage); }
    const Array* asArray() const { return std::get_if<Array>(&storage); }

    // One value after leading white space; later bytes are not examined.
    static EngineValue parse(PSDByteView bytes);
    // Two line feeds, the value at indentation 0, one line feed.
    PSDBytes serialize() const;
    PSDBytes encodeText() const { return serialize(); }
    void write(int indentation, PSDBytes& out) const;
    static std::string formatNumber(double x);

    // The first item with the key, when this is a dictionary.
    const EngineValue* valueForKey(std::string_view key) const;
    // Text components look keys up, whole numbers index arrays; any miss gives none.
    using PathComponent = std::variant<std::string, std::int64_t, double>;
    const EngineValue* valueAtPath(const std::vector<PathComponent>& components) const;

    bool isEqual(const EngineValue& other) const;
    friend bool operator==(const EngineValue& a, const EngineValue& b) { return a.isEqual(b); }
};

struct EngineItem {
    std::string key;
    EngineValue value;
    friend bool operator==(const EngineItem& a, const EngineItem& b) {
        return a.key == b.key && a.value == b.value;
    }
};

// Defined once EngineItem is complete: a dictionary's items must be destructible.
inline EngineValue::EngineValue() : storage(std::int64_t{0}) {}

// The parse state: the input and the position of the next byte.
class EngineParser {
public:
    explicit EngineParser(PSDByteView bytes) : bytes_(bytes) {}

    EngineValue parseValue(int depth);
    void skipSpace();
    bool hasPrefix(std::string_view text) const;
    std::string readName();
    std::string readString();
    std::string readToken();
    std::size_t position() const { return position_; }

private:
    PSDByteView bytes_;
    std::size_t position_ = 0;
};

}  // namespace pelmora
