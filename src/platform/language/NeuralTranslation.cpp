/*
 * Chooses between a T5 model and Apertium for a language pair and runs the T5 side. A neural
 * session finds or fetches the checkpoint files, takes the process's one cached model and
 * translates the batch with it; other pairs are handed to the shared Apertium instance. The
 * repository name and the cached model are shared state, each behind its own mutex. Errors from
 * the hub and the model leave as TranslationError.
 */
#include "platform/language/NeuralTranslation.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "platform/core/CachePurges.h"
#include "platform/language/ApertiumTranslation.h"
#include "platform/ml/ModelError.h"
#include "platform/ml/hub/ModelHub.h"
#include "platform/ml/t5/T5Translator.h"

namespace pelmora {

namespace {

std::mutex& modelRepoLock() {
    static std::mutex lock;
    return lock;
}

std::string& modelRepoName() {
    // t5-small: 60 captions within seconds on two cores; t5-base reads a little better at three
    // times the time and size.
    static std::string repo = "google-t5/t5-small";
    return repo;
}

// One model per process: the last folder used stays loaded and is shared by every session.
// Memory pressure releases it: translations under way keep theirs, the next one loads it again.
struct LoadedTranslator {
    // Guards both fields below, which change together.
    std::mutex lock;
    std::filesystem::path folder;
    std::shared_ptr<const ml::T5Translator> translator;

    void release() {
        // Declared before the guard, so it is destroyed after the guard: if this was the last
        // reference, the model's memory is freed with the lock already released.
        std::shared_ptr<const ml::T5Translator> dropped;
        std::lock_guard guard(lock);
        dropped = std::move(translator);
        folder.clear();
    }
};

LoadedTranslator& loadedTranslator() {
    // The initialiser runs once even when threads race for it, so the purge is registered a single
    // time.
    static LoadedTranslator* made = [] {
        auto* loaded = new LoadedTranslator;  // lives with the process, as the purge does
        CachePurges::shared().fill(CacheSlot::translationModel,
                                   [loaded](PurgeLevel) { loaded->release(); });
        return loaded;
    }();
    return *made;
}

std::shared_ptr<const ml::T5Translator> sharedTranslator(const std::filesystem::path& folder) {
    LoadedTranslator& loaded = loadedTranslator();
    // Held while loading, so sessions that arrive together wait for one load instead of each
    // making their own.
    std::lock_guard guard(loaded.lock);
    if (loaded.translator && loaded.folder == folder) return loaded.translator;
    // Drops the cache's old model before loading the next, so the cache never holds two. If
    // loading throws, the translator stays null and the stale folder does no harm, as the test
    // above checks the translator first.
    loaded.translator.reset();
    try {
        loaded.translator = ml::T5Translator::load(folder);
    } catch (const ml::ModelError& error) {
        throw TranslationError(std::string("The translation model can't be used: ") + error.what());
    }
    loaded.folder = folder;
    return loaded.translator;
}

std::filesystem::path fetchModel(const std::string& repo, const std::function<void(double)>& progress,
                                 const std::atomic<bool>* cancel) {
    try {
        return ml::ensureModelFiles(
            repo, ml::t5CheckpointFiles(),
            [&](const ml::ModelFetchProgress& fetched) {
                // No report while the total is unknown, which also avoids dividing by zero; 50 of
                // 200 bytes reports 0.25.
                if (progress && fetched.totalBytes > 0)
                    progress(std::clamp(double(fetched.doneBytes) / double(fetched.totalBytes), 0.0, 1.0));
            },
            cancel);
    } catch (const ml::ModelHubError& error) {
        throw TranslationError(error.what());
    }
}

class NeuralSession : public TranslationSession {
public:
    NeuralSession(std::string repo, std::string target) : repo_(std::move(repo)), target_(std::move(target)) {}

