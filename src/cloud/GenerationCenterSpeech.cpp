// The speech jobs of the generation centre: voice-overs with a system voice or a voice of the
// speech models, and the cloning of the user's own voice from a recording.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "cloud/GenerationCenter.h"
#include "cloud/GenerationSingleResultJob.h"
#include "model/AIError.h"
#include "platform/core/AtomicFile.h"
#include "platform/media/MediaProbe.h"
#include "platform/net/Base64.h"
#include "sound/Graphemes.h"
#include "sound/LocalVoices.h"
#include "sound/Transcriber.h"

namespace pelmora {
namespace {

constexpr std::string_view cloneModel = "speech-02-hd";
constexpr std::string_view cloneText = "Hi, this is my voice in Pelmora.";

// Deletes a temporary file when it goes, whichever way the job ends.
class TemporaryFile {
public:
    // Takes over a file that already exists; the object creates nothing itself.
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    // Runs when cloneVoice's frame unwinds, so the exported sample goes after a refusal, a
    // cancellation or a success alike.
    ~TemporaryFile() { Transcriber::removeFile(path_); }
    // One object stands for one file: a copy would delete it while the other still needs the path.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace

float GenerationCenter::defaultSpeechRate() {
    return LocalVoices::defaultRate;
}

Task<Asset> GenerationCenter::generateVoice(std::string text, VoiceChoice voice) {
    // A system voice is spoken by speakLocally and returns from here, before a price or a job is
    // worked out.
    if (const auto* system = std::get_if<VoiceChoice::System>(&voice.value)) {
        Task<Asset> speaking = speakLocally(std::move(text), *system);
        co_return co_await speaking;
    }
    // With the system voice handled above, a choice that isn't Eleven has to be Custom: the
    // std::get in the else branch throws on anything else.
    const bool eleven = std::holds_alternative<VoiceChoice::Eleven>(voice.value);
    const AIModel& row = AIModel::voices()[eleven ? 0 : 1];
    SingleResultJob job;
    job.kind = AssetKind::audio;
    job.cardPrompt = text;
    job.endpoint = row.endpoint;
    job.input = Json::object();
    job.input["text"] = text;
    std::string voiceLabel;
    if (eleven) {
        const std::string& id = std::get<VoiceChoice::Eleven>(voice.value).voiceID;
        job.cardModel = "ElevenLabs \xC2\xB7 " + id;
        voiceLabel = id;
        job.input["voice"] = id;
        job.input["stability"] = 0.5;
    } else {
        const CustomVoice& custom = std::get<VoiceChoice::Custom>(voice.value).voice;
        job.cardModel = "Cloned voice \xC2\xB7 " + custom.name;
        voiceLabel = custom.name;
        job.input["voice_setting"] = {{"voice_id", custom.id}, {"speed", 1}, {"vol", 1}, {"pitch", 0}};
        job.input["output_format"] = "url";
    }
    // The row's price is for 1000 characters: at 0.10 a text of 2500 costs 0.25. An empty text
    // counts as one character, so the count never drops to zero.
    job.usd = row.usd * static_cast<double>(std::max<std::size_t>(countCharacters(text), 1)) / 1000;
    job.noResultMessage = noSoundMessage;
    job.name = "Voice \xC2\xB7 " + nameFromPrompt(text);
    job.extension = "mp3";
    job.origin = AssetOrigin::voice(std::move(voiceLabel), text);
    Task<Asset> running = runSingleResult(std::move(job));
    co_return co_await running;
}

Task<Asset> GenerationCenter::speakLocally(std::string text, VoiceChoice::System voice) {
    // Taken before the first suspension, because the centre may be destroyed while the worker
    // speaks. The worker's lambda therefore holds copies and no `this`.
    const AliveToken::Watch alive = alive_.watch();
    const float rate = defaultSpeechRate();
    auto speaking =
        onWorker([text, id = voice.id, rate] { return LocalVoices::synthesize(text, id, rate); });
    const std::optional<std::filesystem::path> file = co_await speaking;
    if (!file) throw AIError(std::string(speechFailedMessage));
    // Has to come before library_ is touched. No guard object owns the file here, so a way out
    // that doesn't hand it to the library removes it by hand.
    if (!alive.isAlive()) {
        Transcriber::removeFile(*file);
        throw TaskCancelled();
    }
    std::optional<Asset> asset = library_.adoptFile(*file, AssetKind::audio,
                                                    "Voice \xC2\xB7 " + nameFromPrompt(text),
                                                    AssetOrigin::voice(voice.name, text), {});
    if (!asset) {
        Transcriber::removeFile(*file);
        throw AIError(std::string(couldNotSaveMessage));
    }
    co_return std::move(*asset);
}

Task<CustomVoice> GenerationCenter::cloneVoice(std::filesystem::path recording, std::string name,
                                               CancelToken cancel) {
    if (!cancel) cancel = makeCancelToken();
    const AliveToken::Watch alive = alive_.watch();
    auto measuring = onWorker([recording] { return probeMediaFile(recording); });
    const std::optional<MediaProbe> probe = co_await measuring;
    throwIfCancelled(cancel);
    if (!probe) throw AIError(std::string(unreadableRecordingMessage));
    // A length the file does not state, or one that is not a number, is no length at all.
    const double seconds = probe->duration.value_or(std::nan(""));
    // A missing length arrives as NaN, which isfinite refuses along with infinity; the `<` alone
    // would let NaN through. A recording of exactly shortestRecording passes.
    if (!std::isfinite(seconds) || seconds < shortestRecording)
        throw AIError(std::string(tooShortMessage));

    // Only the beginning is used: were the limit 60, a recording of 90 seconds would give 60 and
    // one of 20 would give 20.
    const Transcriber::Range range{0, std::min(seconds, longestCloneSample)};
    auto exporting =
        onWorker([recording, range] { return Transcriber::exportAudio(recording, range); });
    // Guarded as soon as the export returns, so a cancellation or a failed read below still
    // deletes the sample.
    const TemporaryFile sample(co_await exporting);
    throwIfCancelled(cancel);
    auto reading = onWorker([path = sample.path()] { return readWholeFile(path); });
    const std::optional<std::string> bytes = co_await reading;
    throwIfCancelled(cancel);
    if (!bytes) throw AIError(std::string(Transcriber::exportFailedText));

    Json input = Json::object();
    // The sample travels inside the request itself. Base64 turns 3 bytes into 4 characters, so 3
    // MB of audio become about 4 MB of text.
    input["audio_url"] = "data:audio/mp4;base64," + encodeBase64(*bytes);
    input["model"] = cloneModel;
    input["noise_reduction"] = true;
    input["need_volume_normalization"] = true;
    input["text"] = cloneText;
    // run() needs the centre itself, which may have gone during the awaits above.
    if (!alive.isAlive()) throw TaskCancelled();
    Task<Json> running = run(std::string(cloneEndpoint), std::move(input), {}, clonePrice, cancel);
    const Json output = co_await running;
    // Checked again because the run suspends, and settings_ is used below. A cancellation that
    // arrives after the service has answered also ends here, and no voice is stored.
    if (!alive.isAlive()) throw TaskCancelled();
    throwIfCancelled(cancel);
    const auto id = output.find("custom_voice_id");
    if (id == output.end() || !id->is_string()) throw AIError(std::string(cloneRefusedMessage));

    CustomVoice voice{id->get<std::string>(), std::move(name), "minimax", Date::now()};
    // The list is read, extended and written back with no co_await between, so no other coroutine
    // on this thread can change it midway.
    std::vector<CustomVoice> voices = settings_.customVoices();
    voices.push_back(voice);
    settings_.setCustomVoices(std::move(voices));
    co_return voice;
}

}  // namespace pelmora
