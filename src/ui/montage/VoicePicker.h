#pragma once
// The audio panel's voice picker: which voices of this computer it offers, its three sections
// ("Free · on this computer", "ElevenLabs · AI", "My cloned voices") with headers that cannot
// be chosen, and what a voice-over costs with each kind of voice.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "cloud/VoiceChoice.h"
#include "sound/LocalVoices.h"
#include "state/CustomVoice.h"

class QStandardItemModel;

namespace pelmora {

class GenerationCenter;

namespace VoicePicker {

inline constexpr std::string_view localSection = "Free · on this computer";
inline constexpr std::string_view elevenSection = "ElevenLabs · AI";
inline constexpr std::string_view clonedSection = "My cloned voices";
// The price line of a voice of this computer.
inline constexpr std::string_view freeLine = "Free · on this computer";
// How many voices of this computer the picker lists.
inline constexpr std::size_t localShown = 24;
inline constexpr std::string_view initialVoice = "Charlotte";
inline constexpr std::array<std::string_view, 20> elevenNames = {
    "Aria",  "Roger",  "Sarah",   "Laura", "Charlie", "George", "Callum",
    "River", "Liam",   "Charlotte", "Alice", "Matilda", "Will", "Jessica",
    "Eric",  "Chris",  "Brian",   "Daniel", "Lily",   "Bill"};

// The voices kept, in their order: English ones, those of the locale's language (its first two
// letters, as `QLocale::system().name()` gives them) and personal ones.
std::vector<LocalVoices::Voice> offered(const std::vector<LocalVoices::Voice>& all,
                                        std::string_view localeName);
// "★ " for a personal voice, then name · language · quality.
QString itemText(const LocalVoices::Voice& voice);
// Fills the model with the sections (the first 24 local voices; the cloned section only when
// there are cloned voices). Gives each row's voice; none for the headers.
std::vector<std::optional<VoiceChoice>> fill(QStandardItemModel& model,
                                             const std::vector<LocalVoices::Voice>& local,
                                             const std::vector<CustomVoice>& cloned);
// Dollars for a script of `characters` characters: none for a voice of this computer; else the
// ElevenLabs model's or the cloned voices' model's price per 1000 characters, one at least.
std::optional<double> price(const VoiceChoice& voice, std::size_t characters);
// The price line: "Free · on this computer", or the generation centre's cost label.
std::string priceLine(const GenerationCenter& generator, const VoiceChoice& voice,
                      std::size_t characters);
// Characters of a text as a person counts them (Unicode scalar values).
std::size_t countCharacters(const QString& text);

}  // namespace VoicePicker
}  // namespace pelmora
