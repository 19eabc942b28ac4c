/*
 * Fades the quiet button to 40% opacity while it is disabled.
 */
#include "ui/kit/GlassButton.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>

namespace pelmora {

GlassButton::GlassButton(const QString& title, QWidget* parent) : QuietButton(title, parent) {}

void GlassButton::changeEvent(QEvent* event) {
    QuietButton::changeEvent(event);
    if (event->type() != QEvent::EnabledChange) return;
    if (isEnabled()) {
        // The widget owns its effect: setting null deletes the fade, so each disabling makes a new
        // one.
        setGraphicsEffect(nullptr);
    } else {
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.4);
        setGraphicsEffect(fade);
    }
}

}  // namespace pelmora
