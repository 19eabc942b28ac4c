#pragma once
// The translator of this computer: a neural model for the pairs one covers, Apertium for every
// other pair. The hub serves T5 here, trained to translate English into German and French
// (and Romanian, which the offered languages don't hold); Apertium keeps English to Spanish,
// its pairs from Spanish, and its routes through Spanish where no model goes direct.
//
// A neural pair counts as installed: its model is fetched from the hub on first use (with
// progress through prepareNeuralTranslation, else silently inside the first batch) and loaded
// once per process. Thread-safe; every translation blocks: call it off the main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/language/TranslationService.h"

namespace pelmora {

enum class TranslationEngine {
    neural,    // a model from the hub
    apertium,  // rule-based, Debian's pairs
    none,
};

// A translation model the settings offer.
struct TranslationModelOption {
    const char* label;           // "Fast"
    const char* repo;            // "google-t5/t5-small"
    std::int64_t downloadBytes;  // the checkpoint's files on the hub
};

// Fast (t5-small, the default) and Best (t5-base).
const std::vector<TranslationModelOption>& translationModelOptions();

// The hub repository of the neural translator. Safe from any thread; a change applies to the
// next session.
void setTranslationModelRepo(const std::string& repo);
std::string translationModelRepo();

// Whether a neural model translates the pair (canonical identifiers).
bool neuralTranslates(const std::string& source, const std::string& target);

// Whether the neural model is loaded in this process now; memory pressure releases it.
bool translationModelLoaded();

class NeuralTranslation : public TranslationService {
public:
    // The process-wide instance over ApertiumTranslation::shared(), never released.
    static NeuralTranslation& shared();

    TranslationAvailability availability(const std::string& source,
                                         const std::string& target) override;
    std::unique_ptr<TranslationSession> makeSession(const std::string& source,
                                                    const std::string& target) override;

    // What translates the pair here.
    TranslationEngine engine(const std::string& source, const std::string& target);

    // Fetches the pair's model when it is neural and not here yet, reporting the share
    // fetched; nothing for other pairs. Throws TranslationError (no network, cancelled).
    void prepare(const std::string& source, const std::string& target,
                 const std::function<void(double)>& progress,
                 const std::atomic<bool>* cancel = nullptr);
};

}  // namespace pelmora
