#pragma once
// The speech recogniser on OpenAI's Whisper checkpoints (safetensors, from the model hub or the
// user's own folder), run on the device by the model layer (src/platform/ml/whisper). One
// model speaks about a hundred languages; a locale counts as installed when its language is
// one of them and the model's files are on this computer.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/speech/SpeechRecognizer.h"

namespace pelmora {

namespace ml {
class WhisperModel;
}

// The file names a Whisper checkpoint needs (weights, configs, tokenizer files).
std::vector<std::string> whisperCheckpointFiles();

// The hub repository of the speech model the system recogniser uses ("openai/whisper-base"
// until Settings says otherwise). Safe to call from any thread; a change applies to the next
// transcription.
void setSpeechModelRepo(const std::string& repo);
std::string speechModelRepo();

// Whether the model of the folder is loaded in this process (memory pressure releases it
// until its next use).
bool speechModelLoaded(const std::filesystem::path& modelFolder);

// Whether Whisper speaks the language of a locale identifier ("fr-CA" → true).
bool whisperSpeaksLanguage(std::string_view identifier);

class WhisperRecognizer : public SpeechRecognizer {
public:
    // `modelFolder` holds the files of whisperCheckpointFiles(). The model is loaded on first
    // use and shared by every recogniser on the same folder; a folder that lacks a file, or
    // whose weights are corrupt, fails each analysis with a SpeechError naming the fault.
    explicit WhisperRecognizer(std::filesystem::path modelFolder);
    ~WhisperRecognizer() override;

    std::vector<std::string> installedLocales() const override;
    std::optional<std::string> supportedLocale(std::string_view identifier) const override;
    std::vector<SpeechRun> analyze(const std::filesystem::path& audioFile,
                                   const std::string& locale,
                                   const SpeechAnalysisOptions& options) const override;

    bool detectsLanguages() const override { return true; }

    // The spoken languages of the file's first 30 s, most likely first ("fr", 0.93), in one
    // pass of the model.
    std::vector<std::pair<std::string, double>> detectLanguages(
        const std::filesystem::path& audioFile) const override;

    const std::filesystem::path& modelFolder() const { return modelFolder_; }

private:
    std::shared_ptr<const ml::WhisperModel> model() const;

    std::filesystem::path modelFolder_;
};

}  // namespace pelmora
