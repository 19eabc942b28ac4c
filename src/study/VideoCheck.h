#pragma once
// One finding of the montage review before export: what kind of fault, whether it is to fix
// or only to look at, where it is in the montage, the clips concerned and its words.

#include <string>
#include <vector>

#include "model/JsonRecord.h"
#include "model/Uuid.h"

namespace pelmora {

struct VideoCheck {
    enum class Kind {
        offFrame,
        underButtons,
        overlap,
        cut,
        small,
        brief,
        contrast,
        hidden,
        unhidden,
        black,
        still,
        missing,
        manyTransitions,
        restless,
        silent,
        quiet,
        loud,
        peaks,
        unbalanced,
    };
    enum class Weight { fix, look };

    Kind kind = Kind::offFrame;
    Weight weight = Weight::look;
    double time = 0;  // seconds into the montage; 0 for the whole film
    std::vector<Uuid> clips;
    std::string title;
    std::string detail;

    // The kind, the clips' ids and trunc(time x 100), each after one space.
    std::string id() const;
    // Fix before look, then the earlier time, then the smaller id.
    static bool comesBefore(const VideoCheck& a, const VideoCheck& b);

    bool operator==(const VideoCheck&) const = default;
};

PELMORA_ENUM_NAMES(VideoCheck::Kind, offFrame, underButtons, overlap, cut, small, brief, contrast,
                   hidden, unhidden, black, still, missing, manyTransitions, restless, silent,
                   quiet, loud, peaks, unbalanced)
PELMORA_ENUM_NAMES(VideoCheck::Weight, fix, look)
PELMORA_HASH(VideoCheck)

namespace VideoChecks {

// Whole seconds, floored and at least 0, as "m:ss" (minutes not wrapped into hours).
std::string formatClock(double seconds);
// Below 10 s "%.1f s", else the nearest whole number (halves away from zero) and " s".
std::string formatSeconds(double seconds);

}  // namespace VideoChecks

}  // namespace pelmora
