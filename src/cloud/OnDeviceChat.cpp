/*
 * Answers schema-shaped requests with a chat model run in this process. Asking for the
 * availability checks memory and local files and may start a background fetch; a conversation's
 * respond() then loads the weights if needed, generates on the long-work pool under a grammar
 * built from the schema, and parses the text on the main thread. The model object and its
 * conversations hold one Shared, which keeps the weights, the fetch state and the flag that admits
 * one answer at a time. Failures of the model layer are sorted into the writer's error types
 * before they leave the worker.
 */
#include "cloud/OnDeviceChat.h"

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <new>
#include <thread>

#include "cloud/WritingModelChoice.h"
#include "platform/core/LongWork.h"
#include "platform/core/MainQueue.h"
#include "platform/core/Task.h"
#include "platform/ml/ModelError.h"
#include "platform/ml/chat/ChatModel.h"
#include "platform/ml/chat/JsonSchemaGrammar.h"
#include "platform/ml/hub/HubSettings.h"
#include "platform/ml/hub/ModelHub.h"

namespace pelmora {

namespace {

using Json = nlohmann::json;
using Availability = OnDeviceLanguageModel::Availability;
using Kind = OnDeviceModelError::Kind;

// Awaiting runs `work` on the long-work pool (a generation holds its thread for seconds) and
// resumes on the main thread with its result or its failure.
template <typename F>
class LongWorkAwaiter {
public:
    using Result = std::invoke_result_t<F&>;
    explicit LongWorkAwaiter(F work) : work_(std::move(work)) {}
    bool await_ready() const noexcept { return false; }
    // The job keeps `this`, so the awaiter has to stay in place until the coroutine resumes. The
    // outcome is stored before the resumption is posted; after that post the job touches nothing
    // of the awaiter, whose frame may already be gone.
    void await_suspend(std::coroutine_handle<> awaiting) {
        runLongWork([this, awaiting] {
            try {
                result_.outcome.template emplace<1>(work_());
            } catch (...) {
                result_.outcome.template emplace<0>(std::current_exception());
            }
            runOnMain([awaiting] { awaiting.resume(); });
        });
    }
    // Slot 1 of the outcome holds the value and slot 0 the exception, which resurfaces here in the
    // awaiting coroutine.
    Result await_resume() { return result_.get(); }

private:
    F work_;
    TaskResult<Result> result_;
};

// The decayed type makes the awaiter own its callable, even when a named lambda is passed.
template <typename F>
LongWorkAwaiter<std::decay_t<F>> onLongWork(F&& work) {
    return LongWorkAwaiter<std::decay_t<F>>(std::forward<F>(work));
}

// The schema told in words, for the request: every key in order, with its description.
void describe(const Json& schema, const std::string& indent, std::string& out);

// Names a value's form in a few words: bounds of 3 and 3 over strings give "a list of exactly 3
// texts", 2 and 4 over objects "a list of 2 to 4 objects". Bounds left out count as 0. An array
// has to carry "items", since operator[] on a const Json doesn't create a missing key.
std::string kindOf(const Json& schema) {
    const std::string type = schema.value("type", "");
    if (type == "string") return schema.value("form", "") == "word" ? "one lowercase word" : "text";
    if (type == "object") return "an object";
    if (type == "array") {
        const int a = schema.value("minimumElements", 0);
        const int b = schema.value("maximumElements", 0);
        const std::string count = a == b ? "exactly " + std::to_string(a)
                                         : std::to_string(a) + " to " + std::to_string(b);
        return "a list of " + count + " " +
               (schema["items"].value("type", "") == "object" ? "objects" : "texts");
    }
    return type;
}

// Writes one line for each property, such as `- "title" (text): A short title`, and goes down two
// spaces deeper for nested ones. An array is looked through to its items, so a list of objects
// shows the keys of one object. Strings, and lists of strings, add no lines and end the recursion.
void describe(const Json& schema, const std::string& indent, std::string& out) {
    const Json& items = schema.value("type", "") == "array" ? schema["items"] : schema;
    if (items.value("type", "") != "object") return;
    for (const Json& p : items["properties"]) {
        out += indent + "- \"" + p.value("name", "") + "\" (" + kindOf(p["schema"]) + ")";
        const std::string description = p.value("description", "");
        if (!description.empty()) out += ": " + description;
        out += "\n";
        describe(p["schema"], indent + "  ", out);
    }
}


// A small model may run on in one string; a cap keeps every answer to the budget's scale.
constexpr int kLongestText = 180;


// A failure of the model layer as the writer sorts them.
[[noreturn]] void rethrowAsModelError(std::exception_ptr failure) {
    // Rethrowing lets the handlers sort by type. The specific ones have to stand before
    // std::exception, which would otherwise take the errors derived from it and turn them into
    // Kind::other.
    try {
        std::rethrow_exception(failure);
    } catch (const ml::ChatContextError& e) {
        throw OnDeviceModelError(Kind::contextSizeExceeded, e.what());
    } catch (const ml::ChatCancelled&) {
        throw TaskCancelled();
    } catch (const ml::ModelHubError& e) {
        throw OnDeviceModelError(Kind::assetsUnavailable, e.what());
    } catch (const std::bad_alloc&) {
        throw OnDeviceSystemError("This computer ran out of memory while writing.",
                                  "MemoryPressure: an allocation failed");
    } catch (const OnDeviceModelError&) {
        // Already sorted, such as the cut-off answer thrown in respond(); passing it on keeps its
        // kind.
        throw;
    } catch (const std::exception& e) {
        const std::string text = e.what();
        // The tensor library reports its own allocation failures as errors of its kind.
        if (text.find("can't allocate memory") != std::string::npos ||
            text.find("not enough memory") != std::string::npos)
            throw OnDeviceSystemError("This computer ran out of memory while writing.",
                                      "MemoryPressure: " + text);
        throw OnDeviceModelError(Kind::other, text);
    }
}

// What every conversation of one model object shares: the settings, the fetch under way and
// the loaded weights.
struct Shared {
    // Written once, before the object is shared, and therefore read without the lock.
    OnDeviceChatSettings settings;
    // Guards the loaded model and its repo as well as the three fetch fields; `generating` is
    // atomic and needs no lock.
    std::mutex lock;
    std::string loadedRepo;
    std::shared_ptr<const ml::ChatModel> loaded;
    std::atomic<bool> generating{false};
    std::string fetchingRepo;  // under `lock`
    double fetched = 0;
    std::string fetchFailure;  // the last fetch's failure, for the repo in `fetchingRepo`

