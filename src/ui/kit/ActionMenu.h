#pragma once
// A menu whose items marked destructive (the action's "destructive" property set to true) draw
// their text in the theme's red, so "Delete" reads as what it is.

#include <QMenu>

namespace pelmora {

class ActionMenu : public QMenu {
    Q_OBJECT

public:
    explicit ActionMenu(QWidget* parent = nullptr);

    // Marks an item destructive.
    static void markDestructive(QAction* action);
    static bool isDestructive(const QAction* action);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

}  // namespace pelmora
