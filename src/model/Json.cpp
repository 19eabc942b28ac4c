/*
 * Turns JSON text into Json values and back, and holds the strict scalar and keyed-case rules that
 * the Codec templates call. Text is measured for depth before it is parsed; the decoders then
 * check a value's kind before reading it and throw JsonDecodeError on a mismatch. Enclosing levels
 * catch that error and rethrow it through within, so the path grows from the innermost key
 * outwards until describe joins it to the message.
 */
#include "model/Json.h"

#include "model/JsonDepth.h"

#include <charconv>

#include <fmt/format.h>

namespace pelmora {

// An index attaches directly to the part before it while a key gets a dot, so the path "items",
// "[2]", "name" reads items[2].name.
std::string JsonDecodeError::describe() const {
    if (path_.empty()) return what();
    std::string where;
    for (const auto& p : path_) {
        if (!where.empty() && p.front() != '[') where += '.';
        where += p;
    }
    return std::string(what()) + " (at " + where + ")";
}

// Puts the key in front, because errors surface from the inside out: one raised at "name" and
// passed through "[2]" and then "items" ends with the path items, [2], name. The message stays the
// same.
JsonDecodeError JsonDecodeError::within(std::string key) const {
    std::vector<std::string> path;
    path.reserve(path_.size() + 1);
    path.push_back(std::move(key));
    path.insert(path.end(), path_.begin(), path_.end());
    return JsonDecodeError(what(), std::move(path));
}

namespace json {

std::string typeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "bool";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "number";
        case Json::value_t::string:
            return "string";
        case Json::value_t::array:
            return "array";
        case Json::value_t::object:
            return "dictionary";
        default:
            return "value";
    }
}

void throwTypeMismatch(std::string_view expected, const Json& found) {
    // null takes no article, the other names do: "found null" against "found a string".
    throw JsonDecodeError(fmt::format("Expected to decode {} but found {} instead.", expected,
                                      found.is_array() || found.is_object() ? "a " + typeName(found)
                                      : typeName(found) == "null"           ? std::string("null")
                                                                  : "a " + typeName(found)));
}

void throwMissingKey(std::string_view key) {
    throw JsonDecodeError(fmt::format("No value associated with key \"{}\".", key),
                          {std::string(key)});
}

Json parse(std::string_view text) {
    if (exceedsDepth(text))
        throw JsonDecodeError("The given data was not valid JSON. It nests deeper than " +
                              std::to_string(maxDepth) + " levels.");
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        // Malformed text, and numbers too large for a double (1e400), which the parser
        // reports as out of range rather than as a parse error.
        throw JsonDecodeError(std::string("The given data was not valid JSON. ") + e.what());
    }
}

std::optional<Json> tryParse(std::string_view text) {
    if (exceedsDepth(text)) return std::nullopt;
    try {
        Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
        // With exceptions off, the parser reports malformed text as a discarded value, which is
        // distinct from the null that valid text may hold.
        if (value.is_discarded()) return std::nullopt;
        return value;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

std::string dump(const Json& j) {
    return j.dump();
}

std::string dumpPretty(const Json& j) {
    return j.dump(2);
}

void requireObject(const Json& j) {
    if (!j.is_object()) throwTypeMismatch("Dictionary<String, Any>", j);
}

Json encodeNumber(double v) {
    // NaN and the infinities have no JSON form and nlohmann would write them as null, so they are
    // refused here.
    if (!std::isfinite(v))
        throw JsonEncodeError(fmt::format("Unable to encode Double.{} directly in JSON.",
                                          std::isnan(v) ? "nan" : "infinity"));
    // Integral values are written without a fraction (1920, not 1920.0).
    constexpr double limit = 9007199254740992.0;  // 2^53: every integer below is exact
    // The magnitude test also keeps the cast inside the int64 range, outside which it is
    // undefined. 1920.0 becomes the integer 1920, while 0.5 and 1e300 stay doubles.
    if (v == std::trunc(v) && std::fabs(v) < limit) return Json(static_cast<std::int64_t>(v));
    return Json(v);
}

Json encodeFloat(float v) {
    if (!std::isfinite(v))
        throw JsonEncodeError(fmt::format("Unable to encode Float.{} directly in JSON.",
                                          std::isnan(v) ? "nan" : "infinity"));
    char buffer[32];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, v);
    // The short decimal is read back as the double nearest to it, which prints as that same
    // decimal; widening v directly would carry the float's rounding error into the output.
    double shortest = 0;
    std::from_chars(buffer, written.ptr, shortest);
    return encodeNumber(shortest);
}

float decodeFloat(const Json& j) {
    double v = decodeDouble(j);
    // Tested before the cast, which is undefined for values outside the float range: 1e39 is
    // refused, 0.1 is merely rounded.
    if (std::fabs(v) > std::numeric_limits<float>::max())
        throw JsonDecodeError(fmt::format("Parsed JSON number <{}> does not fit in Float.", v));
    return static_cast<float>(v);
}

double decodeDouble(const Json& j) {
    // Integers count as numbers here, so 3 decodes as 3.0.
    if (!j.is_number()) throwTypeMismatch("Double", j);
    return j.get<double>();
}

std::int64_t decodeInt64(const Json& j) {
    // is_number_integer is also true for unsigned values, hence the second test. The parser stores
    // non-negative integers as unsigned, so -5 returns here and 5 goes through the range check
    // below.
    if (j.is_number_integer() && !j.is_number_unsigned()) return j.get<std::int64_t>();
    if (j.is_number_unsigned()) {
        auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw JsonDecodeError(fmt::format("Parsed JSON number <{}> does not fit in Int.", u));
        return static_cast<std::int64_t>(u);
    }
    if (j.is_number_float()) {
        // The upper bound is exclusive because 2^63 is an exact double but one more than int64 can
        // hold, while -2^63 still fits.
        double d = j.get<double>();
        // A fraction is never read as an integer; an integral one (1920.0) is.
        if (d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return static_cast<std::int64_t>(d);
        throw JsonDecodeError(fmt::format("Parsed JSON number <{}> does not fit in Int.", d));
    }
    throwTypeMismatch("Int", j);
}

// The returned pointer refers into j, so j must outlive its use.
std::pair<std::size_t, const Json*> readKeyedCase(const Json& j,
                                                  std::span<const std::string_view> caseNames) {
    requireObject(j);
    // Starts out of range; with no match count stays 0 and the throw below comes before any
    // indexing.
    std::size_t found = caseNames.size();
    int count = 0;
    for (std::size_t i = 0; i < caseNames.size(); ++i) {
        if (j.contains(caseNames[i])) {
            found = i;
            ++count;
        }
    }
    if (count != 1) throw JsonDecodeError("Invalid number of keys found, expected one.");
    const Json& body = j.at(caseNames[found]);
    if (!body.is_object()) {
        // Thrown and caught at once so that the error carries the case name in its path.
        try {
            throwTypeMismatch("Dictionary<String, Any>", body);
        } catch (const JsonDecodeError& e) {
            throw e.within(std::string(caseNames[found]));
        }
    }
    return {found, &body};
}

}  // namespace json
}  // namespace pelmora
