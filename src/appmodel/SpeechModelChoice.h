#pragma once
// The on-device speech models the settings offer, and the choice reaching the recogniser and
// the hub client: at once, and on every change of the settings.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QObject;

namespace pelmora {

class AppSettings;

struct SpeechModelOption {
    const char* label;         // "Balanced"
    const char* repo;          // "openai/whisper-base"
    std::int64_t downloadBytes;  // the checkpoint's files on the hub
};

// Fast, Balanced (the default), Best.
const std::array<SpeechModelOption, 3>& speechModelOptions();

// The files of a speech model the recogniser reads.
std::vector<std::string> speechModelFiles();

// Hands the settings' model and own model folder to the recogniser and the hub client now and
// whenever they change, while `context` lives.
void followSpeechModelChoice(AppSettings& settings, QObject* context);

}  // namespace pelmora
