#include "ui/kit/PagePicker.h"

#include <QWheelEvent>

namespace pelmora {

PagePicker::PagePicker(QWidget* parent) : QComboBox(parent) {
    // The wheel alone does not give focus.
    setFocusPolicy(Qt::StrongFocus);
}

void PagePicker::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore();  // on to the page
        return;
    }
    QComboBox::wheelEvent(event);
}

}  // namespace pelmora
