/*
 * Runs at most one animation per owner and slot, remembered in a dynamic property of the owner.
 * animate() clears the slot, then either jumps to the end or starts a Qt animation that clears the
 * property again when it finishes.
 */
#include "platform/ui/Motion.h"

#include <atomic>

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

namespace pelmora::Motion {
namespace {

std::atomic<bool> instant{false};

QByteArray propertyName(const char* slot) { return QByteArray("pelmoraMotion_") + slot; }

}  // namespace

bool isInstant() { return instant.load(); }
void setInstant(bool value) { instant.store(value); }

void stop(QObject* owner, const char* slot) {
    const QVariant held = owner->property(propertyName(slot));
    // Deleting the animation emits no finished signal, which is why `done` is not called.
    if (auto* running = held.value<QObject*>()) {
        owner->setProperty(propertyName(slot), QVariant());
        delete running;
    }
}

void animate(QObject* owner, const char* slot, std::chrono::milliseconds duration, Curve curve,
             std::function<void(double)> step, std::function<void()> done) {
    // Comes before the instant case too, so an older animation cannot write over the final value.
    stop(owner, slot);
    if (isInstant() || duration.count() <= 0) {
        step(1.0);
        if (done) done();
        return;
    }
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(static_cast<int>(duration.count()));
    animation->setEasingCurve(curve == Curve::easeOut ? QEasingCurve::OutCubic
                                                      : QEasingCurve::InOutQuad);
    QObject::connect(animation, &QVariantAnimation::valueChanged,
                     [step](const QVariant& value) { step(value.toDouble()); });
    const QByteArray name = propertyName(slot);
    QObject::connect(animation, &QVariantAnimation::finished, owner,
                     [owner, name, animation, done] {
                         // The slot is emptied before `done`, which may start the next animation
                         // there. The deletion is deferred because this runs inside the
                         // animation's own signal.
                         owner->setProperty(name, QVariant());
                         animation->deleteLater();
                         if (done) done();
                     });
    owner->setProperty(name, QVariant::fromValue<QObject*>(animation));
    // Puts the starting state in place without waiting for the first frame.
    step(0.0);
    animation->start();
}

}  // namespace pelmora::Motion
