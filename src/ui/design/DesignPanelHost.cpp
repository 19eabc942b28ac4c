/*
 * Fills the widget with the view installed for the current panel, or paints a title and one line
 * when there is none. build() is where a view is made, both at construction and when setPanel()
 * gets a different panel. Whether content_ is null decides the rest: it turns the painted
 * placeholder on or off and tells resizeEvent() whether there is a view to stretch.
 */
#include "ui/design/DesignPanelHost.h"

#include <QFontMetricsF>
#include <QPainter>

#include "editor/ProjectEditor.h"
#include "ui/design/WorkspaceSlots.h"
#include "ui/kit/Theme.h"
#include "ui/shell/UnbuiltViews.h"

namespace pelmora {

DesignPanelHost::DesignPanelHost(ProjectEditor& editor, DesignPanel panel, QWidget* parent)
    : QWidget(parent), editor_(editor), panel_(panel) {
    setObjectName("designPanelHost");
    build();
}

void DesignPanelHost::setPanel(DesignPanel panel) {
    if (panel == panel_) return;
    panel_ = panel;
    build();
}

void DesignPanelHost::build() {
    // The old view is hidden at once but deleted from the event loop, so a panel change that began
    // inside that view can still return through its code.
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    // Cleared by hand because the old view still exists until the event loop runs; with no maker,
    // or one that returns null, the placeholder must show.
    content_ = nullptr;
    const std::string_view title = getTitle(panel_);
    // The accessible name is also the title that paintEvent() draws.
    setAccessibleName(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    if (const WorkspaceSlots::Factory* make = WorkspaceSlots::installed().panelMaker(panel_)) {
        content_ = (*make)(editor_, this);
        if (content_) {
            content_->setParent(this);
            // A panel change does not resize the host, so the new view gets its size here.
            content_->setGeometry(rect());
            content_->show();
        }
    }
    update();
}

QString DesignPanelHost::emptyLine() const {
    if (content_) return {};
    // The line of the list of views not built yet, whatever the others' state.
    for (const UnbuiltViewEntry& entry : UnbuiltViews::list()) {
        if (entry.view == UnbuiltView::designPanel)
            return QString::fromUtf8(entry.emptyLine.data(),
                                     static_cast<qsizetype>(entry.emptyLine.size()));
    }
    return {};
}

void DesignPanelHost::paintEvent(QPaintEvent*) {
    if (content_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF inside = QRectF(rect()).adjusted(14, 14, -14, -14);
    p.setFont(Theme::bodyMedium());
    p.setPen(Theme::textPrimary());
    const QFontMetricsF titleMetrics(Theme::bodyMedium());
    p.drawText(QRectF(inside.left(), inside.top(), inside.width(), titleMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter, accessibleName());
    const QString line = emptyLine();
    if (line.isEmpty()) return;
    p.setFont(Theme::body());
    p.setPen(Theme::textSecondary());
    // In a host 330 by 600 with a title 20 high, the line's box starts at 14 + 20 + 6 = 40 and is
    // 572 - 26 = 546 high.
    const QRectF lineBox(inside.left(), inside.top() + titleMetrics.height() + 6, inside.width(),
                         inside.height() - titleMetrics.height() - 6);
    p.drawText(lineBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, line);
}

void DesignPanelHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (content_) content_->setGeometry(rect());
}

}  // namespace pelmora
