#pragma once
// A voice the user cloned at a voice service, as the settings keep it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Date.h"
#include "model/JsonRecord.h"

namespace pelmora {

struct CustomVoice {
    std::string id;        // the voice's identifier at the service that holds it
    std::string name;      // the name the user gave it
    std::string provider;  // the service that holds it ("minimax")
    Date createdAt;

    bool operator==(const CustomVoice&) const = default;
};

// JSON: {"id", "name", "provider", "createdAt"}, all required; `createdAt` is a number of
// seconds since 2001-01-01 00:00:00 UTC.
void to_json(Json& j, const CustomVoice& v);
void from_json(const Json& j, CustomVoice& v);
PELMORA_HASH(CustomVoice)

// The list as stored: a JSON array of voices. None when a voice cannot be written (a time
// that is not finite), so that nothing half-written is ever stored.
std::optional<std::string> encodeCustomVoices(const std::vector<CustomVoice>& voices);

// The voices of a stored list, in order. Elements that do not decode are skipped so that one
// damaged entry never hides the others; data that is not a JSON array gives no voices.
std::vector<CustomVoice> decodeCustomVoices(std::string_view data);

}  // namespace pelmora
