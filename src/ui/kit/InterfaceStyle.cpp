/*
 * Makes titled separators in menus look like ordinary items by handing the base style an altered
 * copy of their option. sizeFromContents and drawControl both go through isSectionHeading and
 * makeHeadingItem, so a heading is measured with the same font and item type it is drawn with.
 * Everything else passes to the base style unchanged, apart from the hint that makes long menus
 * scroll.
 */
#include "ui/kit/InterfaceStyle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace pelmora {

namespace {

// A separator without text stays a plain separator; the cast gives null for any other kind of
// option, which also answers false.
bool isSectionHeading(const QStyleOption* option) {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    return item && item->menuItemType == QStyleOptionMenuItem::Separator && !item->text.isEmpty();
}

// A heading drawn and measured as an item that cannot be chosen: same inset, same height,
// never highlighted, in a heavier weight.
QStyleOptionMenuItem makeHeadingItem(const QStyleOption* option) {
    // The cast is not checked here, so call this only once isSectionHeading has answered true.
    QStyleOptionMenuItem heading = *qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    heading.menuItemType = QStyleOptionMenuItem::Normal;
    heading.checkType = QStyleOptionMenuItem::NotCheckable;
    heading.state &= ~(QStyle::State_Selected | QStyle::State_Enabled | QStyle::State_Sunken);
    heading.font.setWeight(QFont::DemiBold);
    // The option carries its metrics apart from its font, so they are rebuilt for the heavier
    // weight; the old ones could measure the title too narrow.
    heading.fontMetrics = QFontMetrics(heading.font);
    return heading;
}

}  // namespace

InterfaceStyle::InterfaceStyle(QStyle* base)
    : QProxyStyle(base ? base : QStyleFactory::create(QStringLiteral("Fusion"))) {}

int InterfaceStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                              QStyleHintReturn* returnData) const {
    if (hint == SH_Menu_Scrollable) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QSize InterfaceStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                       const QSize& size, const QWidget* widget) const {
    if (type == CT_MenuItem && isSectionHeading(option)) {
        const QStyleOptionMenuItem heading = makeHeadingItem(option);
        // What the menu measures for an item's title before the style adds its margins.
        const QSize text(heading.fontMetrics.horizontalAdvance(heading.text),
                         heading.fontMetrics.height());
        return QProxyStyle::sizeFromContents(type, &heading, text, widget);
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void InterfaceStyle::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
    if (element == CE_MenuItem && isSectionHeading(option)) {
        const QStyleOptionMenuItem heading = makeHeadingItem(option);
        QProxyStyle::drawControl(element, &heading, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

}  // namespace pelmora
