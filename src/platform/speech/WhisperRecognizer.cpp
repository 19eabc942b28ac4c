/*
 * Transcribes audio files with a Whisper checkpoint and keeps one loaded model for the process.
 * WhisperRecognizer works on a fixed folder: it checks the files, takes the model from the shared
 * slot, reads the audio as mono samples at the model's rate and turns the resulting words into
 * runs. HubWhisperRecognizer, which systemSpeechRecognizer() hands out, looks up the folder of the
 * chosen repository on each call and passes the work to a temporary WhisperRecognizer. The
 * repository name and the model slot are shared state, each behind its own mutex. Failures of the
 * model, the audio reader and the hub leave as SpeechError.
 */
#include "platform/speech/WhisperRecognizer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <limits>
#include <mutex>

#include "platform/core/CachePurges.h"
#include "platform/media/AudioReader.h"
#include "platform/ml/ModelError.h"
#include "platform/ml/hub/ModelHub.h"
#include "platform/ml/whisper/WhisperFeatures.h"
#include "platform/ml/whisper/WhisperModel.h"

namespace pelmora {

namespace {

// Guards repoName(). Both are function statics, so they exist from their first use whatever the
// order of static initialisation.
std::mutex& repoLock() {
    static std::mutex lock;
    return lock;
}

// Gives out a reference, so the caller must hold repoLock() for as long as it uses it.
std::string& repoName() {
    static std::string repo = "openai/whisper-base";
    return repo;
}

// The languages of the multilingual checkpoints, in the order of their language tokens.
constexpr std::array<const char*, 99> kLanguages = {
    "en", "zh", "de", "es", "ru", "ko", "fr", "ja", "pt", "tr", "pl", "ca", "nl", "ar", "sv",
    "it", "id", "hi", "fi", "vi", "he", "uk", "el", "ms", "cs", "ro", "da", "hu", "ta", "no",
    "th", "ur", "hr", "bg", "lt", "la", "mi", "ml", "cy", "sk", "te", "fa", "lv", "bn", "sr",
    "az", "sl", "kn", "et", "mk", "br", "eu", "is", "hy", "ne", "mn", "bs", "kk", "sq", "sw",
    "gl", "mr", "pa", "si", "km", "sn", "yo", "so", "af", "oc", "ka", "be", "tg", "sd", "gu",
    "am", "yi", "lo", "uz", "fo", "ht", "ps", "tk", "nn", "mt", "sa", "lb", "my", "bo", "tl",
    "mg", "as", "tt", "haw", "ln", "ha", "ba", "jw", "su"};

// "PT_br" gives "pt". An identifier without a separator is taken whole, as find_first_of then
// returns npos.
std::string languagePart(std::string_view identifier) {
    std::string out(identifier.substr(0, identifier.find_first_of("-_")));
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

// These names decide both what counts as installed and what installModel() fetches, so a name
// added here makes a folder without that file incomplete.
std::vector<std::string> whisperCheckpointFiles() {
    return {"config.json",  "generation_config.json", "preprocessor_config.json",
            "vocab.json",   "merges.txt",             "added_tokens.json",
            "model.safetensors"};
}

// Only stores the name: nothing is fetched or loaded here. A model already loaded stays in the
// shared slot until another folder is asked for or a purge releases it.
void setSpeechModelRepo(const std::string& repo) {
    std::lock_guard<std::mutex> guard(repoLock());
    repoName() = repo;
}

// Returns a copy, so the lock needn't be held while the caller uses the name.
std::string speechModelRepo() {
    std::lock_guard<std::mutex> guard(repoLock());
    return repoName();
}

// Looks at the language alone and ignores the region. "zh-TW" is accepted through "zh", while
// "yue-CN" is refused because "yue" isn't in the table; an empty identifier matches nothing.
bool whisperSpeaksLanguage(std::string_view identifier) {
    const std::string language = languagePart(identifier);
    return std::any_of(kLanguages.begin(), kLanguages.end(),
                       [&](const char* code) { return language == code; });
}

namespace {

// The common transcription locales (sound/TranscriberLocales.h, in its order): those whose
// language the model speaks count as installed with it.
constexpr std::array<const char*, 35> kCommonLocales = {
    "en-US", "en-GB", "en-AU", "en-CA", "en-IN", "fr-FR", "fr-CA", "fr-BE", "fr-CH",
    "es-ES", "es-MX", "es-US", "es-CL", "de-DE", "de-AT", "de-CH", "it-IT", "pt-BR",
    "pt-PT", "ja-JP", "ko-KR", "zh-CN", "zh-TW", "zh-HK", "yue-CN", "hi-IN", "bn-IN",
    "gu-IN", "kn-IN", "ml-IN", "mr-IN", "pa-IN", "ta-IN", "te-IN", "ur-IN"};

// Accepts 1 to 64 ASCII letters, digits, hyphens and underscores. Needed beside the language
// check, which reads only the first piece: "fr-CA/x" has the language "fr" but fails here on the
// slash.
bool isIdentifier(std::string_view identifier) {
    if (identifier.empty() || identifier.size() > 64) return false;
    return std::all_of(identifier.begin(), identifier.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x80 && std::isalnum(u)) || c == '-' || c == '_';
    });
}

// Checks that the files are there, not what they contain; damaged weights show only when the model
// is loaded. A file that can't be examined counts as missing, since the error_code overload
// doesn't throw.
bool holdsCheckpoint(const std::filesystem::path& folder) {
    std::error_code error;
    for (const std::string& file : whisperCheckpointFiles()) {
        if (!std::filesystem::is_regular_file(folder / file, error)) return false;
    }
    return true;
}

// One model per process: the last folder used stays loaded and is shared by every caller
// (its weights are read-only); another folder replaces it. Memory pressure releases it: the
// transcriptions under way keep theirs, and the next use loads it again.
struct LoadedModel {
    std::mutex lock;
    std::filesystem::path folder;
    std::shared_ptr<const ml::WhisperModel> model;

