/*
 * Lets the user set the cutout brush's mode and size, switch the original view, reset the layer's
 * cutout and end the refining. The brush lives in the editor, not here: a control copies it,
 * changes one field and sets it back. When the editor reports the brush as settled, follow() calls
 * refresh(), which brings the buttons, slider and number in line with it. Changes made elsewhere
 * arrive by the same path. The editor is held as a pointer that can become null, so handlers test
 * it before use.
 */
#include "ui/image/CutoutRefinePanel.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "editor/LayerCutouts.h"
#include "editor/ProjectEditor.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Controls.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

// The layout's margin and spacing and the card's corner radius, in the widget's own units.
constexpr int kRefineInset = 16;
constexpr int kRefineSpacing = 14;
constexpr double kRefineCornerRadius = 16;
// The slider's positions per unit of size: the size moves without steps.
constexpr int kRefineSliderScale = 100;

QColor refineHighlightColour() { return QColor::fromRgbF(0.37f, 0.82f, 1.0f); }
QColor refineDimColour() { return QColor::fromRgbF(0.42f, 0.46f, 0.6f); }

// The size slider; the wheel scrolls the panel's surroundings, not the size.
class RefineSizeSlider : public QSlider {
public:
    using QSlider::QSlider;

protected:
    // An ignored wheel event goes on to the parent widget, which is how the surroundings get to
    // scroll.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

QLabel* refineSectionLabel(const QString& text, QWidget* parent) {
    return makeLabel(text, makeInterfaceFont(12, QFont::Medium), Theme::textSecondary(), parent);
}

}  // namespace

// --- Mode buttons ---------------------------------------------------------------------------

