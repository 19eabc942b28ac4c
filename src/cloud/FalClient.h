#pragma once
// One job on the generation service's queue with the user's own key: submits the input to a
// model path, polls the job's status with a growing pause, reports progress, and fetches the
// result. With it, the translation of a refused answer into the text the user sees, and the
// collection of every file address in a result.
//
// The key goes only to the queue endpoint: status and result addresses that the service names
// elsewhere (another scheme, host or port, or text that doesn't parse) are refused unsent.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/JsonRecord.h"
#include "platform/core/Cancellation.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Task.h"
#include "platform/net/HttpClient.h"

namespace pelmora {

// Where a running job stands: a status text and a fraction from 0 to 1.
using GenerationProgress = std::function<void(const std::string& status, double fraction)>;

class FalClient {
public:
    static constexpr std::chrono::milliseconds requestTimeout{60'000};
    // The pauses between status requests: 0.8 s, growing by a quarter each time, at most 4 s.
    static constexpr double firstPause = 0.8;
    static constexpr double pauseGrowth = 1.25;
    static constexpr double longestPause = 4;
    // How long statuses other than the three named ones may go on.
    static constexpr double unnamedStatusLimit = 900;
    // How many characters of a refusal's body its text quotes.
    static constexpr std::size_t excerptLength = 240;
    // A status or submission answer is small; a result may carry its files inline.
    static constexpr std::size_t maxStatusBytes = 1024 * 1024;
    static constexpr std::size_t maxResultBytes = 256 * 1024 * 1024;

    static constexpr std::string_view unknownModelMessage = "Unknown model";
    static constexpr std::string_view keyRefusedMessage =
        "fal key refused. Check it in Settings \xE2\x86\x92 AI.";
    static constexpr std::string_view refusedSettingsPrefix = "The model refused the settings: ";
    static constexpr std::string_view balanceMessage = "Not enough fal balance.";
    static constexpr std::string_view tooLongMessage = "The generation took too long.";
    static constexpr std::string_view foreignAddressMessage =
        "The generation service named an address outside its queue; the job was stopped.";

    // `http` and `scheduler` must outlive the runs; the pauses and the elapsed time are
    // measured on `scheduler`'s clock. Cancelling `cancel` ends a run at its wait under way.
    FalClient(std::string key, HttpClient& http, Scheduler& scheduler, CancelToken cancel = {});

    // Runs one job of `model` (a model path) and gives the result object (an empty object
    // when the result is JSON but not an object). `progress` is called on the main thread.
    // The client must outlive the task.
    Task<Json> run(std::string model, Json input, GenerationProgress progress) const;

    // Throws the AIError that an HTTP answer outside 200 to 299 stands for.
    static void check(const HttpResponse& response);
    // Appends every file address of `value` to `urls`, depth first, members in name order.
    static void collectURLs(const Json& value, std::vector<std::string>& urls);

    // The queue endpoint: `PELMORA_FAL_URL` when it is https or http on this machine, else the
    // real one; always ending in "/".
    static std::string queueEndpoint();

private:
    HttpRequest keyed(std::string method, std::string url) const;
    // Throws unless `url` lies on the queue endpoint's scheme, host and port.
    void requireQueueAddress(std::string_view url) const;

    std::string key_;
    HttpClient* http_;
    Scheduler* scheduler_;
    CancelToken cancel_;
    std::string queue_;
};

}  // namespace pelmora
