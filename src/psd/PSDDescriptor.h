#pragma once
// Photoshop action descriptors: typed, nested records of keyed values in a big-endian binary
// form. The reader is strict and bounded (guards on every count, 64 levels of objects); the
// writer gives back the bytes it read but for a few normalisations.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/RGBA.h"
#include "psd/PSDCursor.h"

namespace pelmora {

struct PSDObject;

class PSDValue {
public:
    enum class Case {
        object,
        list,
        double_,
        unit,
        units,
        text,
        enumerated,
        integer,
        large,
        bool_,
        classRef,
        raw,
    };
    struct Unit {
        std::string unit;
        double value = 0;
    };
    struct Units {
        std::string unit;
        std::vector<double> values;
    };
    struct Enumerated {
        std::string type;
        std::string value;
    };
    struct Integer {
        std::int64_t value = 0;
    };
    struct Large {
        std::int64_t value = 0;
    };
    struct ClassRef {
        std::string name;
        std::string id;
    };
    struct Raw {
        std::string type;
        PSDBytes bytes;
    };
    using List = std::vector<PSDValue>;
    // Objects are immutable once in a value, so copies share them.
    using Storage = std::variant<std::shared_ptr<const PSDObject>, List, double, Unit, Units,
                                 std::string, Enumerated, Integer, Large, bool, ClassRef, Raw>;

    PSDValue() : storage(Integer{}) {}

    static PSDValue makeObject(PSDObject object);
    static PSDValue makeList(List values);
    static PSDValue makeDouble(double value);
    static PSDValue makeUnit(std::string unit, double value);
    static PSDValue makeUnits(std::string unit, std::vector<double> values);
    static PSDValue makeText(std::string text);
    static PSDValue makeEnumerated(std::string type, std::string value);
    static PSDValue makeInteger(std::int64_t value);
    static PSDValue makeLarge(std::int64_t value);
    static PSDValue makeBool(bool value);
    static PSDValue makeClassRef(std::string name, std::string id);
    static PSDValue makeRaw(std::string type, PSDBytes bytes);

    Case getCase() const { return static_cast<Case>(storage.index()); }
    // The payload of one case, or null for any other.
    const PSDObject* asObject() const;
    const List* asList() const;
    const std::string* asText() const;
    const Enumerated* asEnumerated() const;
    const Raw* asRaw() const;
    std::optional<bool> asBool() const;

    // The number of a double, unit (unit ignored), integer or large value.
    std::optional<double> readDouble() const;

    // The payload of one value whose OSType `type` was read already.
    static PSDValue read(PSDReader::Cursor& cursor, std::string_view type, int depth);
    // The OSType and payload.
    PSDBytes encode() const;
    void encodeInto(PSDBytes& out) const;

    // Same case and equal payloads; numbers compare numerically (NaN never equal).
    bool isEqual(const PSDValue& other) const;
    friend bool operator==(const PSDValue& a, const PSDValue& b) { return a.isEqual(b); }

    Storage storage;
};

struct PSDObject {
    struct Item {
        std::string key;
        PSDValue value;
        friend bool operator==(const Item& a, const Item& b) {
            return a.key == b.key && a.value == b.value;
        }
    };

    std::string name;
    std::string classID;
    std::vector<Item> items;  // keys need not be unique: lookups take the first

    // Version 16 at `offset`, then an object body at depth 0; later bytes are not examined.
    static PSDObject readDescriptor(PSDByteView bytes, std::int64_t offset = 0);
    // An object body at the cursor; fails above depth 63.
    static PSDObject readBody(PSDReader::Cursor& cursor, int depth);
    // The body without a version.
    PSDBytes encodeBody() const;
    void encodeBodyInto(PSDBytes& out) const;

    const PSDValue* findValue(std::string_view key) const;
    // Replaces the first item's value, appends (key, value) when none has the key; no value
    // removes the first item with the key.
    void setValue(std::string_view key, std::optional<PSDValue> value);
    std::optional<double> readDouble(std::string_view key) const;
    std::optional<bool> readBool(std::string_view key) const;
    std::optional<std::string> readText(std::string_view key) const;
    const PSDObject* readObject(std::string_view key) const;
    const PSDValue::List* readList(std::string_view key) const;
    std::optional<std::string> readEnum(std::string_view key) const;
    const PSDBytes* readRaw(std::string_view key) const;
    // An object value decoded by decodeColor.
    std::optional<RGBA> readColor(std::string_view key) const;
    // readColor with every component clamped to 0...1.
    std::optional<RGBA> colorForKey(std::string_view key) const;

    // This object read as a colour by its keys (the class is not consulted); alpha 1.
    std::optional<RGBA> decodeColor() const;
    // Class "RGBC" with "Rd  ", "Grn ", "Bl  " = component × 255.
    static PSDObject makeRGBC(double r, double g, double b);

    friend bool operator==(const PSDObject& a, const PSDObject& b) {
        return a.name == b.name && a.classID == b.classID && a.items == b.items;
    }
};

namespace PSDDescriptor {

// A 32-bit count of UTF-16 units, then the units; trailing zero units are dropped.
std::string readUnicodeString(PSDReader::Cursor& cursor);
// The units and one terminating zero unit, counted.
PSDBytes writeUnicodeString(std::string_view text);
void appendUnicodeString(PSDBytes& out, std::string_view text);
// A 32-bit length, then that many bytes (4 when the length is 0); at most 4096.
std::string readID(PSDReader::Cursor& cursor);
// Length 0 for a 4-byte ID. An empty ID (it has no form of its own) is written as four zero
// bytes.
PSDBytes writeID(std::string_view id);
void appendID(PSDBytes& out, std::string_view id);

std::array<std::uint8_t, 8> doubleBytes(double x);
std::array<std::uint8_t, 8> int64Bytes(std::int64_t n);
inline std::array<std::uint8_t, 8> encodeDouble(double x) {
    return doubleBytes(x);
}

// Hue in degrees, saturation and brightness 0...1; no colour for a hue that is not finite.
std::optional<RGBA> hsbToRGB(double h, double s, double v);
// CIE L*a*b* relative to D50 to sRGB.
RGBA labToRGB(double l, double a, double b);
// Clamped to 0...1, then the sRGB transfer function.
double encodeSRGB(double linear);

}  // namespace PSDDescriptor
}  // namespace pelmora