CutoutRefinePanel::ModeButton::ModeButton(const QString& title, std::string symbol, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)) {
    // The base class keeps the title, and both sizeHint() and paintEvent() read it back through
    // text().
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CutoutRefinePanel::ModeButton::setCurrent(bool current) {
    // refresh() sets both buttons on every brush change, a size drag included, so an unchanged
    // state skips the repaint.
    if (current_ == current) return;
    current_ = current;
    update();
}

QSize CutoutRefinePanel::ModeButton::sizeHint() const {
    const QFontMetricsF m(makeInterfaceFont(12.5, QFont::DemiBold));
    // Text width plus the symbol (14), the gap (6) and 20 for both sides together: a text 60 wide
    // asks for 100. The font, symbol and gap must match those in paintEvent().
    return {int(std::ceil(m.horizontalAdvance(text()) + 14 + 6 + 20)), 36};
}

void CutoutRefinePanel::ModeButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const QColor violet = QColor::fromRgbF(0.545f, 0.361f, 0.965f);
    QColor fill = current_ ? violet : QColor(Qt::white);
    // The current mode gets a violet fill at 35 percent, the other a white one at 4 percent.
    fill.setAlphaF(current_ ? 0.35f : 0.04f);
    const QPainterPath shape = makeSquircle(box, 10);
    p.fillPath(shape, fill);
    // The edge lies inside the box.
    const double line = current_ ? 1.5 : 1;
    QColor edge = current_ ? violet : QColor(Qt::white);
    if (!current_) edge.setAlphaF(0.16f);
    p.setPen(QPen(edge, line));
    p.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so the path moves in by half the line. The radius shrinks
    // by the same amount to stay parallel to the fill: a line of 1.5 gives 9.25.
    p.drawPath(makeSquircle(box.adjusted(line / 2, line / 2, -line / 2, -line / 2), 10 - line / 2));
    const QFont font = makeInterfaceFont(12.5, QFont::DemiBold);
    p.setFont(font);
    const QFontMetricsF m(font);
    const double symbolSide = 14, gap = 6;
    const double textWidth = m.horizontalAdvance(text());
    // Symbol, gap and text are centred as one block: in a box 100 wide with a text 60 wide, the
    // block is 80 wide and starts at 10.
    const double left = box.center().x() - (symbolSide + gap + textWidth) / 2;
    drawSymbol(p, symbol_, QRectF(left, box.center().y() - symbolSide / 2, symbolSide, symbolSide),
               Theme::textPrimary());
    p.setPen(Theme::textPrimary());
    // The extra 2 leaves room if the drawn text comes out slightly wider than measured.
    p.drawText(QRectF(left + symbolSide + gap, box.top(), textWidth + 2, box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
}

// --- The panel ------------------------------------------------------------------------------

CutoutRefinePanel::CutoutRefinePanel(ProjectEditor& editor, const Uuid& layerID, QWidget* parent)
    : QWidget(parent), editor_(&editor), layerID_(layerID) {
    setObjectName("cutoutRefinePanel");
    // Lets what lies behind show around the rounded corners of the card that paintEvent() draws.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kRefineInset, kRefineInset, kRefineInset, kRefineInset);
    column->setSpacing(kRefineSpacing);

    // The header.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(makeLabel("Refine cutout", makeInterfaceFont(14, QFont::DemiBold),
                                Theme::textPrimary(), this));
    header->addStretch();
    // Only the brush's flag is flipped here; the icon and its tint follow in refresh().
    original_ = new IconButton("square.split.2x1", "Show the original", [this] {
        if (!editor_ || !editor_->isAlive()) return;
        CutoutBrush brush = editor_->getCutoutBrush();
        brush.showsOriginal = !brush.showsOriginal;
        editor_->setCutoutBrush(brush);
    }, this);
    original_->setObjectName("refineOriginal");
    header->addWidget(original_);
    done_ = new IconButton("xmark", "Done (Esc)", [this] {
        // Clears the editor's refine ID and does nothing to the panel itself.
        if (editor_ && editor_->isAlive()) editor_->setCutoutRefineID(std::nullopt);
    }, this);
    done_->setObjectName("refineDone");
    header->addWidget(done_);
    column->addLayout(header);

    // The brush's mode.
    auto* brushSection = new QVBoxLayout;
    brushSection->setSpacing(8);
    brushSection->addWidget(refineSectionLabel("Brush", this));
    auto* modes = new QHBoxLayout;
    modes->setSpacing(8);
    erase_ = new ModeButton("Erase", "eraser", this);
    restore_ = new ModeButton("Restore", "paintbrush.pointed", this);
    for (auto [button, mode] : {std::pair{erase_, CutoutBrush::Mode::erase},
                                std::pair{restore_, CutoutBrush::Mode::restore}}) {
        // The init-capture makes a plain copy of the mode, since a structured binding cannot be
        // captured directly before C++20.
        connect(button, &QAbstractButton::clicked, this, [this, mode = mode] {
            if (!editor_ || !editor_->isAlive()) return;
            CutoutBrush brush = editor_->getCutoutBrush();
            brush.mode = mode;
            editor_->setCutoutBrush(brush);
        });
        modes->addWidget(button, 1);
    }
    brushSection->addLayout(modes);
    column->addLayout(brushSection);

    // The brush's size.
    auto* sizeSection = new QVBoxLayout;
    sizeSection->setSpacing(8);
    sizeSection->addWidget(refineSectionLabel("Size", this));
    auto* sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(10);
    auto* slider = new RefineSizeSlider(Qt::Horizontal, this);
    slider->setObjectName("refineSize");
    // Positions 100 to 10000 stand for sizes 1 to 100.
    slider->setRange(1 * kRefineSliderScale, 100 * kRefineSliderScale);
    slider->setAccessibleName("Size");
    QPalette palette = slider->palette();
    palette.setColor(QPalette::Highlight, Theme::blue());
    slider->setPalette(palette);
    connect(slider, &QSlider::valueChanged, this, [this](int position) {
        if (!editor_ || !editor_->isAlive()) return;
        CutoutBrush brush = editor_->getCutoutBrush();
        const double size = double(position) / kRefineSliderScale;
        // Compared in slider positions, so a finer size is not overwritten by its own rounding:
        // 12.344 already sits at 1234, and position 1234 leaves it alone.
        if (std::lround(brush.size * kRefineSliderScale) == position) return;
        brush.size = size;
        editor_->setCutoutBrush(brush);
    });
    slider_ = slider;
    sizeRow->addWidget(slider, 1);
    sizeValue_ = makeLabel(QString(), makeFixedDigitsFont(12, QFont::Medium), Theme::textPrimary(), this);
    sizeValue_->setObjectName("refineSizeValue");
    sizeValue_->setAlignment(Qt::AlignCenter);
    // The fixed size keeps the slider's width steady as the digits change, and paintEvent() draws
    // its frame around this label's geometry.
    sizeValue_->setFixedSize(38, 30);
    sizeRow->addWidget(sizeValue_);
    sizeSection->addLayout(sizeRow);
    column->addLayout(sizeSection);

    reset_ = new QuietButton("Reset changes", this);
    reset_->setSymbol("arrow.counterclockwise");
    reset_->setObjectName("refineReset");
    connect(reset_, &QAbstractButton::clicked, this, [this] {
        // Unlike the other controls, this acts on the layer given at construction, not on the
        // brush.
        if (editor_ && editor_->isAlive()) resetCutout(*editor_, layerID_);
    });
    column->addWidget(reset_);

    auto* note = makeLabel(QString::fromUtf8(hint.data(), int(hint.size())), makeInterfaceFont(10.5),
                           refineDimColour(), this);
    note->setObjectName("refineHint");
    note->setWordWrap(true);
    column->addWidget(note);

    connect(&editor, &ProjectEditor::settled, this, &CutoutRefinePanel::follow);
    // follow() runs only on later changes, so the first state is filled in here.
    refresh();
}

