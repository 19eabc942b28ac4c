/*
 * Converts cloned voices to and from the JSON text kept in the settings. Writing is all or
 * nothing, while reading saves whatever entries it can; the two time conversions must use the same
 * offset, or dates would shift with each save and load.
 */
#include "state/CustomVoice.h"

#include "model/Json.h"

namespace pelmora {

namespace {
// Seconds from 1970-01-01 to 2001-01-01, both UTC.
constexpr double kReferenceDateOffset = 978307200.0;
}  // namespace

void to_json(Json& j, const CustomVoice& v) {
    j = Json::object();
    json::writeMember(j, "id", v.id);
    json::writeMember(j, "name", v.name);
    json::writeMember(j, "provider", v.provider);
    // The stored time counts from 2001: 978307260 seconds since 1970 is written as 60, and a time
    // before 2001 as a negative number.
    j["createdAt"] = json::encodeNumber(v.createdAt.secondsSince1970 - kReferenceDateOffset);
}

void from_json(const Json& j, CustomVoice& v) {
    json::requireObject(j);
    json::readMember(j, "id", v.id);
    json::readMember(j, "name", v.name);
    json::readMember(j, "provider", v.provider);
    double seconds = 0;
    json::readMember(j, "createdAt", seconds);
    v.createdAt = Date{seconds + kReferenceDateOffset};
}

std::optional<std::string> encodeCustomVoices(const std::vector<CustomVoice>& voices) {
    try {
        return json::dump(json::encode(voices));
    } catch (const JsonEncodeError&) {
        return std::nullopt;
    }
}

std::vector<CustomVoice> decodeCustomVoices(std::string_view data) {
    Json list;
    try {
        list = json::parse(data);
    } catch (const JsonDecodeError&) {
        return {};
    }
    // Valid JSON of another shape, such as an object, would otherwise have its members walked as
    // if they were voices.
    if (!list.is_array()) return {};
    std::vector<CustomVoice> voices;
    for (const auto& element : list) {
        try {
            voices.push_back(json::decode<CustomVoice>(element));
        } catch (const JsonDecodeError&) {
            // skipped: the rest of the list stays usable
        }
    }
    return voices;
}

PELMORA_DEFINE_HASH(CustomVoice, id, name, provider, createdAt)

}  // namespace pelmora
