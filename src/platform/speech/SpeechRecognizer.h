#pragma once
// The on-device speech recogniser behind transcription: which locales it has models for,
// which supported locale stands for an identifier, and the analysis of an audio file into
// runs of timed text. Transcription takes it as an interface so that other recognisers (and
// tests scripting languages this computer lacks) can stand in.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmora {

// A failure of the recogniser itself (model that won't load, audio file that won't read),
// with the recogniser's own description.
class SpeechError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The stretch of audio a run of text was heard in, in seconds from the start of the file.
struct SpeechTimeRange {
    double start = 0;
    double end = 0;

    bool operator==(const SpeechTimeRange&) const = default;
};

// One run of recognised text, as the recogniser delivers it: a word or a phrase.
struct SpeechRun {
    std::string text;
    std::optional<SpeechTimeRange> timeRange;  // absent when the recogniser gave none
    std::optional<double> confidence;          // 0…1; only when asked for

    bool operator==(const SpeechRun&) const = default;
};

// What the caller wants attached to each run.
struct SpeechAnalysisOptions {
    bool timeRanges = true;
    bool confidence = false;
};

class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;

    // The locales whose models are on this computer, as BCP-47 identifiers ("en-US"), in the
    // recogniser's own order. Empty when no model is installed.
    virtual std::vector<std::string> installedLocales() const = 0;

    // The supported locale that stands for an identifier ("en-GB" → "en-US"), or nothing when
    // the recogniser has no equivalent.
    virtual std::optional<std::string> supportedLocale(std::string_view identifier) const = 0;

    // Recognises the whole audio file in a supported locale and returns its runs in the order
    // they were recognised. Throws SpeechError when the model can't be loaded, the locale is
    // not supported or the file can't be read. Several analyses may run at once.
    virtual std::vector<SpeechRun> analyze(const std::filesystem::path& audioFile,
                                           const std::string& locale,
                                           const SpeechAnalysisOptions& options) const = 0;

    // The spoken languages of the audio file's start as (language code, probability) pairs,
    // most likely first, when the recogniser can tell them in one pass; empty when it can't
    // (detection then tries each installed language in turn).
    virtual std::vector<std::pair<std::string, double>> detectLanguages(
        const std::filesystem::path& audioFile) const {
        (void)audioFile;
        return {};
    }

    // Makes sure the model is on this computer, fetching it when it is missing, with the
    // fraction fetched so far; `cancel` (optional) stops it. Throws SpeechError on failure.
    // The default has nothing to install.
    virtual void installModel(const std::function<void(double fraction)>& progress,
                              const std::atomic<bool>* cancel) const {
        (void)progress;
        (void)cancel;
    }
};

// The recogniser of this computer, shared by every caller (PocketSphinx with the installed
// en-US model).
std::shared_ptr<const SpeechRecognizer> systemSpeechRecognizer();

}  // namespace pelmora
