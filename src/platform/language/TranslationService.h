#pragma once
// On-device translation between pairs of languages: whether a pair can be translated here, and
// sessions that translate batches of texts. The one real backend is Apertium
// (ApertiumTranslation.h); tests may script a service of their own.
//
// Identifiers are the canonical ones of the translator ("en", "pt-BR", "nb", "zh-Hans").

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelmora {

enum class TranslationAvailability {
    installed,    // both languages are here: a session can translate now
    supported,    // translatable once a language is downloaded (never the case here)
    unsupported,  // this computer cannot translate the pair
};

// A failure of the translation backend (a pair that is not installed, a translator that died
// or stopped answering); its text is for the user.
class TranslationError : public std::runtime_error {
public:
    explicit TranslationError(const std::string& message) : std::runtime_error(message) {}
};

struct TranslationRequest {
    std::string sourceText;
    std::optional<std::string> clientIdentifier;
};

struct TranslationResponse {
    std::string sourceText;
    std::string targetText;
    std::optional<std::string> clientIdentifier;
};

// One direction's translator. Blocks while it translates: call it off the main thread.
class TranslationSession {
public:
    virtual ~TranslationSession() = default;
    // The answers to the requests (one each, in order, for the real backend). Throws
    // TranslationError.
    virtual std::vector<TranslationResponse> translations(
        const std::vector<TranslationRequest>& requests) = 0;
};

class TranslationService {
public:
    virtual ~TranslationService() = default;
    // Never fails.
    virtual TranslationAvailability availability(const std::string& source,
                                                 const std::string& target) = 0;
    // A session for a pair whose languages are installed; throws TranslationError for any other.
    virtual std::unique_ptr<TranslationSession> makeSession(const std::string& source,
                                                            const std::string& target) = 0;
};

}  // namespace pelmora
