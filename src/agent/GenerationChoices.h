#pragma once
// What the generating tools ask the generation centre for, chosen from the model's arguments,
// the user's settings and the model catalogue: the model row, the clip's length and shape, and
// the voice. Pure functions; any thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/AIModels.h"
#include "cloud/VoiceChoice.h"
#include "sound/LocalVoices.h"
#include "state/CustomVoice.h"

namespace pelmora::GenerationChoices {

inline constexpr std::string_view defaultVoice = "Charlotte";
// The voice name that asks for a voice of this computer.
inline constexpr std::string_view localVoiceName = "mac";

// The image row of that id; any other id (unknown, or a row of another kind, which has no
// picture path) gives the catalogue's first image row.
AIModel imageModel(std::string_view id);
// The video row of that id; an id naming no row, or a row without lengths or shapes (a row of
// another kind), gives the default video row ("seedance-1.5").
AIModel videoModel(std::string_view id);

// The listed length nearest to a whole number of seconds (the first listed wins a tie),
// compared in floating point so that any number is safe; the first listed length when the
// number is absent or not whole.
int nearestDuration(const AIModel& model, std::optional<double> seconds);
// "16:9" for a canvas at least as wide as tall, else "9:16"; the model's first ratio when it
// does not list that one.
std::string videoAspect(const AIModel& model, bool wide);

using LocalVoiceLister =
    std::function<std::vector<LocalVoices::Voice>(const std::optional<std::string>&)>;
// "mac": the first local voice for the locale's first two characters (else a system choice with
// an empty id named "mac"); the exact name of a custom voice: that voice; any other name: the
// ElevenLabs voice of that name.
VoiceChoice voice(const std::string& name, std::string_view locale,
                  const std::vector<CustomVoice>& customVoices, const LocalVoiceLister& listLocal);

}  // namespace pelmora::GenerationChoices
