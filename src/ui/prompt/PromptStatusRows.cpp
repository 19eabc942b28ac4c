/*
 * Shows what the bar is busy with and what the agent will see. RunningLine follows the bar's
 * runningChanged signal and turns its spinner by a timer that runs only while the line is shown;
 * MarksChip listens to no model, takes its text through showFor and passes a click on its button
 * on as removeClicked. Both paint their symbol by hand into room that the layout's left margin
 * keeps free, so the margins and the painted positions have to change together.
 */
#include "ui/prompt/PromptStatusRows.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "editor/ProjectEditor.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/prompt/PromptBarModel.h"
#include "ui/prompt/PromptGlass.h"

namespace pelmora {
namespace {

// A small symbol button drawn without a frame.
class PlainSymbolButton : public QAbstractButton {
public:
    PlainSymbolButton(std::string_view symbol, double size, QColor colour, QWidget* parent)
        : QAbstractButton(parent), symbol_(symbol), size_(size), colour_(std::move(colour)) {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        // Leaves 3 pixels round the symbol: a size of 11 gives a button 17 wide and high.
        const int side = static_cast<int>(size_) + 6;
        return {side, side};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(width() / 2.0 - size_ / 2, height() / 2.0 - size_ / 2, size_, size_);
        drawSymbol(painter, symbol_, box, underMouse() ? Theme::textPrimary() : colour_);
    }

private:
    // Only a view: the characters must outlive the button, as the literal passed by MarksChip
    // does.
    std::string_view symbol_;
    double size_;
    QColor colour_;
};

}  // namespace

// --- RunningLine -------------------------------------------------------------------------------

RunningLine::RunningLine(PromptBarModel& bar, bool capsule, QWidget* parent)
    : QWidget(parent), bar_(bar), capsule_(capsule) {
    setObjectName("promptRunningLine");
    auto* row = new QHBoxLayout(this);
    if (capsule_) {
        // The added 16 is the spinner's room: ring and stroke take 14 pixels from the margin's
        // edge, which leaves 2 before the label.
        row->setContentsMargins(12 + 16, 6, 12, 6);
    } else {
        row->setContentsMargins(6 + 16, 0, 0, 0);
    }
    row->setSpacing(8);
    label_ = makeLabel({}, Theme::caption(), Theme::textSecondary(), this);
    count_ = makeLabel({}, Theme::micro(), Theme::cyan(), this);
    row->addWidget(label_);
    row->addWidget(count_);
    // The bare line keeps its labels to the left when it is given more width.
    if (!capsule_) row->addStretch();
    spin_ = new QTimer(this);
    spin_->setInterval(50);
    connect(spin_, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 50 milliseconds each make a full turn in 0.6 seconds.
        angle_ = (angle_ + 30) % 360;
        update();
    });
    connect(&bar_, &PromptBarModel::runningChanged, this, &RunningLine::follow);
    follow();
}

QString RunningLine::label() const { return label_->text(); }

// isVisibleTo asks whether the count would show if this line did, so the answer is right even
// while the line itself is hidden.
QString RunningLine::countText() const { return count_->isVisibleTo(this) ? count_->text() : QString(); }

void RunningLine::follow() {
    const auto& running = bar_.running();
    // front may not be called on an empty list, so no requests give an empty label.
    label_->setText(running.empty() ? QString() : QString::fromStdString(running.front().label));
    count_->setText(running.size() > 1 ? "+" + QString::number(running.size() - 1) : QString());
    count_->setVisible(running.size() > 1);
    updateGeometry();
}

// The timer is tied to showing and hiding, so a hidden line causes no wakeups or repaints.
void RunningLine::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    spin_->start();
}

void RunningLine::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    spin_->stop();
}

void RunningLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (capsule_) PromptGlass::paint(painter, PromptGlass::capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
    // The spinner: a ring with a lit arc turning round.
    const double left = capsule_ ? 12 : 6;
    const QRectF ring(left + 1, height() / 2.0 - 6, 12, 12);
    painter.setPen(QPen(whiteAt(0.15), 2));
    painter.drawEllipse(ring);
    painter.setPen(QPen(Theme::textSecondary(), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the minus makes the spinner
    // turn clockwise. At an angle of 30 the arc starts at -480 and spans 1600, which is 100
    // degrees.
    painter.drawArc(ring, -angle_ * 16, 100 * 16);
}

// --- MarksChip ---------------------------------------------------------------------------------

MarksChip::MarksChip(QWidget* parent) : QWidget(parent) {
    setObjectName("promptMarksChip");
    auto* row = new QHBoxLayout(this);
    // The left margin is the edge, the 10-pixel symbol drawn in paintEvent and a gap of 6: the
    // text starts at 28.
    row->setContentsMargins(12 + 10 + 6, 6, 12, 6);
    row->setSpacing(6);
    text_ = makeLabel({}, Theme::caption(), Theme::textSecondary(), this);
    remove_ = new PlainSymbolButton("xmark.circle.fill", 11, Theme::textSecondary(), this);
    remove_->setToolTip(removeHelp);
    remove_->setAccessibleName(removeHelp);
    row->addWidget(text_);
    row->addWidget(remove_);
    connect(remove_, &QAbstractButton::clicked, this, &MarksChip::removeClicked);
}

void MarksChip::showFor(ProjectEditor& editor, const std::string& summary) {
    text_->setText(prefix + QString::fromStdString(summary));
    // The chip can also stand for a selection alone; without marks there is nothing to remove and
    // the button hides.
    remove_->setVisible(!editor.getAgentMarks().empty());
    updateGeometry();
    setVisible(true);
}

QString MarksChip::text() const { return text_->text(); }

void MarksChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    PromptGlass::paint(painter, PromptGlass::capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
    drawSymbol(painter, "scope", QRectF(12, height() / 2.0 - 5, 10, 10), Theme::textSecondary());
}

}  // namespace pelmora
