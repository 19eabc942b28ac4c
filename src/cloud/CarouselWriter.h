#pragma once
// The carousel writer: a subject, and maybe a web page's text, written as a carousel (a hook
// slide, one slide per point, a call-to-action slide, the caption and hashtags) by the remote
// language model or the on-device one, or the user's own text laid out without rewriting
// (`slidesFromText`). Stateless: every operation works on its arguments.
//
// This header holds what both model engines share (instructions, request text, assembly of an
// answer), the remote engine, the small helpers callers use to prepare a brief, and the
// on-device engine's rules over the model interface of OnDeviceModel.h.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/CarouselPage.h"
#include "cloud/CarouselText.h"
#include "model/CarouselScript.h"
#include "model/JsonRecord.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Task.h"

namespace pelmora {
class ClaudeClient;
}

namespace pelmora::CarouselWriter {

// Which engine writes: the on-device model, the remote model, or the user's own text.
enum class Engine { mac, claude, own };
inline constexpr Engine allEngines[] = {Engine::mac, Engine::claude, Engine::own};
std::string_view rawValue(Engine engine);
std::optional<Engine> engineFromRaw(std::string_view raw);

enum class Voice { casual, professional };
inline constexpr Voice allVoices[] = {Voice::casual, Voice::professional};
std::string_view rawValue(Voice voice);
std::string_view label(Voice voice);
std::optional<Voice> voiceFromRaw(std::string_view raw);

struct Brief {
    std::string subject;
    std::string source;  // material to draw the points from; may be empty
    int slides = 7;      // hook + points + call to action
    std::string language = "en";
    Voice voice = Voice::casual;
    bool operator==(const Brief&) const = default;
    // Points asked for: max(slides - 2, 1).
    int points() const { return slides - 2 > 1 ? slides - 2 : 1; }
};
PELMORA_HASH(Brief)

inline constexpr std::size_t claudeSourceBudget = 14000;
inline constexpr int claudeMaxTokens = 2000;
inline constexpr std::size_t languageSampleCharacters = 2000;
inline constexpr std::string_view fallbackLanguage = "en";

// Slides in all for a subject that starts with its number of points ("5 mistakes…" gives 7);
// none unless 2 to 8 points are named.
std::optional<int> detectSlideCount(std::string_view subject);
// The dominant language of the first 2000 characters, cut before its first "-"; "en" when
// none is found.
std::string detectLanguage(std::string_view text);
// The language's English name ("fr" gives "French"), or the code itself.
std::string languageName(std::string_view code);

// The system instructions of both model engines.
std::string instructions(const Brief& brief);
// The request of both model engines, with at most `sourceBudget` characters of the source.
std::string prompt(const Brief& brief, std::size_t sourceBudget);

struct Point {
    std::string title;
    std::string text;
    bool operator==(const Point&) const = default;
};
// One point object of the remote answer: its "title" and "text" when they are text.
Point readPoint(const nlohmann::json& point);

// The carousel from a model's answer: every line polished, points cut to the brief's count,
// slides without a title left out, hashtags cleaned.
CarouselScript buildScript(std::string_view hook, std::string_view promise,
                           const std::vector<Point>& points, std::string_view callToAction,
                           std::string_view caption, const std::vector<std::string>& hashtags,
                           const Brief& brief);

// The schema of the remote answer for `brief`.
nlohmann::json claudeSchema(const Brief& brief);
// The carousel written by the remote model. Main thread; `client` must outlive the task.
Task<CarouselScript> writeWithClaude(Brief brief, ClaudeClient& client);
Task<CarouselScript> writeWithClaude(Brief brief);

// --- The on-device engine ------------------------------------------------------------------

struct OnDeviceCheck {
    bool available = false;
    std::string reason;  // empty when available
    bool operator==(const OnDeviceCheck&) const = default;
};

// Whether the on-device model can write, and why not. Any thread.
OnDeviceCheck checkOnDeviceModel();
// While the on-device model's files are being fetched, the part fetched (0 to 1).
std::optional<double> onDeviceFetchProgress();

// Source budgets tried in turn: 4500, 2200, then 0 when the brief has a source.
std::vector<std::size_t> sourceBudgets(const Brief& brief);
inline constexpr int busyRetries = 2;
inline constexpr Scheduler::Clock::duration retryWait = std::chrono::seconds(2);

// The schema the on-device model fills for `brief` (see OnDeviceModel.h for its form).
nlohmann::json onDeviceSchema(const Brief& brief);

// How a failure of the on-device model is handled.
struct ModelErrorClass {
    enum class Kind { contextTooLong, declined, unsupportedLanguage, busy, message };
    Kind kind = Kind::message;
    std::string message;  // for `message`
    bool operator==(const ModelErrorClass&) const = default;
};
ModelErrorClass classifyModelError(std::exception_ptr error);

// The carousel written by the on-device model, retrying busy answers after 2 s on `scheduler`
// and shrinking the source when the model's context overflows. Runs in the caller's context;
// `scheduler` must outlive the task.
Task<CarouselScript> writeOnDevice(Brief brief, Scheduler& scheduler);
// `progress` hears the answer's tokens so far, on the main thread.
Task<CarouselScript> writeOnDevice(Brief brief, std::function<void(int tokens)> progress = {});

}  // namespace pelmora::CarouselWriter
