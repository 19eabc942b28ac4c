/*
 * Keeps the compact mark as a dynamic property; a control never marked reads as not compact.
 */
#include "ui/kit/CompactTitle.h"

#include <QVariant>
#include <QWidget>

namespace pelmora {
namespace {

constexpr const char* kCompactTitle = "compactTitle";

}  // namespace

void setCompactTitle(QWidget& control, bool compact) {
    if (isCompactTitle(control) == compact) return;
    control.setProperty(kCompactTitle, compact);
    if (compact && control.toolTip().isEmpty()) control.setToolTip(control.accessibleName());
    // The mark changes size hints, so layout and painting are both renewed.
    control.updateGeometry();
    control.update();
}

bool isCompactTitle(const QWidget& control) { return control.property(kCompactTitle).toBool(); }

}  // namespace pelmora
