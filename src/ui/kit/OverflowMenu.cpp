#include "ui/kit/OverflowMenu.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace pelmora {

void fillOverflowMenu(QMenu& menu, const std::vector<QWidget*>& controls) {
    menu.clear();
    for (QWidget* control : controls) {
        if (!control || !control->isHidden()) continue;
        QString title = control->accessibleName();
        if (title.isEmpty()) title = control->toolTip();
        if (auto* tool = qobject_cast<QToolButton*>(control); tool && tool->menu()) {
            tool->menu()->setTitle(title);
            menu.addMenu(tool->menu());
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            QAction* item = menu.addAction(title);
            item->setEnabled(button->isEnabled());
            const QPointer<QAbstractButton> target(button);
            QObject::connect(item, &QAction::triggered, button, [target] {
                if (target) target->click();
            });
        }
    }
}

}  // namespace pelmora
