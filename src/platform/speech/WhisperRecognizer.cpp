#include "platform/speech/WhisperRecognizer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>

namespace pelmora {

namespace {

std::mutex& repoLock() {
    static std::mutex lock;
    return lock;
}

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

std::string languagePart(std::string_view identifier) {
    std::string out(identifier.substr(0, identifier.find_first_of("-_")));
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

std::vector<std::string> whisperCheckpointFiles() {
    return {"config.json",  "generation_config.json", "preprocessor_config.json",
            "vocab.json",   "merges.txt",             "added_tokens.json",
            "model.safetensors"};
}

void setSpeechModelRepo(const std::string& repo) {
    std::lock_guard<std::mutex> guard(repoLock());
    repoName() = repo;
}

std::string speechModelRepo() {
    std::lock_guard<std::mutex> guard(repoLock());
    return repoName();
}

bool whisperSpeaksLanguage(std::string_view identifier) {
    std::string language = languagePart(identifier);
    // Cantonese is heard as Chinese by these checkpoints.
    if (language == "yue") language = "zh";
    return std::any_of(kLanguages.begin(), kLanguages.end(),
                       [&](const char* code) { return language == code; });
}

}  // namespace pelmora
