#pragma once
// The changes the adjustment editors hand to LayerEditing (a layer's own Adjustments) and to
// ProjectEditor::adjustLayerLive (an adjustment layer's content). Each is named here, built from
// the value a control delivers and the place the control was built for, so that the views pass
// on a change and never write the document themselves.

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "editor/LayerEditing.h"
#include "model/AdjustmentLayerContent.h"
#include "model/Adjustments.h"
#include "model/Fill.h"
#include "model/Geometry.h"
#include "model/RGBA.h"

namespace pelmora {

// --- The curve channels and level fields both editors address by index -------------------

// 1 red, 2 green, 3 blue; every other value the master curve.
std::vector<Point>& curveChannel(Curves& curves, int channel);
const std::vector<Point>& curveChannel(const Curves& curves, int channel);

enum class LevelsField { inBlack, inWhite, gamma, outBlack, outWhite };
double& levelsField(Levels& levels, LevelsField field);
double levelsField(const Levels& levels, LevelsField field);

// A mixer as the controls show and write it: exactly eight bands, a shorter stored list filled
// with neutral bands and a longer one cut (stored mixers may come from files or other tools).
ColorMixer makeEightBandMixer(const std::optional<ColorMixer>& mixer);
// What a mixer or grading editor stores: the value, or none when it is neutral.
std::optional<ColorMixer> storedMixer(const ColorMixer& mixer);
std::optional<ColorGrading> storedGrading(const ColorGrading& grading);

// Adjustment sliders and the values they take, in order, as a tool or a scene gives them.
using AdjustmentValues = std::vector<std::pair<AdjustmentKey, double>>;
void applyAdjustmentValues(Adjustments& adjustments, const AdjustmentValues& values);

// --- A layer's own adjustments (through LayerEditing) ------------------------------------

namespace AdjustmentChanges {

LayerEditing::Change setValue(AdjustmentKey key, double value);
LayerEditing::Change setInvert(bool on);
LayerEditing::Change setCurve(int channel, std::vector<Point> points);
LayerEditing::Change setLevels(LevelsField field, double value);
LayerEditing::Change setMixer(ColorMixer mixer);
LayerEditing::Change setGrading(ColorGrading grading);
// Every slider, curve, level, invert, mixer and grading back to Adjustments::makeDefault.
LayerEditing::Change reset();

}  // namespace AdjustmentChanges

// --- An adjustment layer's content (through ProjectEditor::adjustLayerLive) --------------

namespace AdjustmentLayerChanges {

using Change = std::function<void(AdjustmentLayerContent&)>;

// The plain numbers of the content the sliders write as they are.
enum class Value {
    lightness,
    colorizeHue,
    colorizeSaturation,
    threshold,
    photoFilterDensity,
    blackWhiteReds,
    blackWhiteYellows,
    blackWhiteGreens,
    blackWhiteCyans,
    blackWhiteBlues,
    blackWhiteMagentas,
};
// The on/off settings the toggles write.
enum class Flag { colorize, colorBalancePreserveLuminosity, photoFilterPreserveLuminosity };

// The whole content back to AdjustmentLayerContent::makeDefault of its own kind.
Change reset();
Change setValue(Value value, double v);
Change setFlag(Flag flag, bool on);
// A slider of the layer's own Adjustments part (brightness, exposure, camera raw ...).
Change setAdjustment(AdjustmentKey key, double value);
Change setLevels(Levels levels);
Change setGamma(double gamma);
Change setCurve(int channel, std::vector<Point> points);
Change setMixer(ColorMixer mixer);
Change setGrading(ColorGrading grading);
// Stored rounded to a whole number of levels, halves away from zero.
Change setPosterizeLevels(double levels);
// Component 0 cyan–red, 1 magenta–green, 2 yellow–blue of range 0 shadows, 2 highlights,
// else midtones.
Change setColorBalance(int range, int component, double value);
// On: the fixed tint RGB (225, 211, 179)/255; off: no tint.
Change setTint(bool on);
Change setTintColor(RGBA color);
// The default weights and no tint.
Change autoBlackWhite();
Change setPhotoFilterColor(RGBA color);
// Component 0…3 of row 2 blue, 1 green, else red.
Change setChannelMixer(int row, int component, double value);
// On, with the red row exactly (1, 0, 0, 0), the red row becomes (0.4, 0.4, 0.2, 0).
Change setMonochrome(bool on);
// A family's shift with one component set; all four 0 removes the family's entry.
Change setSelectiveShift(SelectiveColor::Family family, int component, double value);
Change setGradient(std::vector<GradientStop> stops);

inline const RGBA fixedTint{225.0 / 255, 211.0 / 255, 179.0 / 255, 1};

}  // namespace AdjustmentLayerChanges

}  // namespace pelmora
