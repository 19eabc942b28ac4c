/*
 * Translates batches of texts through long-lived Apertium pipelines, one per mode. A session is
 * made with a route of one or two modes and passes its texts through them in turn. Each leg
 * escapes the texts, exchanges them with the mode's pipeline, started on first use, and unescapes
 * the answers. One lock guards the table of modes and another guards each mode's pipeline, so a
 * slow batch holds up only its own mode.
 */
#include "platform/language/ApertiumTranslation.h"

#include <string_view>

#include "platform/language/ApertiumMode.h"
#include "platform/language/ProcessPipeline.h"

namespace pelmora {

struct ApertiumTranslation::Direction {
    std::string mode;
    std::mutex mutex;  // one batch at a time
    std::unique_ptr<ProcessPipeline> pipeline;
};

namespace {

constexpr std::string_view reserved = "\\^$/@<>[]{}";

// Keeps only a reference to the service, which must therefore outlive the session. A failure in
// any leg leaves translations() as an exception, so no partial batch is returned.
class ApertiumSession : public TranslationSession {
public:
    ApertiumSession(ApertiumTranslation& service, std::vector<std::string> modes)
        : service_(service), modes_(std::move(modes)) {}

    std::vector<TranslationResponse> translations(
        const std::vector<TranslationRequest>& requests) override {
        std::vector<std::string> texts;
        texts.reserve(requests.size());
        for (const TranslationRequest& request : requests) texts.push_back(request.sourceText);
        // Through a middle language, the first leg's answers are the second leg's texts.
        std::vector<std::string> answers = std::move(texts);
        for (const std::string& mode : modes_) answers = service_.translate(mode, answers);
        std::vector<TranslationResponse> responses;
        responses.reserve(requests.size());
        // Pairs answers with requests by position, which relies on translate() giving one answer
        // per text in the same order.
        for (std::size_t i = 0; i < requests.size(); ++i)
            responses.push_back(
                {requests[i].sourceText, std::move(answers[i]), requests[i].clientIdentifier});
        return responses;
    }

private:
    ApertiumTranslation& service_;
    std::vector<std::string> modes_;
};

}  // namespace

// Makes one text a single message: "a/b", a tab and "c" become "a\/b c" and a closing newline.
std::string escapeApertiumText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        // The zero byte separates messages in the pipeline, so one inside a text would split it in
        // two and shift the answers after it.
        if (c == '\0') continue;
        if (c == '\n' || c == '\r' || c == '\t') {
            out += ' ';
            continue;
        }
        // The reserved characters are all ASCII, so the bytes of a multibyte UTF-8 character pass
        // through untouched.
        if (reserved.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    out += '\n';
    return out;
}

std::string unescapeApertiumText(std::string_view answer) {
    std::string out;
    out.reserve(answer.size());
    for (std::size_t i = 0; i < answer.size(); ++i) {
        // Skips the backslash and takes the next character literally, so an escaped backslash
        // gives one backslash. A lone one at the very end is kept.
        if (answer[i] == '\\' && i + 1 < answer.size()) ++i;
        out += answer[i];
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    // The trailing newline added by the escaping is gone here, and with it any spaces that ended
    // the text.
    return out;
}

ApertiumTranslation& ApertiumTranslation::shared() {
    // Never deleted, so no destructor runs at exit while other static objects or threads may still
    // use the service.
    static ApertiumTranslation* const instance = new ApertiumTranslation();
    return *instance;
}

ApertiumTranslation::ApertiumTranslation() : ApertiumTranslation(Options{}) {}

ApertiumTranslation::ApertiumTranslation(Options options) : options_(std::move(options)) {}

ApertiumTranslation::~ApertiumTranslation() = default;

std::optional<ApertiumDirection> ApertiumTranslation::findDirection(const std::string& source,
                                                                    const std::string& target) const {
    return findApertiumDirection(listApertiumDirections(options_.modes), source, target);
}

std::vector<ApertiumDirection> ApertiumTranslation::findRoute(const std::string& source,
                                                             const std::string& target) const {
    // The folder is listed anew on each call, so modes installed or removed meanwhile are noticed.
    // Both legs below are searched in this one listing.
    const std::vector<ApertiumDirection> directions = listApertiumDirections(options_.modes);
    if (std::optional<ApertiumDirection> direct = findApertiumDirection(directions, source, target))
        return {*direct};
    // With the middle language already at one end, a detour would need the direct mode that was
    // just not found.
    if (source == pivotLanguage || target == pivotLanguage) return {};
    std::optional<ApertiumDirection> in = findApertiumDirection(directions, source, pivotLanguage);
    std::optional<ApertiumDirection> out = findApertiumDirection(directions, pivotLanguage, target);
    if (!in || !out) return {};
    return {*in, *out};
}

TranslationAvailability ApertiumTranslation::availability(const std::string& source,
                                                          const std::string& target) {
    return findRoute(source, target).empty() ? TranslationAvailability::unsupported
                                             : TranslationAvailability::installed;
}

std::unique_ptr<TranslationSession> ApertiumTranslation::makeSession(const std::string& source,
                                                                     const std::string& target) {
    const std::vector<ApertiumDirection> route = findRoute(source, target);
    if (route.empty())
        throw TranslationError("Translation from " + source + " to " + target +
                               " is unavailable on this computer.");
    std::vector<std::string> modes;
    for (const ApertiumDirection& leg : route) modes.push_back(leg.mode);
    return std::make_unique<ApertiumSession>(*this, std::move(modes));
}

std::shared_ptr<ApertiumTranslation::Direction> ApertiumTranslation::direction(
    const std::string& mode) {
    std::lock_guard lock(mutex_);
    // Creates an empty slot for a new mode. The table's lock is released on return, before the
    // caller takes the mode's own lock; the shared pointer keeps the entry alive meanwhile.
    std::shared_ptr<Direction>& slot = directions_[mode];
    if (!slot) {
        slot = std::make_shared<Direction>();
        slot->mode = mode;
    }
    return slot;
}

std::vector<pid_t> ApertiumTranslation::processIds(const std::string& mode) {
    const std::shared_ptr<Direction> d = direction(mode);
    // The same lock as a batch takes, so this waits until a running translation of the mode has
    // ended.
    std::lock_guard lock(d->mutex);
    if (!d->pipeline) return {};
    return d->pipeline->processIds();
}

std::vector<std::string> ApertiumTranslation::translate(const std::string& mode,
                                                        const std::vector<std::string>& texts) {
    if (texts.empty()) return {};
    const std::shared_ptr<Direction> d = direction(mode);
    std::lock_guard lock(d->mutex);
    std::vector<std::string> messages;
    messages.reserve(texts.size());
    for (const std::string& text : texts) messages.push_back(escapeApertiumText(text));

    std::string lastError;
    // The second attempt starts a fresh pipeline and sends the whole batch again, so a process
    // that died or stalled once doesn't fail the request.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (!d->pipeline || !d->pipeline->isRunning()) {
                // Drops the stopped pipeline before the mode file is read, so a failure there
                // leaves no dead one behind.
                d->pipeline.reset();
                const std::optional<std::vector<ArgumentVector>> stages =
                    readApertiumModeFile(options_.modes / (mode + ".mode"));
                if (!stages)
                    throw TranslationError("The translation mode " + mode +
                                           " is unavailable on this computer.");
                ++spawns_;
                d->pipeline = ProcessPipeline::start(*stages);
            }
            std::vector<std::string> answers =
                d->pipeline->exchange(messages, '\0', options_.answerTimeout);
            for (std::string& answer : answers) answer = unescapeApertiumText(answer);
            return answers;
        } catch (const ProcessPipeline::Failure& failure) {
            // A pipeline in an unknown state is never used again.
            d->pipeline.reset();
            lastError = failure.what();
            // Starting the same programs again would most likely fail alike, so only failures
            // after a start are retried.
            if (failure.kind == ProcessPipeline::Failure::Kind::couldNotStart) break;
        }
    }
    throw TranslationError("The translator couldn't finish: " + lastError);
}

}  // namespace pelmora
