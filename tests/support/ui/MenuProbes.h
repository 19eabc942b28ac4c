#pragma once
// Looking at an open menu as it is drawn: where a row's text lies, and whether a section
// heading reads like the items under it (whole, and starting where their titles start).

#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetricsF>
#include <QMenu>

#include "support/ui/UiProbes.h"

namespace pelmora::testing {

// The box of a row's text in the menu's coordinates: the pixels of the row that stand out from
// the menu's background at the row's far end.
inline QRect findRowInk(QMenu& menu, QAction* row) {
    const QImage shot = grabWidget(&menu);
    const double ratio = shot.devicePixelRatio();
    const QRect box = menu.actionGeometry(row);
    const QRect area(box.topLeft() * ratio, box.size() * ratio);
    const QColor background = colourAt(shot, QPoint(area.right() - 3, area.center().y()));
    const QRect ink = boundsAwayFrom(shot, background, 40, area);
    if (ink.isEmpty()) return {};
    return QRect(ink.topLeft() / ratio, ink.size() / ratio);
}

// The heading is drawn whole and starts where the item's title starts.
inline void expectHeadingLikeItem(QMenu& menu, QAction* heading, QAction* item) {
    ASSERT_TRUE(heading && item);
    ASSERT_TRUE(menu.isVisible());
    const QRect headingInk = findRowInk(menu, heading);
    const QRect itemInk = findRowInk(menu, item);
    ASSERT_FALSE(headingInk.isEmpty()) << heading->text().toStdString();
    ASSERT_FALSE(itemInk.isEmpty()) << item->text().toStdString();
    EXPECT_NEAR(headingInk.left(), itemInk.left(), 2) << heading->text().toStdString();
    QFont font = menu.font();
    font.setWeight(QFont::DemiBold);
    const double whole = QFontMetricsF(font).horizontalAdvance(heading->text());
    EXPECT_GE(headingInk.width(), 0.9 * whole) << heading->text().toStdString() << " is cut short";
    EXPECT_LT(headingInk.right(), menu.width() - 2) << heading->text().toStdString();
}

}  // namespace pelmora::testing
