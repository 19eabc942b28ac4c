#pragma once
// The one runner of every AI generation. It chooses how each job reaches a model (the
// generation service with the user's own key, the cloud service when signed in, or not at all),
// counts the jobs under way, shows each job as a pending card of the media library, turns result
// files into library assets named and tagged from the prompt, and writes the price labels.
//
// Main thread only. Jobs are Tasks (platform/core/Task.h) that give the main thread up while
// they wait; several may run at once. Every job can be cancelled: through the token it was given,
// or by its card's id. Pauses and the card's 8-second removal run on the scheduler (a manual
// clock in tests). Jobs still running when the centre goes are cancelled, and end without
// touching it.

#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <QObject>

#include "cloud/AIModels.h"
#include "cloud/AccountCenter.h"
#include "cloud/FalClient.h"
#include "cloud/VoiceChoice.h"
#include "model/Asset.h"
#include "model/JsonRecord.h"
#include "model/Uuid.h"
#include "platform/core/Cancellation.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Task.h"
#include "platform/net/HttpClient.h"
#include "state/AppSettings.h"
#include "state/MediaLibrary.h"

namespace pelmora {

// How a job will run.
struct GenerationRoute {
    // On the generation service with this key.
    struct OwnKey {
        std::string key;
        bool operator==(const OwnKey&) const = default;
    };
    // Through the cloud service's jobs, with the signed-in account.
    struct Cloud {
        bool operator==(const Cloud&) const = default;
    };
    // No way to run.
    struct None {
        bool operator==(const None&) const = default;
    };
    std::variant<OwnKey, Cloud, None> value;
    bool operator==(const GenerationRoute&) const = default;
};

class GenerationCenter : public QObject {
    Q_OBJECT

public:
    // How long a failed card stays.
    static constexpr Scheduler::Clock::duration failedCardStay = std::chrono::seconds(8);
    // Between two status requests of a cloud job.
    static constexpr Scheduler::Clock::duration cloudPollPause = std::chrono::milliseconds(1500);
    // Larger result files are refused: a quarter of a gigabyte holds the longest clip of the
    // catalogue at its highest resolution many times over.
    static constexpr std::size_t maxResultBytes = FalClient::maxResultBytes;
    // References larger than this are re-encoded before a cloud upload.
    static constexpr std::size_t largestReference = 4'000'000;
    static constexpr int referenceSizes[] = {2048, 1600, 1280, 1024};

    static constexpr std::string_view unreadableResponseMessage = "Unreadable response";
    static constexpr std::string_view unreadableFileMessage = "Unreadable file";
    static constexpr std::string_view unexpectedResponseMessage = "Unexpected server response";
    static constexpr std::string_view refundedMessage = "Generation failed (credits refunded).";
    static constexpr std::string_view resultTooLargeMessage =
        "The generated file is too large to download.";
    static constexpr std::string_view couldNotSaveMessage = "Couldn't save the file";
    static constexpr std::string_view unnamedCreation = "AI creation";
    static constexpr std::string_view jobsPath = "api/v1/studio/jobs";

    // The jobs' texts.
    static constexpr std::string_view stickerSuffix =
        ", isolated sticker on a plain white background, no shadow";
    static constexpr std::string_view noVideoMessage = "No video came back";
    static constexpr std::string_view noSoundMessage = "No sound came back";
    static constexpr std::string_view noImageMessage = "No image came back";
    static constexpr std::string_view speechFailedMessage = "Speech synthesis failed";
    static constexpr std::string_view tooShortMessage = "At least 10 seconds of speech are needed.";
    static constexpr std::string_view cloneRefusedMessage = "Voice cloning was refused";
    static constexpr std::string_view unreadableRecordingMessage =
        "Couldn't read the sound: the recording isn't a sound file";
    // Voice cloning: the shortest recording taken, and how much of a longer one is sent.
    static constexpr double shortestRecording = 10;
    static constexpr double longestCloneSample = 120;
    static constexpr std::string_view cloneEndpoint = "fal-ai/minimax/voice-clone";
    static constexpr double clonePrice = 1.5;
    static constexpr std::string_view fillEndpoint = "fal-ai/flux-pro/v1/fill";
    static constexpr double fillPrice = 0.05;
    static constexpr std::string_view enhanceEndpoint = "fal-ai/real-esrgan";
    static constexpr double enhancePrice = 0.01;

