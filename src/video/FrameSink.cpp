/*
 * Holds the newest composed frame behind one mutex: a store replaces buffer, plan, time and count
 * together, so readFrame returns four values that belong to the same store.
 */
#include "video/FrameSink.h"

#include <utility>

namespace pelmora {

void FrameSink::store(QImage buffer, const std::shared_ptr<const RenderPlan>& plan, double time) {
    std::optional<QImage> old;
    {
        std::lock_guard guard(lock_);
        old = std::exchange(buffer_, std::move(buffer));
        plan_ = plan;
        hasPlan_ = plan != nullptr;
        time_ = time;
        ++count_;
    }
    // The previous buffer is released outside the lock.
}

std::optional<QImage> FrameSink::readBuffer() const {
    std::lock_guard guard(lock_);
    return buffer_;
}

std::optional<FrameSink::Frame> FrameSink::readFrame() const {
    std::lock_guard guard(lock_);
    if (!buffer_) return std::nullopt;
    return Frame{*buffer_, plan_, time_, count_};
}

std::int64_t FrameSink::frameCount() const {
    std::lock_guard guard(lock_);
    return count_;
}

bool FrameSink::hasFrame(const std::shared_ptr<const RenderPlan>& plan, double t) const {
    if (!plan) return false;
    std::lock_guard guard(lock_);
    if (!hasPlan_) return false;
    // Neither side ordering before the other means both share one owner; unlike lock(), this
    // comparison still works once the stored plan has expired.
    const bool same = !plan_.owner_before(plan) && !plan.owner_before(plan_);
    // For t = 2, stored times from about 1.95 to 2.5 match.
    return same && time_ >= t - 0.05 && time_ <= t + 0.5;
}

}  // namespace pelmora
