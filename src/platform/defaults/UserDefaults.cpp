/*
 * Keeps settings as tagged JSON in memory and mirrors them to one file. The constructor loads the
 * file once. Reads then look up the entry under the mutex, decode it and let pick test its kind,
 * while set and remove change the entries and rewrite the file through writeLocked within the same
 * lock. A file that exists but does not parse to an object leaves the store empty and raises a
 * flag, which makes the next write move that file aside first.
 */
#include "platform/defaults/UserDefaults.h"

#include <cmath>
#include <limits>
#include <system_error>

#include <QByteArray>

#include "model/Json.h"
#include "model/JsonDepth.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/StandardFolders.h"

namespace pelmora {

namespace {

// In the file each value is an object with one key naming its kind:
// {"integer": 19555}, {"text": "8080"}, {"data": "<base64>"}, {"array": [{"boolean": true}]}.
constexpr const char* kBoolean = "boolean";
constexpr const char* kInteger = "integer";
constexpr const char* kFloat = "float";
constexpr const char* kText = "text";
constexpr const char* kData = "data";
constexpr const char* kArray = "array";

std::string toBase64(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

std::optional<std::string> fromBase64(const std::string& text) {
    // Strict decoding: one stray character fails the whole value instead of being skipped.
    auto result = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                 QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    return result.decoded.toStdString();
}

bool isValidText(const std::string& s) {
    try {
        (void)Json(s).dump();  // strict: throws on bytes that are not UTF-8
        return true;
    } catch (const Json::exception&) {
        return false;
    }
}

// None when a number is not finite or a text is not UTF-8 (JSON cannot hold them), or when
// arrays nest so deep that the file could not be read back.
std::optional<Json> encode(const DefaultsValue& v, int depth = 1) {
    // In the file each level is a tagged object holding an array, inside the file's object.
    if (2 * depth + 1 > json::maxDepth) return std::nullopt;
    // Carries the nesting level, since std::visit passes only the held value; an array encodes its
    // elements at depth + 1.
    struct Visitor {
        int depth;
        std::optional<Json> operator()(bool b) const { return Json{{kBoolean, b}}; }
        std::optional<Json> operator()(std::int64_t i) const { return Json{{kInteger, i}}; }
        std::optional<Json> operator()(double d) const {
            if (!std::isfinite(d)) return std::nullopt;
            return Json{{kFloat, d}};
        }
        std::optional<Json> operator()(const std::string& s) const {
            if (!isValidText(s)) return std::nullopt;
            return Json{{kText, s}};
        }
        std::optional<Json> operator()(const DefaultsData& d) const {
            return Json{{kData, toBase64(d.bytes)}};
        }
        std::optional<Json> operator()(const std::vector<DefaultsValue>& a) const {
            Json items = Json::array();
            for (const auto& e : a) {
                auto item = encode(e, depth + 1);
                // One element that cannot be encoded rejects the whole array, so a shortened list
                // is never stored.
                if (!item) return std::nullopt;
                items.push_back(std::move(*item));
            }
            return Json{{kArray, std::move(items)}};
        }
    };
    return std::visit(Visitor{depth}, v.value);
}

// None for anything that is not one well-formed tagged value.
std::optional<DefaultsValue> decode(const Json& j) {
    if (!j.is_object() || j.size() != 1) return std::nullopt;
    // Both references point into j itself, not into the temporary iterator, so they stay valid for
    // the whole call.
    const std::string& tag = j.begin().key();
    const Json& body = j.begin().value();
    if (tag == kBoolean && body.is_boolean()) return DefaultsValue{body.get<bool>()};
    // Both integer forms occur: 19555 put in by set is held as signed, but after a reload the
    // parser holds it as unsigned, as it does every non-negative integer. An unsigned value above
    // 9223372036854775807 does not fit the signed type and reads as none.
    if (tag == kInteger) {
        if (body.is_number_integer() && !body.is_number_unsigned())
            return DefaultsValue{body.get<std::int64_t>()};
        if (body.is_number_unsigned()) {
            auto u = body.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return DefaultsValue{static_cast<std::int64_t>(u)};
        }
        return std::nullopt;
    }
    // is_number also accepts a whole number, so {"float": 3} reads as 3.0.
    if (tag == kFloat && body.is_number()) return DefaultsValue{body.get<double>()};
    if (tag == kText && body.is_string()) return DefaultsValue{body.get<std::string>()};
    if (tag == kData && body.is_string()) {
        auto bytes = fromBase64(body.get<std::string>());
        if (!bytes) return std::nullopt;
        return DefaultsValue{DefaultsData{std::move(*bytes)}};
    }
    if (tag == kArray && body.is_array()) {
        std::vector<DefaultsValue> items;
        items.reserve(body.size());
        for (const auto& e : body) {
            // The recursion is bounded, because the constructor refuses files nested too deep and
            // encode refuses such values.
            auto item = decode(e);
            if (!item) return std::nullopt;
            items.push_back(std::move(*item));
        }
        return DefaultsValue{std::move(items)};
    }
    return std::nullopt;
}

// Gives the value only when the variant holds exactly T, with no conversion, so a value of another
// kind looks the same to the caller as an absent key.
template <class T>
std::optional<T> pick(const std::optional<DefaultsValue>& v) {
    if (!v) return std::nullopt;
    if (const T* p = std::get_if<T>(&v->value)) return *p;
    return std::nullopt;
}

}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file)
    : file_(std::move(file)), entries_(std::make_unique<Json>(Json::object())) {
    removeStaleTemporaries(file_.parent_path());
    std::error_code ec;
    // With no file found the store starts empty and unreadable_ stays false, so the first write
    // has nothing to move aside.
    if (!std::filesystem::exists(file_, ec)) return;
    auto text = readWholeFile(file_);
    // Nesting beyond what any setting has is damage: read as unreadable, before anything
    // walks it by recursion.
    Json parsed = text && !json::exceedsDepth(*text) ? Json::parse(*text, nullptr, false)
                                                     : Json(Json::value_t::discarded);
    // With exceptions turned off, parse returns a discarded value on a syntax error. That fails
    // this test, and so does valid JSON whose top level is an array or a number.
    if (parsed.is_object()) {
        *entries_ = std::move(parsed);
    } else {
        unreadable_ = true;
    }
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard() {
    // The instance is never deleted, so code running during static destruction can still use it.
    static UserDefaults* instance = new UserDefaults(resolveConfigFolder() / "defaults.json");
    return *instance;
}

bool UserDefaults::contains(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return entries_->contains(key);
}

std::optional<DefaultsValue> UserDefaults::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = entries_->find(key);
    if (it == entries_->end()) return std::nullopt;
    // Decoding builds a separate value while the lock is held, so a later set cannot change what
    // the caller got. A malformed entry reads as none here, although contains reports its key as
    // present.
    return decode(*it);
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
    return pick<bool>(value(key));
}

std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
    return pick<std::int64_t>(value(key));
}

