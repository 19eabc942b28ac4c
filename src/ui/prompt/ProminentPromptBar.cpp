/*
 * Lays out the large prompt box and keeps it in step with a PromptBarModel that can outlive it.
 * Typing goes to the model through setText, and the model's signals come back through followText,
 * followMode and rebuildChips. The field, the Generate button and the shortcut end in the model's
 * submit, which empties the text and so clears the field. The field's focus takes a path of its
 * own: setLit animates a glow value that the box paints as border and shadow.
 */
#include "ui/prompt/ProminentPromptBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include "platform/ui/Motion.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/prompt/PromptBarModel.h"
#include "ui/prompt/PromptButtons.h"
#include "ui/prompt/PromptField.h"
#include "ui/prompt/PromptGlass.h"
#include "ui/prompt/PromptOptionsButton.h"
#include "ui/prompt/PromptStatusRows.h"

namespace pelmora {
namespace {

// The box: black at 0.3 with the border of the focus: a sky-to-violet line while lit (the
// `glow` share of the way there), the quiet gradient otherwise.
class ProminentBox : public QWidget {
public:
    explicit ProminentBox(QWidget* parent) : QWidget(parent) { setObjectName("promptBox"); }
    // The share runs from 0 (quiet) to 1 (lit) and is used directly as painter opacity, so it has
    // to stay in that range.
    void setGlow(double glow) {
        glow_ = glow;
        update();
    }

protected:
    // Cross-fades two outlines instead of mixing their colours: at a glow of 0.25 the quiet line
    // is drawn at 0.75 and the lit one at 0.25. The fill comes before the first setOpacity, so the
    // fade leaves it alone.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double r = ProminentPromptBar::boxRadius;
        QPainterPath shape;
        // Half the 1.0 pen width: the stroke's outer edge lands on the widget's edge instead of
        // being clipped by it.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.3));
        QLinearGradient quiet = Theme::strokeGradient();
        quiet.setCoordinateMode(QGradient::ObjectMode);
        painter.setPen(QPen(QBrush(quiet), 1.0));
        painter.setOpacity(1 - glow_);
        painter.drawPath(shape);
        if (glow_ > 0) {
            // In object mode 0 to 1 spans the painted shape, so the colours run from its left to
            // its right edge at any box width.
            QLinearGradient lit(0, 0, 1, 0);
            lit.setCoordinateMode(QGradient::ObjectMode);
            lit.setColorAt(0, withAlpha(Theme::accent(), 0.9));
            lit.setColorAt(1, withAlpha(Theme::violet(), 0.6));
            QPainterPath inner;
            // Half of the 1.3 pen, for the same reason as the inset above.
            inner.addRoundedRect(QRectF(rect()).adjusted(0.65, 0.65, -0.65, -0.65), r, r);
            painter.setOpacity(glow_);
            painter.setPen(QPen(QBrush(lit), 1.3));
            painter.drawPath(inner);
        }
    }

private:
    double glow_ = 0;
};

}  // namespace

