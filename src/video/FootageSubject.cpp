/*
 * Samples timeline times in each span, maps them to source times, reads those frames and counts
 * the ones with a subject; the verdict is drawn from the two counts.
 */
#include "video/FootageSubject.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Finite.h"
#include "platform/vision/SubjectFinder.h"
#include "render/AssetImageCache.h"
#include "video/CompositionStills.h"

namespace pelmora::FootageSubject {

std::vector<double> sampleTimes(double from, double to) {
    std::vector<double> out;
    if (!finite(from) || !finite(to) || !(to > from)) return out;
    // A 3 s span keeps the 0.5 s step and gives 6 times; a 10 s span widens it to 1.25 s and gives
    // 8.
    const double step = std::max(kStep, (to - from) / double(kMostFrames));
    for (std::size_t i = 0; i < kMostFrames; ++i) {
        const double t = from + double(i) * step;
        if (t >= to) break;
        out.push_back(t);
    }
    return out;
}

bool Looked::subjectFound() const {
    return SubjectFinder::foundOnMost(found, read);
}

Looked lookAt(const std::vector<Span>& spans, const std::atomic<bool>* cancel) {
    Looked out;
    for (const Span& span : spans) {
        for (const double t : sampleTimes(span.from, span.to)) {
            // Cancelling returns the counts so far, not an empty result.
            if (cancel && cancel->load()) return out;
            const double source = CompositionBuilder::sourceTimeAt(span.clip, t);
            if (!finite(source)) continue;
            const std::optional<QImage> frame =
                grabVideoFrame(span.file, std::max(source, 0.0), kFrameSide);
            // An unreadable frame enters neither count, so it does not weigh against a subject.
            if (!frame || frame->isNull()) continue;
            ++out.read;
            if (SubjectFinder::subjectBox(*frame)) ++out.found;
        }
    }
    return out;
}

}  // namespace pelmora::FootageSubject
