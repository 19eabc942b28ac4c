#include "sound/VolumeAutomation.h"

#include <algorithm>
#include <cmath>

namespace pelmora {

std::optional<std::int64_t> VolumeAutomation::makeTime(double seconds) {
    const double ticks = std::round(seconds * static_cast<double>(timescale));
    // Well inside the 64-bit range, so that a start plus a duration still fits.
    constexpr double limit = 4.0e18;
    if (!std::isfinite(ticks) || std::abs(ticks) > limit) return std::nullopt;
    return static_cast<std::int64_t>(ticks);
}

void VolumeAutomation::insert(const Event& event) {
    // After every event that starts at or before it: a later write at the same time wins.
    const auto at =
        std::upper_bound(events_.begin(), events_.end(), event.start,
                         [](std::int64_t start, const Event& e) { return start < e.start; });
    events_.insert(at, event);
}

void VolumeAutomation::setVolume(float volume, std::int64_t time) {
    insert({time, 0, volume, volume});
}

void VolumeAutomation::setVolumeRamp(float from, float to, std::int64_t start,
                                     std::int64_t duration) {
    insert({start, std::max<std::int64_t>(duration, 0), from, to});
}

float VolumeAutomation::volumeAt(double seconds) const {
    const double ticks = seconds * static_cast<double>(timescale);
    const auto after =
        std::upper_bound(events_.begin(), events_.end(), ticks,
                         [](double t, const Event& e) { return t < static_cast<double>(e.start); });
    if (after == events_.begin()) return 1;
    const Event& e = *(after - 1);
    if (e.duration <= 0) return e.to;
    const double u = (ticks - static_cast<double>(e.start)) / static_cast<double>(e.duration);
    if (u >= 1) return e.to;
    return static_cast<float>(e.from + (e.to - e.from) * u);
}

}  // namespace pelmora
