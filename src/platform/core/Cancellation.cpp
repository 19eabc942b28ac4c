#include "platform/core/Cancellation.h"

#include <utility>

namespace pelmora {

void Cancellation::cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    if (std::function<void()> hook = std::exchange(hook_, nullptr)) hook();
}

void Cancellation::setHook(std::function<void()> hook) {
    if (!cancelled_) hook_ = std::move(hook);
}

}  // namespace pelmora
