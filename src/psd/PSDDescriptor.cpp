/*
 * Turns the bytes of a descriptor into a tree of PSDObject and PSDValue, writes such a tree back,
 * and derives colours from the objects in it. Reading is a mutual recursion: readBody takes name,
 * class and keyed items and hands each payload to PSDValue::read, which returns to readBody for a
 * nested object and calls itself for list elements. One Cursor is shared by the whole descent and
 * moves with each read, so the order of the reads is the format. Writing follows the same order,
 * appending to a single buffer. Malformed structure ends in PSDError::truncated, while lookups by
 * key answer null or nothing.
 */
#include "psd/PSDDescriptor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "psd/PSDStrings.h"
#include "psd/PSDWriter.h"

namespace pelmora {

using PSDReader::Cursor;
using PSDWriter::append;
using PSDWriter::int32Field;

namespace {

// Depth counts from 0, so 63 is the last accepted level. Lists use up levels too: an object inside
// a list of the root object is at depth 2. The limit keeps nested input from exhausting the stack.
constexpr int kMaxDepth = 63;
// In bytes; a length of exactly 4096 still passes.
constexpr std::int64_t kMaxIDLength = 4096;

[[noreturn]] void fail() {
    throw PSDError(PSDError::truncated);
}

void check(bool ok) {
    if (!ok) fail();
}

// The halves are read in two statements because the operands of one expression have no fixed order
// of evaluation, and the high half comes first. They are 64 bits wide so that the shift by 32 is
// defined.
double readDoubleBits(Cursor& cursor) {
    const std::uint64_t high = cursor.readUInt32();
    const std::uint64_t low = cursor.readUInt32();
    return std::bit_cast<double>(high << 32 | low);
}

// Unlike Cursor::readLength64, this accepts a set top bit, which gives a negative number.
std::int64_t readInt64(Cursor& cursor) {
    const std::uint64_t high = cursor.readUInt32();
    const std::uint64_t low = cursor.readUInt32();
    return static_cast<std::int64_t>(high << 32 | low);
}

// A count read with its guard: at most remaining ÷ per + slack.
std::int64_t readCount(Cursor& cursor, std::int64_t per, std::int64_t slack) {
    const std::int64_t count = cursor.readUInt32();
    // The bound uses what remains after the count itself. With 10 bytes left, `per` 4 and `slack`
    // 1, at most 10 / 4 + 1 = 3 passes. This stops an absurd count before any loop or allocation;
    // the reads that follow still check each element.
    check(count <= cursor.remaining() / per + slack);
    return count;
}

// An "obj " reference: the forms are walked only to find where it ends.
void skipReference(Cursor& cursor) {
    // Each form opens with a four-byte code, hence 4 bytes per form.
    const std::int64_t forms = readCount(cursor, 4, 1);
    for (std::int64_t i = 0; i < forms; ++i) {
        const std::string form = cursor.readASCII(4);
        if (form == "prop") {
            PSDDescriptor::readUnicodeString(cursor);
            PSDDescriptor::readID(cursor);
            PSDDescriptor::readID(cursor);
        } else if (form == "Clss") {
            PSDDescriptor::readUnicodeString(cursor);
            PSDDescriptor::readID(cursor);
        } else if (form == "Enmr") {
            PSDDescriptor::readUnicodeString(cursor);
            PSDDescriptor::readID(cursor);
            PSDDescriptor::readID(cursor);
            PSDDescriptor::readID(cursor);
        } else if (form == "rele") {
            PSDDescriptor::readUnicodeString(cursor);
            PSDDescriptor::readID(cursor);
            cursor.skip(4);
        } else if (form == "Idnt" || form == "indx") {
            cursor.skip(4);
        } else if (form == "name") {
            PSDDescriptor::readUnicodeString(cursor);
            PSDDescriptor::readID(cursor);
            PSDDescriptor::readUnicodeString(cursor);
        } else {
            // A form carries no length, so an unknown one can't be stepped over. A code with a
            // byte of 0x80 or above arrives as empty text and ends here too.
            fail();
        }
    }
}

// Unit IDs are four bytes without a length: a shorter one is padded with blanks, a longer one
// cut.
void appendUnitID(PSDBytes& out, std::string_view unit) {
    for (std::size_t i = 0; i < 4; ++i) {
        out.push_back(i < unit.size() ? static_cast<std::uint8_t>(unit[i]) : ' ');
    }
}

void appendOSType(PSDBytes& out, std::string_view type) {
    appendUnitID(out, type);
}

std::optional<RGBA> rgbFrom(double r, double g, double b) {
    return RGBA{r, g, b, 1};
}

// NaN is not turned into a number here: encodeSRGB and colorForKey replace it before they call.
double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

}  // namespace

// --- values ---

PSDValue PSDValue::makeObject(PSDObject object) {
    // The shared box lets a value hold an object that itself holds values. To change a nested
    // object, copy it, edit the copy and store that as a new value.
    PSDValue v;
    v.storage = std::make_shared<const PSDObject>(std::move(object));
    return v;
}
PSDValue PSDValue::makeList(List values) {
    PSDValue v;
    v.storage = std::move(values);
    return v;
}
PSDValue PSDValue::makeDouble(double value) {
    PSDValue v;
    v.storage = value;
    return v;
}
PSDValue PSDValue::makeUnit(std::string unit, double value) {
    PSDValue v;
    v.storage = Unit{std::move(unit), value};
    return v;
}
PSDValue PSDValue::makeUnits(std::string unit, std::vector<double> values) {
    PSDValue v;
    v.storage = Units{std::move(unit), std::move(values)};
    return v;
}
PSDValue PSDValue::makeText(std::string text) {
    PSDValue v;
    v.storage = std::move(text);
    return v;
}
PSDValue PSDValue::makeEnumerated(std::string type, std::string value) {
    PSDValue v;
    v.storage = Enumerated{std::move(type), std::move(value)};
    return v;
}
// Accepts the full 64-bit range; encodeInto narrows it to 32 bits.
PSDValue PSDValue::makeInteger(std::int64_t value) {
    PSDValue v;
    v.storage = Integer{value};
    return v;
}
PSDValue PSDValue::makeLarge(std::int64_t value) {
    PSDValue v;
    v.storage = Large{value};
    return v;
}
PSDValue PSDValue::makeBool(bool value) {
    PSDValue v;
    v.storage = value;
    return v;
}
PSDValue PSDValue::makeClassRef(std::string name, std::string id) {
    PSDValue v;
    v.storage = ClassRef{std::move(name), std::move(id)};
    return v;
}
// The type decides the written layout: every type but "obj " gets a length in front of its bytes.
PSDValue PSDValue::makeRaw(std::string type, PSDBytes bytes) {
    PSDValue v;
    v.storage = Raw{std::move(type), std::move(bytes)};
    return v;
}

// Null for another case and also for an empty box. The pointer is borrowed and lasts only while
// some copy of the value keeps the object.
const PSDObject* PSDValue::asObject() const {
    const auto* box = std::get_if<std::shared_ptr<const PSDObject>>(&storage);
    return box ? box->get() : nullptr;
}
// Points into this value's storage, as asText, asEnumerated and asRaw do, so it must not be used
// after the value is reassigned or destroyed.
const PSDValue::List* PSDValue::asList() const {
    return std::get_if<List>(&storage);
}
const std::string* PSDValue::asText() const {
    return std::get_if<std::string>(&storage);
}
const PSDValue::Enumerated* PSDValue::asEnumerated() const {
    return std::get_if<Enumerated>(&storage);
}
const PSDValue::Raw* PSDValue::asRaw() const {
    return std::get_if<Raw>(&storage);
}
std::optional<bool> PSDValue::asBool() const {
    if (const bool* b = std::get_if<bool>(&storage)) return *b;
    return std::nullopt;
}

// Booleans, texts and unit arrays are not numbers here. Large values beyond 2^53 may be rounded by
// the conversion.
std::optional<double> PSDValue::readDouble() const {
    if (const auto* d = std::get_if<double>(&storage)) return *d;
    if (const auto* u = std::get_if<Unit>(&storage)) return u->value;
    if (const auto* i = std::get_if<Integer>(&storage)) return static_cast<double>(i->value);
    if (const auto* l = std::get_if<Large>(&storage)) return static_cast<double>(l->value);
    return std::nullopt;
}

// The cursor must stand just behind the type code. `depth` is the level of the enclosing object
// or, for a list element, one more than that of the list.
PSDValue PSDValue::read(Cursor& cursor, std::string_view type, int depth) {
    // Both types end in the same case, so a "GlbO" is written back as "Objc".
    if (type == "Objc" || type == "GlbO") {
        return makeObject(PSDObject::readBody(cursor, depth + 1));
    }
    if (type == "VlLs") {
        // A list nested directly in a list never passes through readBody, so the depth has to be
        // checked here as well.
        check(depth <= kMaxDepth);
        const std::int64_t count = readCount(cursor, 4, 1);
        // No reserve: a claimed count is only a bound, and nested lists would multiply it.
        List values;
        for (std::int64_t i = 0; i < count; ++i) {
            // Every element brings its own type, so one list may mix cases.
            const std::string elementType = cursor.readASCII(4);
            values.push_back(read(cursor, elementType, depth + 1));
        }
        return makeList(std::move(values));
    }
    if (type == "doub") return makeDouble(readDoubleBits(cursor));
    if (type == "UntF") {
        // Taken in its own statement: the unit precedes the number, and function arguments have no
        // fixed order of evaluation.
        std::string unit = cursor.readASCII(4);
        return makeUnit(std::move(unit), readDoubleBits(cursor));
    }
    if (type == "UnFl") {
        std::string unit = cursor.readASCII(4);
        // Without slack the count can't exceed the doubles really present, so the vector may be
        // sized at once: 20 remaining bytes allow 2 values.
        const std::int64_t count = readCount(cursor, 8, 0);
        std::vector<double> values(static_cast<std::size_t>(count));
        for (double& value : values) value = readDoubleBits(cursor);
        return makeUnits(std::move(unit), std::move(values));
    }
    if (type == "TEXT") return makeText(PSDDescriptor::readUnicodeString(cursor));
    if (type == "enum") {
        std::string enumType = PSDDescriptor::readID(cursor);
        return makeEnumerated(std::move(enumType), PSDDescriptor::readID(cursor));
    }
    if (type == "long") {
        // The step through 32 signed bits extends the sign: 0xFFFFFFFF becomes -1, not 4294967295.
        return makeInteger(static_cast<std::int32_t>(cursor.readUInt32()));
    }
    if (type == "comp") return makeLarge(readInt64(cursor));
    // Any non-zero byte counts as true and is written back as 1.
    if (type == "bool") return makeBool(cursor.readUInt8() != 0);
    // "GlbC" is not kept apart either; it is written back as "type".
    if (type == "type" || type == "GlbC") {
        std::string name = PSDDescriptor::readUnicodeString(cursor);
        return makeClassRef(std::move(name), PSDDescriptor::readID(cursor));
    }
    if (type == "tdta" || type == "alis" || type == "Pth ") {
        const std::int64_t length = cursor.readUInt32();
        return makeRaw(std::string(type), cursor.readBytes(length));
    }
    if (type == "obj ") {
        // A reference has no overall length. The walk finds its end, and the bytes between, from
        // the form count on, are kept unchanged for writing.
        const std::int64_t start = cursor.offset;
        skipReference(cursor);
        const PSDByteView all = cursor.data.subspan(static_cast<std::size_t>(start),
                                                    static_cast<std::size_t>(cursor.offset - start));
        // Copied because the view ends with the cursor's data, while the value may live longer.
        return makeRaw("obj ", PSDBytes(all.begin(), all.end()));
    }
    // The size of an unknown type can't be known, so the next item can't be found and the whole
    // read fails.
    fail();
}

PSDBytes PSDValue::encode() const {
    PSDBytes out;
    encodeInto(out);
    return out;
}

void PSDValue::encodeInto(PSDBytes& out) const {
    // One overload for each storage alternative. A new alternative needs its own: an arithmetic
    // type without one could convert silently and be written under another type code.
    struct Writer {
        PSDBytes& out;
        void operator()(const std::shared_ptr<const PSDObject>& object) const {
            appendOSType(out, "Objc");
            if (object) {
                object->encodeBodyInto(out);
            } else {
                // An empty box is written as an object with no name, class or items, which keeps
                // the output readable.
                PSDObject{}.encodeBodyInto(out);
            }
        }
        void operator()(const List& list) const {
            appendOSType(out, "VlLs");
            append(out, int32Field(static_cast<std::int64_t>(list.size())));
            // Each element writes its type code before its payload, as read expects.
            for (const PSDValue& value : list) value.encodeInto(out);
        }
        void operator()(double value) const {
            appendOSType(out, "doub");
            append(out, PSDDescriptor::doubleBytes(value));
        }
        void operator()(const Unit& unit) const {
            appendOSType(out, "UntF");
            appendUnitID(out, unit.unit);
            append(out, PSDDescriptor::doubleBytes(unit.value));
        }
        void operator()(const Units& units) const {
            appendOSType(out, "UnFl");
            appendUnitID(out, units.unit);
            append(out, int32Field(static_cast<std::int64_t>(units.values.size())));
            for (const double value : units.values) append(out, PSDDescriptor::doubleBytes(value));
        }
        void operator()(const std::string& text) const {
            appendOSType(out, "TEXT");
            PSDDescriptor::appendUnicodeString(out, text);
        }
        void operator()(const Enumerated& e) const {
            appendOSType(out, "enum");
            PSDDescriptor::appendID(out, e.type);
            PSDDescriptor::appendID(out, e.value);
        }
        void operator()(const Integer& i) const {
            appendOSType(out, "long");
            // Values outside 32 bits stick at the limit instead of wrapping: 3000000000 is written
            // as 2147483647.
            const std::int64_t clamped =
                std::clamp<std::int64_t>(i.value, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max());
            append(out, int32Field(clamped));
        }
        void operator()(const Large& l) const {
            appendOSType(out, "comp");
            append(out, PSDDescriptor::int64Bytes(l.value));
        }
        void operator()(bool b) const {
            appendOSType(out, "bool");
            out.push_back(b ? 1 : 0);
        }
        void operator()(const ClassRef& c) const {
            appendOSType(out, "type");
            PSDDescriptor::appendUnicodeString(out, c.name);
            PSDDescriptor::appendID(out, c.id);
        }
        void operator()(const Raw& raw) const {
            appendOSType(out, raw.type);
            // A length here would be taken for the form count when the reference is read again.
            if (raw.type != "obj ") {
                append(out, int32Field(static_cast<std::int64_t>(raw.bytes.size())));
            }
            append(out, raw.bytes);
        }
    };
    std::visit(Writer{out}, storage);
}

bool PSDValue::isEqual(const PSDValue& other) const {
    // Integer 5 and Large 5 therefore differ. The test also ensures that std::get below finds the
    // same alternative and can't throw.
    if (storage.index() != other.storage.index()) return false;
    return std::visit(
        [&](const auto& a) -> bool {
            using T = std::decay_t<decltype(a)>;
            const T& b = std::get<T>(other.storage);
            if constexpr (std::is_same_v<T, std::shared_ptr<const PSDObject>>) {
                // Two empty boxes are equal, an empty and a filled one are not. Filled boxes are
                // compared by content even when they share one object, so an object holding a NaN
                // differs from itself.
                if (!a || !b) return !a && !b;
                return *a == *b;
            } else if constexpr (std::is_same_v<T, Unit>) {
                return a.unit == b.unit && a.value == b.value;
            } else if constexpr (std::is_same_v<T, Units>) {
                return a.unit == b.unit && a.values == b.values;
            } else if constexpr (std::is_same_v<T, Enumerated>) {
                return a.type == b.type && a.value == b.value;
            } else if constexpr (std::is_same_v<T, Integer> || std::is_same_v<T, Large>) {
                return a.value == b.value;
            } else if constexpr (std::is_same_v<T, ClassRef>) {
                return a.name == b.name && a.id == b.id;
            } else if constexpr (std::is_same_v<T, Raw>) {
                return a.type == b.type && a.bytes == b.bytes;
            } else {
                // Covers lists, doubles, texts and booleans; lists come back to isEqual for each
                // element, in order.
                return a == b;
            }
        },
        storage);
}

// --- objects ---

PSDObject PSDObject::readDescriptor(PSDByteView bytes, std::int64_t offset) {
    // The cursor only borrows the bytes, but the resulting tree owns copies, so the buffer may go
    // once this returns.
    Cursor cursor(bytes);
    cursor.offset = offset;
    // Another version is reported with the same error as data that ends too early.
    check(cursor.readUInt32() == 16);
    return readBody(cursor, 0);
}

PSDObject PSDObject::readBody(Cursor& cursor, int depth) {
    check(depth <= kMaxDepth);
    PSDObject object;
    object.name = PSDDescriptor::readUnicodeString(cursor);
    object.classID = PSDDescriptor::readID(cursor);
    // An item needs more than 8 bytes: a key length, at least one byte of key and a type code. The
    // bound is thus generous, and the reads below do the exact checking.
    const std::int64_t count = readCount(cursor, 8, 1);
    for (std::int64_t i = 0; i < count; ++i) {
        std::string key = PSDDescriptor::readID(cursor);
        const std::string type = cursor.readASCII(4);
        // Passes this object's own depth; read adds 1 when the value is an object. Duplicate keys
        // are kept in file order so that they can be written back.
        object.items.push_back(Item{std::move(key), PSDValue::read(cursor, type, depth)});
    }
    return object;
}

PSDBytes PSDObject::encodeBody() const {
    PSDBytes out;
    encodeBodyInto(out);
    return out;
}

// The order must match readBody: name, class, item count, then key, type and payload of each item.
void PSDObject::encodeBodyInto(PSDBytes& out) const {
    PSDDescriptor::appendUnicodeString(out, name);
    PSDDescriptor::appendID(out, classID);
    append(out, int32Field(static_cast<std::int64_t>(items.size())));
    for (const Item& item : items) {
        PSDDescriptor::appendID(out, item.key);
        item.value.encodeInto(out);
    }
}

// The pointer leads into `items`, so a later setValue may leave it dangling by growing or erasing.
const PSDValue* PSDObject::findValue(std::string_view key) const {
    for (const Item& item : items) {
        if (item.key == key) return &item.value;
    }
    return nullptr;
}

// Replacing keeps the item's position, so the written order stays stable. Only the first match is
// touched: with A = 1 and A = 2, removing A makes the next lookup find 2.
void PSDObject::setValue(std::string_view key, std::optional<PSDValue> value) {
    const auto it =
        std::find_if(items.begin(), items.end(), [&](const Item& item) { return item.key == key; });
    if (!value) {
        if (it != items.end()) items.erase(it);
        return;
    }
    if (it != items.end()) {
        it->value = std::move(*value);
    } else {
        items.push_back(Item{std::string(key), std::move(*value)});
    }
}

// A missing key and a value of another case give the same empty answer; the readers below follow
// this rule.
std::optional<double> PSDObject::readDouble(std::string_view key) const {
    const PSDValue* value = findValue(key);
    return value ? value->readDouble() : std::nullopt;
}

std::optional<bool> PSDObject::readBool(std::string_view key) const {
    const PSDValue* value = findValue(key);
    return value ? value->asBool() : std::nullopt;
}

std::optional<std::string> PSDObject::readText(std::string_view key) const {
    const PSDValue* value = findValue(key);
    const std::string* text = value ? value->asText() : nullptr;
    if (!text) return std::nullopt;
    return *text;
}

// Borrowed from this object's item, like the results of readList and readRaw.
const PSDObject* PSDObject::readObject(std::string_view key) const {
    const PSDValue* value = findValue(key);
    return value ? value->asObject() : nullptr;
}

const PSDValue::List* PSDObject::readList(std::string_view key) const {
    const PSDValue* value = findValue(key);
    return value ? value->asList() : nullptr;
}

std::optional<std::string> PSDObject::readEnum(std::string_view key) const {
    const PSDValue* value = findValue(key);
    const PSDValue::Enumerated* e = value ? value->asEnumerated() : nullptr;
    if (!e) return std::nullopt;
    return e->value;
}

const PSDBytes* PSDObject::readRaw(std::string_view key) const {
    const PSDValue* value = findValue(key);
    const PSDValue::Raw* raw = value ? value->asRaw() : nullptr;
    return raw ? &raw->bytes : nullptr;
}

std::optional<RGBA> PSDObject::readColor(std::string_view key) const {
    const PSDObject* object = readObject(key);
    return object ? object->decodeColor() : std::nullopt;
}

// The clamp matters for HSB colours, which decodeColor leaves as computed: brightness 150 with
// saturation 0 gives 1.5 in each component, and 1 after this.
std::optional<RGBA> PSDObject::colorForKey(std::string_view key) const {
    std::optional<RGBA> color = readColor(key);
    if (color) {
        // A NaN component (from an HSB value) counts as 0.
        const auto clean = [](double v) { return std::isnan(v) ? 0.0 : clamp01(v); };
        color = RGBA{clean(color->r), clean(color->g), clean(color->b), 1};
    }
    return color;
}

// The order of the tests is a priority: an object with both "redFloat" and "Rd  " families uses
// the first. An incomplete family is passed over.
std::optional<RGBA> PSDObject::decodeColor() const {
    // The first family whose keys are all numbers decides.
    const auto numbers = [&](std::initializer_list<std::string_view> keys)
        -> std::optional<std::vector<double>> {
        std::vector<double> values;
        for (const std::string_view key : keys) {
            const std::optional<double> v = readDouble(key);
            // One missing or non-numeric key rejects the family; otherwise the values come out in
            // the order of the keys.
            if (!v) return std::nullopt;
            values.push_back(*v);
        }
        return values;
    };
    if (const auto v = numbers({"redFloat", "greenFloat", "blueFloat"})) {
        return rgbFrom(clamp01((*v)[0]), clamp01((*v)[1]), clamp01((*v)[2]));
    }
    if (const auto v = numbers({"Rd  ", "Grn ", "Bl  "})) {
        return rgbFrom(clamp01((*v)[0] / 255), clamp01((*v)[1] / 255), clamp01((*v)[2] / 255));
    }
    if (const auto v = numbers({"Gry "})) {
        // The value counts as ink, in percent: 0 is white, 25 gives 0.75.
        const double grey = clamp01(1 - (*v)[0] / 100);
        return rgbFrom(grey, grey, grey);
    }
    if (const auto v = numbers({"H   ", "Strt", "Brgh"})) {
        // A hue that is not finite ends the search without a colour; the families below are not
        // tried.
        return PSDDescriptor::hsbToRGB((*v)[0], (*v)[1] / 100, (*v)[2] / 100);
    }
    if (const auto v = numbers({"Cyn ", "Mgnt", "Ylw ", "Blck"})) {
        // Black scales what the other inks leave: cyan 50 and black 20 give red (1 - 0.5) × 0.8 =
        // 0.4.
        const double k = 1 - (*v)[3] / 100;
        return rgbFrom(clamp01((1 - (*v)[0] / 100) * k), clamp01((1 - (*v)[1] / 100) * k),
                       clamp01((1 - (*v)[2] / 100) * k));
    }
    if (const auto v = numbers({"Lmnc", "A   ", "B   "})) {
        return PSDDescriptor::labToRGB((*v)[0], (*v)[1], (*v)[2]);
    }
    return std::nullopt;
}

// Components are neither clamped nor rounded: 0.5 is stored as 127.5, which decodeColor divides by
// 255 again.
PSDObject PSDObject::makeRGBC(double r, double g, double b) {
    PSDObject object;
    object.classID = "RGBC";
    object.items = {{"Rd  ", PSDValue::makeDouble(r * 255)},
                    {"Grn ", PSDValue::makeDouble(g * 255)},
                    {"Bl  ", PSDValue::makeDouble(b * 255)}};
    return object;
}

// --- elementary forms ---

namespace PSDDescriptor {

std::string readUnicodeString(Cursor& cursor) {
    // The count is in 16-bit units. With no slack, twice the count is known to fit before the view
    // is taken.
    const std::int64_t count = readCount(cursor, 2, 0);
    const PSDByteView bytes = cursor.readView(count * 2);
    std::u16string units(static_cast<std::size_t>(count), u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    }
    while (!units.empty() && units.back() == 0) units.pop_back();
    return PSDStrings::utf16ToUtf8(units);
}

void appendUnicodeString(PSDBytes& out, std::string_view text) {
    const std::u16string units = PSDStrings::utf8ToUtf16(text);
    // The terminator is counted: "Ab" is written as 3, then 00 41 00 62 00 00. Since the reader
    // drops trailing zeros, a text read with several of them is written back with one.
    append(out, int32Field(static_cast<std::int64_t>(units.size()) + 1));
    for (const char16_t unit : units) {
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
        out.push_back(static_cast<std::uint8_t>(unit));
    }
    out.push_back(0);
    out.push_back(0);
}

PSDBytes writeUnicodeString(std::string_view text) {
    PSDBytes out;
    appendUnicodeString(out, text);
    return out;
}

std::string readID(Cursor& cursor) {
    const std::int64_t length = cursor.readUInt32();
    check(length <= kMaxIDLength);
    // Length 0 stands for a four-byte ID. An ID with a byte of 0x80 or above becomes empty text
    // rather than an error.
    return cursor.readASCII(length == 0 ? 4 : length);
}

void appendID(PSDBytes& out, std::string_view id) {
    // The short form is used even if the ID was read with an explicit length of 4. Blanks count,
    // so "Rd  " has four bytes; "redFloat" is written with length 8.
    if (id.size() == 4) {
        append(out, int32Field(0));
    } else if (id.empty()) {
        // Reads back as an ID of four zero characters, not as an empty one.
        append(out, int32Field(0));
        append(out, int32Field(0));
        return;
    } else {
        append(out, int32Field(static_cast<std::int64_t>(id.size())));
    }
    out.insert(out.end(), id.begin(), id.end());
}

PSDBytes writeID(std::string_view id) {
    PSDBytes out;
    appendID(out, id);
    return out;
}

std::array<std::uint8_t, 8> int64Bytes(std::int64_t n) {
    const auto v = static_cast<std::uint64_t>(n);
    std::array<std::uint8_t, 8> out{};
    // The top byte goes first, with shifts from 56 down to 0.
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
    return out;
}

// Copies the bit pattern, so negative zero and NaN payloads survive.
std::array<std::uint8_t, 8> doubleBytes(double x) {
    return int64Bytes(std::bit_cast<std::int64_t>(x));
}

std::optional<RGBA> hsbToRGB(double h, double s, double v) {
    // Such a hue would turn into NaN below, and converting NaN to int is undefined.
    if (!std::isfinite(h)) return std::nullopt;
    // The second fmod brings every hue into 0 up to 360, negative ones included: -30 becomes 330,
    // then sector position 5.5.
    const double hue = std::fmod(std::fmod(h, 360) + 360, 360) / 60;
    const double c = s * v;
    // For hue 90 with s = v = 1 the position is 1.5, c is 1, x is 0.5 and m is 0, so case 1 gives
    // (0.5, 1, 0).
    const double x = c * (1 - std::abs(std::fmod(hue, 2) - 1));
    const double m = v - c;
    // These are the values of sector 5, which the default case leaves in place.
    double r = c, g = 0, b = x;
    switch (static_cast<int>(hue)) {
    case 0: r = c, g = x, b = 0; break;
    case 1: r = x, g = c, b = 0; break;
    case 2: r = 0, g = c, b = x; break;
    case 3: r = 0, g = x, b = c; break;
    case 4: r = x, g = 0, b = c; break;
    default: break;
    }
    return RGBA{r + m, g + m, b + m, 1};
}

double encodeSRGB(double linear) {
    const double v = std::isnan(linear) ? 0 : clamp01(linear);
    // Linear near black, a power curve above: 0.5 becomes about 0.735.
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// L 100 with a = b = 0 makes all three ratios 1, so x, y and z are the D50 white point and the
// result is white to within rounding.
RGBA labToRGB(double l, double a, double b) {
    const double fy = (l + 16) / 116;
    const double fx = fy + a / 500;
    const double fz = fy - b / 200;
    // Undoes the Lab curve: a cube above 6/29 and a straight line below, which meet at that point.
    const auto inverse = [](double t) {
        return t > 0.20689655172413793 ? t * t * t
                                       : (t - 0.13793103448275862) * 0.12841854934601665;
    };
    const double x = 0.9642 * inverse(fx);
    const double y = inverse(fy);
    const double z = 0.8249 * inverse(fz);
    // The matrix goes from D50 XYZ directly to linear sRGB. Colours outside sRGB give components
    // below 0 or above 1, which encodeSRGB clamps.
    const double lr = 3.1338561 * x - 1.6168667 * y - 0.4906146 * z;
    const double lg = -0.9787684 * x + 1.9161415 * y + 0.0334540 * z;
    const double lb = 0.0719453 * x - 0.2289914 * y + 1.4052427 * z;
    return RGBA{encodeSRGB(lr), encodeSRGB(lg), encodeSRGB(lb), 1};
}

}  // namespace PSDDescriptor
}  // namespace pelmora
