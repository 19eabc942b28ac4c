/*
 * Carries a generation from its prompt to a saved library asset, over the user's own key or the
 * cloud account. `runSingleResult` shows the whole path: `beginJob` puts up a card and makes a
 * cancel token, `run` picks the route and awaits the output, the first file address in it is
 * downloaded into the library, and `endJob` settles the card. The cards live in the library as a
 * list that is copied, changed and set back whole. The centre may be destroyed while a job waits,
 * so `run` and `runSingleResult` ask an alive watch before they update its state afterwards.
 */
#include "cloud/GenerationCenter.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "cloud/GenerationSingleResultJob.h"
#include "cloud/ResultDownload.h"
#include "model/AIError.h"
#include "model/UnicodeText.h"
#include "platform/core/FailureText.h"
#include "platform/core/MainQueue.h"
#include "platform/net/AwaitHttp.h"
#include "platform/net/Base64.h"
#include "sound/Graphemes.h"
#include "state/MediaLibraryWrites.h"

namespace pelmora {
namespace {

constexpr std::string_view inQueueText = "In queue\xE2\x80\xA6";
// A result download may take long on a slow line; the cap on its size bounds it too.
constexpr std::chrono::milliseconds resultDownloadTimeout{600'000};

// The pieces of whole characters between the characters whose first scalar is a separator.
template <class IsSeparator>
std::vector<std::string_view> splitCharacters(std::string_view text, IsSeparator isSeparator) {
    // The pieces are views into `text`, which must outlive them.
    std::vector<std::string_view> pieces;
    std::vector<std::size_t> starts = characterStarts(text);
    // The text's end is added as one more start, so `starts[i + 1]` exists for the last character
    // too.
    starts.push_back(text.size());
    std::size_t pieceStart = 0;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        if (!isSeparator(decodeUtf8At(text, starts[i]).first)) continue;
        // Separators side by side or at the start leave no empty piece: " a  b" split at spaces
        // gives "a" and "b".
        if (starts[i] > pieceStart) pieces.push_back(text.substr(pieceStart, starts[i] - pieceStart));
        pieceStart = starts[i + 1];
    }
    if (text.size() > pieceStart) pieces.push_back(text.substr(pieceStart));
    return pieces;
}

// The root locale makes the result independent of the user's language, so "I" becomes "i" under
// Turkish settings too. Composing afterwards gives an "é" typed as letter and accent the same
// bytes as the single character, so both spellings make one tag. If the normalizer fails, the
// lower-case text is given as it is.
std::string lowerCaseNFC(std::string_view text) {
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    u.toLower(icu::Locale::getRoot());
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status) && nfc) {
        icu::UnicodeString normal = nfc->normalize(u, status);
        if (U_SUCCESS(status)) u = normal;
    }
    std::string out;
    u.toUTF8String(out);
    return out;
}

}  // namespace

GenerationCenter::GenerationCenter(MediaLibrary& library, AppSettings& settings,
                                   AccountCenter& account, HttpClient& http, Scheduler& scheduler,
                                   QObject* parent)
    : QObject(parent),
      library_(library),
      settings_(settings),
      account_(account),
      http_(http),
      scheduler_(scheduler) {}

GenerationCenter::~GenerationCenter() {
    // The jobs end at the main thread's next turn; they find the centre gone and touch nothing.
    std::vector<CancelToken> tokens = std::move(running_);
    // A job with a card can be outside `run`, for instance while its result downloads, so the
    // tokens in `running_` alone would miss it.
    for (auto& [card, token] : jobs_) tokens.push_back(token);
    for (const CancelToken& token : tokens) token->cancel();
}

void GenerationCenter::setActiveCount(int count) {
    if (count == activeCount_) return;
    activeCount_ = count;
    emit activeCountChanged();
}

// --- Routes and prices -----------------------------------------------------------------------