    std::string repo() const {
        return settings.repo.empty() ? writingModelRepo() : settings.repo;
    }

    // The loaded model of the repo, loading it (and fetching its files) first. Long work.
    std::shared_ptr<const ml::ChatModel> model(const std::string& repo) {
        {
            // Held for the look-up only. Fetching and loading run unlocked, so fetchProgress() on
            // another thread doesn't wait for them; `generating` keeps a second answer from
            // loading at the same time.
            std::lock_guard guard(lock);
            if (loaded && loadedRepo == repo) return loaded;
        }
        const std::filesystem::path folder = ml::ensureModelFiles(repo, ml::chatCheckpointFiles());
        std::shared_ptr<const ml::ChatModel> model =
            ml::ChatModel::load(folder, settings.contextLimit);
        std::lock_guard guard(lock);
        // Reached only after a successful load: a failure throws earlier and leaves the previous
        // model in place.
        loaded = model;
        loadedRepo = repo;
        return model;
    }

    // Does nothing when this repo is already named, whether its fetch is running or has failed;
    // availability() clears the name of a failed one first. `self` keeps the state alive for the
    // detached thread, which may outlast the model object.
    void startFetch(const std::string& repo, const std::shared_ptr<Shared>& self) {
        std::lock_guard guard(lock);
        if (fetchingRepo == repo) return;
        fetchingRepo = repo;
        fetched = 0;
        fetchFailure.clear();
        std::thread([self, repo] {
            std::string failure;
            try {
                ml::ensureModelFiles(repo, ml::chatCheckpointFiles(),
                                     [&](const ml::ModelFetchProgress& p) {
                                         // Without a known total there is no fraction to give, and
                                         // the division below would be by zero. With 3 of 4 bytes
                                         // done, `fetched` becomes 0.75.
                                         if (p.totalBytes <= 0) return;
                                         std::lock_guard g(self->lock);
                                         self->fetched = double(p.doneBytes) / double(p.totalBytes);
                                     });
            } catch (const std::exception& e) {
                failure = e.what();
            }
            std::lock_guard g(self->lock);
            // If another repo was asked for meanwhile, this outcome is dropped. Success clears the
            // name; failure keeps it beside the message, which is how the other methods tell a
            // failed fetch from a running one.
            if (self->fetchingRepo == repo) {
                self->fetchFailure = failure;
                if (failure.empty()) self->fetchingRepo.clear();
            }
        }).detach();
    }
};

class ChatConversation : public OnDeviceConversation {
public:
    ChatConversation(std::shared_ptr<Shared> shared, std::string instructions)
        : shared_(std::move(shared)), instructions_(std::move(instructions)) {}