// A maxWidth of 0 or less leaves the width unlimited. The connections come before the first
// appearProminent, because that call may ask for the focus by signal.
ProminentPromptBar::ProminentPromptBar(PromptBarModel& bar, int maxWidth, QWidget* parent)
    : QWidget(parent), bar_(bar) {
    setObjectName("prominentPromptBar");
    if (maxWidth > 0) setMaximumWidth(maxWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    box_ = new ProminentBox(this);
    auto* boxColumn = new QVBoxLayout(box_);
    boxColumn->setContentsMargins(18, 16, 18, 12);
    boxColumn->setSpacing(12);
    field_ = new PromptField(17, 2, 6, 0, box_);
    field_->setObjectName("promptField");
    boxColumn->addWidget(field_);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    chipRow_ = new QWidget(box_);
    auto* chips = new QHBoxLayout(chipRow_);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    row->addWidget(chipRow_);
    row->addStretch();
    options_ = new PromptOptionsButton(bar_, box_);
    row->addWidget(options_);
    generate_ = new GenerateButton(box_);
    generate_->setObjectName("promptGenerate");
    row->addWidget(generate_);
    boxColumn->addLayout(row);
    column->addWidget(box_);
    PromptGlass::castShadow(box_, 24, withAlpha(Theme::accent(), 0.08));

    running_ = new RunningLine(bar_, false, this);
    column->addWidget(running_);

    connect(field_, &PromptField::submitted, this, [this] { bar_.submit(); });
    connect(field_, &PromptField::focusChanged, this, &ProminentPromptBar::setLit);
    // The model answers with textChanged, which writes the text back into the field. An echo ends
    // in PromptBarModel::setText, which returns without a signal when the text is equal.
    connect(field_, &QPlainTextEdit::textChanged, this,
            [this] { bar_.setText(field_->toPlainText().toStdString()); });
    connect(generate_, &QAbstractButton::clicked, this, [this] { bar_.submit(); });
    // Qt maps CTRL to the Command key on macOS.
    auto* sendKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(sendKey, &QShortcut::activated, this, [this] {
        if (bar_.canSend()) bar_.submit();
    });
    connect(&bar_, &PromptBarModel::textChanged, this, &ProminentPromptBar::followText);
    connect(&bar_, &PromptBarModel::modeChanged, this, &ProminentPromptBar::followMode);
    connect(&bar_, &PromptBarModel::modesChanged, this, &ProminentPromptBar::rebuildChips);
    connect(&bar_, &PromptBarModel::runningChanged, this,
            [this] { running_->setVisible(!bar_.running().empty()); });
    connect(&bar_, &PromptBarModel::focusRequested, this,
            [this] { field_->setFocus(Qt::OtherFocusReason); });

    // Signals report changes only, and the model may already hold text, a mode and running
    // requests from an earlier view, so the current state is read here once.
    rebuildChips();
    running_->setVisible(!bar_.running().empty());
    followText();
    bar_.appearProminent();
    followMode();
}

// This body runs while the bar is still whole; the child widgets are deleted later, in the QWidget
// destructor, when members such as chips_ are already gone.
ProminentPromptBar::~ProminentPromptBar() {
    // The field loses the focus while the window closes around it: nothing of this bar hears it.
    field_->disconnect(this);
}

void ProminentPromptBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Later shows, such as after a hide, leave the mode and the focus as they are.
    if (appeared_) return;
    appeared_ = true;
    // A pending request for the composer focuses the field once it can take the focus.
    const std::optional<ComposerRequest>& pending = bar_.app().getComposerRequest();
    if (pending) bar_.appearProminent();
}

// Runs from the constructor and on modesChanged. The chips are deleted at once, which also takes
// them out of the layout, so this must not be reached from a chip's own clicked signal. The click
// handler below just sets the mode and the focus.
void ProminentPromptBar::rebuildChips() {
    for (ModeChip* chip : chips_) delete chip;
    chips_.clear();
    // Holds as long as the constructor gives chipRow_ a QHBoxLayout.
    auto* layout = static_cast<QHBoxLayout*>(chipRow_->layout());
    for (PromptMode mode : bar_.modes()) {
        auto* chip = new ModeChip(mode, chipRow_);
        const std::string_view raw = getRawValue(mode);
        chip->setObjectName("chip-" + QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())));
        // The mode is captured by value, since the loop variable is gone by the time of a click.
        connect(chip, &QAbstractButton::clicked, this, [this, mode] {
            bar_.setMode(mode);
            field_->setFocus(Qt::MouseFocusReason);
        });
        layout->addWidget(chip);
        chips_.push_back(chip);
    }
    followMode();
}

// Also updates Generate, so after a submit empties the model's text the button goes disabled along
// with the cleared field.
void ProminentPromptBar::followText() {
    field_->showText(QString::fromStdString(bar_.text()));
    generate_->setEnabled(bar_.canSend());
}

// With a mode outside the chips none is selected. That happens briefly when setModes has announced
// new chips but not yet moved the mode.
void ProminentPromptBar::followMode() {
    for (ModeChip* chip : chips_) chip->setSelected(chip->mode() == bar_.mode());
    const std::string_view placeholder = getPlaceholder(bar_.mode());
    field_->setPlaceholder(QString::fromUtf8(placeholder.data(), static_cast<qsizetype>(placeholder.size())));
}

void ProminentPromptBar::setLit(bool lit) {
    // A repeated report of the same focus state does not restart the animation.
    if (lit == lit_) return;
    lit_ = lit;
    // The header knows the box as a plain QWidget because its class is local to this source; the
    // constructor creates it as a ProminentBox.
    auto* box = static_cast<ProminentBox*>(box_);
    const double from = lit ? 0.0 : 1.0;
    const double to = lit ? 1.0 : 0.0;
    // The border and the glow follow the focus with a 0.2 s ease-out.
    Motion::animate(
        box_, "focus", std::chrono::milliseconds(200), Motion::Curve::easeOut,
        [box, from, to](double t) {
            // When the focus leaves, from is 1 and to is 0, so a t of 0.25 gives a glow of 0.75.
            const double glow = from + (to - from) * t;
            box->setGlow(glow);
            // The shadow's alpha goes from 0.08 at rest, the value the constructor sets, through
            // 0.165 at half glow to 0.25 when lit.
            PromptGlass::castShadow(box, 24, withAlpha(Theme::accent(), 0.08 + 0.17 * glow));
        },
        {});
}

}  // namespace pelmora
