#pragma once
// A drop-down menu for a scrolling page: the mouse wheel over it scrolls the page, as it does
// everywhere else, and only changes the choice once the menu has focus (clicked or tabbed to).
// Without this, scrolling a settings page past a menu silently changed what it had chosen.

#include <QComboBox>

namespace pelmora {

class PagePicker : public QComboBox {
    Q_OBJECT

public:
    explicit PagePicker(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace pelmora
