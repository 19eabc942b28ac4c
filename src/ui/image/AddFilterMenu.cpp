/*
 * Draws a capsule button that opens a two-level menu of filter kinds and passes the chosen kind to
 * the project editor. The menu is built once in the constructor, and each item carries its kind as
 * data, which is what action() searches by. sizeHint() and paintEvent() use the same insets, so
 * the two must change together.
 */
#include "ui/image/AddFilterMenu.h"

#include <cmath>

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

#include "editor/ProjectEditor.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/MenuText.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

namespace {

constexpr double addMenuInset = 8;
constexpr double addMenuGap = 4;

}  // namespace

AddFilterMenu::AddFilterMenu(ProjectEditor& editor, QWidget* parent)
    : QToolButton(parent), editor_(&editor) {
    setObjectName("addFilterMenu");
    setText("Add");
    setAccessibleName("Add");
    setFont(Theme::bodyMedium());
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* root = new QMenu(this);
    for (const SmartFilterMenuGroup& group : getMenuGroups()) {
        QMenu* submenu = root->addMenu(makeMenuText(group.title));
        for (SmartFilterKind kind : group.kinds) {
            QAction* item = submenu->addAction(makeMenuText(getDisplayName(kind)));
            item->setData(static_cast<int>(kind));
            connect(item, &QAction::triggered, this, [this, kind] {
                // The menu can outlive the editor, so a choice made after it is gone does nothing.
                if (editor_ && editor_->isAlive()) editor_->addSmartFilter(kind);
            });
        }
    }
    setMenu(root);
    setPopupMode(QToolButton::InstantPopup);
}

// Returns null for a kind that no group lists.
QAction* AddFilterMenu::action(SmartFilterKind kind) const {
    for (QAction* group : menu()->actions()) {
        if (!group->menu()) continue;
        for (QAction* item : group->menu()->actions())
            if (item->data().toInt() == static_cast<int>(kind)) return item;
    }
    return nullptr;
}

// Around the title go 2 * 8 + 14 + 4 = 34, so a title 24.3 wide gives 58.3, rounded up to 59 so
// that the text isn't cut.
QSize AddFilterMenu::sizeHint() const {
    const double title = QFontMetricsF(font()).horizontalAdvance(text());
    return {static_cast<int>(std::ceil(2 * addMenuInset + symbolSize + addMenuGap + title)), height};
}

void AddFilterMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The open menu counts as well as the press, so the capsule stays at its brightest while the
    // menu is up.
    const bool open = isDown() || (menu() && menu()->isVisible());
    const double highlight = open ? 0.16 : (underMouse() ? 0.1 : 0.06);
    p.setPen(Qt::NoPen);
    p.setBrush(whiteAt(highlight));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const double mid = height / 2.0;
    drawSymbol(p, "plus", QRectF(addMenuInset, mid - symbolSize / 2, symbolSize, symbolSize), Theme::cyan());
    p.setFont(font());
    p.setPen(Theme::textPrimary());
    // The title starts at 8 + 14 + 4 = 26.
    const double x = addMenuInset + symbolSize + addMenuGap;
    p.drawText(QRectF(x, 0, width() - x, height), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace pelmora
