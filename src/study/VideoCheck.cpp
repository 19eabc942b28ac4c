/*
 * Gives review findings a text identity and a stable order, and formats times for their words.
 * Sorting falls back on the identity when weight and time tie.
 */
#include "study/VideoCheck.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace pelmora {

std::string VideoCheck::id() const {
    std::string text(getRawValue(kind));
    text += ' ';
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (i > 0) text += ' ';
        text += clips[i].toString();
    }
    // 12.345 s becomes 1234. The clamp keeps the cast within long long, where an out-of-range
    // value would be undefined; NaN and infinities become 0.
    const double hundredths = std::trunc(time * 100);
    const long long whole =
        std::isfinite(hundredths) ? static_cast<long long>(std::clamp(hundredths, -1e17, 1e17)) : 0;
    return text + ' ' + std::to_string(whole);
}

bool VideoCheck::comesBefore(const VideoCheck& a, const VideoCheck& b) {
    if (a.weight != b.weight) return a.weight == Weight::fix;
    if (a.time != b.time) return a.time < b.time;
    // Times are equal here, so in effect the kind's name and then the clip ids decide, compared as
    // text.
    return a.id() < b.id();
}

PELMORA_DEFINE_HASH(VideoCheck, kind, weight, time, clips, title, detail)

namespace VideoChecks {

std::string formatClock(double seconds) {
    // 125.9 gives "2:05" and 3725 gives "62:05".
    const double whole = std::isfinite(seconds) ? std::max(0.0, std::floor(seconds)) : 0.0;
    const long long total = static_cast<long long>(std::min(whole, 1e15));
    return fmt::format("{}:{:02d}", total / 60, total % 60);
}

std::string formatSeconds(double seconds) {
    if (!std::isfinite(seconds)) seconds = 0;
    // The branch is chosen before rounding, so 9.96 prints "10.0 s" while 12.5 prints "13 s".
    if (seconds < 10) return fmt::format("{:.1f} s", seconds);
    return fmt::format("{} s", static_cast<long long>(std::round(std::min(seconds, 1e15))));
}

}  // namespace VideoChecks

}  // namespace pelmora
