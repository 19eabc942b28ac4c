/*
 * Builds the JSON Schema and the guide text that describe a motion plan to the language model. The
 * plan schema nests the clip schema, which nests the motion schema twice, for entrance and exit,
 * and each call builds a new tree. Curve, preset and transition names in the schema come from the
 * model's own tables. Since the objects require all their members, "keep", "auto", 0 and -1 stand
 * for a choice left open, and the decoding side reads them so.
 */
#include "motion/MotionPlanFormat.h"

#include <array>
#include <vector>

#include "model/Curve.h"
#include "model/Json.h"
#include "model/LoopMotion.h"
#include "model/MotionPreset.h"
#include "model/TextMotion.h"
#include "model/TransitionKind.h"

namespace pelmora::MotionDirector {

namespace {

// The names of the model's named curves, in their order.
const std::vector<std::string_view>& curveTable() {
    // Filled on the first call and kept until the program ends, so a span over it stays good. The
    // views own no text: the names in Curve::presets() have to live as long.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> list;
        for (const CurvePreset& preset : Curve::presets()) list.push_back(preset.name);
        return list;
    }();
    return names;
}

template <class E>
Json rawValues() {
    Json list = Json::array();
    for (std::string_view name : EnumNames<E>::values) list.push_back(std::string(name));
    return list;
}

Json prepend(std::string_view first, Json rest) {
    rest.insert(rest.begin(), std::string(first));
    return rest;
}

Json enumSchema(Json values) {
    // A braced list of pairs that each start with a string becomes a JSON object; this is why a
    // nested object with one member needs double braces further down.
    return {{"type", "string"}, {"enum", std::move(values)}};
}

// The range stands in the description as words, with no minimum or maximum in the schema, so a
// number outside it can still arrive and is clamped or dropped when the plan is decoded.
Json numberSchema(std::string_view description) {
    return {{"type", "number"}, {"description", std::string(description)}};
}

// `required` and `properties` are given separately, so a new member has to be added to both to
// become mandatory.
Json closedObject(Json properties, std::vector<std::string> required) {
    return {{"type", "object"},
            {"additionalProperties", false},
            {"required", std::move(required)},
            {"properties", std::move(properties)}};
}

std::string joinNames(const auto& names) {
    std::string text;
    for (std::string_view name : names) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

}  // namespace

std::span<const std::string_view> curveNames() {
    return curveTable();
}

// "auto" needs no case of its own in the decoder: a name that is no curve, unit or order leaves
// that option unset. A duration of 0 and an overlap of -1 fail the decoder's range tests and end
// up unset too.
Json makeMotionSchema() {
    Json curves = Json::array();
    for (std::string_view name : curveTable()) curves.push_back(std::string(name));
    return closedObject({{"preset", enumSchema(prepend("keep", rawValues<MotionPreset>()))},
                         {"duration", numberSchema("seconds; 0 = the preset's own")},
                         {"curve", enumSchema(prepend("auto", std::move(curves)))},
                         {"intensity", numberSchema("0.2–2.5; 1 = as designed")},
                         {"unit", enumSchema(prepend("auto", rawValues<TextUnit>()))},
                         {"order", enumSchema(prepend("auto", rawValues<TextOrder>()))},
                         {"overlap", numberSchema("0–1; -1 = the preset's own")}},
                        {"preset", "duration", "curve", "intensity", "unit", "order", "overlap"});
}

Json makeClipPlanSchema() {
    // TransitionKind has no value for the absence of a transition, so "none" is added by hand;
    // LoopMotion has its own `none` and needs just "keep".
    Json transitions = rawValues<TransitionKind>();
    transitions.push_back("keep");
    transitions.push_back("none");
    return closedObject(
        {{"clip_id", {{"type", "string"}}},
         {"in", makeMotionSchema()},
         {"out", makeMotionSchema()},
         {"loop", enumSchema(prepend("keep", rawValues<LoopMotion>()))},
         {"transition", enumSchema(std::move(transitions))},
         {"transition_duration", numberSchema("seconds; 0 = the transition's own")}},
        {"clip_id", "in", "out", "loop", "transition", "transition_duration"});
}

// decodePlan takes motion_blur from this object and readPlanEntries the clips; neither reads
// notes, which is text for the user.
Json makePlanSchema() {
    return closedObject(
        {{"notes",
          {{"type", "string"},
           {"description",
            "One or two sentences for the user: the idea of the motion, in their language."}}},
         {"motion_blur", {{"type", "boolean"}}},
         {"clips", {{"type", "array"}, {"items", makeClipPlanSchema()}}}},
        {"notes", "motion_blur", "clips"});
}

// Transition and curve names are filled in from the tables, but the rest is typed text and has to
// follow the code of the motions: "springs up from 55 %" for pop is the start scale 1 - 0.45 in
// applyPreset at intensity 1, and 145 % for zoomIn is 1 + 0.45.
const std::string& planGuide() {
    static const std::string guide = [] {
        const std::array<std::string, 8> lines{
            "Layer entrances/exits (any clip): fade (plain), pop (springs up from 55 %), bounce "
            "(bouncy grow from its bottom), slideUp/slideDown/slideLeft/slideRight (expo glide, "
            "travel proportional to size), zoomIn (settles from 145 % out of a blur), zoomOut "
            "(grows from 60 %), blur (focus pull), drop (falls and bounces), spin, swing (from "
            "its top edge), stretch (squash from the bottom), flicker, glitch (RGB split + "
            "jitter), wipe (revealed by a moving edge), revealUp (rises into its own frame, "
            "masked — premium), whip (very fast, heavy motion blur), flip (3D turn in "
            "perspective), punch (punches in with zoom blur), skew (slides in leaning, "
            "straightens with a spring), iris (circular reveal), elastic (rubbery spring from "
            "zero), slam (crashes in from large and shakes on impact), pixelate (resolves out of "
            "coarse blocks, like a sprite loading).",
            "Text and captions only, per letter/word/line: typewriter, letters (letter fade + "
            "blur), rise (letters rise with overshoot), words (word pops), wave, cascade "
            "(letters fall and bounce), converge, decode (scramble), neon (random flicker), "
            "lineReveal (words rise from under their line, masked — the premium title move), "
            "blurIn (words out of a blur), tracking (letters close in from wide spacing), flipUp "
            "(letters unfold), springy (letters spring from the middle), kinetic (words slam in "
            "from large), shimmer (random letters sparkle in), slideWords (words slide in "
            "leaning).",
            "Loops while on screen: pulse, float, shake, swing, heartbeat, jelly, flicker, wave "
            "(text), rainbow (text).",
            "Exits reuse the same names and accelerate away (they are not the entrance "
            "backwards).",
            "Transitions (cuts on the main track, into the clip): " +
                joinNames(EnumNames<TransitionKind>::values) +
                ". shatter breaks the shot like glass (cracks, then shards fly and fall) — for "
                "the one big hit, not every cut; pixelate goes through a mosaic (retro, games).",
            "Curves: " + joinNames(curveTable()) + ". Auto keeps the preset's designed curve.",
            "Letter options: unit letter/word/line, order forward/backward/center/edges/random, "
            "overlap 0 (one after another) … 1 (all together).",
            "Intensity 0.2–2.5 scales distances, sizes and blur (1 = as designed)."};
        std::string text;
        for (const std::string& line : lines) {
            if (!text.empty()) text += '\n';
            text += line;
        }
        return text;
    }();
    return guide;
}

}  // namespace pelmora::MotionDirector
