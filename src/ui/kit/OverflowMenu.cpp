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
        // The help names a control whose title is a mark ("aA"); then its accessible name.
        QString title = control->toolTip();
        if (title.isEmpty()) title = control->accessibleName();
        auto* button = qobject_cast<QAbstractButton*>(control);
        if (title.isEmpty() && button) title = button->text();
        if (auto* tool = qobject_cast<QToolButton*>(control); tool && tool->menu()) {
            tool->menu()->setTitle(title);
            menu.addMenu(tool->menu());
        } else if (button) {
            QAction* item = menu.addAction(title);
            item->setEnabled(button->isEnabled());
            // A toggle shows its state, and the item flips it as the button would.
            item->setCheckable(button->isCheckable());
            item->setChecked(button->isChecked());
            const QPointer<QAbstractButton> target(button);
            QObject::connect(item, &QAction::triggered, button, [target] {
                if (target) target->click();
            });
        }
    }
}

}  // namespace pelmora