    void release() {
        // Declared outside the locked block so that the weights, if this was their last owner, are
        // freed after the mutex is released.
        std::shared_ptr<const ml::WhisperModel> dropped;
        {
            std::lock_guard<std::mutex> guard(lock);
            dropped = std::move(model);
            // Cleared together with the model, so the slot doesn't name a folder it no longer
            // holds.
            folder.clear();
        }
    }
};

LoadedModel& loadedModel() {
    // The initialiser runs once even when several threads arrive together, so the purge is
    // registered once. The object is never deleted because the purge callback keeps its raw
    // pointer.
    static LoadedModel* made = [] {
        auto* loaded = new LoadedModel;  // lives with the process, as the purge does
        CachePurges::shared().fill(CacheSlot::speechModel, [loaded](PurgeLevel) { loaded->release(); });
        return loaded;
    }();
    return *made;
}

// The mutex stays held during the load: a second caller for the same folder waits and then gets
// the same model instead of loading it twice. A purge or speechModelLoaded() waits just as long.
// Folders are compared as paths, so another spelling of the same folder loads the model again.
std::shared_ptr<const ml::WhisperModel> sharedModel(const std::filesystem::path& folder) {
    LoadedModel& loaded = loadedModel();
    std::lock_guard<std::mutex> guard(loaded.lock);
    if (loaded.model && loaded.folder == folder) return loaded.model;
    // Dropped before the load, so the slot doesn't keep the old weights in memory beside the new
    // ones. If the load throws, the slot stays empty and the next call tries again, whatever
    // `folder` still says.
    loaded.model.reset();
    try {
        loaded.model = ml::WhisperModel::load(folder);
    } catch (const ml::ModelError& error) {
        throw SpeechError(std::string("The speech model can't be used: ") + error.what());
    }
    loaded.folder = folder;
    return loaded.model;
}

// `seconds` of 0 or less reads the whole file; otherwise reading stops at that many seconds' worth
// of samples. A file without samples gives an empty vector, not an error.
std::vector<float> readSamples(const std::filesystem::path& audioFile, double seconds) {
    std::vector<float> samples;
    try {
        const std::unique_ptr<AudioReader> reader =
            AudioReader::open(audioFile, {ml::kWhisperRate, 1, std::nullopt});
        const auto limit = seconds > 0 ? static_cast<std::size_t>(seconds * ml::kWhisperRate)
                                       : std::numeric_limits<std::size_t>::max();
        std::vector<float> chunk(8192);
        while (samples.size() < limit) {
            const std::size_t count = reader->read(chunk.data(), chunk.size());
            if (count == 0) break;
            // Cuts the last chunk to the limit: with a limit of 10000 and full reads, the first
            // pass adds 8192 samples and the second 1808.
            samples.insert(samples.end(), chunk.begin(),
                           chunk.begin() + static_cast<std::ptrdiff_t>(
                                               std::min(count, limit - samples.size())));
        }
    } catch (const MediaError& error) {
        throw SpeechError(std::string("Couldn't read the audio file: ") + error.what());
    }
    return samples;
}

std::vector<std::string> localesFor(bool installed) {
    std::vector<std::string> out;
    if (!installed) return out;
    for (const char* locale : kCommonLocales) {
        // Drops "yue-CN", the one common locale whose language isn't in kLanguages.
        if (whisperSpeaksLanguage(locale)) out.emplace_back(locale);
    }
    return out;
}

// Returns the identifier as it was given, region and case included: "en-GB" stays "en-GB" and
// isn't mapped to another English locale.
std::optional<std::string> whisperLocale(std::string_view identifier) {
    if (!isIdentifier(identifier) || !whisperSpeaksLanguage(identifier)) return std::nullopt;
    return std::string(identifier);
}

}  // namespace

// Only looks into the slot and never loads. While a load is under way it waits for the mutex.
bool speechModelLoaded(const std::filesystem::path& modelFolder) {
    LoadedModel& loaded = loadedModel();
    std::lock_guard<std::mutex> guard(loaded.lock);
    return loaded.model && loaded.folder == modelFolder;
}

WhisperRecognizer::WhisperRecognizer(std::filesystem::path modelFolder)
    : modelFolder_(std::move(modelFolder)) {}

WhisperRecognizer::~WhisperRecognizer() = default;

// The files are checked on each call, even when the model is already in memory, so a folder that
// has lost one of them stops working at once.
std::shared_ptr<const ml::WhisperModel> WhisperRecognizer::model() const {
    if (!holdsCheckpoint(modelFolder_)) {
        throw SpeechError("The speech model in " + modelFolder_.string() +
                          " is incomplete: fetch it again");
    }
    return sharedModel(modelFolder_);
}

std::vector<std::string> WhisperRecognizer::installedLocales() const {
    return localesFor(holdsCheckpoint(modelFolder_));
}

std::optional<std::string> WhisperRecognizer::supportedLocale(std::string_view identifier) const {
    return whisperLocale(identifier);
}

std::vector<SpeechRun> WhisperRecognizer::analyze(const std::filesystem::path& audioFile,
                                                  const std::string& locale,
                                                  const SpeechAnalysisOptions& options) const {
    // Checked before the model is fetched from the slot, so an unsupported locale doesn't cost a
    // load.
    if (!whisperLocale(locale)) throw SpeechError("No speech model for " + locale);
    // This pointer keeps the weights alive to the end of the call, even if a purge empties the
    // slot or another folder replaces the model meanwhile.
    const std::shared_ptr<const ml::WhisperModel> whisper = model();
    const std::vector<float> samples = readSamples(audioFile, 0);
    ml::WhisperOptions settings;
    // The model is told the language only: "fr-CA" becomes "fr".
    settings.language = languagePart(locale);
    // Word times are requested only when the caller wants them; without them the runs leave
    // timeRange absent.
    settings.wordTimes = options.timeRanges;
    ml::WhisperResult result;
    try {
        result = whisper->transcribe(samples, settings);
    } catch (const ml::ModelError& error) {
        throw SpeechError(std::string("The speech model failed: ") + error.what());
    }
    std::vector<SpeechRun> runs;
    runs.reserve(result.words.size());
    // One run per word, in the model's order. The text is moved out, which is fine as `result`
    // isn't read again.
    for (ml::WhisperWord& word : result.words) {
        SpeechRun run;
        run.text = std::move(word.text);
        if (options.timeRanges) run.timeRange = SpeechTimeRange{word.start, word.end};
        // Keeps the 0…1 range that SpeechRun promises: 1.02 would become 1.0.
        if (options.confidence) run.confidence = std::clamp(word.probability, 0.0, 1.0);
        runs.push_back(std::move(run));
    }
    return runs;
}

std::vector<std::pair<std::string, double>> WhisperRecognizer::detectLanguages(
    const std::filesystem::path& audioFile) const {
    const std::shared_ptr<const ml::WhisperModel> whisper = model();
    // Limits the reading to 30 seconds, so a long recording isn't decoded in full just to tell its
    // language.
    const std::vector<float> samples = readSamples(audioFile, 30);
    try {
        return whisper->detectLanguages(samples);
    } catch (const ml::ModelError& error) {
        throw SpeechError(std::string("The speech model failed: ") + error.what());
    }
}

namespace {

// The recogniser of this computer: Whisper with the chosen checkpoint, fetched from the hub
// (or found in the user's model folder) on first use.
class HubWhisperRecognizer : public SpeechRecognizer {
public:
    std::vector<std::string> installedLocales() const override {
        return localesFor(local().has_value());
    }

