/*
 * Holds a tool call's argument values against the JSON schemas its tool publishes, and throws an
 * AIError at the first one that does not fit. Two passes run over the arguments: the first refuses
 * non-finite numbers without looking at a schema, the second walks schema and value down together.
 * The path of the current value grows along the way ("clips", "clips[0]", "clips[0].in"), and both
 * the messages and the lookup of values left to the tool are built from it. Nothing is changed or
 * filled in.
 */
#include "agent/ArgumentCheck.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/AIError.h"

namespace pelmora::AgentTools {
namespace {

std::string joinedWith(const std::vector<std::string>& names, std::string_view separator = ", ") {
    std::string out;
    for (const auto& name : names) {
        if (!out.empty()) out += separator;
        out += name;
    }
    return out;
}

}  // namespace

std::string shownValue(const Json& value) {
    // JSON has no text for these: the writer would show them as null.
    if (value.is_number_float() && !std::isfinite(value.get<double>())) {
        // NaN has to be tested first: it compares false with 0, so the sign test alone would show
        // it as "-Infinity".
        const double number = value.get<double>();
        return std::isnan(number) ? "NaN" : number > 0 ? "Infinity" : "-Infinity";
    }
    // Texts keep their JSON quotes, so a message tells "5" from 5. Invalid UTF-8 is replaced,
    // where the default handler would throw in the middle of building a refusal.
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    constexpr std::size_t longest = 40;
    if (text.size() > longest) {
        // `cut` is the first byte dropped. With a two-byte character at bytes 39 and 40, byte 40
        // is a continuation, so the cut moves back to 39 and the whole character goes. The limit
        // counts bytes, and the ellipsis comes on top of it.
        std::size_t cut = longest;
        // Never cut inside a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text = text.substr(0, cut) + "…";
    }
    return text;
}

namespace {

bool fitsType(std::string_view type, const Json& value) {
    if (type == "string") return value.is_string();
    if (type == "boolean") return value.is_boolean();
    if (type == "array") return value.is_array();
    if (type == "object") return value.is_object();
    if (type == "null") return value.is_null();
    // A fraction where a whole number is asked is read by the tool (the nearest, or a default).
    if (type == "number" || type == "integer")
        return value.is_number() && std::isfinite(value.get<double>());
    return true;  // a type this check does not know is not held against the caller
}

std::string typeWords(std::string_view type) {
    if (type == "string") return "a text";
    if (type == "number") return "a number";
    if (type == "integer") return "a whole number";
    if (type == "boolean") return "true or false";
    if (type == "array") return "a list";
    if (type == "object") return "an object";
    if (type == "null") return "null";
    return std::string(type);
}

// The type names a schema allows: its "type", one or a list.
std::vector<std::string> typesOf(const Json& schema) {
    // An empty list means the schema names no type; callers then skip the type test instead of
    // refusing the value.
    std::vector<std::string> types;
    const auto type = schema.find("type");
    if (type != schema.end()) {
        if (type->is_string()) types.push_back(type->get<std::string>());
        if (type->is_array())
            for (const Json& t : *type)
                if (t.is_string()) types.push_back(t.get<std::string>());
    }
    return types;
}

// "clips[2].in.preset" as "clips[].in.preset".
std::string withoutPositions(std::string_view path) {
    // The bracket is copied, the index skipped up to just before "]", and the next round copies
    // that: "clips[12].loop" gives "clips[].loop".
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        out += path[i];
        if (path[i] != '[') continue;
        while (i + 1 < path.size() && path[i + 1] != ']') ++i;
    }
    return out;
}

// Holds a view and a reference to its caller's arguments, so it must not outlive the call that
// made it.
struct Checker {
    std::string_view tool;
    const LeftToTool& leftToTool;

    [[noreturn]] void fail(const std::string& message) const {
        throw AIError(std::string(tool) + ": " + message);
    }

    void check(const std::string& path, const Json& schema, const Json& value) const {
        if (!schema.is_object()) return;
        // "anyOf" settles the value alone: the first alternative that passes ends the check, and
        // keywords beside it are not read.
        if (const auto any = schema.find("anyOf"); any != schema.end() && any->is_array()) {
            std::vector<std::string> words;
            for (const Json& alternative : *any) {
                // A failed alternative is only a no, so its message is dropped. The refusal names
                // the types of them all: true against a text and a number gives "must be a text or
                // a number, not true."
                try {
                    check(path, alternative, value);
                    return;
                } catch (const AIError&) {
                }
                for (const std::string& type : typesOf(alternative))
                    words.push_back(typeWords(type));
            }
            fail(path + " must be " + joinedWith(words, " or ") + ", not " + shownValue(value) +
                 ".");
        }
        const std::vector<std::string> types = typesOf(schema);
        if (!types.empty() &&
            std::none_of(types.begin(), types.end(),
                         [&](const std::string& type) { return fitsType(type, value); })) {
            std::vector<std::string> words;
            for (const std::string& type : types) words.push_back(typeWords(type));
            fail(path + " must be " + joinedWith(words, " or ") + ", not " + shownValue(value) +
                 ".");
        }
        // Runs after the type test, so a value of the wrong type is told the type it needs, not
        // the list of names.
        checkListed(path, schema, value);
        if (value.is_array()) {
            const auto items = schema.find("items");
            if (items == schema.end()) return;
            for (std::size_t i = 0; i < value.size(); ++i)
                check(path + "[" + std::to_string(i) + "]", *items, value[i]);
        }
        if (value.is_object()) checkMembers(path, schema, value);
    }

