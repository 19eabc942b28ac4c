/*
 * Turns the value a control delivers into a function that writes it into a layer's adjustments or
 * an adjustment layer's content. Nothing is written when a change is built; the caller runs it
 * later on the target it chooses. The captured values are the change's own copies, so it can
 * outlive the control and be run again with the same result. Both groups of changes share the
 * curve lookup and the rule that a neutral mixer or grading is stored as none.
 */
#include "editor/AdjustmentChanges.h"

#include <cmath>
#include <utility>

namespace pelmora {

std::vector<Point>& curveChannel(Curves& curves, int channel) {
    switch (channel) {
        case 1: return curves.red;
        case 2: return curves.green;
        case 3: return curves.blue;
        default: return curves.rgb;
    }
}

// The cast lets both forms share one switch; nothing is written through it, and the caller gets a
// const reference.
const std::vector<Point>& curveChannel(const Curves& curves, int channel) {
    return curveChannel(const_cast<Curves&>(curves), channel);
}

double& levelsField(Levels& levels, LevelsField field) {
    switch (field) {
        case LevelsField::inBlack: return levels.inBlack;
        case LevelsField::inWhite: return levels.inWhite;
        case LevelsField::gamma: return levels.gamma;
        case LevelsField::outBlack: return levels.outBlack;
        case LevelsField::outWhite: return levels.outWhite;
    }
    // Reached only by a value outside the enumeration, so there is a field to refer to even then.
    return levels.gamma;
}

double levelsField(const Levels& levels, LevelsField field) {
    return levelsField(const_cast<Levels&>(levels), field);
}

// Without a stored mixer the result is a default one. Bands past the eighth are not read, so they
// are lost once the result is stored.
ColorMixer makeEightBandMixer(const std::optional<ColorMixer>& mixer) {
    ColorMixer shown;
    if (mixer)
        for (std::size_t i = 0; i < ColorMixer::bandCount; ++i) shown.bands[i] = mixer->band(i);
    return shown;
}

// A mixer moved back to neutral leaves no value behind, so the layer's field equals that of a
// layer without a mixer.
std::optional<ColorMixer> storedMixer(const ColorMixer& mixer) {
    if (mixer.isNeutral()) return std::nullopt;
    return mixer;
}

std::optional<ColorGrading> storedGrading(const ColorGrading& grading) {
    if (grading.isNeutral()) return std::nullopt;
    return grading;
}

// Written in list order, so the last value wins when a key appears twice; keys not listed keep
// their values.
void applyAdjustmentValues(Adjustments& adjustments, const AdjustmentValues& values) {
    for (const auto& [key, value] : values) adjustments.*getKeyPath(key) = value;
}

namespace AdjustmentChanges {

LayerEditing::Change setValue(AdjustmentKey key, double value) {
    return [key, value](Layer& layer) { layer.adjustments.*getKeyPath(key) = value; };
}

LayerEditing::Change setInvert(bool on) {
    return [on](Layer& layer) { layer.adjustments.invert = on; };
}

// The points are moved into the change once and copied into the layer on each run, so a second run
// still finds them.
LayerEditing::Change setCurve(int channel, std::vector<Point> points) {
    return [channel, points = std::move(points)](Layer& layer) {
        curveChannel(layer.adjustments.curves, channel) = points;
    };
}

LayerEditing::Change setLevels(LevelsField field, double value) {
    return [field, value](Layer& layer) { levelsField(layer.adjustments.levels, field) = value; };
}

// Whether the mixer is neutral is settled here, once, and not on each run.
LayerEditing::Change setMixer(ColorMixer mixer) {
    return [stored = storedMixer(mixer)](Layer& layer) { layer.adjustments.mixer = stored; };
}

LayerEditing::Change setGrading(ColorGrading grading) {
    return [stored = storedGrading(grading)](Layer& layer) { layer.adjustments.grading = stored; };
}

LayerEditing::Change reset() {
    return [](Layer& layer) { layer.adjustments = Adjustments::makeDefault(); };
}

}  // namespace AdjustmentChanges

namespace AdjustmentLayerChanges {
namespace {

// Returns a reference so that setValue needs one assignment for every slider. A new Value needs
// its case here, or it would end up writing lightness.
double& valueSlot(AdjustmentLayerContent& c, Value value) {
    switch (value) {
        case Value::lightness: return c.lightness;
        case Value::colorizeHue: return c.colorizeHue;
        case Value::colorizeSaturation: return c.colorizeSaturation;
        case Value::threshold: return c.threshold;
        case Value::photoFilterDensity: return c.photoFilter.density;
        case Value::blackWhiteReds: return c.blackWhite.reds;
        case Value::blackWhiteYellows: return c.blackWhite.yellows;
        case Value::blackWhiteGreens: return c.blackWhite.greens;
        case Value::blackWhiteCyans: return c.blackWhite.cyans;
        case Value::blackWhiteBlues: return c.blackWhite.blues;
        case Value::blackWhiteMagentas: return c.blackWhite.magentas;
    }
    return c.lightness;
}

bool& flagSlot(AdjustmentLayerContent& c, Flag flag) {
    switch (flag) {
        case Flag::colorize: return c.colorize;
        case Flag::colorBalancePreserveLuminosity: return c.colorBalance.preserveLuminosity;
        case Flag::photoFilterPreserveLuminosity: return c.photoFilter.preserveLuminosity;
    }
    return c.colorize;
}

// Unlike a component, a range is not refused: 1 and any unknown number mean the midtones.
std::array<double, 3>& balanceRange(ColorBalance& balance, int range) {
    if (range == 0) return balance.shadows;
    if (range == 2) return balance.highlights;
    return balance.midtones;
}

std::array<double, 4>& mixerRow(ChannelMixer& mixer, int row) {
    if (row == 2) return mixer.blue;
    if (row == 1) return mixer.green;
    return mixer.red;
}

// Indexes a control was built with: anything else writes nothing.
bool componentInRange(int component, int count) { return component >= 0 && component < count; }

}  // namespace

Change reset() {
    // The kind is read from the old content before the assignment replaces it, so the layer stays
    // the same kind of adjustment.
    return [](AdjustmentLayerContent& c) { c = AdjustmentLayerContent::makeDefault(c.kind); };
}

Change setValue(Value value, double v) {
    return [value, v](AdjustmentLayerContent& c) { valueSlot(c, value) = v; };
}

Change setFlag(Flag flag, bool on) {
    return [flag, on](AdjustmentLayerContent& c) { flagSlot(c, flag) = on; };
}

Change setAdjustment(AdjustmentKey key, double value) {
    return [key, value](AdjustmentLayerContent& c) { c.adjustments.*getKeyPath(key) = value; };
}

// Replaces all five level fields at once, whereas setGamma leaves the black and white points
// alone.
Change setLevels(Levels levels) {
    return [levels](AdjustmentLayerContent& c) { c.adjustments.levels = levels; };
}

Change setGamma(double gamma) {
    return [gamma](AdjustmentLayerContent& c) { c.adjustments.levels.gamma = gamma; };
}

Change setCurve(int channel, std::vector<Point> points) {
    return [channel, points = std::move(points)](AdjustmentLayerContent& c) {
        curveChannel(c.adjustments.curves, channel) = points;
    };
}

Change setMixer(ColorMixer mixer) {
    return [stored = storedMixer(mixer)](AdjustmentLayerContent& c) { c.adjustments.mixer = stored; };
}

Change setGrading(ColorGrading grading) {
    return [stored = storedGrading(grading)](AdjustmentLayerContent& c) {
        c.adjustments.grading = stored;
    };
}

Change setPosterizeLevels(double levels) {
    // 4.5 becomes 5; NaN or an infinity becomes 2, so a non-finite count is not stored.
    const double whole = std::isfinite(levels) ? std::round(levels) : 2.0;
    return [whole](AdjustmentLayerContent& c) { c.posterizeLevels = whole; };
}

Change setColorBalance(int range, int component, double value) {
    return [range, component, value](AdjustmentLayerContent& c) {
        // The check has to come before the indexing, since the row has three entries: component 3
        // writes nothing, while range 7 with component 1 writes the midtones.
        if (componentInRange(component, 3)) balanceRange(c.colorBalance, range)[component] = value;
    };
}

// Switching on replaces a colour set through setTintColor with the fixed one, and switching off
// discards it.
Change setTint(bool on) {
    return [on](AdjustmentLayerContent& c) {
        c.blackWhite.tint = on ? std::optional<RGBA>(fixedTint) : std::nullopt;
    };
}

// Also turns the tint on when there was none, because the colour's presence is the switch.
Change setTintColor(RGBA color) {
    return [color](AdjustmentLayerContent& c) { c.blackWhite.tint = color; };
}

Change autoBlackWhite() {
    return [](AdjustmentLayerContent& c) { c.blackWhite = BlackWhite{}; };
}

Change setPhotoFilterColor(RGBA color) {
    return [color](AdjustmentLayerContent& c) { c.photoFilter.color = color; };
}

Change setChannelMixer(int row, int component, double value) {
    return [row, component, value](AdjustmentLayerContent& c) {
        if (componentInRange(component, 4)) mixerRow(c.channelMixer, row)[component] = value;
    };
}

Change setMonochrome(bool on) {
    return [on](AdjustmentLayerContent& c) {
        // The old flag must be read before it is overwritten below. When monochrome is already on,
        // a red row of (1, 0, 0, 0) is left alone, and switching off does not bring the former row
        // back.
        if (on && !c.channelMixer.monochrome &&
            c.channelMixer.red == std::array<double, 4>{1, 0, 0, 0})
            c.channelMixer.red = {0.4, 0.4, 0.2, 0};
        c.channelMixer.monochrome = on;
    };
}

// Starts from the family's stored shift, or zeros, so the other three components survive. With (0,
// 0.2, 0, 0) stored, setting component 1 to 0 leaves all zeros and the entry goes; erasing a
// family that has no entry does nothing.
Change setSelectiveShift(SelectiveColor::Family family, int component, double value) {
    return [family, component, value](AdjustmentLayerContent& c) {
        if (!componentInRange(component, 4)) return;
        auto& shifts = c.selectiveColor.shifts;
        std::array<double, 4> shift{0, 0, 0, 0};
        if (auto found = shifts.find(family); found != shifts.end()) shift = found->second;
        shift[static_cast<std::size_t>(component)] = value;
        if (shift == std::array<double, 4>{0, 0, 0, 0})
            shifts.erase(family);
        else
            shifts[family] = shift;
    };
}

// Replaces the whole list of stops; they are neither sorted nor checked here.
Change setGradient(std::vector<GradientStop> stops) {
    return [stops = std::move(stops)](AdjustmentLayerContent& c) { c.gradient = stops; };
}

}  // namespace AdjustmentLayerChanges

}  // namespace pelmora
