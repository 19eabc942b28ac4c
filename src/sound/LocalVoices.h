#pragma once
// Speech of a text with the voices installed on this computer, free and without a network:
// the voices for a language in a useful order, the personal voice's permission (there is none
// here), and a text rendered into a temporary sound file that the caller imports and owns.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/JsonRecord.h"
#include "platform/media/AudioFile.h"

namespace pelmora::LocalVoices {

struct Voice {
    std::string id;        // the synthesizer's identifier, to pick the voice again
    std::string name;      // its display name
    std::string language;  // BCP-47 ("en-US")
    std::string quality;   // "Premium", "Enhanced" or "Standard"
    bool isPersonal = false;

    bool operator==(const Voice&) const = default;
};
PELMORA_HASH(Voice)

// The pace of normal speech on the 0…1 scale of `synthesize`.
constexpr float defaultRate = 0.5f;

// The voices whose language begins with `language` (all without one), novelty voices left
// out; personal first, then "Premium", "Enhanced" and the rest, each rank by name. Never fails.
std::vector<Voice> listVoices(const std::optional<std::string>& language);

// Whether the user lets the personal voice be used: no such voice exists here.
bool requestPersonalVoice();

// The words per minute of a rate: 0 gives 80, 0.5 gives 175, 1 gives 450, linear between.
int wordsPerMinute(float rate);

// One synthesis: writes the buffers as they come into the file, made on the first one that
// holds sound (the silence before it is written then, so timing is kept; a synthesis of
// nothing but silence made no audio); after the end or a failure it takes nothing more. A
// failed write deletes what was written.
class Box {
public:
    explicit Box(std::filesystem::path file);
    ~Box();
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    // Takes one buffer; false once done (the end came, or a write failed).
    bool take(const std::int16_t* samples, std::size_t count, int sampleRate);
    // The end: the file when one was written, else none. Rethrows a write's failure.
    std::optional<std::filesystem::path> finish();

private:
    std::filesystem::path file_;
    std::unique_ptr<AudioFileWriter> writer_;
    std::exception_ptr failure_;
    std::vector<float> buffer_;
    // Silent samples received before the first sound.
    std::size_t leadingSilence_ = 0;
    bool done_ = false;
};

// Speaks the text with the voice (the "en-us" voice when the identifier is unknown) into
// "voice-<UUID>.caf" of the temporary folder (16-bit PCM, mono, the synthesizer's rate) and
// gives its path; none when no audio came (an empty text). Blocks: call it off the main
// thread. Throws when the file can't be written (nothing is left behind) or the synthesizer
// fails.
std::optional<std::filesystem::path> synthesize(std::string_view text, std::string_view voiceID,
                                                float rate);

}  // namespace pelmora::LocalVoices
