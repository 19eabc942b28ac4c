/*
 * Writes a carousel script with the on-device language model and turns its failures into messages
 * for the user. Both public overloads run one coroutine, which checks the model and the language,
 * then loops: start a conversation, ask under a schema, read the answer strictly. A failure is
 * classified, and its kind decides whether the loop shortens the source, waits and asks again, or
 * ends with an AIError. The source budgets shrink and the retry count grows over the whole run;
 * neither starts afresh. The names in the schema and the keys in readAnswer have to change
 * together.
 */
#include <utility>

#include "cloud/CarouselCharacters.h"
#include "cloud/CarouselWriter.h"
#include "cloud/OnDeviceModel.h"
#include "model/AIError.h"
#include "platform/core/Pause.h"
#include "platform/language/TextPattern.h"

namespace pelmora::CarouselWriter {

using namespace carousel;

namespace {

using Json = nlohmann::json;
using Availability = OnDeviceLanguageModel::Availability;
using Kind = ModelErrorClass::Kind;

// The texts name this computer where the model's own platform named its maker and machine.
std::string unavailableReason(Availability availability) {
    // Without a default case, a value that isn't listed falls through to the general sentence
    // after the switch, as `other` does.
    switch (availability) {
        case Availability::available:
            return {};
        case Availability::deviceNotEligible:
            return "This computer can't run the on-device writing model.";
        case Availability::notEnabled:
            return "Turn on the on-device writing model in Settings to write on this computer.";
        case Availability::modelNotReady:
            return "The on-device writing model is still downloading. Try again in a few "
                   "minutes.";
        case Availability::other:
            break;
    }
    return "The on-device writing model isn't available on this computer.";
}

std::string unsupportedLanguageMessage(const std::string& language) {
    return "The on-device model doesn't write " + languageName(language) +
           " yet. Use Claude, or your own text.";
}

// No word bounds here: the length of the caption is asked for in its description alone.
Json textSchema() {
    return {{"type", "string"}};
}

// Text of at least the fewest words its description asks for. The most is asked for only:
// held to it, a small model glues the words it has left ("yousavemoney") or trails off.
Json wordsSchema(int minimum) {
    return {{"type", "string"}, {"minimumWords", minimum}};
}

// A title is held to its most words too: a few words in, a small model ends a title where it
// is stopped.
Json titleSchema(int minimum, int maximum) {
    return {{"type", "string"}, {"minimumWords", minimum}, {"maximumWords", maximum}};
}

// Properties are entries of an array that carry their own name. A nlohmann::json object sorts its
// keys, so the array is what keeps the hook ahead of the points and the caption.
Json property(const char* name, std::string description, Json schema) {
    return {{"name", name}, {"description", std::move(description)}, {"schema", std::move(schema)}};
}

// A value of the content, or a failure as when the platform can't read it.
const Json& member(const Json& content, const char* key) {
    const auto found = content.is_object() ? content.find(key) : content.end();
    if (!content.is_object() || found == content.end())
        throw std::runtime_error(std::string("The answer has no \"") + key + "\".");
    // The reference points into `content`, which has to outlive it.
    return *found;
}

// An empty string passes; a missing member or another type throws.
std::string readText(const Json& content, const char* key) {
    const Json& value = member(content, key);
    if (!value.is_string())
        throw std::runtime_error(std::string("The answer's \"") + key + "\" is not text.");
    return value.get<std::string>();
}

// Stricter than the reading of Claude's answer: one missing or mistyped member throws.
// writeOnDeviceWith catches that error like one from the model, so a malformed answer leads to
// another attempt as long as retries are left.
CarouselScript readAnswer(const Json& content, const Brief& brief) {
    const Json& list = member(content, "points");
    if (!list.is_array()) throw std::runtime_error("The answer's \"points\" is not a list.");
    std::vector<Point> points;
    for (const Json& p : list) points.push_back({readText(p, "title"), readText(p, "text")});
    std::string hook = readText(content, "hook");
    std::string promise = readText(content, "promise");
    std::string callToAction = readText(content, "callToAction");
    std::string caption = readText(content, "caption");
    const Json& tags = member(content, "hashtags");
    if (!tags.is_array()) throw std::runtime_error("The answer's \"hashtags\" is not a list.");
    std::vector<std::string> hashtags;
    for (const Json& t : tags) {
        if (!t.is_string()) throw std::runtime_error("A hashtag is not text.");
        hashtags.push_back(t.get<std::string>());
    }
    return buildScript(hook, promise, points, callToAction, caption, hashtags, brief);
}

bool containsIgnoringCase(const std::string& text, std::string_view part) {
    // Both sides are lower-cased, so `part` may be given in any case.
    const std::u16string haystack = lowercased(toUtf16(text));
    return haystack.find(lowercased(toUtf16(part))) != std::u16string::npos;
}

// The brief and the progress callback are held by value in the coroutine's frame. The scheduler is
// only pointed to and has to live until the task ends.
Task<CarouselScript> writeOnDeviceWith(Brief brief, Scheduler* scheduler,
                                       std::function<void(int tokens)> progress) {
    // Holding the shared pointer keeps the model alive through the suspensions below.
    const std::shared_ptr<OnDeviceLanguageModel> model = onDeviceModel();
    // The check fetches the model for itself, so both its result and the pointer held here are
    // tested.
    const OnDeviceCheck check = checkOnDeviceModel();
    if (!model || !check.available) throw AIError(check.reason);
    if (!model->supportsLanguage(brief.language))
        throw AIError(unsupportedLanguageMessage(brief.language));

    const Json schema = onDeviceSchema(brief);
    const OnDeviceGenerationOptions options;
    // The front entry is the budget in use; the list keeps at least one entry.
    std::vector<std::size_t> budgets = sourceBudgets(brief);
    // Counted over the whole run: a switch to a smaller budget doesn't give new retries.
    int retries = 0;
    const CancelToken cancel = co_await currentCancellation();
    const std::string system = instructions(brief);
    for (;;) {
        std::exception_ptr failure;
        try {
            // A new conversation for every attempt: nothing of an earlier one carries over.
            std::shared_ptr<OnDeviceConversation> conversation = model->startConversation(system);
            if (progress) conversation->setProgress(progress);
            // The prompt is built again on each attempt because the front budget may have changed
            // since the last one.
            Task<Json> answering =
                conversation->respond(prompt(brief, budgets.front()), schema, true, options);
            const Json content = co_await answering;
            co_return readAnswer(content, brief);
        } catch (const TaskCancelled&) {
            // Leaves as it is. Classified like the other failures, a cancel would end in a retry
            // or an error message.
            throw;
        } catch (...) {
            // The failure is carried out of the handler because co_await isn't allowed inside one,
            // and the busy case below has to wait.
            failure = std::current_exception();
        }
        // A cancel may also surface as some other error. Asking the token first keeps it from
        // being retried or shown as a failure.
        if (isCancelled(cancel)) throw TaskCancelled();
        const ModelErrorClass kind = classifyModelError(failure);
        // This switch stands outside the try block, so an AIError thrown here reaches the caller
        // and isn't classified again. `continue` goes on with the outer loop.
        switch (kind.kind) {
            case Kind::contextTooLong:
                // With a source the budgets go 4500, 2200, 0, so a text that stays too long is
                // asked for three times before the error. Without one the list is just {0} and the
                // first such failure is final. These attempts don't count as retries.
                if (budgets.size() > 1) {
                    budgets.erase(budgets.begin());
                    continue;
                }
                // The same test as in sourceBudgets tells a brief with a bare subject from one
                // with a page, so the advice fits what the user entered.
                throw AIError(trimWhitespaceAndLineBreaks(toUtf16(brief.source)).empty()
                                  ? "This subject is too long for the on-device model. Shorten "
                                    "it, or use Claude."
                                  : "This page is too long for the on-device model. Use Claude, "
                                    "or paste the part that matters.");
            case Kind::declined:
                throw AIError(
                    "The on-device model declined this subject. Try other words, Claude, or your "
                    "own text.");
            case Kind::unsupportedLanguage:
                throw AIError(unsupportedLanguageMessage(brief.language));
            case Kind::busy:
            case Kind::message:
                // Unclassified failures are retried like a busy model. The first attempt isn't
                // counted: `busyRetries` is the number of further ones, each with the same budget
                // as before.
                if (retries < busyRetries) {
                    // The token goes along so that a cancel can reach the wait as well as the
                    // request.
                    AwaitCompletion<void> waiting = pause(*scheduler, retryWait, cancel);
                    co_await waiting;
                    ++retries;
                    continue;
                }
                if (kind.kind == Kind::busy) {
                    throw AIError(
                        "The on-device writing model can't run right now: this computer is busy "
                        "or short on memory. Close an app or two and try again, or use Claude or "
                        "your own text.");
                }
                // The text from classifyModelError completes this one: "This computer couldn't
                // write this one. Its model is still downloading."
                throw AIError("This computer couldn't write this one. " + kind.message);
        }
    }
}

}  // namespace

OnDeviceCheck checkOnDeviceModel() {
    const std::shared_ptr<OnDeviceLanguageModel> model = onDeviceModel();
    // No model at all counts as `other` and gets the general sentence.
    const Availability availability = model ? model->availability() : Availability::other;
    if (availability == Availability::available) return {true, ""};
    return {false, unavailableReason(availability)};
}

// None has two sources: there is no model, or the model itself reports no progress.
std::optional<double> onDeviceFetchProgress() {
    const std::shared_ptr<OnDeviceLanguageModel> model = onDeviceModel();
    return model ? model->fetchProgress() : std::nullopt;
}

// Largest first, since writeOnDeviceWith uses the front entry and drops it when the context is too
// long. The list must not be empty, because that entry is read without a test.
std::vector<std::size_t> sourceBudgets(const Brief& brief) {
    if (trimWhitespaceAndLineBreaks(toUtf16(brief.source)).empty()) return {0};
    return {4500, 2200, 0};
}

Json onDeviceSchema(const Brief& brief) {
    const int n = brief.points();
    // The word counts stand twice, in the description and as bounds: "2 to 6 words" beside
    // titleSchema(2, 6), "10 to 18" beside wordsSchema(10). Change them together.
    const Json point = {
        {"type", "object"},
        {"name", "Point"},
        {"properties",
         Json::array({property("title",
                               "The point itself, as a short title: 2 to 6 words, no final "
                               "period.",
                               titleSchema(2, 6)),
                      property("text",
                               "One sentence that makes it concrete: what to do, or why. 10 to "
                               "18 words.",
                               wordsSchema(10))})},
    };
    // `n` is both the minimum and the maximum of the points list, so the count is a bound of the
    // schema here, not just a request in words as in claudeSchema.
    return {
        {"type", "object"},
        {"name", "Carousel"},
        {"properties",
         Json::array({
             property("hook",
                      "Slide 1. A line that stops the scroll: a number, a mistake, a promise or "
                      "a question. 4 to 9 words.",
                      wordsSchema(4)),
             property("promise",
                      "Under the hook: what the reader gets from swiping. 6 to 12 words.",
                      wordsSchema(6)),
             property("points",
                      "One slide each, in a useful order. Every point is different and stays on "
                      "the subject.",
                      {{"type", "array"},
                       {"items", point},
                       {"minimumElements", n},
                       {"maximumElements", n}}),
             property("callToAction",
                      "Last slide: one thing to do now (save, follow, try, comment). 3 to 8 "
                      "words.",
                      wordsSchema(3)),
             property("caption", "The text posted under the carousel: two short sentences.",
                      textSchema()),
             property("hashtags",
                      "Hashtags for this subject, each a different single word, lowercase, "
                      "without the # sign.",
                      {{"type", "array"},
                       {"items", {{"type", "string"}, {"form", "word"}}},
                       {"minimumElements", 4},
                       {"maximumElements", 6}}),
         })},
    };
}

// Sorts a failure into the kinds writeOnDeviceWith acts on. `error` must hold an exception, as
// rethrowing a null one is undefined. Handlers are tried from the top, so the specific types stand
// before std::exception.
ModelErrorClass classifyModelError(std::exception_ptr error) {
    // A passing state of the system, told only by its text.
    const auto passing = [](const std::string& text) {
        // The first two phrases have to match in their exact case, the last in any.
        return text.find("MemoryPressure") != std::string::npos ||
               text.find("system state") != std::string::npos ||
               containsIgnoringCase(text, "try again later");
    };
    try {
        std::rethrow_exception(error);
    } catch (const OnDeviceModelError& e) {
        using M = OnDeviceModelError::Kind;
        switch (e.kind()) {
            case M::contextSizeExceeded:
                return {Kind::contextTooLong, {}};
            case M::assetsUnavailable:
                // Being of kind `message`, this is retried first and shown once the retries are
                // used up.
                return {Kind::message, "Its model is still downloading."};
            case M::guardrailViolation:
            case M::refusal:
                // Refusals end the run at once, without a retry.
                return {Kind::declined, {}};
            case M::unsupportedLanguageOrLocale:
                return {Kind::unsupportedLanguage, {}};
            case M::rateLimited:
            case M::concurrentRequests:
            case M::timeout:
                // States that can pass by themselves, so the caller waits and asks again.
                return {Kind::busy, {}};
            case M::other:
                break;
        }
        return {Kind::message, e.what()};
    } catch (const OnDeviceSystemError& e) {
        // The telltale phrase may stand in the message or in the details, so the two are searched
        // as one text, with a space to keep their words apart.
        if (passing(std::string(e.what()) + " " + e.details())) return {Kind::busy, {}};
        return {Kind::message, e.what()};
    } catch (const std::exception& e) {
        if (passing(std::string(e.what()) + " " + e.what())) return {Kind::busy, {}};
        return {Kind::message, e.what()};
    } catch (...) {
        return {Kind::message, "Unknown error"};
    }
}

// Takes the scheduler for the waits between retries and reports no progress; it has to outlive the
// task.
Task<CarouselScript> writeOnDevice(Brief brief, Scheduler& scheduler) {
    return writeOnDeviceWith(std::move(brief), &scheduler, {});
}

Task<CarouselScript> writeOnDevice(Brief brief, std::function<void(int tokens)> progress) {
    return writeOnDeviceWith(std::move(brief), &Scheduler::main(), std::move(progress));
}

}  // namespace pelmora::CarouselWriter
