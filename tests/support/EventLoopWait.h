#pragma once
// Runs the calling thread's event loop until a condition holds (queued completions are
// delivered this way), or gives up after a generous limit so a broken test fails, not hangs.

#include <chrono>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace pelmora::testing {

template <class Condition>
bool runEventsUntil(Condition done, std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    QDeadlineTimer deadline(limit);
    QTimer tick;  // wakes the wait now and then to look at the deadline
    tick.start(std::chrono::milliseconds(20));
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace pelmora::testing
