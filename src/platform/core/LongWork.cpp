#include "platform/core/LongWork.h"

#include <atomic>

#include <QThreadPool>

namespace pelmora {

namespace {

constexpr int kLongWorkThreads = 2;

std::atomic<bool>& longWorkEnded() {
    static std::atomic<bool> ended{false};
    return ended;
}

// Never destroyed: its threads are ended by endLongWork, not by a static destructor that would
// wait for a frame while the statics go.
QThreadPool& longWorkPool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(kLongWorkThreads);
        made->setObjectName(QStringLiteral("long-work"));
        return made;
    }();
    return *pool;
}

}  // namespace

void runLongWork(std::function<void()> work) {
    if (longWorkEnded().load()) return;
    longWorkPool().start([work = std::move(work)] {
        if (!longWorkEnded().load()) work();
    });
}

bool waitForLongWork(std::chrono::milliseconds limit) {
    return longWorkPool().waitForDone(static_cast<int>(limit.count()));
}

bool isLongWorkBusy() {
    return longWorkPool().activeThreadCount() > 0;
}

bool endLongWork(std::chrono::milliseconds limit) {
    longWorkEnded().store(true);
    QThreadPool& pool = longWorkPool();
    pool.clear();
    return pool.waitForDone(static_cast<int>(limit.count()));
}

}  // namespace pelmora
