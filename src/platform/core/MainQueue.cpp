/*
 * Hands closures to Qt, either as queued calls on the application object or as jobs for the global
 * thread pool.
 */
#include "platform/core/MainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

namespace pelmora {

void runOnMain(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // The call runs in the thread that `app` lives in.
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

bool isMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void runOnWorker(std::function<void()> work) {
    QThreadPool::globalInstance()->start(std::move(work));
}

}  // namespace pelmora