    std::optional<std::string> supportedLocale(std::string_view identifier) const override {
        return whisperLocale(identifier);
    }

    std::vector<SpeechRun> analyze(const std::filesystem::path& audioFile,
                                   const std::string& locale,
                                   const SpeechAnalysisOptions& options) const override {
        // The temporary recogniser holds only a path. The weights live in the shared slot, so
        // making one per call doesn't reload them. Nothing is fetched here: folder() throws when
        // the model isn't on this computer.
        return WhisperRecognizer(folder()).analyze(audioFile, locale, options);
    }

    bool detectsLanguages() const override { return true; }

    std::vector<std::pair<std::string, double>> detectLanguages(
        const std::filesystem::path& audioFile) const override {
        const std::optional<std::filesystem::path> found = local();
        // A missing model gives an empty list, the interface's sign for "can't tell", where
        // analyze() would throw.
        if (!found) return {};
        return WhisperRecognizer(*found).detectLanguages(audioFile);
    }

    void installModel(const std::function<void(double fraction)>& progress,
                      const std::atomic<bool>* cancel) const override {
        // Read once, so a change of the setting during the fetch doesn't affect the fetch under
        // way.
        const std::string repo = speechModelRepo();
        try {
            ml::ensureModelFiles(
                repo, whisperCheckpointFiles(),
                [&](const ml::ModelFetchProgress& fetched) {
                    // An empty `progress` is allowed, and an unknown total of 0 is skipped, as it
                    // would divide by zero. 150 of 200 bytes reports 0.75.
                    if (progress && fetched.totalBytes > 0) {
                        progress(std::clamp(double(fetched.doneBytes) / double(fetched.totalBytes),
                                            0.0, 1.0));
                    }
                },
                cancel);
        } catch (const ml::ModelHubError& error) {
            throw SpeechError(error.what());
        }
    }

private:
    // Asks for the repository name each time instead of keeping it, which lets a new setting take
    // effect with the next call.
    static std::optional<std::filesystem::path> local() {
        return ml::localModelFiles(speechModelRepo(), whisperCheckpointFiles());
    }

    static std::filesystem::path folder() {
        const std::optional<std::filesystem::path> found = local();
        if (!found) {
            throw SpeechError("The speech model " + speechModelRepo() +
                              " isn't on this computer yet. Connect to the internet and "
                              "transcribe again to fetch it.");
        }
        return *found;
    }
};

}  // namespace

std::shared_ptr<const SpeechRecognizer> systemSpeechRecognizer() {
    // One instance serves the whole process. It has no fields of its own; what it shares sits
    // behind repoLock() and the model slot.
    static const std::shared_ptr<const SpeechRecognizer> shared =
        std::make_shared<HubWhisperRecognizer>();
    return shared;
}

}  // namespace pelmora
