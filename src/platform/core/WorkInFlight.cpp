#include "platform/core/WorkInFlight.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThreadPool>

#include "platform/core/MainQueue.h"

namespace pelmora {

void settleWorkInFlight(std::chrono::milliseconds limit) {
    if (!isMainThread()) return;
    QThreadPool* pool = QThreadPool::globalInstance();
    const QDeadlineTimer deadline(limit);
    // A call handed back may hand more work to the pool or post more calls: quiet means two
    // rounds in a row that found nothing running before and after delivering the queued calls.
    bool quiet = false;
    while (!deadline.hasExpired()) {
        const int remaining = static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
        const bool idle = pool->waitForDone(remaining);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        const bool stillIdle = idle && pool->activeThreadCount() == 0;
        if (stillIdle && quiet) return;
        quiet = stillIdle;
    }
}

}  // namespace pelmora
