/*
 * Edits the optional list of smart filters on a layer, finding entries by id, and reads or writes
 * single values of one filter. SmartFilterChanges wraps the edits as closures that capture their
 * arguments by copy, so a caller can keep them and run them later on the layer or filter it passes
 * in.
 */
#include "editor/SmartFilterStack.h"

#include <algorithm>
#include <utility>

namespace pelmora {

void removeSmartFilter(Layer& layer, const Uuid& filterID) {
    if (!layer.filters) return;
    std::erase_if(*layer.filters, [&](const SmartFilter& f) { return f.id == filterID; });
    // Tested after the erase, so removing the last filter leaves no empty list behind.
    if (layer.filters->empty()) layer.filters.reset();
}

void moveSmartFilter(Layer& layer, const Uuid& filterID, int step) {
    if (!layer.filters) return;
    std::vector<SmartFilter>& filters = *layer.filters;
    const auto it = std::find_if(filters.begin(), filters.end(),
                                 [&](const SmartFilter& f) { return f.id == filterID; });
    if (it == filters.end()) return;
    const long long n = static_cast<long long>(filters.size());
    const long long i = it - filters.begin();
    // The sum is made in long long so that a large step cannot overflow an int, and the id was
    // found, so n - 1 is at least 0. In a stack of 4, index 1 with step 5 gives 6, held to 3; step
    // -3 gives -2, held to 0.
    const long long target = std::min(std::max(i + static_cast<long long>(step), 0LL), n - 1);
    // The filters in between stay put: moving A by 2 in A, B, C gives C, B, A. When the target is
    // held at i itself, nothing changes.
    std::swap(filters[static_cast<std::size_t>(i)], filters[static_cast<std::size_t>(target)]);
}

void applySmartFilterSettings(SmartFilter& filter, const SmartFilterSettings& settings) {
    // The tests here are for presence, not value, so a given 0 or false is still applied.
    if (settings.amount) filter.amount = *settings.amount;
    if (settings.radius) filter.radius = *settings.radius;
    if (settings.angle) filter.angle = *settings.angle;
    if (settings.centerX) filter.center.x = *settings.centerX;
    if (settings.centerY) filter.center.y = *settings.centerY;
    if (settings.fade) filter.opacity = std::clamp(*settings.fade, 0.0, 1.0);
    if (settings.enabled) filter.enabled = *settings.enabled;
}

namespace SmartFilterChanges {

std::string_view gestureName(SmartFilterKind kind, SmartFilterValue value) {
    switch (value) {
        case SmartFilterValue::amount:
            return getAmountControl(kind).label;
        case SmartFilterValue::radius:
            // A kind without a radius control falls back to the plain word.
            if (const std::optional<SmartFilterControl> radius = getRadiusControl(kind)) return radius->label;
            return "Radius";
        case SmartFilterValue::angle:
            return "Angle";
        case SmartFilterValue::centerX:
        case SmartFilterValue::centerY:
            return "Centre";
        case SmartFilterValue::opacity:
            break;
    }
    return "Fade";
}

double read(const SmartFilter& filter, SmartFilterValue value) {
    switch (value) {
        case SmartFilterValue::amount: return filter.amount;
        case SmartFilterValue::radius: return filter.radius;
        case SmartFilterValue::angle: return filter.angle;
        case SmartFilterValue::centerX: return filter.center.x;
        case SmartFilterValue::centerY: return filter.center.y;
        case SmartFilterValue::opacity: break;
    }
    return filter.opacity;
}

FilterChange setValue(SmartFilterValue value, double v) {
    return [value, v](SmartFilter& filter) {
        switch (value) {
            case SmartFilterValue::amount: filter.amount = v; return;
            case SmartFilterValue::radius: filter.radius = v; return;
            case SmartFilterValue::angle: filter.angle = v; return;
            case SmartFilterValue::centerX: filter.center.x = v; return;
            case SmartFilterValue::centerY: filter.center.y = v; return;
            case SmartFilterValue::opacity: filter.opacity = v; return;
        }
    };
}

// Describes what the toggle is about to do, so read it before the change from toggleEnabled runs.
std::string_view toggleName(const SmartFilter& filter) {
    return filter.enabled ? "Hide filter" : "Show filter";
}

FilterChange toggleEnabled() {
    return [](SmartFilter& filter) { filter.enabled = !filter.enabled; };
}

LayerChange move(const Uuid& filterID, int step) {
    // The id is copied into the closure, so the caller's reference need not outlive this call.
    return [filterID, step](Layer& layer) { moveSmartFilter(layer, filterID, step); };
}

LayerChange remove(const Uuid& filterID) {
    return [filterID](Layer& layer) { removeSmartFilter(layer, filterID); };
}

}  // namespace SmartFilterChanges

}  // namespace pelmora
