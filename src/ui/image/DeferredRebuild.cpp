/*
 * Holds one callable back while inputHeld() is true and tries it again after events that may end
 * that state. request() either runs the callable at once or stores it and filters the whole
 * application's events; retry() runs it and removes the filter.
 */
#include "ui/image/DeferredRebuild.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>

namespace pelmora {

DeferredRebuild::DeferredRebuild(QObject* parent) : QObject(parent) {}

bool DeferredRebuild::inputHeld() {
    return QGuiApplication::mouseButtons() != Qt::NoButton || QApplication::activePopupWidget();
}

void DeferredRebuild::request(std::function<void()> rebuild) {
    if (!inputHeld()) {
        // A waiting older rebuild is dropped, since this newer one replaces it.
        rebuild_ = nullptr;
        rebuild();
        return;
    }
    rebuild_ = std::move(rebuild);
    if (!watching_) {
        qApp->installEventFilter(this);
        watching_ = true;
    }
}

bool DeferredRebuild::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonRelease || type == QEvent::Hide)
        // After the event has been delivered, so the widget that took it is done with it.
        QMetaObject::invokeMethod(this, [this] { retry(); }, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void DeferredRebuild::retry() {
    if (!rebuild_ || inputHeld()) return;
    qApp->removeEventFilter(this);
    watching_ = false;
    // The member is emptied before the call, so a rebuild that itself calls request() can store a
    // new one without losing it here.
    auto rebuild = std::move(rebuild_);
    rebuild_ = nullptr;
    rebuild();
}

}  // namespace pelmora
