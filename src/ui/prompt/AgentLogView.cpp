/*
 * Shows the agent's log as one wrapped label per line in a panel that grows with the text up to a
 * limit and then scrolls. setLines compares the new lines with lines_, keeps the labels that still
 * match and ends in fitLines, which also runs on each resize because wrapping depends on the
 * width. lines_ and the labels in columnLayout_ must stay in step, one label per line in the same
 * order.
 */
#include "ui/prompt/AgentLogView.h"

#include <algorithm>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/prompt/PromptGlass.h"

namespace pelmora {
namespace {

// The header's label: the wand and "Agent" in cyan.
class AgentLogTitle : public QWidget {
public:
    explicit AgentLogTitle(QWidget* parent) : QWidget(parent) {
        setAccessibleName("Agent");
        setFixedSize(70, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        drawSymbol(painter, "wand.and.stars", QRectF(0, 2, 14, 14), Theme::cyan());
        painter.setFont(makeInterfaceFont(12.5, QFont::Medium));
        painter.setPen(Theme::cyan());
        // 19 is the 14-wide symbol plus a gap of 5.
        painter.drawText(QRectF(19, 0, width() - 19, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         "Agent");
    }
};

// Takes no focus, so pressing it leaves the keyboard where it was.
class AgentLogClose : public QAbstractButton {
public:
    explicit AgentLogClose(QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName("Close");
        setToolTip("Close");
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawSymbol(painter, "xmark", QRectF(3, 3, 12, 12),
                   underMouse() ? Theme::textPrimary() : Theme::textSecondary());
    }
};

}  // namespace

AgentLogView::AgentLogView(std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), onClose_(std::move(onClose)) {
    setObjectName("agentLog");
    setMaximumWidth(maxWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new AgentLogTitle(this));
    header->addStretch();
    close_ = new AgentLogClose(this);
    connect(close_, &QAbstractButton::clicked, this, [this] {
        if (onClose_) onClose_();
    });
    header->addWidget(close_);
    column->addLayout(header);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    column_ = new QWidget;
    column_->setAutoFillBackground(false);
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(0, 0, 0, 0);
    columnLayout_->setSpacing(3);
    // The stretch stays the last item and holds the lines at the top; setLines inserts before it.
    columnLayout_->addStretch();
    scroll_->setWidget(column_);
    // QScrollArea::setWidget turns autoFillBackground on, so it is turned off again here, or the
    // panel would cover the glass.
    column_->setAutoFillBackground(false);
    column->addWidget(scroll_);
}

// The three bytes are "›" in UTF-8.
bool AgentLogView::isRequestLine(const std::string& line) {
    return line.starts_with("\xE2\x80\xBA");
}

std::vector<QLabel*> AgentLogView::lineLabels() const {
    std::vector<QLabel*> labels;
    // The closing stretch has no widget, so the cast gives null and it is skipped.
    for (int i = 0; i < columnLayout_->count(); ++i)
        if (auto* label = qobject_cast<QLabel*>(columnLayout_->itemAt(i)->widget())) labels.push_back(label);
    return labels;
}

void AgentLogView::setLines(const std::vector<std::string>& lines) {
    if (lines == lines_) return;
    // Lines only ever grow at the end or start again: keep the labels already made.
    std::vector<QLabel*> labels = lineLabels();
    // Counts the labels that can stay: going from {a, b} to {a, b, c} keeps 2 and adds one, while
    // going to {d} keeps 0 and deletes both. lines_ must still hold the old lines here, so it is
    // replaced last.
    std::size_t kept = 0;
    while (kept < labels.size() && kept < lines.size() && lines_[kept] == lines[kept]) ++kept;
    for (std::size_t i = kept; i < labels.size(); ++i) {
        columnLayout_->removeWidget(labels[i]);
        delete labels[i];
    }
    const QFont font = makeInterfaceFont(11.5);
    for (std::size_t i = kept; i < lines.size(); ++i) {
        auto* label = makeLabel(QString::fromStdString(lines[i]), font,
                                isRequestLine(lines[i]) ? Theme::textPrimary() : Theme::textSecondary(),
                                column_);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        // count() - 1 is the place just before the stretch.
        columnLayout_->insertWidget(columnLayout_->count() - 1, label);
    }
    lines_ = lines;
    fitLines();
}

void AgentLogView::fitLines() {
    // 24 is the left and right margins of 12. The scroll bar's width comes off whether or not it
    // shows, so the measured wrapping leaves room for it.
    const int width = std::max(40, this->width() - 24 - scroll_->verticalScrollBar()->sizeHint().width());
    int wanted = 0;
    const std::vector<QLabel*> labels = lineLabels();
    for (QLabel* label : labels) {
        // Each wrapped line keeps the height its text needs at this width.
        const int height = label->heightForWidth(width);
        label->setMinimumHeight(height);
        wanted += height;
    }
    // Adds the layout's spacing of 3 between lines: ten lines of 14 want 140 + 27 = 167, and the
    // panel stops at 140.
    if (labels.size() > 1) wanted += 3 * static_cast<int>(labels.size() - 1);
    const int height = std::min(wanted, maxLinesHeight);
    // Setting a size asks the layouts to run again and may bring another resize; without this
    // check resizeEvent and fitLines could keep setting each other off.
    if (scroll_->height() != height || scroll_->minimumHeight() != height) {
        scroll_->setFixedHeight(height);
        updateGeometry();
    }
}

void AgentLogView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitLines();
}

void AgentLogView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    PromptGlass::paint(painter, shape, QColor::fromRgbF(0.055, 0.071, 0.157, 0.4));
}

}  // namespace pelmora