    void setProgress(std::function<void(int tokens)> progress) override {
        progress_ = std::move(progress);
    }

    Task<Json> respond(std::string request, Json schema, bool includeSchemaInPrompt,
                       OnDeviceGenerationOptions options) override {
        const CancelToken cancel = co_await currentCancellation();
        std::shared_ptr<Shared> shared = shared_;
        // exchange() returns the earlier value, so a second request fails at once, even from
        // another conversation of the same model. It throws before Release exists and thus leaves
        // the running answer's flag set.
        if (shared->generating.exchange(true))
            throw OnDeviceModelError(Kind::concurrentRequests, "The model is writing already.");
        struct Release {
            std::shared_ptr<Shared> shared;
            // Frees the model for the next request on any exit, a thrown failure or cancellation
            // included.
            ~Release() { shared->generating = false; }
        } release{shared};

        const std::string repo = shared->repo();
        std::vector<ml::ChatMessage> messages = {
            {"system", instructions_},
            {"user", includeSchemaInPrompt ? requestWithSchema(request, schema) : request}};
        // Progress crosses to the main thread; a burst of tokens sends one report, and none
        // is delivered once this answer has ended.
        auto reported = std::make_shared<std::atomic<int>>(0);
        auto open = std::make_shared<bool>(true);  // main thread only
        struct Close {
            std::shared_ptr<bool> open;
            ~Close() { *open = false; }
        } close{open};
        // Copied, so the worker's lambda doesn't reach into the conversation, and a callback set
        // later counts from the next answer.
        std::function<void(int)> progress = progress_;
        // Named, not a temporary of the co_await: the compiler destroys a temporary awaiter
        // twice when its result is a thrown failure.
        auto writing = onLongWork([=]() -> std::string {
            try {
                const std::shared_ptr<const ml::ChatModel> model = shared->model(repo);
                const ml::JsonSchemaGrammar grammar(withLengthCaps(schema));
                ml::ChatOptions chat;
                chat.temperature = options.temperature;
                chat.maximumTokens = options.maximumResponseTokens;
                // A plain pointer to the local grammar, which therefore has to outlive the
                // answer() call below.
                chat.grammar = &grammar;
                chat.cancelled = [cancel] { return isCancelled(cancel); };
                if (progress) {
                    chat.progress = [progress, reported, open](const ml::ChatProgress& p) {
                        // Zero means no report is waiting. With counts 5, 6 and 7 in quick
                        // succession, 5 posts a report, 6 and 7 only replace the number, and the
                        // main thread delivers 7 and resets it to 0.
                        if (reported->exchange(p.tokens) != 0) return;
                        runOnMain([progress, reported, open] {
                            const int tokens = reported->exchange(0);
                            if (*open) progress(tokens);
                        });
                    };
                }
                ml::ChatAnswer answer = model->answer(messages, chat);
                // A text that stopped early may be half a JSON value, so it is reported as a
                // failure and not parsed.
                if (!answer.complete)
                    throw OnDeviceModelError(Kind::other, "The answer was cut off.");
                return std::move(answer.text);
            } catch (...) {
                rethrowAsModelError(std::current_exception());
            }
        });
        std::string text = co_await writing;
        // The token may have been set after the worker's last poll; a finished answer is then
        // dropped.
        if (isCancelled(cancel)) throw TaskCancelled();
        co_return Json::parse(text);
    }

private:
    std::shared_ptr<Shared> shared_;
    std::string instructions_;
    std::function<void(int tokens)> progress_;
};

class ChatLanguageModel : public OnDeviceLanguageModel {
public:
    explicit ChatLanguageModel(OnDeviceChatSettings settings) : shared_(std::make_shared<Shared>()) {
        shared_->settings = std::move(settings);
    }

