#pragma once
// This computer's speech synthesizer (eSpeak NG): its voices, and speech of a text delivered
// as 16-bit mono buffers. The library is process-wide and not thread-safe: one thread of its
// own owns it and runs the syntheses in turn; callers on any thread wait for theirs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/speech/SpeechRecognizer.h"

namespace pelmora {

struct SynthesizerVoice {
    std::string identifier;  // the synthesizer's own ("gmw/en-US")
    std::string name;        // its display name ("English (America)")
    std::string language;    // BCP-47 ("en-US")
    bool novelty = false;    // a variant or a voice of another engine
};

namespace SpeechSynthesizer {

// The words per minute of the normal pace, and the slowest and fastest.
constexpr int normalWordsPerMinute = 175;
constexpr int slowestWordsPerMinute = 80;
constexpr int fastestWordsPerMinute = 450;
// The identifier that speaks when the asked one is unknown.
constexpr std::string_view fallbackVoice = "en-us";

// Every voice the synthesizer has, novelty voices included (marked).
std::vector<SynthesizerVoice> voices();

// Receives consecutive samples on the synthesizer's thread; returns false to stop.
using SampleSink = std::function<bool(const std::int16_t* samples, std::size_t count)>;

// The rate of the samples it makes.
int sampleRate();

// Speaks plain UTF-8 text with a voice (the fallback when unknown) at a pace, delivering the
// samples to `sink` as they are made; returns when the speech is over or the sink stopped it.
// Throws SpeechError when the synthesizer can't start or refuses the text.
void speak(std::string_view text, std::string_view voiceIdentifier, int wordsPerMinute,
           const SampleSink& sink);

// A language of the synthesizer as BCP-47: "en-gb" gives "en-GB", "cmn-latn-pinyin" gives
// "cmn-Latn-pinyin".
std::string bcp47(std::string_view language);

}  // namespace SpeechSynthesizer

}  // namespace pelmora
