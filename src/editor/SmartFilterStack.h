#pragma once
// Changes of a layer's smart filter stack that the smart filter editor makes inside its own
// layer edits.

#include <functional>
#include <optional>
#include <string_view>

#include "model/Layer.h"
#include "model/SmartFilter.h"
#include "model/Uuid.h"

namespace pelmora {

// Removes every filter with the id, keeping the others' order; an emptied stack is stored
// as absent.
void removeSmartFilter(Layer& layer, const Uuid& filterID);
// Swaps the filter with the one `step` places away, the target kept within the stack. An id
// that names no filter leaves the layer as it is.
void moveSmartFilter(Layer& layer, const Uuid& filterID, int step);

// Settings of one filter as a tool gives them; each given one replaces the filter's own.
struct SmartFilterSettings {
    std::optional<double> amount;
    std::optional<double> radius;
    std::optional<double> angle;
    std::optional<double> centerX;
    std::optional<double> centerY;
    std::optional<double> fade;  // the opacity, clamped to 0...1
    std::optional<bool> enabled;
};
void applySmartFilterSettings(SmartFilter& filter, const SmartFilterSettings& settings);

// The settings of one filter that the filter cards' sliders write.
enum class SmartFilterValue { amount, radius, angle, centerX, centerY, opacity };

namespace SmartFilterChanges {

using FilterChange = std::function<void(SmartFilter&)>;
using LayerChange = std::function<void(Layer&)>;

// The name of a slider's live gesture: the kind's label for the amount and radius, else
// "Angle", "Centre" (both centre sliders) or "Fade".
std::string_view gestureName(SmartFilterKind kind, SmartFilterValue value);
double read(const SmartFilter& filter, SmartFilterValue value);
FilterChange setValue(SmartFilterValue value, double v);
// "Hide filter" while on, "Show filter" while off.
std::string_view toggleName(const SmartFilter& filter);
// The filter on when it was off, and off when it was on.
FilterChange toggleEnabled();
// "Reorder filters": the filter `step` places later (earlier when negative).
LayerChange move(const Uuid& filterID, int step);
// "Delete filter".
LayerChange remove(const Uuid& filterID);

}  // namespace SmartFilterChanges

}  // namespace pelmora