GenerationRoute GenerationCenter::chooseRoute() const {
    if (overrideFalKey_ && !overrideFalKey_->empty())
        return {GenerationRoute::OwnKey{*overrideFalKey_}};
    if (!settings_.falKey().empty()) return {GenerationRoute::OwnKey{settings_.falKey()}};
    if (account_.isSignedIn()) return {GenerationRoute::Cloud{}};
    return {GenerationRoute::None{}};
}

std::string GenerationCenter::formatCost(double usd) const {
    // Only an own key shows dollars; with no route at all the price is still given in credits.
    if (std::holds_alternative<GenerationRoute::OwnKey>(chooseRoute().value))
        return fmt::format("\xE2\x89\x88 {:.2f} $", usd);
    const std::int64_t n = AIModel::credits(usd);
    return std::to_string(n) + (n == 1 ? " credit" : " credits");
}

// --- The runner ------------------------------------------------------------------------------

Task<Json> GenerationCenter::run(std::string endpoint, Json input, GenerationProgress progress,
                                 double usd, CancelToken cancel) {
    // `running_` keeps the token and the destructor calls `cancel` through it, so an empty one is
    // replaced before it is stored.
    if (!cancel) cancel = makeCancelToken();
    // The watch is a local of the coroutine, so it can still be asked after the centre is gone.
    const AliveToken::Watch alive = alive_.watch();
    setActiveCount(activeCount_ + 1);
    const GenerationRoute route = chooseRoute();
    if (std::holds_alternative<GenerationRoute::None>(route.value)) {
        // The job was counted before the route was known, so this way out has to count it back
        // itself.
        setActiveCount(activeCount_ - 1);
        throw AIError(account_.generateHint());
    }
    running_.push_back(cancel);

    Json output;
    std::exception_ptr failure;
    // Points into `route`, which stays in the coroutine until its end: the job keeps the key it
    // began with, even if the settings change while it waits.
    const auto* own = std::get_if<GenerationRoute::OwnKey>(&route.value);
    try {
        if (own) {
            // The client must outlive its task, so it stays in this block until the await is over.
            const FalClient client(own->key, http_, scheduler_, cancel);
            Task<Json> job = client.run(std::move(endpoint), std::move(input), std::move(progress));
            output = co_await job;
        } else {
            Task<Json> job =
                runCloudJob(std::move(endpoint), std::move(input), std::move(progress), cancel);
            output = co_await job;
        }
    } catch (...) {
        // Kept instead of passed on at once, because the token list and the count must be settled
        // first.
        failure = std::current_exception();
    }
    // From here on the members may be used only if the centre still exists; otherwise the outcome
    // is passed on and nothing else is done.
    if (!alive.isAlive()) {
        if (failure) std::rethrow_exception(failure);
        co_return output;
    }
    std::erase(running_, cancel);
    // Spending covers the user's own key only, so a job on the cloud route adds nothing.
    if (!failure && own) settings_.addSpending(usd);
    setActiveCount(activeCount_ - 1);
    if (failure) std::rethrow_exception(failure);
    co_return output;
}

// --- Pending cards ---------------------------------------------------------------------------

Uuid GenerationCenter::beginPending(AssetKind kind, std::string prompt, std::string model) {
    PendingGeneration card{Uuid::random(), kind, std::move(prompt), std::move(model), 0,
                           std::string(inQueueText), false};
    // Copied out now, because the card is moved into the list before the id is returned.
    const Uuid id = card.id;
    std::vector<PendingGeneration> cards = library_.pending();
    cards.insert(cards.begin(), std::move(card));
    library_.setPending(std::move(cards));
    return id;
}

// The reporter may be called on another thread, so it only posts copies of its values to the main
// thread. The watch is asked there, in the same turn as the update, so the centre can't be
// destroyed between the question and the use of the pointer.
GenerationProgress GenerationCenter::pendingProgress(const Uuid& id) {
    return [alive = alive_.watch(), center = this, id](const std::string& status, double fraction) {
        runOnMain([alive, center, id, status, fraction] {
            if (alive.isAlive()) center->updatePending(id, status, fraction);
        });
    };
}

