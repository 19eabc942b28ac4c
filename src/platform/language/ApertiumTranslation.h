#pragma once
// Translation on this computer with Apertium: the installed pairs are the mode files of its
// modes folder, and each direction runs as one persistent pipeline of Apertium's programs in
// null-flush mode (each text NUL-terminated on its standard input, each answer read up to the
// next NUL), started without a shell on first use and kept for the next batches.
//
// A pipeline that has died or stops answering is started again once for the batch; a second
// failure is the batch's error. Nothing can be downloaded here: a pair is `installed` when its
// mode exists, or when both legs through Spanish exist (English to French as English to
// Spanish, then Spanish to French), else `unsupported`.
//
// Thread-safe: batches of one direction run one after the other, directions in parallel. Every
// translation blocks: call it off the main thread.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/language/ApertiumPairs.h"
#include "platform/language/TranslationService.h"

namespace pelmora {

class ApertiumTranslation : public TranslationService {
public:
    struct Options {
        std::filesystem::path modes = defaultApertiumModes();
        // The longest wait for the next byte of an answer.
        std::chrono::milliseconds answerTimeout{20000};
    };

    // The process-wide instance over the system's modes, never released.
    static ApertiumTranslation& shared();

    ApertiumTranslation();
    explicit ApertiumTranslation(Options options);
    ~ApertiumTranslation() override;

    TranslationAvailability availability(const std::string& source,
                                         const std::string& target) override;
    // A session on the direction's persistent pipeline. Throws TranslationError when the pair is
    // not installed.
    std::unique_ptr<TranslationSession> makeSession(const std::string& source,
                                                    const std::string& target) override;

    // The language a pair without a mode of its own is translated through.
    static constexpr std::string_view pivotLanguage = "es";

    // The installed direction for the pair, or none.
    std::optional<ApertiumDirection> findDirection(const std::string& source,
                                                   const std::string& target) const;
    // The directions a translation of the pair runs through, in order: its own mode, else the
    // two legs through Spanish; empty when neither is installed.
    std::vector<ApertiumDirection> findRoute(const std::string& source,
                                             const std::string& target) const;

    // The texts translated by the direction's pipeline (NULs removed from them), one answer
    // each, in order. Throws TranslationError.
    std::vector<std::string> translate(const std::string& mode, const std::vector<std::string>& texts);

    // How many pipelines have been started so far.
    int spawnCount() const { return spawns_.load(); }
    // The processes of the direction's running pipeline; empty when none runs.
    std::vector<pid_t> processIds(const std::string& mode);

private:
    struct Direction;
    std::shared_ptr<Direction> direction(const std::string& mode);

    Options options_;
    std::mutex mutex_;  // guards directions_
    std::map<std::string, std::shared_ptr<Direction>> directions_;
    std::atomic<int> spawns_{0};
};

// A text made safe for Apertium's stream format: NULs removed, reserved characters escaped with
// a backslash, line breaks and tabs made spaces, and one closing blank (the analysers wait for
// the character after a word before they flush it).
std::string escapeApertiumText(std::string_view text);
// An answer made plain text again: escapes undone, the closing blank removed.
std::string unescapeApertiumText(std::string_view answer);

}  // namespace pelmora
