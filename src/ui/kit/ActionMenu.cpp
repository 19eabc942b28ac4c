/*
 * Turns the text of marked menu items red while their style option is filled in; the mark is a
 * property on the action itself, read afresh each time.
 */
#include "ui/kit/ActionMenu.h"

#include <QAction>
#include <QStyleOptionMenuItem>

#include "ui/kit/Theme.h"

namespace pelmora {

ActionMenu::ActionMenu(QWidget* parent) : QMenu(parent) {}

void ActionMenu::markDestructive(QAction* action) {
    if (action) action->setProperty("destructive", true);
}

bool ActionMenu::isDestructive(const QAction* action) {
    return action && action->property("destructive").toBool();
}

void ActionMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    // The base call fills the palette first; the red goes over it, and the Disabled group keeps
    // its own colours.
    QMenu::initStyleOption(option, action);
    if (!isDestructive(action)) return;
    // Every role a style may draw an item's text with, highlighted or not.
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText,
                                     QPalette::HighlightedText}) {
        option->palette.setColor(QPalette::Active, role, Theme::red());
        option->palette.setColor(QPalette::Inactive, role, Theme::red());
    }
}

}  // namespace pelmora
