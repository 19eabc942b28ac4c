#pragma once
// The options of the prompt bar's modes as values: the fixed choices, the models the bar
// uses, the price texts of the menu rows and of the summary chip, the aspect ratio that
// "Match the page" resolves to, and the format of a project a home request makes.
// Pure functions; the price text comes from the caller (the generation centre's formatCost).

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cloud/AIModels.h"
#include "model/CanvasFormat.h"
#include "model/Geometry.h"
#include "state/Requests.h"

namespace pelmora {

class AppSettings;

namespace PromptOptions {

using CostText = std::function<std::string(double usd)>;

inline constexpr std::array<std::string_view, 6> aspectChoices = {"1:1", "9:16", "16:9",
                                                                   "4:5", "3:4",  "4:3"};
inline constexpr std::array<std::string_view, 3> resolutionChoices = {"1K", "2K", "4K"};
// The agent's language models: (title, id).
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 2> agentModels = {{
    {"Claude Opus 5", "claude-opus-5"},
    {"Claude Sonnet 5 (cheaper)", "claude-sonnet-5"},
}};
inline constexpr std::string_view autoAspect = "auto";
inline constexpr std::string_view matchThePage = "Match the page";
inline constexpr std::string_view fallbackVoice = "Charlotte";
inline constexpr std::string_view stickerModelID = "gpt-image-2";

// The catalogue row of the settings' image (video) id, searched over the whole catalogue,
// else the first row of the image (video) list.
AIModel imageModel(std::string_view id);
AIModel videoModel(std::string_view id);

// A model row's price in the menu: per picture, music or effect `usd`; voice `usd` / 1000;
// video `usd` times its first length (5 s without one), at least 1.
double rowPrice(const AIModel& model);
// "<name> · <price text>".
std::string rowText(const AIModel& model, const CostText& cost);
// One picture at a resolution: "0.5K" 0.75, "2K" 1.5, "4K" 2, anything else 1.
double resolutionFactor(std::string_view resolution);
// The chip's line for a mode from the settings.
std::string summary(PromptMode mode, const AppSettings& settings, const CostText& cost);
// "30 s track · <price of the music row>".
std::string musicLine(const CostText& cost);

// The voice that speaks a voice request: the settings' name when it is one of the ElevenLabs
// names, else Charlotte.
std::string speakingVoice(std::string_view voiceModel);

// What a request's aspect is: the choice itself unless it is "auto"; "1:1" without a project;
// else by the page's width over height, every comparison strict: > 1.6 "16:9", > 1.15 "4:3",
// > 0.9 "1:1", > 0.7 "4:5", else (a ratio that is not a number too) "9:16".
std::string resolveAspect(std::string_view aspect, const std::optional<Size>& page);

// The video request's ratio: "16:9" for a wide resolved aspect ("16:9", "4:3"), else "9:16";
// the model's first ratio when it lacks that one.
std::string videoAspect(std::string_view resolved, const AIModel& model);

// The format of the project a home request makes for its result.
CanvasFormat homeFormat(std::string_view resolved, bool video);

}  // namespace PromptOptions
}  // namespace pelmora
