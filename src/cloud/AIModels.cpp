/*
 * Holds the built-in tables of generation models and turns dollar prices into credits. Small
 * builders fill the rows, leaving fixed values where a kind of model has no such choice. Each
 * table is built at the first call of its function and handed out by reference from then on, while
 * the joined list and a lookup by id return copies. Both of these walk the tables in the same
 * order, so the place of a row decides where it is listed and which one wins if two share an id.
 */
#include "cloud/AIModels.h"

#include "model/Json.h"

#include <cmath>
#include <limits>

namespace pelmora {
namespace {

using Ratios = std::vector<std::string>;
// The builders copy these lists into the rows at the first call of a table. That call must
// therefore come after these constants are initialised, not from a static initialiser in another
// source file.
const Ratios ratiosA{"1:1", "9:16", "16:9", "4:5", "3:4", "4:3", "3:2", "2:3", "21:9"};
const Ratios ratiosB{"1:1", "9:16", "16:9", "4:5", "3:4", "4:3"};
const Ratios ratiosC{"1:1", "3:2", "2:3"};
const Ratios ratiosD{"9:16", "16:9", "1:1"};
const Ratios ratiosE{"9:16", "16:9"};

// Picture rows have no durations, no sound and no second price, so those aren't parameters. An
// empty `resolutions` means that the row lists none.
AIModel image(std::string id, std::string name, std::string blurb, std::string endpoint,
              std::string editEndpoint, std::string imageField, const Ratios& ratios,
              std::vector<std::string> resolutions, bool transparent, double usd,
              std::optional<std::string> badge) {
    // The values are matched to the fields of AIModel by position. Neighbours of the same type,
    // such as `endpoint` and `editEndpoint`, would swap without a compile error, so a change to
    // the order of the struct's fields has to be made in all three builders.
    return AIModel{std::move(id),         std::move(name),        AIKind::image,
                   std::move(blurb),      std::move(endpoint),    std::move(editEndpoint),
                   std::move(imageField), ratios,                 std::move(resolutions),
                   {},                    false,                  transparent,
                   usd,                   std::nullopt,           std::move(badge)};
}

// `usd` is the price with sound where the model has sound, and `usdWithoutAudio` the one for
// silent video. A row with 0.126 and 0.084 costs a third less per second without sound.
AIModel video(std::string id, std::string name, std::string blurb, std::string endpoint,
              std::string editEndpoint, std::string imageField, const Ratios& ratios,
              std::vector<std::string> resolutions, std::vector<int> durations, bool hasAudio,
              double usd, std::optional<double> usdWithoutAudio,
              std::optional<std::string> badge) {
    return AIModel{std::move(id),         std::move(name),        AIKind::video,
                   std::move(blurb),      std::move(endpoint),    std::move(editEndpoint),
                   std::move(imageField), ratios,                 std::move(resolutions),
                   std::move(durations),  hasAudio,               false,
                   usd,                   usdWithoutAudio,        std::move(badge)};
}

// The voice, music and sound rows share everything but these.
AIModel sound(std::string id, std::string name, AIKind kind, std::string blurb,
              std::string endpoint, double usd) {
    // With no `editEndpoint` there is no path for an input picture. The image key and the ratios
    // are the same fixed values in every such row and tell nothing about the model.
    return AIModel{std::move(id), std::move(name), kind,         std::move(blurb),
                   std::move(endpoint), std::nullopt, "image_urls", ratiosB,
                   {},            {},              false,        false,
                   usd,           std::nullopt,    std::nullopt};
}

}  // namespace

// The table is a local static: it is built once, even if two threads ask together, and the
// reference stays valid until the program ends. The request key differs between rows: "flux-dev"
// takes a single URL under "image_url", the others a list, so it has to be read from the row.
const std::vector<AIModel>& AIModel::images() {
    static const std::vector<AIModel> rows{
        image("nano-banana-2", "Nano Banana 2", "Fast and versatile, edits by description.",
              "fal-ai/nano-banana-2", "fal-ai/nano-banana-2/edit", "image_urls", ratiosA,
              {"0.5K", "1K", "2K", "4K"}, false, 0.08, "Default"),
        image("nano-banana-pro", "Nano Banana Pro",
              "The smartest: typography, consistent characters.", "fal-ai/nano-banana-pro",
              "fal-ai/nano-banana-pro/edit", "image_urls", ratiosA, {"1K", "2K", "4K"}, false,
              0.15, "Pro"),
        image("gpt-image-2", "GPT Image 2",
              "Perfect text in images, clear backgrounds for stickers.", "fal-ai/gpt-image-2",
              "fal-ai/gpt-image-2/edit", "image_urls", ratiosC, {}, true, 0.06, "Stickers"),
        image("seedream-5-lite", "Seedream 5 Lite", "Photorealistic and cheap.",
              "fal-ai/bytedance/seedream/v5/lite/text-to-image",
              "fal-ai/bytedance/seedream/v5/lite/edit", "image_urls", ratiosB, {}, false, 0.035,
              std::nullopt),
        image("flux-dev", "Flux Dev", "Quick drafts.", "fal-ai/flux/dev",
              "fal-ai/flux/dev/image-to-image", "image_url", ratiosB, {}, false, 0.025, "Budget"),
    };
    return rows;
}

// Prices are per second, so the length chosen from `durations` multiplies them. "seedance-1.5" has
// sound but no second price and costs 0.052 either way, while "veo-3.1" drops from 0.4 to 0.2.
// "kling-3" is the one row that names its picture "start_image_url".
const std::vector<AIModel>& AIModel::videos() {
    static const std::vector<AIModel> rows{
        video("seedance-1.5", "Seedance 1.5", "Multi-shot with sound, the best value.",
              "fal-ai/bytedance/seedance/v1.5/pro/text-to-video",
              "fal-ai/bytedance/seedance/v1.5/pro/image-to-video", "image_url", ratiosD, {"720p"},
              {4, 8, 12}, true, 0.052, std::nullopt, "Budget"),
        video("kling-2.5", "Kling 2.5 Turbo", "Fast, clean motion.",
              "fal-ai/kling-video/v2.5-turbo/pro/text-to-video",
              "fal-ai/kling-video/v2.5-turbo/pro/image-to-video", "image_url", ratiosD,
              {"720p", "1080p"}, {5, 10}, false, 0.07, std::nullopt, std::nullopt),
        video("wan-2.5", "Wan 2.5", "Hook drafts and storyboards.",
              "fal-ai/wan-25-preview/text-to-video", "fal-ai/wan-25-preview/image-to-video",
              "image_url", ratiosD, {"720p", "1080p"}, {5, 10}, false, 0.1, std::nullopt,
              std::nullopt),
        video("kling-3", "Kling 3", "Cinematic, native sound, up to 15 s.",
              "fal-ai/kling-video/v3/standard/text-to-video",
              "fal-ai/kling-video/v3/standard/image-to-video", "start_image_url", ratiosD,
              {"720p", "1080p"}, {5, 10, 15}, true, 0.126, 0.084, std::nullopt),
        video("veo-3.1-fast", "Veo 3.1 Fast", "Google, realistic, dialogue and sound.",
              "fal-ai/veo3.1/fast", "fal-ai/veo3.1/fast/image-to-video", "image_url", ratiosE,
              {"720p", "1080p"}, {8}, true, 0.15, 0.1, "Sound"),
        video("seedance-2.0", "Seedance 2", "Premium consistency, lip-sync.",
              "bytedance/seedance-2.0/fast/text-to-video",
              "bytedance/seedance-2.0/fast/image-to-video", "image_url", ratiosD, {"720p"},
              {5, 10}, true, 0.2419, std::nullopt, std::nullopt),
        video("veo-3.1", "Veo 3.1", "Google's top of the line.", "fal-ai/veo3.1",
              "fal-ai/veo3.1/image-to-video", "image_url", ratiosE, {"720p", "1080p"}, {8}, true,
              0.4, 0.2, "Cinema"),
    };
    return rows;
}

// Both rows are priced per 1,000 characters, so a text of 2,500 characters comes to 0.25 dollars
// before it is turned into credits.
const std::vector<AIModel>& AIModel::voices() {
    static const std::vector<AIModel> rows{
        sound("eleven-v3", "ElevenLabs v3", AIKind::voice,
              "The most expressive voices, 70 languages.", "fal-ai/elevenlabs/tts/eleven-v3", 0.1),
        sound("minimax-speech", "MiniMax Speech HD", AIKind::voice, "For your cloned voices.",
              "fal-ai/minimax/speech-02-hd", 0.1),
    };
    return rows;
}

// This table mixes two kinds, music and sound effects, whose prices have different units. Code
// that reads it has to go by `kind`, not by the table a row came from.
const std::vector<AIModel>& AIModel::audio() {
    static const std::vector<AIModel> rows{
        sound("ace-step", "ACE-Step", AIKind::music, "Music from a description.", "fal-ai/ace-step",
              0.02),
        sound("eleven-sfx", "ElevenLabs sound effects", AIKind::sfx,
              "Short sounds: whoosh, pop, crowd\xE2\x80\xA6", "fal-ai/elevenlabs/sound-effects/v2",
              0.02),
    };
    return rows;
}

std::vector<AIModel> AIModel::all() {
    std::vector<AIModel> rows;
    // Five, seven, two and two rows. The number merely spares regrowth; a longer catalogue would
    // still fit.
    rows.reserve(16);
    // Pointers, because an initializer list can't hold references and naming the tables directly
    // would copy them. Their order here is the order of the result.
    for (const auto* list : {&images(), &videos(), &voices(), &audio()})
        rows.insert(rows.end(), list->begin(), list->end());
    return rows;
}

// Walks the tables in place instead of calling all(), which would copy every row for one lookup.
// The comparison respects case, so "Flux-Dev" finds nothing. The row comes back as a copy that the
// caller may keep or change without touching the table.
std::optional<AIModel> AIModel::find(std::string_view id) {
    for (const auto* list : {&images(), &videos(), &voices(), &audio()})
        for (const AIModel& row : *list)
            if (row.id == id) return row;
    return std::nullopt;
}

std::int64_t AIModel::credits(double usd) {
    // Rounding up means that a fraction of a credit is charged as a whole one: 0.2419 dollars is
    // 96.76 and becomes 97.
    const double n = std::ceil(usd * 400.0);
    // NaN needs its own test since it compares false with everything and would pass both limits.
    // Zero and negative prices end here too, as 1.
    if (std::isnan(n) || n <= 1) return 1;
    // 2^63 as a double; anything at or above it can't be counted.
    if (n >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    // Converting a double outside the integer's range is undefined, so this line relies on both
    // tests above; infinity has been caught by the second.
    return static_cast<std::int64_t>(n);
}

// Found by the JSON library through the enum's namespace. Writing and reading go through the same
// codec, so a kind is read back in the form in which it was written.
void to_json(Json& j, AIKind v) {
    j = json::Codec<AIKind>::encode(v);
}
void from_json(const Json& j, AIKind& v) {
    v = json::Codec<AIKind>::decode(j);
}

// A field added to AIModel joins the defaulted operator== by itself but has to be added to this
// list by hand. Leaving it out would make rows that differ only there share a hash.
PELMORA_DEFINE_HASH(AIModel, id, name, kind, blurb, endpoint, editEndpoint, imageField,
                    aspectRatios, resolutions, durations, hasAudio, transparent, usd,
                    usdWithoutAudio, badge)

}  // namespace pelmora
