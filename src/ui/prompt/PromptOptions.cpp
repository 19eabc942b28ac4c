/*
 * Turns stored settings and catalogue rows into the prompt bar's models, prices, labels and
 * formats. Lookups fall back to a default for unknown values instead of failing, so the callers
 * need no error path. An aspect passes through resolveAspect first; its result is what videoAspect
 * and homeFormat expect.
 */
#include "ui/prompt/PromptOptions.h"

#include <algorithm>
#include <cmath>

#include "cloud/ElevenVoices.h"
#include "state/AppSettings.h"

namespace pelmora::PromptOptions {

AIModel imageModel(std::string_view id) {
    if (std::optional<AIModel> row = AIModel::find(id)) return *row;
    // The list must not be empty, as front() has no fallback of its own.
    return AIModel::images().front();
}

AIModel videoModel(std::string_view id) {
    if (std::optional<AIModel> row = AIModel::find(id)) return *row;
    return AIModel::videos().front();
}

double rowPrice(const AIModel& model) {
    switch (model.kind) {
        case AIKind::voice:
            return model.usd / 1000;
        case AIKind::video: {
            const double seconds = model.durations.empty() ? 5.0 : model.durations.front();
            // At 0.1 usd and a first length of 8 this is 0.8; without lengths it is 0.5, and a
            // length of 0 is charged as 1.
            return model.usd * std::max(seconds, 1.0);
        }
        case AIKind::image:
        case AIKind::music:
        case AIKind::sfx:
            break;
    }
    return model.usd;
}

std::string rowText(const AIModel& model, const CostText& cost) {
    // The two escapes are the UTF-8 bytes of the middle dot. The space after them ends the escape;
    // a hex digit there would be read as part of it.
    return model.name + " \xC2\xB7 " + cost(rowPrice(model));
}

double resolutionFactor(std::string_view resolution) {
    if (resolution == "0.5K") return 0.75;
    if (resolution == "2K") return 1.5;
    if (resolution == "4K") return 2;
    return 1;
}

std::string musicLine(const CostText& cost) {
    return "30 s track \xC2\xB7 " + cost(AIModel::audio().front().usd);
}

std::string summary(PromptMode mode, const AppSettings& settings, const CostText& cost) {
    switch (mode) {
        case PromptMode::image:
        case PromptMode::element: {
            const AIModel model = imageModel(settings.imageModel());
            // The id is looked up in the whole catalogue, so the row may be of another kind. Only
            // an image row is scaled by the resolution: 0.04 at "2K" shows as 0.06.
            const double price = model.kind == AIKind::voice
                                     ? model.usd / 1000
                                     : (model.kind == AIKind::image
                                            ? model.usd * resolutionFactor(settings.imageResolution())
                                            : model.usd);
            return model.name + " \xC2\xB7 " + cost(price);
        }
        case PromptMode::video: {
            const AIModel model = videoModel(settings.videoModel());
            const int seconds = model.durations.empty() ? 5 : model.durations.front();
            return model.name + " \xC2\xB7 " + std::to_string(seconds) + " s";
        }
        case PromptMode::voice:
            // The voice that will speak: a stored value that names no voice speaks as Charlotte.
            return speakingVoice(settings.voiceModel());
        case PromptMode::music:
            return "30 s";
        case PromptMode::agent:
            // Every other stored id, an empty one included, reads as Opus 5.
            return settings.agentModel() == "claude-sonnet-5" ? "Sonnet 5" : "Opus 5";
    }
    return {};
}

std::string speakingVoice(std::string_view voiceModel) {
    for (std::string_view name : elevenVoiceNames)
        if (name == voiceModel) return std::string(name);
    return std::string(fallbackVoice);
}

std::string resolveAspect(std::string_view aspect, const std::optional<Size>& page) {
    if (aspect != autoAspect) return std::string(aspect);
    if (!page) return "1:1";
    // A 1920 by 1080 page gives 1.78 and "16:9"; 1080 by 1350 gives 0.8 and "4:5". A 3:4 page, at
    // 0.75, also becomes "4:5", as "3:4" is never derived from a page.
    const double r = page->width / page->height;
    if (r > 1.6) return "16:9";
    if (r > 1.15) return "4:3";
    if (r > 0.9) return "1:1";
    if (r > 0.7) return "4:5";
    return "9:16";
}

std::string videoAspect(std::string_view resolved, const AIModel& model) {
    const std::string wanted = resolved == "16:9" || resolved == "4:3" ? "16:9" : "9:16";
    const auto& ratios = model.aspectRatios;
    // An empty list counts as no restriction. For "1:1" the wanted ratio is "9:16", and a model
    // that offers only "16:9" gets "16:9".
    if (ratios.empty() || std::find(ratios.begin(), ratios.end(), wanted) != ratios.end())
        return wanted;
    return ratios.front();
}

CanvasFormat homeFormat(std::string_view resolved, bool video) {
    // The video flag matters only for "9:16"; "1:1", "3:4", "4:3" and anything unknown end at the
    // square format.
    if (resolved == "16:9") return {"youtube", "YouTube video", {1920, 1080}, "play.rectangle", true};
    if (resolved == "9:16") {
        if (video) return {"tiktok", "TikTok video", {1080, 1920}, "iphone", true};
        return {"story", "Story", {1080, 1920}, "rectangle.portrait", false};
    }
    if (resolved == "4:5") return {"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false};
    return {"square", "Square post", {1080, 1080}, "square", false};
}

}  // namespace pelmora::PromptOptions
