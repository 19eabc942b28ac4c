#pragma once
// The voice of a speech job: a voice of this computer's speech synthesizer, a voice of the
// ElevenLabs model, or one of the user's cloned voices. No JSON form.

#include <string>
#include <variant>

#include "model/JsonRecord.h"
#include "state/CustomVoice.h"

namespace pelmora {

struct VoiceChoice {
    // A voice of the system's synthesizer, by identifier and display name.
    struct System {
        std::string id;
        std::string name;
        bool operator==(const System&) const = default;
    };
    // A voice of the ElevenLabs text-to-speech model, by its identifier there.
    struct Eleven {
        std::string voiceID;
        bool operator==(const Eleven&) const = default;
    };
    // One of the user's cloned voices; all four fields count for equality.
    struct Custom {
        CustomVoice voice;
        bool operator==(const Custom&) const = default;
    };

    std::variant<System, Eleven, Custom> value;
    bool operator==(const VoiceChoice&) const = default;

    static VoiceChoice system(std::string id, std::string name) {
        return {System{std::move(id), std::move(name)}};
    }
    static VoiceChoice eleven(std::string voiceID) { return {Eleven{std::move(voiceID)}}; }
    static VoiceChoice custom(CustomVoice voice) { return {Custom{std::move(voice)}}; }
};

// The case's position, then the payload's fields in order.
PELMORA_HASH(VoiceChoice::System)
PELMORA_HASH(VoiceChoice::Eleven)
PELMORA_HASH(VoiceChoice::Custom)
PELMORA_HASH(VoiceChoice)

}  // namespace pelmora

template <>
struct std::hash<pelmora::VoiceChoice> {
    std::size_t operator()(const pelmora::VoiceChoice& v) const noexcept {
        return static_cast<std::size_t>(pelmora::hashValue(v));
    }
};
