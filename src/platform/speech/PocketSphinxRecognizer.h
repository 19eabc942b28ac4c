#pragma once
// The speech recogniser of this computer on PocketSphinx with the US English model of the
// Debian package. English in any region is recognised with that model.

#include <filesystem>

#include "platform/speech/SpeechRecognizer.h"

namespace pelmora {

class PocketSphinxRecognizer : public SpeechRecognizer {
public:
    // `modelFolder` holds "en-us/en-us" (acoustic model), "en-us/en-us.lm.bin" and
    // "en-us/cmudict-en-us.dict", as the pocketsphinx-en-us package installs them.
    explicit PocketSphinxRecognizer(std::filesystem::path modelFolder = defaultModelFolder());

    // The model folder PocketSphinx was built with.
    static std::filesystem::path defaultModelFolder();

    std::vector<std::string> installedLocales() const override;
    std::optional<std::string> supportedLocale(std::string_view identifier) const override;
    std::vector<SpeechRun> analyze(const std::filesystem::path& audioFile,
                                   const std::string& locale,
                                   const SpeechAnalysisOptions& options) const override;

private:
    bool hasModel() const;

    std::filesystem::path modelFolder_;
};

}  // namespace pelmora
