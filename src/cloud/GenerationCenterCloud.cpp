// The cloud route of the generation centre: references uploaded as files, a job created on the
// cloud service and polled until it ends.

#include <algorithm>
#include <memory>
#include <utility>

#include "cloud/AwaitCloud.h"
#include "cloud/GenerationCenter.h"
#include "model/AIError.h"
#include "platform/core/AwaitCompletion.h"
#include "platform/core/Pause.h"
#include "platform/imaging/ImageFiles.h"
#include "platform/net/Base64.h"

namespace pelmora {
namespace {

// Carries out a generation through the cloud account: inline data URLs in the job's input are
// uploaded first and swapped for the strings the uploads return, then the job is created and its
// status asked for until it ends. runCloudJob drives this and calls uploadReference for each data
// URL, which decodes the text and may have shrinkReference re-encode a large picture on a worker.
// A failed upload therefore stops the work before any job is created. The cancel token is handed
// to every request, upload and pause along the way.
constexpr std::string_view uploadingText = "Uploading references\xE2\x80\xA6";
constexpr std::string_view inQueueText = "In queue\xE2\x80\xA6";
constexpr std::string_view generatingText = "Generating\xE2\x80\xA6";

// An empty callback is allowed and simply means that nobody listens.
void report(const GenerationProgress& progress, std::string_view text, double fraction) {
    if (progress) progress(std::string(text), fraction);
}

bool isDataURL(const Json& value) {
    return value.is_string() && value.get_ref<const std::string&>().starts_with("data:");
}

// A list of strings holding at least one data URL.
bool holdsDataURLs(const Json& value) {
    // One element that is not a string rejects the whole list, which runCloudJob then passes on
    // unchanged. An empty list gives false too.
    if (!value.is_array()) return false;
    bool any = false;
    for (const Json& element : value) {
        if (!element.is_string()) return false;
        any = any || isDataURL(element);
    }
    return any;
}

// The upload's file extension for a media type.
std::string_view extensionFor(std::string_view type) {
    if (type.ends_with("jpeg")) return "jpg";
    if (type.ends_with("png")) return "png";
    if (type.ends_with("mpeg")) return "mp3";
    if (type.ends_with("wav")) return "wav";
    return "m4a";
}

// The text member `key` of an object, or none.
std::optional<std::string> textMember(const Json& object, const char* key) {
    // A member that is null, a number or an object counts as absent, so a numeric "id" is treated
    // like a missing one.
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

Task<Json> GenerationCenter::runCloudJob(std::string endpoint, Json input,
                                         GenerationProgress progress, CancelToken cancel) {
    report(progress, uploadingText, 0.02);
    Json uploaded = Json::object();
    if (input.is_object()) {
        for (auto member = input.begin(); member != input.end(); ++member) {
            // The values are moved out, so input is hollow after this loop and only uploaded may
            // be used. Uploads run one after another, in member order.
            Json value = std::move(member.value());
            if (isDataURL(value)) {
                Task<std::string> upload = uploadReference(value.get<std::string>(), cancel);
                value = co_await upload;
            } else if (holdsDataURLs(value)) {
                for (Json& element : value) {
                    // In a mixed list only the data URLs are replaced; other strings keep their
                    // text and every element keeps its position.
                    if (!isDataURL(element)) continue;
                    Task<std::string> upload = uploadReference(element.get<std::string>(), cancel);
                    element = co_await upload;
                }
            }
            uploaded[member.key()] = std::move(value);
        }
    }

    AwaitCompletion<Json> creating =
        awaitCloudRequest(account_, std::string(jobsPath), "POST",
                     Json{{"endpoint", std::move(endpoint)}, {"input", std::move(uploaded)}},
                     Uuid::random().toString(), cancel);
    const Json created = co_await creating;
    std::optional<std::string> id;
    // The id may sit inside a "job" object or at the top level. A "job" without a text id still
    // falls through to the second look.
    if (const auto job = created.find("job"); job != created.end()) id = textMember(*job, "id");
    if (!id) id = textMember(created, "id");
    if (!id) throw AIError(std::string(unexpectedResponseMessage));

    report(progress, inQueueText, 0.05);
    const Scheduler::Clock::time_point start = scheduler_.now();
    const std::string statusPath = std::string(jobsPath) + "/" + *id;
    for (;;) {
        // The pause comes before the request, so the first status is asked one cloudPollPause
        // after creation.
        AwaitCompletion<void> pausing = pause(scheduler_, cloudPollPause, cancel);
        co_await pausing;
        AwaitCompletion<Json> asking =
            awaitCloudRequest(account_, statusPath, "GET", std::nullopt, std::nullopt, cancel);
        Json answer = co_await asking;
        const auto job = answer.find("job");
        // The status may also come wrapped in "job" or bare. Either way the record is moved out,
        // so answer must not be read after this line.
        Json record = job != answer.end() && job->is_object() ? std::move(*job) : std::move(answer);
        const std::string status = textMember(record, "status").value_or("");
        if (status == "succeeded" || status == "completed") {
            // The credits changed; the job doesn't wait for the new balance.
            account_.refreshWallet();
            const auto output = record.find("output");
            // Success without an output object gives an empty object instead of an exception.
            if (output == record.end() || !output->is_object()) co_return Json::object();
            co_return std::move(*output);
        }
        if (status == "failed" || status == "refunded" || status == "canceled")
            throw AIError(textMember(record, "error").value_or(std::string(refundedMessage)));
        // Any other status, a missing one included, keeps the loop going. The fraction is
        // estimated from time alone: 30 seconds give 0.1 + 0.5 = 0.6, and from 48 seconds on it
        // stays at 0.9.
        const double elapsed = std::chrono::duration<double>(scheduler_.now() - start).count();
        report(progress, generatingText, std::min(0.1 + elapsed / 60, 0.9));
    }
}

Task<std::string> GenerationCenter::uploadReference(std::string dataURL, CancelToken cancel) {
    const std::size_t comma = dataURL.find(',');
    if (comma == std::string::npos) throw AIError(std::string(unreadableFileMessage));
    std::optional<std::string> decoded = decodeBase64(std::string_view(dataURL).substr(comma + 1));
    if (!decoded) throw AIError(std::string(unreadableFileMessage));

    std::string type = "image/png";
    // The 5 skips "data:". For "data:image/png;base64,..." the comma is at 21, so the header is
    // "image/png;base64" and the loop takes "image/png", its first non-empty part. An empty header
    // keeps the default type. This view points into dataURL and is invalid once that string is
    // replaced below.
    const std::string_view header =
        comma > 5 ? std::string_view(dataURL).substr(5, comma - 5) : std::string_view();
    for (std::size_t from = 0; from <= header.size();) {
        const std::size_t end = std::min(header.find(';', from), header.size());
        if (end > from) {
            type = std::string(header.substr(from, end - from));
            break;
        }
        from = end + 1;
    }
    dataURL = std::string();  // the text is no longer needed: let its memory go

    auto file = std::make_shared<const std::string>(std::move(*decoded));
    if (type.starts_with("image/") && file->size() > largestReference) {
        // The watch is taken before the wait, because this object may be gone when the worker
        // finishes and account_ is needed afterwards. The worker shares ownership of the bytes and
        // doesn't touch the object.
        const AliveToken::Watch alive = alive_.watch();
        auto shrinking = onWorker([file] { return shrinkReference(*file); });
        std::optional<std::string> smaller = co_await shrinking;
        if (!alive.isAlive()) throw TaskCancelled();
        throwIfCancelled(cancel);
        // Without a smaller version the original bytes and type go up. With one, the type must
        // change as well, since it also decides the file extension.
        if (smaller) {
            file = std::make_shared<const std::string>(std::move(*smaller));
            type = "image/jpeg";
        }
    }
    const std::string filename = "ref." + std::string(extensionFor(type));
    AwaitCompletion<std::string> uploading =
        awaitCloudUpload(account_, std::move(file), type, filename, std::move(cancel));
    co_return co_await uploading;
}

std::optional<std::string> GenerationCenter::shrinkReference(std::string_view data) {
    const QImage picture = decodeImageData(data);
    if (picture.isNull()) return std::nullopt;
    // Each attempt scales the original picture, not the previous attempt, so JPEG losses don't add
    // up. The first size in the list whose encoding fits the limit wins, so the order of
    // referenceSizes matters.
    for (const int size : referenceSizes) {
        std::optional<std::string> jpeg = encodeJpeg(fitWithin(picture, size), 0.9);
        if (jpeg && jpeg->size() <= largestReference) return jpeg;
    }
    return std::nullopt;
}

}  // namespace pelmora