    std::vector<TranslationResponse> translations(
        const std::vector<TranslationRequest>& requests) override {
        std::vector<std::string> texts;
        texts.reserve(requests.size());
        for (const TranslationRequest& request : requests) texts.push_back(request.sourceText);
        // An empty batch returns before any model is looked for, fetched or loaded.
        if (texts.empty()) return {};
        std::optional<std::filesystem::path> folder = ml::localModelFiles(repo_, ml::t5CheckpointFiles());
        // Fetched here when nobody prepared it; the hub's message says what is missing.
        if (!folder) folder = fetchModel(repo_, {}, nullptr);
        std::vector<std::string> answers;
        try {
            // The returned shared pointer lives until this statement ends, so a purge during the
            // translation takes away the cache's reference and not the model in use.
            answers = sharedTranslator(*folder)->translate(texts, target_);
        } catch (const ml::ModelError& error) {
            throw TranslationError(std::string("The translation model failed: ") + error.what());
        }
        std::vector<TranslationResponse> responses;
        responses.reserve(requests.size());
        // Answers are paired with requests by index, which relies on the translator giving one
        // answer per text in the same order.
        for (std::size_t i = 0; i < requests.size(); ++i)
            responses.push_back({requests[i].sourceText, std::move(answers[i]), requests[i].clientIdentifier});
        return responses;
    }

private:
    std::string repo_;
    std::string target_;
};

}  // namespace

const std::vector<TranslationModelOption>& translationModelOptions() {
    // Sizes of the checkpoints' files as the hub serves them.
    static const std::vector<TranslationModelOption> options = {
        {"Fast", "google-t5/t5-small", 243'000'000},
        {"Best", "google-t5/t5-base", 892'000'000},
    };
    return options;
}

void setTranslationModelRepo(const std::string& repo) {
    std::lock_guard guard(modelRepoLock());
    modelRepoName() = repo;
}

std::string translationModelRepo() {
    std::lock_guard guard(modelRepoLock());
    return modelRepoName();
}

bool translationModelLoaded() {
    // Takes the same lock as loading does, so a call made during a load waits for it to finish.
    LoadedTranslator& loaded = loadedTranslator();
    std::lock_guard guard(loaded.lock);
    return loaded.translator != nullptr;
}

bool neuralTranslates(const std::string& source, const std::string& target) {
    // The source must be exactly "en"; "en-US" does not match and falls through to Apertium.
    return source == "en" && ml::t5TargetName(target).has_value();
}

NeuralTranslation& NeuralTranslation::shared() {
    static NeuralTranslation* const instance = new NeuralTranslation();
    return *instance;
}

TranslationEngine NeuralTranslation::engine(const std::string& source, const std::string& target) {
    // Asked first, so a pair that both engines cover goes to the neural one.
    if (neuralTranslates(source, target)) return TranslationEngine::neural;
    if (ApertiumTranslation::shared().availability(source, target) == TranslationAvailability::installed)
        return TranslationEngine::apertium;
    return TranslationEngine::none;
}

TranslationAvailability NeuralTranslation::availability(const std::string& source,
                                                        const std::string& target) {
    if (neuralTranslates(source, target)) return TranslationAvailability::installed;
    return ApertiumTranslation::shared().availability(source, target);
}

std::unique_ptr<TranslationSession> NeuralTranslation::makeSession(const std::string& source,
                                                                   const std::string& target) {
    if (neuralTranslates(source, target))
        return std::make_unique<NeuralSession>(translationModelRepo(), target);
    return ApertiumTranslation::shared().makeSession(source, target);
}

void NeuralTranslation::prepare(const std::string& source, const std::string& target,
                                const std::function<void(double)>& progress,
                                const std::atomic<bool>* cancel) {
    if (!neuralTranslates(source, target)) return;
    // Read once, so the check and the fetch concern the same repository even if the setting
    // changes in between.
    const std::string repo = translationModelRepo();
    // With the files already here the progress callback is never called; a caller must not wait
    // for a final 1.0.
    if (ml::localModelFiles(repo, ml::t5CheckpointFiles())) return;
    fetchModel(repo, progress, cancel);
}

}  // namespace pelmora