void GenerationCenter::updatePending(const Uuid& id, std::string status, double progress) {
    std::vector<PendingGeneration> cards = library_.pending();
    const auto card = std::find_if(cards.begin(), cards.end(),
                                   [&](const PendingGeneration& c) { return c.id == id; });
    // A report can arrive after its card was removed; the library's list is then left alone.
    if (card == cards.end()) return;
    card->status = std::move(status);
    card->progress = progress;
    library_.setPending(std::move(cards));
}

void GenerationCenter::removeCards(const Uuid& id) {
    std::vector<PendingGeneration> cards = library_.pending();
    // The list is set back only if a card was really removed, as the card may already be gone when
    // a delayed removal runs.
    if (std::erase_if(cards, [&](const PendingGeneration& c) { return c.id == id; }) > 0)
        library_.setPending(std::move(cards));
}

void GenerationCenter::finishPending(const Uuid& id, const std::optional<std::string>& failure) {
    if (!failure) return removeCards(id);
    std::vector<PendingGeneration> cards = library_.pending();
    const auto card = std::find_if(cards.begin(), cards.end(),
                                   [&](const PendingGeneration& c) { return c.id == id; });
    if (card == cards.end()) return;
    // Only the flag and the text change; the fraction stays where the job stopped.
    card->failed = true;
    card->status = *failure;
    library_.setPending(std::move(cards));
    keep(scheduler_.after(failedCardStay, [this, id] { removeCards(id); }));
}

// Tasks that have run are dropped at the next call, not when they finish, so the list holds the
// waiting ones and at most those finished since the last call.
void GenerationCenter::keep(std::unique_ptr<ScheduledTask> task) {
    std::erase_if(removals_, [](const auto& t) { return !t->isPending(); });
    removals_.push_back(std::move(task));
}

// Each call needs its `endJob`: until then the token stays in `jobs_`, where `cancelPending` and
// the destructor find it by card.
GenerationCenter::PendingJob GenerationCenter::beginJob(AssetKind kind, std::string prompt,
                                                        std::string model) {
    PendingJob job;
    job.card = beginPending(kind, std::move(prompt), std::move(model));
    job.progress = pendingProgress(job.card);
    job.cancel = makeCancelToken();
    jobs_[job.card] = job.cancel;
    return job;
}

// The job leaves the map before the card is settled, so `cancelPending` gives false for a failed
// card that is still on show.
void GenerationCenter::endJob(const PendingJob& job, std::exception_ptr failure) {
    jobs_.erase(job.card);
    finishPending(job.card, failure ? std::optional(describeFailure(failure)) : std::nullopt);
}

// Only signals the token. The entry and the card stay until the job has noticed and reached
// `endJob`, so a second call before that gives true again.
bool GenerationCenter::cancelPending(const Uuid& card) {
    const auto job = jobs_.find(card);
    if (job == jobs_.end()) return false;
    job->second->cancel();
    return true;
}

std::string GenerationCenter::describeFailure(std::exception_ptr failure) { return failureText(failure); }

// --- Results ---------------------------------------------------------------------------------

Task<std::string> GenerationCenter::fetchResult(std::string url, CancelToken cancel) {
    if (url.starts_with("data:")) {
        // Whatever follows the first comma is decoded as Base64, and the media type before it is
        // not looked at. A missing comma and text that can't be decoded end in the same error.
        const std::size_t comma = url.find(',');
        std::optional<std::string> bytes;
        if (comma != std::string::npos)
            bytes = decodeBase64(std::string_view(url).substr(comma + 1));
        if (!bytes) throw AIError(std::string(unreadableResponseMessage));
        co_return std::move(*bytes);
    }
    HttpRequest request;
    request.url = std::move(url);
    request.timeout = resultDownloadTimeout;
    request.maxAnswerBytes = maxResultBytes;
    AwaitCompletion<HttpResponse> downloading = awaitHttp(http_, std::move(request), cancel);
    HttpResponse answer;
    try {
        answer = co_await downloading;
    } catch (const HttpTransportError& e) {
        // Only the size limit gets a text of its own; other transport errors go on unchanged.
        if (e.kind() != HttpTransportError::Kind::tooLarge) throw;
        throw AIError(std::string(resultTooLargeMessage));
    }
    // Throws for a status outside 200 to 299, so the body of an error answer is never returned as
    // a result's bytes.
    FalClient::check(answer);
    co_return std::move(answer.body);
}

