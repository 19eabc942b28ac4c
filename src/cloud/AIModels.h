#pragma once
// The catalogue of generation models the application offers: what each makes, how it is
// called on the generation service, the choices it offers and its price in dollars. Built
// into the program; rows are looked up by `id`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/JsonRecord.h"

namespace pelmora {

// What a model makes.
enum class AIKind { image, video, voice, music, sfx };
PELMORA_ENUM_NAMES(AIKind, image, video, voice, music, sfx)

void to_json(Json& j, AIKind v);
void from_json(const Json& j, AIKind& v);

struct AIModel {
    std::string id;
    // Shown to the user, and written as the model of pending cards and asset origins.
    std::string name;
    AIKind kind = AIKind::image;
    std::string blurb;
    // Model path for generation from a text prompt.
    std::string endpoint;
    // Model path when an input picture is given.
    std::optional<std::string> editEndpoint;
    // Request key of the input picture: "image_urls" takes a list, the others one URL.
    std::string imageField;
    std::vector<std::string> aspectRatios;
    std::vector<std::string> resolutions;
    std::vector<int> durations;
    bool hasAudio = false;
    bool transparent = false;
    // Per picture at "1K", per second of video, per 1,000 characters of speech, per 30 s of
    // music, per sound effect.
    double usd = 0;
    // Per second of video without sound; absent means `usd`.
    std::optional<double> usdWithoutAudio;
    std::optional<std::string> badge;

    bool operator==(const AIModel&) const = default;

    // The five image rows, in the catalogue's order.
    static const std::vector<AIModel>& images();
    // The seven video rows.
    static const std::vector<AIModel>& videos();
    // "eleven-v3", then "minimax-speech".
    static const std::vector<AIModel>& voices();
    // The music row ("ace-step"), then the sound-effect row ("eleven-sfx").
    static const std::vector<AIModel>& audio();
    // Images, videos, voices, then audio: sixteen rows, in a new list at each call.
    static std::vector<AIModel> all();
    // The first row whose id equals `id` exactly.
    static std::optional<AIModel> find(std::string_view id);
    // The price in credits (400 to the dollar): the dollars times 400 rounded up, at least 1.
    // A price that is not a number counts as 1 credit; one too large for the count is charged
    // the largest count.
    static std::int64_t credits(double usd);
};
PELMORA_HASH(AIModel)

}  // namespace pelmora
