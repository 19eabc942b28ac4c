// The picture jobs of the generation centre: pictures from a prompt (stickers and elements
// included), and the prompt edit, generative fill and enhancement of an existing picture.

#include <algorithm>
#include <utility>

#include "cloud/GenerationCenter.h"
#include "cloud/GenerationSingleResultJob.h"
#include "model/AIError.h"
#include "platform/imaging/ImageFiles.h"
#include "render/SubjectMatte.h"

namespace pelmora {
namespace {

// Turns prompts and existing pictures into saved image assets. generateImage handles its whole job
// itself, from beginJob through the request, the downloads and the saving to endJob, because it
// can yield several pictures and may have to cut out their subjects. The edit, fill and
// enhancement each yield one picture, so they only describe their request in a SingleResultJob and
// leave the rest to runSingleResult. The price passed along is worked out here from the model row
// or a fixed constant, and the resolution factor applies to generateImage alone.
double resolutionFactor(const std::optional<std::string>& resolution) {
    if (resolution == "0.5K") return 0.75;
    if (resolution == "2K") return 1.5;
    if (resolution == "4K") return 2;
    return 1;
}

// The row of a prompt edit: the caller's, else the settings', else the first image row; a row
// without an edit path gives way to the first image row.
AIModel editRow(const std::optional<AIModel>& given, const std::string& settingsID) {
    // An id that AIModel::find doesn't know leaves the row empty, which the next line covers.
    std::optional<AIModel> row = given ? given : AIModel::find(settingsID);
    if (!row) row = AIModel::images().front();
    // editImage dereferences editEndpoint without a check, so the first image row must exist and
    // must have an edit endpoint. Keep that in mind when reordering the rows.
    if (!row->editEndpoint) row = AIModel::images().front();
    return *row;
}

}  // namespace

// Several ratios share the nearest preset, so "4:5" and "2:3" both become "portrait_4_3". An
// unknown or empty ratio becomes the square one.
std::string GenerationCenter::imageSizePreset(std::string_view aspect) {
    if (aspect == "9:16") return "portrait_16_9";
    if (aspect == "16:9") return "landscape_16_9";
    if (aspect == "3:4" || aspect == "4:5" || aspect == "2:3") return "portrait_4_3";
    if (aspect == "4:3" || aspect == "3:2") return "landscape_4_3";
    return "square_hd";
}

// The parameters are taken by value so that they live in the coroutine's frame and stay valid
// across every wait.
Task<std::vector<Asset>> GenerationCenter::generateImage(std::string prompt, AIModel model,
                                                         std::string aspect,
                                                         std::optional<std::string> resolution,
                                                         int count,
                                                         std::vector<std::string> references,
                                                         bool transparent, bool asElement) {
    const AliveToken::Watch alive = alive_.watch();
    const PendingJob job = beginJob(AssetKind::image, prompt, model.name);
    // A sticker is a transparent picture from a model that can't make one itself: the suffix is
    // added to the prompt sent, and the subject is cut out of the result. Name, tags and origin
    // still use the prompt as the caller gave it.
    const bool sticker = transparent && !model.transparent;
    std::vector<Asset> saved;
    std::exception_ptr failure;
    // Everything that can fail after beginJob runs inside this try, so that success and failure
    // both reach the single endJob below.
    try {
        Json input = Json::object();
        input["prompt"] = sticker ? prompt + std::string(stickerSuffix) : prompt;
        input["num_images"] = count;
        std::string endpoint = model.endpoint;
        // References are left out when the model has no edit endpoint. Otherwise an "image_urls"
        // model gets all of them, and a model with another field gets just the first.
        if (!references.empty() && model.editEndpoint) {
            endpoint = *model.editEndpoint;
            if (model.imageField == "image_urls") {
                Json urls = Json::array();
                for (const std::string& reference : references) urls.push_back(pngDataURL(reference));
                input[model.imageField] = std::move(urls);
            } else {
                input[model.imageField] = pngDataURL(references.front());
            }
        }
        if (model.id == "gpt-image-2") {
            // This model has its own mapping: "9:16" becomes "portrait_4_3" here, whereas
            // imageSizePreset would give "portrait_16_9".
            input["image_size"] = (aspect == "2:3" || aspect == "9:16")   ? "portrait_4_3"
                                  : (aspect == "3:2" || aspect == "16:9") ? "landscape_4_3"
                                                                          : "square_hd";
            input["quality"] = "medium";
            if (transparent) input["background"] = "transparent";
        } else if (model.id == "flux-dev" || model.id == "seedream-5-lite") {
            input["image_size"] = imageSizePreset(aspect);
        } else {
            input["aspect_ratio"] = aspect;
            if (resolution && !model.resolutions.empty()) input["resolution"] = *resolution;
            input["output_format"] = "png";
        }
        // For example, a row at 0.10 with "2K" and a count of 2 comes to 0.10 * 1.5 * 2 = 0.30. A
        // missing or unlisted resolution counts as factor 1.
        const double usd = model.usd * resolutionFactor(resolution) * std::max(count, 1);

        Task<Json> running = run(std::move(endpoint), std::move(input), job.progress, usd, job.cancel);
        const Json output = co_await running;
        throwIfCancelled(job.cancel);
        std::vector<std::string> urls;
        FalClient::collectURLs(output, urls);
        // Surplus results are dropped before any download: a count of 2 with three URLs fetches
        // two. The guard keeps a negative count from turning into a huge size.
        const std::size_t keep = count > 0 ? static_cast<std::size_t>(count) : 0;
        if (urls.size() > keep) urls.resize(keep);

        const std::string baseName = nameFromPrompt(prompt);
        std::vector<std::string> tags = tagsFromPrompt(prompt);
        if (asElement) tags.emplace_back("element");
        for (std::size_t i = 0; i < urls.size(); ++i) {
            Task<std::string> fetching = fetchResult(urls[i], job.cancel);
            std::string bytes = co_await fetching;
            // Cancellation is checked after each wait, so a result that arrives late is neither
            // cut out nor saved.
            throwIfCancelled(job.cancel);
            bool cutOut = false;
            if (sticker) {
                Task<std::optional<std::string>> cutting = cutOutSubjectPNG(bytes);
                std::optional<std::string> subject = co_await cutting;
                throwIfCancelled(job.cancel);
                if (subject) {
                    bytes = std::move(*subject);
                    cutOut = true;
                }
            }
            // The number follows the position in the URL list, so a picture that could not be
            // saved leaves a gap, such as "Fox 1" and "Fox 3".
            const std::string name =
                count >= 2 ? baseName + " " + std::to_string(i + 1) : baseName;
            std::optional<Asset> asset =
                saveResult(bytes, name, "png", AssetKind::image,
                           AssetOrigin::generated(model.name, prompt), tags);
            // One unsaved picture doesn't fail the job as long as another is saved. An exception
            // does fail it, and the assets saved so far are then not returned.
            if (!asset) continue;
            // A sticker whose cut-out failed is the opaque picture drawn on white.
            if (transparent && (!sticker || cutOut)) {
                asset->hasAlpha = true;
                library_.updateAsset(*asset);
            }
            saved.push_back(std::move(*asset));
        }
        // Pictures came back but none could be written: that is no success.
        if (!urls.empty() && saved.empty()) throw AIError(std::string(couldNotSaveMessage));
    } catch (...) {
        failure = std::current_exception();
    }
    // This check must come before endJob, which works on this object. If the object is gone, the
    // caller gets TaskCancelled even when another failure was caught.
    if (!alive.isAlive()) throw TaskCancelled();
    endJob(job, failure);
    if (failure) std::rethrow_exception(failure);
    // Sharing comes after the rethrow, so only elements of a successful job are offered, and only
    // if the setting is on and a callback is set.
    if (asElement && settings_.shareToCommunity() && !saved.empty() && shareElements_)
        shareElements_(saved);
    co_return saved;
}

Task<Asset> GenerationCenter::editImage(std::string picture, std::string prompt,
                                        std::optional<AIModel> model) {
    const AIModel row = editRow(model, settings_.imageModel());
    SingleResultJob job;
    job.kind = AssetKind::image;
    job.cardPrompt = prompt;
    job.cardModel = row.name;
    job.endpoint = *row.editEndpoint;
    job.input = Json::object();
    job.input["prompt"] = prompt;
    job.input["num_images"] = 1;
    // Same field rule as in generateImage, but a list field here holds exactly one picture.
    if (row.imageField == "image_urls") {
        job.input[row.imageField] = Json::array({pngDataURL(picture)});
    } else {
        job.input[row.imageField] = pngDataURL(picture);
    }
    if (row.id.starts_with("nano-banana")) {
        job.input["aspect_ratio"] = "auto";
        job.input["output_format"] = "png";
    }
    job.usd = row.usd;
    job.noResultMessage = noImageMessage;
    job.name = nameFromPrompt(prompt);
    job.extension = "png";
    job.origin = AssetOrigin::edited("ai:" + row.name);
    Task<Asset> running = runSingleResult(std::move(job));
    co_return co_await running;
}

Task<Asset> GenerationCenter::fillImage(std::string picture, std::string mask,
                                        std::string prompt) {
    SingleResultJob job;
    job.kind = AssetKind::image;
    job.cardPrompt = prompt;
    job.cardModel = "Generative fill";
    // Endpoint and price are constants here, so the image model chosen in the settings has no
    // influence on a fill.
    job.endpoint = std::string(fillEndpoint);
    job.input = Json::object();
    job.input["image_url"] = pngDataURL(picture);
    job.input["mask_url"] = pngDataURL(mask);
    job.input["prompt"] = prompt;
    job.input["output_format"] = "png";
    job.usd = fillPrice;
    job.noResultMessage = noImageMessage;
    job.name = nameFromPrompt(prompt);
    job.extension = "png";
    job.origin = AssetOrigin::edited("ai:fill");
    Task<Asset> running = runSingleResult(std::move(job));
    co_return co_await running;
}

Task<Asset> GenerationCenter::enhanceImage(std::string picture) {
    SingleResultJob job;
    job.kind = AssetKind::image;
    job.cardPrompt = "Enhance image";
    job.cardModel = "Real-ESRGAN";
    job.endpoint = std::string(enhanceEndpoint);
    job.input = Json::object();
    job.input["image_url"] = pngDataURL(picture);
    job.input["scale"] = 2;
    job.usd = enhancePrice;
    job.noResultMessage = noImageMessage;
    // The literal is split on purpose: a hex escape takes in every hex digit that follows, so an
    // unbroken "\x972" would be read as one oversized escape. The two bytes are the UTF-8
    // multiplication sign, and the 2 matches the scale above.
    job.name = "Enhanced \xC3\x97" "2";
    job.extension = "png";
    job.origin = AssetOrigin::edited("ai:upscale");
    Task<Asset> running = runSingleResult(std::move(job));
    co_return co_await running;
}

}  // namespace pelmora
