// The video job of the generation centre: one clip from a prompt, optionally from a start
// picture and with sound.

#include <algorithm>
#include <utility>

#include "cloud/GenerationCenter.h"
#include "cloud/GenerationSingleResultJob.h"

namespace pelmora {

Task<Asset> GenerationCenter::generateVideo(std::string prompt, AIModel model, int seconds,
                                            std::string aspect,
                                            std::optional<std::string> resolution,
                                            std::optional<std::string> startImage,
                                            bool withAudio) {
    SingleResultJob job;
    job.kind = AssetKind::video;
    job.cardPrompt = prompt;
    job.cardModel = model.name;
    job.endpoint = model.endpoint;
    job.input = Json::object();
    job.input["prompt"] = prompt;
    // The service takes the length as text, with an "s" for the Veo rows.
    job.input["duration"] = std::to_string(seconds) + (model.id.starts_with("veo") ? "s" : "");
    if (startImage && model.editEndpoint) {
        job.endpoint = *model.editEndpoint;
        job.input[model.imageField] = pngDataURL(*startImage);
    }
    if (!(startImage && model.imageField == "start_image_url")) job.input["aspect_ratio"] = aspect;
    if (resolution && model.resolutions.size() >= 2) job.input["resolution"] = *resolution;
    if (model.hasAudio) job.input["generate_audio"] = withAudio;
    const double perSecond = withAudio ? model.usd : model.usdWithoutAudio.value_or(model.usd);
    job.usd = std::max(seconds, 1) * perSecond;
    job.noResultMessage = noVideoMessage;
    job.name = nameFromPrompt(prompt);
    job.extension = "mp4";
    job.origin = AssetOrigin::generated(model.name, prompt);
    job.tags = tagsFromPrompt(prompt);
    Task<Asset> running = runSingleResult(std::move(job));
    co_return co_await running;
}

}  // namespace pelmora
