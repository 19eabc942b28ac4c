/*
 * Lists the installed voices and renders a text into a temporary sound file. synthesize hands each
 * buffer from the synthesizer to a Box, which creates the file only once sound arrives, and then
 * calls finish for the path. A write failure inside the callback is stored by take and thrown
 * again by finish. If speaking itself throws, the Box's destructor removes the partial file.
 */
#include "sound/LocalVoices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "model/Uuid.h"
#include "platform/speech/SpeechSynthesizer.h"

namespace pelmora::LocalVoices {
namespace {

// Lower ranks sort first; a quality other than the two named ones falls into the last rank.
int qualityRank(const Voice& v) {
    if (v.isPersonal) return 0;
    if (v.quality == "Premium") return 1;
    if (v.quality == "Enhanced") return 2;
    return 3;
}

}  // namespace

std::vector<Voice> listVoices(const std::optional<std::string>& language) {
    std::vector<Voice> list;
    std::vector<SynthesizerVoice> installed;
    try {
        // A SpeechError here gives an empty list instead of reaching the caller.
        installed = SpeechSynthesizer::voices();
    } catch (const SpeechError&) {
        return list;
    }
    for (const SynthesizerVoice& v : installed) {
        // A prefix match, so "en" accepts both "en-US" and "en-GB".
        if (language && !v.language.starts_with(*language)) continue;
        if (v.novelty) continue;
        list.push_back({v.identifier, v.name, v.language, "Standard", false});
    }
    std::stable_sort(list.begin(), list.end(), [](const Voice& a, const Voice& b) {
        const int ra = qualityRank(a), rb = qualityRank(b);
        return ra != rb ? ra < rb : a.name < b.name;
    });
    return list;
}

bool requestPersonalVoice() {
    return false;
}

int wordsPerMinute(float rate) {
    using namespace SpeechSynthesizer;
    // Must come before the clamp, which would let NaN through to lround. An infinite rate also
    // becomes the default, not the nearest end.
    if (!std::isfinite(rate)) rate = defaultRate;
    rate = std::clamp(rate, 0.0f, 1.0f);
    // Two straight lines meet at defaultRate: 0.25 is halfway from 80 to 175, so 127.5 rounds to
    // 128, and 0.75 is halfway from 175 to 450, so 312.5 rounds to 313.
    const double wpm =
        rate < defaultRate
            ? slowestWordsPerMinute +
                  (normalWordsPerMinute - slowestWordsPerMinute) * (rate / defaultRate)
            : normalWordsPerMinute + (fastestWordsPerMinute - normalWordsPerMinute) *
                                         ((rate - defaultRate) / (1 - defaultRate));
    return static_cast<int>(std::lround(wpm));
}

Box::Box(std::filesystem::path file) : file_(std::move(file)) {}

Box::~Box() {
    // A box dropped before its end leaves no half-written file.
    if (!done_ && writer_) {
        // The writer is let go before its file is removed. The error_code form of remove reports
        // failure without throwing, as a destructor needs.
        writer_.reset();
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
    }
}

bool Box::take(const std::int16_t* samples, std::size_t count, int sampleRate) {
    if (done_) return false;
    if (count == 0) return true;
    // Only silence before the first sound is held back, as a count; once the writer exists, silent
    // buffers are written like others.
    if (!writer_ && std::all_of(samples, samples + count, [](std::int16_t s) { return s == 0; })) {
        leadingSilence_ += count;
        return true;
    }
    try {
        if (!writer_) {
            AudioFileSettings settings;
            settings.sampleRate = sampleRate;
            settings.channels = 1;
            settings.format = AudioSampleFormat::int16;
            writer_ = AudioFileWriter::create(file_, settings);
            // Two silent buffers of 1000 samples become 2000 zeros ahead of the first sound.
            if (leadingSilence_ > 0) {
                buffer_.assign(leadingSilence_, 0.0f);
                writer_->write(buffer_.data(), leadingSilence_);
            }
        }
        buffer_.resize(count);
        // Maps the 16-bit range to -1 up to just under 1: -32768 gives -1 and 16384 gives 0.5.
        for (std::size_t i = 0; i < count; ++i) buffer_[i] = samples[i] / 32768.0f;
        writer_->write(buffer_.data(), count);
        return true;
    } catch (...) {
        // Setting done_ makes later calls return false and tells the destructor that the cleanup
        // has been done here.
        failure_ = std::current_exception();
        done_ = true;
        writer_.reset();
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
        return false;
    }
}

std::optional<std::filesystem::path> Box::finish() {
    if (failure_) std::rethrow_exception(failure_);
    // From here the destructor no longer deletes the file, so a failure while finishing has to
    // remove it below.
    done_ = true;
    if (!writer_) return std::nullopt;
    try {
        writer_->finish();
        writer_.reset();
    } catch (...) {
        writer_.reset();
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
        throw;
    }
    std::error_code error;
    if (!std::filesystem::exists(file_, error)) return std::nullopt;
    return file_;
}

std::optional<std::filesystem::path> synthesize(std::string_view text, std::string_view voiceID,
                                                float rate) {
    // The temporary folder as named: one that can't be written is an error, not another folder.
    const char* named = std::getenv("TMPDIR");
    const std::filesystem::path folder =
        named && *named ? std::filesystem::path(named) : std::filesystem::path("/tmp");
    // The random name keeps calls running at the same time from writing to one file.
    Box box(folder / ("voice-" + Uuid::random().toString() + ".caf"));
    const int sampleRate = SpeechSynthesizer::sampleRate();
    SpeechSynthesizer::speak(text, voiceID, wordsPerMinute(rate),
                             [&](const std::int16_t* samples, std::size_t count) {
                                 return box.take(samples, count, sampleRate);
                             });
    return box.finish();
}

PELMORA_DEFINE_HASH(Voice, id, name, language, quality, isPersonal)

}  // namespace pelmora::LocalVoices