namespace {

// Takes a result download into its library file; keeps the answer's start too, for the text
// of an error answer.
class ResultFileSink : public HttpAnswerSink {
public:
    explicit ResultFileSink(std::shared_ptr<IncomingLibraryFile> file) : file_(std::move(file)) {}
    bool write(const char* data, std::size_t size) override {
        // Takes only what still fits: with 60,000 of the 65,536 bytes held, a block of 10,000 adds
        // 5,536.
        if (head_.size() < keptHead) head_.append(data, std::min(size, keptHead - head_.size()));
        if (file_->append(data, size)) return true;
        // Remembered because refusing the bytes ends the transfer as a transport error, and the
        // caller must be able to tell a file that can't be written from a failed connection.
        writeFailed_ = true;
        return false;
    }
    std::string takeHead() { return std::move(head_); }
    bool writeFailed() const { return writeFailed_; }

private:
    static constexpr std::size_t keptHead = 64 * 1024;
    std::shared_ptr<IncomingLibraryFile> file_;
    std::string head_;
    bool writeFailed_ = false;
};

}  // namespace

// Works on the library and the client, not on the centre, and takes its texts by value because
// they must last across the waits. An inline result is decoded in memory; a download goes block by
// block into an incoming library file, so a large clip is never held whole.
Task<Asset> downloadResultIntoLibrary(MediaLibrary* library, HttpClient* http, std::string url,
                                      std::string name, std::string extension, AssetKind kind,
                                      AssetOrigin origin, std::vector<std::string> tags,
                                      CancelToken cancel) {
    if (url.starts_with("data:")) {
        const std::size_t comma = url.find(',');
        std::optional<std::string> bytes;
        if (comma != std::string::npos)
            bytes = decodeBase64(std::string_view(url).substr(comma + 1));
        if (!bytes) throw AIError(std::string(GenerationCenter::unreadableResponseMessage));
        // Asked last before the asset is added, so a job cancelled by now leaves nothing in the
        // library.
        throwIfCancelled(cancel);
        std::optional<Asset> asset =
            library->addData(*bytes, kind, std::move(name), extension, origin, std::move(tags));
        if (!asset) throw AIError(std::string(GenerationCenter::couldNotSaveMessage));
        co_return std::move(*asset);
    }
    // Opened before the request, so a file that can't be created stops the job before anything is
    // downloaded.
    std::shared_ptr<IncomingLibraryFile> file = IncomingLibraryFile::begin(extension);
    if (!file) throw AIError(std::string(GenerationCenter::couldNotSaveMessage));
    auto sink = std::make_shared<ResultFileSink>(file);
    HttpRequest request;
    request.url = std::move(url);
    request.timeout = resultDownloadTimeout;
    request.maxAnswerBytes = GenerationCenter::maxResultBytes;
    request.answerSink = sink;
    AwaitCompletion<HttpResponse> downloading = awaitHttp(*http, std::move(request), cancel);
    HttpResponse answer;
    try {
        answer = co_await downloading;
    } catch (const HttpTransportError& e) {
        // Must come before the question about the kind, or a failed write would be reported as a
        // transport error.
        if (sink->writeFailed()) throw AIError(std::string(GenerationCenter::couldNotSaveMessage));
        if (e.kind() != HttpTransportError::Kind::tooLarge) throw;
        throw AIError(std::string(GenerationCenter::resultTooLargeMessage));
    }
    // The body went to the sink, so its kept start is put back here for `check`, which quotes it
    // in the text of a refusal.
    answer.body = sink->takeHead();
    // An error answer has been written to the incoming file like any other; throwing here keeps it
    // from becoming an asset.
    FalClient::check(answer);
    throwIfCancelled(cancel);
    std::optional<Asset> asset =
        addIncomingFile(*library, *file, kind, std::move(name), origin, std::move(tags));
    if (!asset) throw AIError(std::string(GenerationCenter::couldNotSaveMessage));
    co_return std::move(*asset);
}

