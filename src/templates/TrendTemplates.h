#pragma once
// Trend templates: recipes for a short vertical montage (timed shot slots, timed captions, a
// music hint). Eight are built in; the user's own come from `templates.json` (TemplateStore).
// Main thread.

#include <optional>
#include <string>
#include <vector>

#include "model/Asset.h"
#include "model/CanvasFormat.h"
#include "model/Json.h"
#include "model/MotionPreset.h"
#include "model/Project.h"
#include "model/TransitionKind.h"

namespace pelmora {

struct TrendTemplate {
    struct Slot {
        double duration = 0;  // seconds
        std::string label;    // what the user puts there
        std::optional<TransitionKind> transition;  // into this slot; none is a hard cut
        bool operator==(const Slot&) const = default;
    };
    struct Caption {
        std::string text;
        double start = 0;     // seconds from the montage's start
        double duration = 0;  // seconds on screen
        double position = 0;  // vertical centre, a fraction of the canvas height
        bool big = false;
        MotionPreset motion = MotionPreset::pop;
        bool operator==(const Caption&) const = default;
    };

    std::string id;
    std::string name;
    std::string blurb;
    std::string symbol;
    std::string formatID;
    // "slots" in JSON; Qt keeps that word for itself.
    std::vector<Slot> slotList;
    std::vector<Caption> captions;
    std::optional<std::string> musicHint;
    std::string author;
    bool isMine = false;

    bool operator==(const TrendTemplate&) const = default;

    // The eight built-in templates, made once.
    static const std::vector<TrendTemplate>& builtIns();

    // The sum of the slots' durations.
    double totalDuration() const;
    // The preset format of `formatID`, else the TikTok video preset.
    CanvasFormat format() const;
    // A new montage project: one clip per slot from the assets in turn (covering the canvas),
    // and a text track of the captions when there are any. Not saved, not opened.
    Project makeProject(const std::vector<Asset>& assets) const;
};

// The JSON of `templates.json`. Decoding throws std::exception for a missing key, a value of
// the wrong type, an unknown transition or motion, and a slot or caption that would have no
// length (a duration zero, negative or not finite) or no place (a position not finite).
Json toJson(const TrendTemplate& value);
TrendTemplate decodeTrendTemplate(const Json& json);
std::vector<TrendTemplate> decodeTrendTemplates(const Json& json);

}  // namespace pelmora
