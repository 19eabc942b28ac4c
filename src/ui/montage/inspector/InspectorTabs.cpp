/*
 * Draws the inspector's tab bar and turns a left-button release into a call with the tab's id.
 * Painting and hit testing both take their boxes from `tabRect`, so a press lands on the tab that
 * is seen there. A press does not move the highlight by itself; that waits for the caller to use
 * `setSelection`.
 */
#include "ui/montage/inspector/InspectorTabs.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

namespace {

QFont tabFont(double size) { return makeInterfaceFont(size, QFont::Medium); }

}  // namespace

InspectorTabs::InspectorTabs(std::function<void(const std::string&)> onSelect, QWidget* parent)
    : QWidget(parent), onSelect_(std::move(onSelect)) {
    setObjectName("inspectorTabs");
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void InspectorTabs::setTabs(std::vector<InspectorTab> tabs) {
    if (tabs == tabs_) return;
    tabs_ = std::move(tabs);
    update();
}

void InspectorTabs::setSelection(const std::string& id) {
    if (id == selection_) return;
    selection_ = id;
    update();
}

// With a width of 240 and four tabs, 240 - 4 - 6 leaves 230, so each tab is 57.5 wide and the
// second starts at 61.5. Counting at least one tab avoids a division by zero, and a bar narrower
// than its gaps gives tabs of width 0, not less.
QRectF InspectorTabs::tabRect(std::size_t index) const {
    const double count = static_cast<double>(std::max<std::size_t>(tabs_.size(), 1));
    const double inner = width() - 2 * inset - gap * (count - 1);
    const double each = std::max(0.0, inner / count);
    return {inset + static_cast<double>(index) * (each + gap), inset, each, tabHeight};
}

// A title 100 wide at 11.5 in a tab of 90 starts at size 10.35 and goes down by 0.1 while still
// too wide. In a tab of 50 it starts at the floor of 9.2 and is cut short.
InspectorTabs::FittedTitle InspectorTabs::fitTitle(const QString& title, double width) {
    const double natural = QFontMetricsF(tabFont(fontSize)).horizontalAdvance(title);
    if (natural <= width) return {fontSize, title};
    const double smallest = fontSize * smallestScale;
    // Text does not narrow quite in proportion to its size: step down until it fits.
    double size = std::max(smallest, fontSize * width / natural);
    while (QFontMetricsF(tabFont(size)).horizontalAdvance(title) > width && size > smallest)
        size = std::max(smallest, size - 0.1);
    const QFontMetricsF metrics(tabFont(size));
    // The loop also ends at the floor size, so the width is measured again to tell a fit from a
    // cut.
    if (metrics.horizontalAdvance(title) <= width) return {size, title};
    return {size, metrics.elidedText(title, Qt::ElideRight, width)};
}

QSize InspectorTabs::sizeHint() const {
    return {240, static_cast<int>(tabHeight + 2 * inset)};
}

// A minimum width of 0 lets the panel get narrow; the titles give way instead.
QSize InspectorTabs::minimumSizeHint() const {
    return {0, static_cast<int>(tabHeight + 2 * inset)};
}

void InspectorTabs::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(makeSquircle(QRectF(rect()), 8), whiteAt(0.06));
    // Every title at one size: the size the longest needs, so no tab reads smaller than the rest.
    double shared = fontSize;
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        // The same trimmed box as in the drawing below, so the size is worked out for the width
        // really used.
        const QRectF textBox = tabRect(i).adjusted(3, 0, -3, 0);
        shared = std::min(shared, fitTitle(QString::fromStdString(tabs_[i].title), textBox.width()).size);
    }
    const QFontMetricsF metrics(tabFont(shared));
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        const QRectF box = tabRect(i);
        const bool selected = tabs_[i].id == selection_;
        if (selected) p.fillPath(makeSquircle(box, 6), Theme::blue());
        // A little room either side keeps a shrunk title off the tab's edges.
        const QRectF textBox = box.adjusted(3, 0, -3, 0);
        p.setFont(tabFont(shared));
        p.setPen(selected ? QColor(Qt::white) : Theme::textSecondary());
        p.drawText(textBox, Qt::AlignCenter,
                   metrics.elidedText(QString::fromStdString(tabs_[i].title), Qt::ElideRight,
                                      textBox.width()));
    }
}

void InspectorTabs::mouseReleaseEvent(QMouseEvent* event) {
    // A release in a gap, on the margin or outside the bar selects nothing. The tab under the
    // release counts, not the one where the button went down.
    if (event->button() != Qt::LeftButton) return;
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        if (!tabRect(i).contains(event->position())) continue;
        if (onSelect_) onSelect_(tabs_[i].id);
        return;
    }
}

}  // namespace pelmora