std::optional<double> UserDefaults::number(std::string_view key) const {
    auto v = value(key);
    // The integer kind is tried first: a stored 3 gives 3.0, while magnitudes above 2^53 may be
    // rounded.
    if (auto i = pick<std::int64_t>(v)) return static_cast<double>(*i);
    return pick<double>(v);
}

std::optional<std::string> UserDefaults::text(std::string_view key) const {
    return pick<std::string>(value(key));
}

std::optional<DefaultsData> UserDefaults::data(std::string_view key) const {
    return pick<DefaultsData>(value(key));
}

std::optional<std::vector<DefaultsValue>> UserDefaults::array(std::string_view key) const {
    return pick<std::vector<DefaultsValue>>(value(key));
}

bool UserDefaults::set(std::string_view key, const DefaultsValue& value) {
    // Encoding touches no shared state and so runs before the lock; a refused value leaves both
    // memory and file as they were.
    auto encoded = encode(value);
    if (!encoded) return false;
    std::lock_guard lock(mutex_);
    (*entries_)[std::string(key)] = std::move(*encoded);
    return writeLocked();
}

bool UserDefaults::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = entries_->find(key);
    // While the file is unreadable, even an absent key leads to a write: the old file may still
    // hold that key, and it has to be moved aside before true can be returned.
    if (it == entries_->end() && !unreadable_) return true;
    if (it != entries_->end()) entries_->erase(it);
    return writeLocked();
}

// The callers already hold mutex_, which is not recursive, so this must not lock it again.
bool UserDefaults::writeLocked() {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    if (unreadable_) {
        // Keep what could not be read rather than overwrite it, beside any kept before.
        if (!moveFileAside(file_, ".unreadable") && std::filesystem::exists(file_, ec))
            return false;
        // Cleared only once the old file has been moved or is gone. After a failed move the flag
        // stays set, and the next write tries the move again before it touches the file.
        unreadable_ = false;
    }
    return writeFileAtomically(file_, entries_->dump(2) + "\n");
}

}  // namespace pelmora