    // The order matters: memory is checked first, so a computer that can't run the model doesn't
    // download it, and local files come before the fetch settings, so a checkpoint already present
    // works offline.
    Availability availability() const override {
        const std::string repo = shared_->repo();
        // Asks for one and a half times the option's figure: 4 GiB needs 6 GiB. A memory size that
        // couldn't be read comes back as 0 and counts as too little.
        if (physicalMemoryBytes() < writingModelOption(repo).memoryBytes * 3 / 2)
            return Availability::deviceNotEligible;
        if (ml::localModelFiles(repo, ml::chatCheckpointFiles())) return Availability::available;
        if (!shared_->settings.fetch || ml::HubSettings::fromEnvironment().offline)
            return Availability::other;
        {
            // The block ends before startFetch(), which locks the same mutex and would deadlock if
            // it were still held.
            std::lock_guard guard(shared_->lock);
            // A fetch that failed is tried again at the next question.
            if (shared_->fetchingRepo == repo && !shared_->fetchFailure.empty())
                shared_->fetchingRepo.clear();
        }
        shared_->startFetch(repo, shared_);
        return Availability::modelNotReady;
    }

    std::optional<double> fetchProgress() const override {
        std::lock_guard guard(shared_->lock);
        // A failed fetch keeps its repo name, so the message has to be tested too. A fetch that
        // has just begun gives 0, not none.
        if (shared_->fetchingRepo.empty() || !shared_->fetchFailure.empty()) return std::nullopt;
        return shared_->fetched;
    }

    // The checkpoints are trained mostly on English text.
    bool supportsLanguage(const std::string& code) const override { return code == "en"; }

    std::shared_ptr<OnDeviceConversation> startConversation(std::string instructions) override {
        // Sharing the state lets a new conversation reuse the loaded weights; only the
        // instructions are its own.
        return std::make_shared<ChatConversation>(shared_, std::move(instructions));
    }

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace

// Works on its own copy and walks down through items and properties. A list of plain strings gets
// maximumLength 180 on its items; a string that states a cap keeps it.
Json withLengthCaps(Json schema) {
    const std::string type = schema.value("type", "");
    if (type == "string" && !schema.contains("maximumLength")) schema["maximumLength"] = kLongestText;
    if (type == "array" && schema.contains("items"))
        schema["items"] = withLengthCaps(schema["items"]);
    if (type == "object" && schema.contains("properties") && schema["properties"].is_array()) {
        for (Json& p : schema["properties"])
            if (p.is_object() && p.contains("schema")) p["schema"] = withLengthCaps(p["schema"]);
    }
    return schema;
}

std::string requestWithSchema(const std::string& request, const Json& schema) {
    // The form comes first and the request last, where a small model looks hardest; the
    // descriptions are marked as guidance, which small models otherwise copy.
    std::string out =
        "Answer with one JSON object. Its keys, in this order, and what each value holds "
        "(guidance only: write your own words about the subject, never these lines):\n";
    describe(schema, "", out);
    return out + "\n" + request;
}

std::int64_t physicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 on failure, which becomes 0 here. Widening before the multiplication avoids
    // overflow where long has 32 bits: 2097152 pages of 4096 bytes are 8589934592.
    return pages > 0 && size > 0 ? std::int64_t(pages) * size : 0;
}

std::shared_ptr<OnDeviceLanguageModel> makeOnDeviceChatModel(OnDeviceChatSettings settings) {
    return std::make_shared<ChatLanguageModel>(std::move(settings));
}

}  // namespace pelmora
