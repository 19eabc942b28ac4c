#include "ui/shell/FrameTicker.h"

namespace pelmora {

FrameTicker::FrameTicker(Scheduler& scheduler, Frame onFrame)
    : scheduler_(scheduler), onFrame_(std::move(onFrame)) {}

void FrameTicker::start() {
    if (!next_) schedule();
}

void FrameTicker::stop() { next_.reset(); }

void FrameTicker::schedule() {
    next_ = scheduler_.after(interval, [this] {
        // The next frame is asked for first: the callback may stop the ticker.
        schedule();
        onFrame_(scheduler_.now());
    });
}

}  // namespace pelmora