    // The 24 stop words of the tags, in order.
    static constexpr std::string_view stopWords[] = {
        "un", "une", "le", "la",  "les", "de", "des",  "du", "avec", "et",  "sur", "dans",
        "a",  "an",  "the", "of", "with", "and", "on", "in", "en",   "pour", "au",  "aux"};

    // Each reference must outlive the centre.
    GenerationCenter(MediaLibrary& library, AppSettings& settings, AccountCenter& account,
                     HttpClient& http, Scheduler& scheduler, QObject* parent = nullptr);
    // Cancels the jobs still running.
    ~GenerationCenter() override;

    // --- State -------------------------------------------------------------------------------
    // The jobs now inside `run`.
    int activeCount() const { return activeCount_; }
    // A generation-service key that goes before the one in the settings.
    const std::optional<std::string>& overrideFalKey() const { return overrideFalKey_; }
    void setOverrideFalKey(std::optional<std::string> key) { overrideFalKey_ = std::move(key); }

    // --- Routes and prices -------------------------------------------------------------------
    // The override key when not empty, else the settings' key when not empty (blanks count),
    // else the cloud when signed in, else none. Chosen anew at every call.
    GenerationRoute chooseRoute() const;
    // "≈ 0.04 $" with a key (whatever the locale); credits otherwise ("1 credit", "16 credits").
    std::string formatCost(double usd) const;

    // --- The runner --------------------------------------------------------------------------
    // Runs one job of the model path `endpoint` on the route of the moment and gives the model's
    // output object. Without a route it fails with the account's hint and sends nothing. With
    // the own key, `usd` is recorded as spending once the job succeeded.
    Task<Json> run(std::string endpoint, Json input, GenerationProgress progress, double usd,
                   CancelToken cancel = {});

    // --- Pending cards -----------------------------------------------------------------------
    // A new card ("In queue…", 0) in front of the library's list; its id.
    Uuid beginPending(AssetKind kind, std::string prompt, std::string model);
    // The card's reporter: callable from any thread; each call updates the card on the main
    // thread, in the order of the calls. Calls for a card that is gone change nothing.
    GenerationProgress pendingProgress(const Uuid& id);
    void updatePending(const Uuid& id, std::string status, double progress);
    // Success removes the card; a failure shows its text on the card for 8 s, then removes it.
    void finishPending(const Uuid& id, const std::optional<std::string>& failure);

    // A job with a card: the card, its reporter, and the token that cancels the job.
    struct PendingJob {
        Uuid card;
        GenerationProgress progress;
        CancelToken cancel;
    };
    // Begins a card for a job that `cancelPending(card)` can cancel.
    PendingJob beginJob(AssetKind kind, std::string prompt, std::string model);
    // Ends the job's card: removed after success, else showing the failure's text.
    void endJob(const PendingJob& job, std::exception_ptr failure = nullptr);
    // Cancels the job of a card; the card then shows the failure. False when no job has it.
    bool cancelPending(const Uuid& card);

    // --- Results -----------------------------------------------------------------------------
    // A result file's bytes: a data URL decoded, any other address downloaded and checked.
    Task<std::string> fetchResult(std::string url, CancelToken cancel = {});
    // Saves result bytes as a new library asset; none when the file can't be written.
    std::optional<Asset> saveResult(std::string_view bytes, std::string name,
                                    std::string_view extension, AssetKind kind,
                                    const AssetOrigin& origin, std::vector<std::string> tags);

    // The first six words of the prompt, the first letter in upper case; "AI creation" when
    // there are none.
    static std::string nameFromPrompt(std::string_view prompt);
    // The prompt's distinct lower-case words of three letters or more that are not stop words,
    // in order of their scalar values.
    static std::vector<std::string> tagsFromPrompt(std::string_view prompt);
    // "data:image/png;base64," and the Base64 of the bytes, whatever they are.
    static std::string pngDataURL(std::string_view bytes);
    // The text a card shows for a failure.
    static std::string describeFailure(std::exception_ptr failure);

