#pragma once
// The options of the bar's mode as one menu behind a chip that sums the choice up. The menu is
// rebuilt each time it opens from the mode, the settings and the bar's aspect: a submenu per
// picker with its rows as exclusive checkable actions (the row of the bound value checked,
// none when the value matches no row); choosing a row writes its value, a settings value to
// the shared settings (every bar's chip follows), the aspect to this bar alone.

#include <QAbstractButton>

class QMenu;

namespace pelmora {

class PromptBarModel;

class PromptOptionsButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit PromptOptionsButton(PromptBarModel& bar, QWidget* parent = nullptr);
    QMenu* menu() const { return menu_; }
    // Fills the menu for the mode now (what opening it does).
    void rebuildMenu();
    QSize sizeHint() const override;
    // The summary is never cut: the field beside it gives way instead.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    PromptBarModel& bar_;
    QMenu* menu_;
};

}  // namespace pelmora