std::optional<Asset> GenerationCenter::saveResult(std::string_view bytes, std::string name,
                                                  std::string_view extension, AssetKind kind,
                                                  const AssetOrigin& origin,
                                                  std::vector<std::string> tags) {
    return library_.addData(bytes, kind, std::move(name), extension, origin, std::move(tags));
}

std::string GenerationCenter::pngDataURL(std::string_view bytes) {
    return "data:image/png;base64," + encodeBase64(bytes);
}

Task<Asset> GenerationCenter::runSingleResult(SingleResultJob spec) {
    const AliveToken::Watch alive = alive_.watch();
    const PendingJob job = beginJob(spec.kind, spec.cardPrompt, spec.cardModel);
    std::optional<Asset> asset;
    std::exception_ptr failure;
    try {
        Task<Json> running =
            run(spec.endpoint, std::move(spec.input), job.progress, spec.usd, job.cancel);
        const Json output = co_await running;
        // The centre's destructor cancels this token, so after such a wait this throws before
        // `library_` and `http_` are used below.
        throwIfCancelled(job.cancel);
        std::vector<std::string> urls;
        FalClient::collectURLs(output, urls);
        // Only the first address is saved. Members are visited in name order, so a result with
        // files under "audio" and "cover" gives the one under "audio".
        if (urls.empty()) throw AIError(std::string(spec.noResultMessage));
        // An empty extension in the job means that the address decides it.
        std::string extension =
            spec.extension.empty() ? musicExtension(urls.front()) : spec.extension;
        Task<Asset> saving = downloadResultIntoLibrary(
            &library_, &http_, urls.front(), std::move(spec.name), std::move(extension), spec.kind,
            spec.origin, std::move(spec.tags), job.cancel);
        asset = co_await saving;
    } catch (...) {
        // Cancellation lands here too, so that `endJob` can show its text on the card.
        failure = std::current_exception();
    }
    // A centre that went cancelled the job: its card went with it.
    if (!alive.isAlive()) throw TaskCancelled();
    // The card is settled before the failure goes on to the caller, who would otherwise leave it
    // standing as running.
    endJob(job, failure);
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*asset);
}

// Splits at white space only, so punctuation stays with its word and repeated blanks shrink to
// one: "  a  red fox, running" gives "A red fox, running".
std::string GenerationCenter::nameFromPrompt(std::string_view prompt) {
    const std::vector<std::string_view> words =
        splitCharacters(prompt, [](char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); });
    std::string joined;
    for (std::size_t i = 0; i < words.size() && i < 6; ++i) {
        if (i > 0) joined.push_back(' ');
        joined.append(words[i]);
    }
    if (joined.empty()) return std::string(unnamedCreation);
    return capitalizeFirstCharacter(joined);
}

// Splits at whatever is not a letter, digits and apostrophes included. "The red Fox, the fox and 2
// birds" gives "birds", "fox", "red": "the" and "and" are stop words, and the second "fox" is a
// duplicate.
std::vector<std::string> GenerationCenter::tagsFromPrompt(std::string_view prompt) {
    // Kept in a variable because the pieces below are views into it.
    const std::string lower = lowerCaseNFC(prompt);
    std::vector<std::string> tags;
    for (const std::string_view piece : splitCharacters(lower, [](char32_t c) {
             return !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
         })) {
        // Counts characters, not bytes: "né" has three bytes but two characters, and is dropped.
        if (countCharacters(piece) < 3) continue;
        if (std::find(std::begin(stopWords), std::end(stopWords), piece) != std::end(stopWords))
            continue;
        tags.emplace_back(piece);
    }
    // UTF-8 text sorts byte by byte in the order of its scalar values.
    std::sort(tags.begin(), tags.end());
    // `unique` removes only equal neighbours, so it relies on the sort before it.
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
    return tags;
}

}  // namespace pelmora