    // Needs no schema, so it also reaches members no schema names and arguments the tool reads
    // itself.
    void requireFinite(const std::string& path, const Json& value) const {
        if (value.is_number_float() && !std::isfinite(value.get<double>()))
            fail(path + " must be a finite number, not " + shownValue(value) + ".");
        if (value.is_array())
            for (std::size_t i = 0; i < value.size(); ++i)
                requireFinite(path + "[" + std::to_string(i) + "]", value[i]);
        if (value.is_object())
            for (const auto& [key, member] : value.items()) requireFinite(path + "." + key, member);
    }

    // A value outside the closed list of values its schema publishes ("enum") is refused with
    // the list, so that no tool reads an unknown name as some other one.
    void checkListed(const std::string& path, const Json& schema, const Json& value) const {
        const auto listed = schema.find("enum");
        if (listed == schema.end() || !listed->is_array()) return;
        // Compares as JSON values: texts must match exactly, case included, while 1 and 1.0 are
        // equal.
        if (std::find(listed->begin(), listed->end(), value) != listed->end()) return;
        // Positions are taken out so that one entry such as "clips[].loop" answers for every
        // element of the list.
        if (leftToTool && leftToTool(withoutPositions(path))) return;
        std::vector<std::string> names;
        for (const Json& name : *listed)
            names.push_back(name.is_string() ? name.get<std::string>() : name.dump());
        fail(path + " must be one of " + joinedWith(names) + "; not " + shownValue(value) + ".");
    }

    // Unknown members of a closed object, then the type of each named member. Members an entry
    // leaves out are the tool's to fill in: its rules say what a partial entry does.
    void checkMembers(const std::string& path, const Json& schema, const Json& value) const {
        const auto members = schema.find("properties");
        const bool named = members != schema.end() && members->is_object();
        const auto others = schema.find("additionalProperties");
        // Only a literal false closes the object; with the keyword absent or holding a schema,
        // unknown members pass unchecked.
        const bool closed = others != schema.end() && others->is_boolean() && !others->get<bool>();
        if (closed) {
            std::vector<std::string> unknown;
            for (const auto& [key, member] : value.items())
                if (!named || !members->contains(key)) unknown.push_back(path + "." + key);
            if (!unknown.empty()) {
                std::vector<std::string> expected;
                if (named)
                    for (const auto& [key, member] : members->items()) expected.push_back(key);
                std::sort(expected.begin(), expected.end());
                fail("unknown argument" + std::string(unknown.size() >= 2 ? "s " : " ") +
                     joinedWith(unknown) + ". Expected: " + joinedWith(expected) + ".");
            }
        }
        if (!named) return;
        // Walks the members given, so an absent one cannot fail here, but a null one is checked
        // like any other value.
        for (const auto& [key, member] : value.items())
            if (const auto found = members->find(key); found != members->end())
                check(path + "." + key, *found, member);
    }
};

}  // namespace

void checkArgumentValues(std::string_view tool, const Json& properties, const Json& arguments,
                         const OtherTypes& readsOtherTypes, const LeftToTool& leftToTool) {
    if (!arguments.is_object() || !properties.is_object()) return;
    const Checker checker{tool, leftToTool};
    // No number means anything when it is not finite, wherever it stands and whoever reads it.
    for (const auto& [key, value] : arguments.items()) checker.requireFinite(key, value);
    for (const auto& [key, value] : arguments.items()) {
        const auto schema = properties.find(key);
        if (schema == properties.end()) continue;
        const OwnReading own = readsOtherTypes ? readsOtherTypes(key) : OwnReading::none;
        // Skips the schema for the value and all it holds; the finite-number pass has already
        // covered it.
        if (own == OwnReading::everything) continue;
        // Only a value that fits none of the named types is left to the tool. Under a "string"
        // schema with an "enum", 5 is passed over, but a text still goes through the list check.
        if (own == OwnReading::value && schema->is_object()) {
            const std::vector<std::string> types = typesOf(*schema);
            if (!types.empty() && std::none_of(types.begin(), types.end(), [&](const auto& type) {
                    return fitsType(type, value);
                }))
                continue;
        }
        checker.check(key, *schema, value);
    }
}

}  // namespace pelmora::AgentTools
