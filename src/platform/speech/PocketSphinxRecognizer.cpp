#include "platform/speech/PocketSphinxRecognizer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/media/AudioReader.h"

extern "C" {
#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sphinxbase/logmath.h>
}

#ifndef PELMORA_POCKETSPHINX_MODELDIR
#define PELMORA_POCKETSPHINX_MODELDIR "/usr/share/pocketsphinx/model"
#endif

namespace pelmora {

namespace {

constexpr const char* kEnglish = "en-US";
constexpr int kRate = 16000;
constexpr std::size_t kChunk = 2048;  // samples per feed, as the library's own file tool

struct ConfigDeleter {
    void operator()(cmd_ln_t* config) const { cmd_ln_free_r(config); }
};
struct DecoderDeleter {
    void operator()(ps_decoder_t* decoder) const { ps_free(decoder); }
};
struct SegmentDeleter {
    void operator()(ps_seg_t* segment) const { ps_seg_free(segment); }
};

// The library logs every step to standard error unless told not to; the setting is global.
void silenceLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

bool isNonWord(const std::string& word) {
    if (word.empty() || word == "<s>" || word == "</s>" || word == "<sil>") return true;
    if (word.front() == '[' && word.back() == ']') return true;  // [NOISE]
    if (word.size() >= 4 && word.starts_with("++") && word.ends_with("++")) return true;
    return false;
}

// "leisure(2)" names the second pronunciation of "leisure".
std::string stripAlternative(std::string word) {
    if (word.size() >= 3 && word.back() == ')') {
        const std::size_t open = word.rfind('(');
        if (open != std::string::npos && open > 0 && open + 2 < word.size() &&
            std::all_of(word.begin() + static_cast<std::ptrdiff_t>(open) + 1, word.end() - 1,
                        [](unsigned char c) { return std::isdigit(c); })) {
            word.erase(open);
        }
    }
    return word;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

PocketSphinxRecognizer::PocketSphinxRecognizer(std::filesystem::path modelFolder)
    : modelFolder_(std::move(modelFolder)) {}

std::filesystem::path PocketSphinxRecognizer::defaultModelFolder() {
    return PELMORA_POCKETSPHINX_MODELDIR;
}

bool PocketSphinxRecognizer::hasModel() const {
    std::error_code error;
    const std::filesystem::path english = modelFolder_ / "en-us";
    return std::filesystem::is_regular_file(english / "en-us" / "mdef", error) &&
           std::filesystem::is_regular_file(english / "en-us.lm.bin", error) &&
           std::filesystem::is_regular_file(english / "cmudict-en-us.dict", error);
}

std::vector<std::string> PocketSphinxRecognizer::installedLocales() const {
    if (!hasModel()) return {};
    return {kEnglish};
}

std::optional<std::string> PocketSphinxRecognizer::supportedLocale(
    std::string_view identifier) const {
    if (identifier.empty()) return std::nullopt;
    for (const char c : identifier) {
        const auto u = static_cast<unsigned char>(c);
        if (!(std::isalnum(u) && u < 0x80) && c != '-' && c != '_') return std::nullopt;
    }
    const std::string language = lowered(identifier.substr(0, identifier.find_first_of("-_")));
    if (language != "en") return std::nullopt;
    return std::string(kEnglish);
}

std::vector<SpeechRun> PocketSphinxRecognizer::analyze(const std::filesystem::path& audioFile,
                                                       const std::string& locale,
                                                       const SpeechAnalysisOptions& options) const {
    if (supportedLocale(locale) != std::optional<std::string>(kEnglish)) {
        throw SpeechError("No speech model for " + locale);
    }
    if (!hasModel()) throw SpeechError("The English speech model is not installed");

    std::unique_ptr<AudioReader> reader;
    try {
        reader = AudioReader::open(audioFile, {kRate, 1, std::nullopt});
    } catch (const MediaError& error) {
        throw SpeechError(std::string("Couldn't read the audio file: ") + error.what());
    }

    silenceLibraryLog();
    const std::filesystem::path english = modelFolder_ / "en-us";
    const std::string hmm = (english / "en-us").string();
    const std::string lm = (english / "en-us.lm.bin").string();
    const std::string dict = (english / "cmudict-en-us.dict").string();
    std::unique_ptr<cmd_ln_t, ConfigDeleter> config(
        cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict",
                    dict.c_str(), "-samprate", "16000", nullptr));
    if (!config) throw SpeechError("The speech recogniser could not be configured");
    std::unique_ptr<ps_decoder_t, DecoderDeleter> decoder(ps_init(config.get()));
    if (!decoder) throw SpeechError("The English speech model could not be loaded");
    const double frameRate = cmd_ln_int32_r(config.get(), "-frate");
    logmath_t* logmath = ps_get_logmath(decoder.get());

    std::vector<SpeechRun> runs;
    // The decoder counts frames from the start of the stream, so segment frames are times.
    auto collect = [&] {
        if (!ps_get_hyp(decoder.get(), nullptr)) return;
        for (ps_seg_t* segment = ps_seg_iter(decoder.get()); segment;
             segment = ps_seg_next(segment)) {
            const char* text = ps_seg_word(segment);
            std::string word = stripAlternative(text ? text : "");
            if (isNonWord(word)) continue;
            SpeechRun run;
            run.text = std::move(word);
            if (options.timeRanges) {
                int first = 0, last = 0;
                ps_seg_frames(segment, &first, &last);
                run.timeRange = SpeechTimeRange{first / frameRate, (last + 1) / frameRate};
            }
            if (options.confidence) {
                const std::int32_t probability = ps_seg_prob(segment, nullptr, nullptr, nullptr);
                run.confidence = std::clamp(logmath_exp(logmath, probability), 0.0, 1.0);
            }
            runs.push_back(std::move(run));
        }
    };

    std::array<float, kChunk> samples{};
    std::array<std::int16_t, kChunk> pcm{};
    if (ps_start_utt(decoder.get()) < 0) throw SpeechError("The speech recogniser did not start");
    bool inUtterance = false;
    try {
        while (true) {
            const std::size_t count = reader->read(samples.data(), kChunk);
            if (count == 0) break;
            for (std::size_t i = 0; i < count; ++i) {
                const float value = std::clamp(samples[i], -1.0f, 1.0f);
                pcm[i] = static_cast<std::int16_t>(std::lrint(value * 32767.0f));
            }
            if (ps_process_raw(decoder.get(), pcm.data(), count, FALSE, FALSE) < 0) {
                throw SpeechError("The speech recogniser failed");
            }
            // Utterances are cut where the decoder's voice detector hears silence.
            const bool speaking = ps_get_in_speech(decoder.get()) != 0;
            if (speaking && !inUtterance) inUtterance = true;
            if (!speaking && inUtterance) {
                ps_end_utt(decoder.get());
                collect();
                if (ps_start_utt(decoder.get()) < 0) {
                    throw SpeechError("The speech recogniser did not start");
                }
                inUtterance = false;
            }
        }
    } catch (const MediaError& error) {
        throw SpeechError(std::string("Couldn't read the audio file: ") + error.what());
    }
    ps_end_utt(decoder.get());
    if (inUtterance) collect();
    return runs;
}

std::shared_ptr<const SpeechRecognizer> systemSpeechRecognizer() {
    static const std::shared_ptr<const SpeechRecognizer> shared =
        std::make_shared<PocketSphinxRecognizer>();
    return shared;
}

}  // namespace pelmora
