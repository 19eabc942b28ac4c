#pragma once
// Speech to timed words with one Whisper checkpoint: 30 s windows decoded by beam search with
// the timestamp tokens and their rules, each window's next start taken from its last timestamp;
// OpenAI's safeguards (a window that loops or guesses is decoded again at a higher
// temperature; a window the model calls silent gives no text); word times from the
// alignment heads' cross-attention, trimmed to the sound so that no word spans a pause; and
// the spoken language from the language tokens' probabilities.

#include <atomic>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace pelmora::ml {

struct WhisperWord {
    std::string text;        // as spoken, punctuation attached, no surrounding spaces
    double start = 0;        // seconds from the start of the samples
    double end = 0;
    double probability = 0;  // mean of its tokens' probabilities
};

struct WhisperOptions {
    std::string language;    // "en", "fr"…; empty: detected from the first window
    bool wordTimes = true;   // false: words share their segment's time evenly
    // Beams searched at temperature 0 (1: greedy); the fallback temperatures sample.
    int beamSize = 5;
    const std::atomic<bool>* cancel = nullptr;
};

// What happened in one window, for tests and the benchmark.
struct WhisperWindowReport {
    double start = 0;
    double temperature = 0;
    double averageLogProbability = 0;
    double compressionRatio = 0;
    double noSpeechProbability = 0;
    bool silent = false;
};

struct WhisperResult {
    std::string language;
    std::vector<WhisperWord> words;
    std::vector<WhisperWindowReport> windows;
};

class WhisperModel {
public:
    // Loads a checkpoint folder. Throws ModelError.
    static std::shared_ptr<const WhisperModel> load(const std::filesystem::path& folder);
    ~WhisperModel();

    // 16 kHz mono samples to words. Throws ModelError (and std::runtime_error "Cancelled"
    // when the cancel flag is raised).
    WhisperResult transcribe(std::span<const float> samples, const WhisperOptions& options) const;

    // The languages of the first 30 s, most likely first, probabilities summing to 1.
    std::vector<std::pair<std::string, double>> detectLanguages(std::span<const float> samples) const;

    // The language codes the checkpoint has tokens for.
    std::vector<std::string> languages() const;
    bool speaks(const std::string& language) const;

    struct Parts;

private:
    explicit WhisperModel(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

// The length of text over the length of its zlib compression: high for text that repeats
// itself.
double compressionRatio(const std::string& text);

}  // namespace pelmora::ml