QSize CutoutRefinePanel::sizeHint() const {
    // The hint wraps, so the height depends on the width and is asked for at panelWidth. The
    // layout's plain size hint is used when it reports no positive height for that width.
    return {panelWidth, layout()->heightForWidth(panelWidth) > 0 ? layout()->heightForWidth(panelWidth)
                                                                  : layout()->sizeHint().height()};
}

// The cast holds because the constructor stores a QSlider subclass in slider_.
QAbstractSlider* CutoutRefinePanel::sizeSlider() const { return static_cast<QAbstractSlider*>(slider_); }

void CutoutRefinePanel::follow(EditorField field) {
    if (field == EditorField::cutoutBrush) refresh();
}

void CutoutRefinePanel::refresh() {
    if (!editor_ || !editor_->isAlive()) return;
    const CutoutBrush brush = editor_->getCutoutBrush();
    original_->setSymbol(brush.showsOriginal ? "square.split.2x1.fill" : "square.split.2x1");
    original_->setTint(brush.showsOriginal ? std::optional<QColor>(refineHighlightColour()) : std::nullopt);
    erase_->setCurrent(brush.mode == CutoutBrush::Mode::erase);
    restore_->setCurrent(brush.mode == CutoutBrush::Mode::restore);
    auto* slider = static_cast<QSlider*>(slider_);
    // The clamp affects only the handle: a brush of size 250 puts it at 10000, while the number
    // below still reads 250.
    const int position = int(std::lround(std::clamp(brush.size, 1.0, 100.0) * kRefineSliderScale));
    if (slider->value() != position) {
        // Without the block, moving the handle here would run the valueChanged handler, which
        // would write the clamped size back: a brush of 250 would become 100.
        const QSignalBlocker quiet(slider);
        slider->setValue(position);
    }
    // The number is cut, not rounded: a size of 12.9 reads 12 while the handle stands at 1290.
    sizeValue_->setText(QString::number(static_cast<long long>(brush.size)));
}

// Child widgets paint after their parent, so the card and the frame lie beneath the controls and
// the size's digits.
void CutoutRefinePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Theme::drawCardBody(p, QRectF(rect()), kRefineCornerRadius);
    // The size's box.
    const QRectF box = QRectF(sizeValue_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(whiteAt(0.16), 1));
    p.setBrush(Qt::NoBrush);
    // The half-unit inset keeps the line, 1 wide, inside the label's 38 by 30 area.
    p.drawPath(makeSquircle(box, 8));
}

}  // namespace pelmora
