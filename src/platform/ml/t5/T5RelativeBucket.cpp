/*
 * Maps the distance between two positions to a bucket: short distances get one of their own,
 * longer ones share buckets that widen logarithmically.
 */
#include "platform/ml/t5/T5Network.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pelmora::ml {

int t5RelativeBucket(int relative, bool bidirectional, int buckets, int maxDistance) {
    int bucket = 0;
    int count = buckets;
    if (bidirectional) {
        count /= 2;
        if (relative > 0) bucket += count;
        relative = std::abs(relative);
    } else {
        relative = -std::min(relative, 0);
    }
    const int exact = count / 2;
    if (relative < exact) return bucket + relative;
    // In single precision and truncated, as the checkpoints were trained.
    const float scaled = std::log(static_cast<float>(relative) / static_cast<float>(exact)) /
                         static_cast<float>(std::log(double(maxDistance) / double(exact))) *
                         static_cast<float>(count - exact);
    // With 32 buckets, a maximum distance of 128 and both directions, relative 20 gives count 16,
    // exact 8 and scaled 2.64, so 16 + 8 + 2 = 26. Distances beyond the maximum stay in the last
    // bucket.
    return bucket + std::min(exact + static_cast<int>(scaled), count - 1);
}

}  // namespace pelmora::ml
