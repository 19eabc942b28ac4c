/*
 * Turns the loosely typed JSON arguments of a tool call into layers, clips, fills, times and
 * motions. A layer is made first and moved into a clip, which applyMotionArguments then edits in
 * place. The readers give none for a value they can't use and leave the fallback to their caller,
 * while readFill has its own and ends in white. Times and fractions are bounded as they are read,
 * so the code after them can calculate without further checks. Nothing here keeps state between
 * calls.
 */
#include "agent/families/StudyClipSupport.h"

#include <algorithm>
#include <cmath>

#include "agent/ArgumentReaders.h"
#include "agent/CoreTools.h"
#include "editor/ProjectEditor.h"

namespace pelmora::StudyTools {

Layer makeNewLayer(std::string name, LayerContent content, Rect frame) {
    Layer layer;  // its defaults are the new-layer defaults
    layer.id = Uuid::random();
    layer.name = std::move(name);
    layer.content = std::move(content);
    layer.frame = frame;
    return layer;
}

// Start and duration are stored as given, without a bound or a check, so they have to be bounded
// before the call.
Clip makeNewClip(Layer layer, double start, double duration) {
    Clip clip;  // its defaults are the new-clip defaults
    clip.id = Uuid::random();
    clip.layer = std::move(layer);
    clip.start = start;
    clip.duration = duration;
    return clip;
}

void applyMotionArguments(Clip& clip, const Json& arguments) {
    if (auto name = readText(arguments, "animation"))
        if (auto preset = parseRawValue<MotionPreset>(*name)) clip.motionIn = *preset;
    if (auto name = readText(arguments, "animation_out"))
        if (auto preset = parseRawValue<MotionPreset>(*name)) clip.motionOut = *preset;
    // An entrance or exit never lasts less than nothing.
    if (auto seconds = readSeconds(arguments, "in_duration"))
        clip.motionInDuration = std::max(*seconds, 0.0);
    if (auto seconds = readSeconds(arguments, "out_duration"))
        clip.motionOutDuration = std::max(*seconds, 0.0);
    if (auto name = readText(arguments, "curve")) {
        // The same list supplies the curve names offered in the tool schemas, so an offered name
        // finds its preset here. A match replaces the entrance's options as a whole, not just
        // their curve.
        for (const CurvePreset& preset : Curve::presets()) {
            if (preset.name != *name) continue;
            MotionOptions options;
            options.curve = preset.curve;
            clip.motionInOptions = options;
            break;
        }
    }
    // Unlike an unknown animation name, which is skipped, an unknown loop name does change the
    // clip: it removes the loop that was there.
    if (auto name = readText(arguments, "loop")) {
        const std::optional<LoopMotion> loop = parseRawValue<LoopMotion>(*name);
        if (loop && *loop != LoopMotion::none)
            clip.motionLoop = *loop;
        else
            clip.motionLoop.reset();
    }
}

std::optional<RGBA> readColor(const Json& arguments, std::string_view key) {
    if (auto text = readText(arguments, key)) return RGBA::parseHex(*text);
    return std::nullopt;
}

Fill readFill(const Json& arguments) {
    // Both of the first two texts must parse. With one bad colour the gradient is dropped as a
    // whole and "fill" decides; texts after the second are ignored.
    if (auto texts = args::readTexts(arguments, "gradient"); texts && texts->size() >= 2) {
        const std::optional<RGBA> top = RGBA::parseHex((*texts)[0]);
        const std::optional<RGBA> bottom = RGBA::parseHex((*texts)[1]);
        if (top && bottom) return Fill::linear({GradientStop{*top, 0}, GradientStop{*bottom, 1}}, 90);
    }
    return Fill::color(readColor(arguments, "fill").value_or(RGBA{1, 1, 1, 1}));
}

std::optional<double> readSeconds(const Json& arguments, std::string_view key) {
    if (auto value = args::readDouble(arguments, key)) return CoreTools::boundSeconds(*value);
    return std::nullopt;
}

std::optional<double> readFraction(const Json& arguments, std::string_view key) {
    if (auto value = args::readDouble(arguments, key)) return CoreTools::boundFraction(*value);
    return std::nullopt;
}

std::optional<double> readNumber(const Json& arguments, std::string_view key) {
    return args::readDouble(arguments, key);
}

std::optional<std::string> readText(const Json& arguments, std::string_view key) {
    return args::readText(arguments, key);
}

std::optional<bool> readFlag(const Json& arguments, std::string_view key) {
    return args::readFlag(arguments, key);
}

std::optional<std::vector<double>> readTimes(const Json& arguments, std::string_view key) {
    const Json* list = ToolArguments::readArray(args::find(arguments, key));
    if (!list) return std::nullopt;
    std::vector<double> times;
    times.reserve(list->size());
    for (const Json& element : *list) {
        // One element of another type rejects the whole list, so [1, "2"] gives none, not [1].
        if (!element.is_number()) return std::nullopt;
        const double t = element.get<double>();
        if (std::isfinite(t)) times.push_back(CoreTools::boundSeconds(t));
    }
    return times;
}

double beatTime(const std::vector<double>& grid, double place) {
    const std::size_t count = grid.size();
    // At least two beats are needed for an interval; this also keeps the division below from
    // dividing by zero.
    if (count < 2) return 0;
    const double first = grid.front(), last = grid.back();
    const double interval = (last - first) / static_cast<double>(count - 1);
    // Indices stay in floating point: only one inside the grid is ever converted.
    const auto beat = [&](double k) {
        // For the grid 0, 0.5, 1.1, 1.5 the mean interval is 0.5, so beat -1 is at -0.5 and beat
        // 4, one past the last, at 2.0.
        if (k < 0) return first + interval * k;
        if (k >= static_cast<double>(count)) return last + interval * (k - static_cast<double>(count) + 1);
        return grid[static_cast<std::size_t>(k)];
    };
    // On that same grid, place 1.5 lies halfway between beats 1 and 2, at 0.5 + 0.5 * 0.6 = 0.8.
    // Place 3.5 uses the last beat and the extended one after it, giving 1.75.
    const double i = std::floor(place);
    return beat(i) + (place - i) * (beat(i + 1) - beat(i));
}

Size readCanvasSize(const ProjectEditor& editor) {
    return editor.getProject().format.size;
}

}  // namespace pelmora::StudyTools