    // --- The jobs ----------------------------------------------------------------------------
    // Pictures from a prompt with an image row: optionally edited from reference pictures (PNG
    // bytes), as a transparent sticker, or as elements. Gives the saved pictures in the order of
    // the result (at most `count`); fails with "Couldn't save the file" when pictures came back
    // but none could be written.
    Task<std::vector<Asset>> generateImage(std::string prompt, AIModel model, std::string aspect,
                                           std::optional<std::string> resolution, int count,
                                           std::vector<std::string> references, bool transparent,
                                           bool asElement);
    // The "image_size" preset of an aspect ratio ("9:16" gives "portrait_16_9", …).
    static std::string imageSizePreset(std::string_view aspect);
    // One clip from a prompt with a video row, optionally from a start picture (PNG bytes).
    Task<Asset> generateVideo(std::string prompt, AIModel model, int seconds, std::string aspect,
                              std::optional<std::string> resolution,
                              std::optional<std::string> startImage, bool withAudio);
    // Speech of a text: a system voice on this computer (no card, route or price), or a voice
    // of the speech models on the route of the moment.
    Task<Asset> generateVoice(std::string text, VoiceChoice voice);
    // The pace a system voice speaks at unless told otherwise.
    static float defaultSpeechRate();
    // A picture (bytes) changed as the prompt says, by the given image row or the settings'
    // one; rows without an edit path give way to the first image row.
    Task<Asset> editImage(std::string picture, std::string prompt,
                          std::optional<AIModel> model = std::nullopt);
    // The masked area of a picture painted as the prompt says.
    Task<Asset> fillImage(std::string picture, std::string mask, std::string prompt);
    // The picture at twice its resolution.
    Task<Asset> enhanceImage(std::string picture);
    // A cloned voice from the first two minutes of a recording of at least 10 seconds, added
    // to the settings' custom voices. No card; the temporary sound file is removed on every path.
    Task<CustomVoice> cloneVoice(std::filesystem::path recording, std::string name,
                                 CancelToken cancel = {});
    // An instrumental piece of `seconds` seconds from a description.
    Task<Asset> generateMusic(std::string description, int seconds);
    // A short sound effect from a description.
    Task<Asset> generateSoundEffect(std::string description);

    // Receives the pictures a job saved as elements while sharing to the community is on
    // (the community library's queue installs itself here).
    using ElementSharing = std::function<void(const std::vector<Asset>&)>;
    void setElementSharing(ElementSharing share) { shareElements_ = std::move(share); }

    // The file extension a music result takes from its address: the path's extension when it
    // is 1 to 5 ASCII letters or digits (lower-cased), else "wav".
    static std::string musicExtension(std::string_view url);

    // --- The cloud route ---------------------------------------------------------------------
    // Uploads the input's data URLs, creates a cloud job and polls it every 1.5 s until it ends;
    // gives its output object.
    Task<Json> runCloudJob(std::string endpoint, Json input, GenerationProgress progress,
                           CancelToken cancel = {});
    // Uploads the file of a data URL (a large picture re-encoded first); gives its URL.
    Task<std::string> uploadReference(std::string dataURL, CancelToken cancel = {});
    // The picture as a JPEG of at most 4,000,000 bytes, trying 2048, 1600, 1280 and 1024 pixels
    // on its longer side; none when the bytes are no picture or no size fits. Any thread.
    static std::optional<std::string> shrinkReference(std::string_view data);

signals:
    void activeCountChanged();

private:
    // A job of one result file saved as one asset, through the job frame
    // (cloud/GenerationSingleResultJob.h).
    struct SingleResultJob;
    Task<Asset> runSingleResult(SingleResultJob job);
    // The system voice's path.
    Task<Asset> speakLocally(std::string text, VoiceChoice::System voice);

    void setActiveCount(int count);
    void removeCards(const Uuid& id);
    // Keeps a delayed task until it has run.
    void keep(std::unique_ptr<ScheduledTask> task);

    MediaLibrary& library_;
    AppSettings& settings_;
    AccountCenter& account_;
    HttpClient& http_;
    Scheduler& scheduler_;
    int activeCount_ = 0;
    std::optional<std::string> overrideFalKey_;
    // The tokens of the runs under way, to cancel when the centre goes.
    std::vector<CancelToken> running_;
    // The jobs with cards, by card.
    std::map<Uuid, CancelToken> jobs_;
    std::vector<std::unique_ptr<ScheduledTask>> removals_;
    ElementSharing shareElements_;
    AliveToken alive_;
};

}  // namespace pelmora
