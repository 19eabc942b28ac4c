/*
 * Widgets and helper functions that settings panes are assembled from: text that reports its own
 * height, a titled panel, a box with a copy button, and label and font makers. Height drives the
 * text view: it measures its document at a given width, hands the result to the layout through its
 * size hints, and asks for a new layout when a resize changes the wrapping. The panel stacks its
 * children in one vertical layout in the order they are added. The copy box keeps its string
 * itself and pushes changes to the view, so what is shown and what is copied come from the same
 * value.
 */
#include "ui/settings/SettingsCard.h"

#include <cmath>

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QVBoxLayout>

#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

// --- WrappingText ----------------------------------------------------------------------------

WrappingText::WrappingText(const QString& text, const QFont& font, const QColor& colour,
                           QWidget* parent)
    : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet("QTextEdit { background: transparent; }");
    // A document has a margin of its own by default, which would be counted in size() and make the
    // widget taller than its lines.
    document()->setDocumentMargin(0);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    setPlainText(text);
    // Fixed vertically: the layout takes the height from the hints and neither stretches nor
    // squeezes the text, while the width follows the space available.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappingText::setPlainTextKeepingSize(const QString& text) {
    // Setting the text again would drop the user's selection and cursor position, so equal text is
    // left alone.
    if (toPlainText() == text) return;
    setPlainText(text);
    updateGeometry();
}

int WrappingText::heightForWidth(int width) const {
    // Measures on a clone, because setting the text width on the live document would rewrap what
    // is on screen each time a layout merely asks. The clone has no parent, so it is deleted here.
    QTextDocument* copy = document()->clone();
    copy->setTextWidth(width);
    // Rounded up so that the last line is not cut: 41.2 becomes 42.
    const int height = static_cast<int>(std::ceil(copy->size().height()));
    delete copy;
    return height;
}

QSize WrappingText::sizeHint() const {
    // A widget with no width yet has nothing to wrap to; 200 stands in until the layout gives it
    // one.
    const int width = this->width() > 0 ? this->width() : 200;
    return {width, heightForWidth(width)};
}

// The height is measured at 40 or more, matching the minimum width returned: a widget 25 wide is
// measured as if it were 40.
QSize WrappingText::minimumSizeHint() const { return {40, heightForWidth(std::max(width(), 40))}; }

void WrappingText::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    // A new width can change the number of lines. The layout is asked again only when the height
    // really differs; once the two agree the requests stop, so resizing does not feed itself.
    const int needed = heightForWidth(width());
    if (needed != height()) updateGeometry();
}

// --- SettingsCard ----------------------------------------------------------------------------

SettingsCard::SettingsCard(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setSpacing(spacing);
    title_ = makeLabel(title, makeInterfaceFont(15, QFont::DemiBold), Theme::textPrimary(), this);
    title_->setObjectName("cardTitle");
    title_->setWordWrap(true);
    layout_->addWidget(title_);
    // An empty subtitle adds no label, so no blank line or extra spacing appears, and subtitle_
    // stays null.
    if (!subtitle.isEmpty()) {
        subtitle_ = makeWrappingLabel(subtitle, Theme::body(), Theme::textSecondary(), this);
        subtitle_->setObjectName("cardSubtitle");
        layout_->addWidget(subtitle_);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Returns the same widget, so a caller can create, add and keep it in one expression. Children
// land below the title and subtitle, which the constructor has already placed.
QWidget* SettingsCard::add(QWidget* child) {
    child->setParent(this);
    layout_->addWidget(child);
    return child;
}

void SettingsCard::addLayout(QLayout* layout) { layout_->addLayout(layout); }

void SettingsCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Theme::drawPanelBackground(painter, QRectF(rect()), radius);
}

// --- CopyBox ---------------------------------------------------------------------------------

CopyBox::CopyBox(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(8);
    view_ = new WrappingText(text, makeMonospacedFont(11), Theme::textPrimary(), this);
    view_->setObjectName("copyText");
    // The stretch gives the text whatever width the button leaves, and both stay at the top when
    // the text runs to several lines.
    layout->addWidget(view_, 1, Qt::AlignTop);
    button_ = new GlassButton("Copy", this);
    button_->setObjectName("copyButton");
    layout->addWidget(button_, 0, Qt::AlignTop);
    connect(button_, &QAbstractButton::clicked, this, &CopyBox::copy);
}

void CopyBox::setText(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    view_->setPlainTextKeepingSize(text);
}

void CopyBox::copy() {
    QClipboard* clipboard = QApplication::clipboard();
    // Setting plain text replaces everything the clipboard held (other types included).
    clipboard->clear();
    // The whole of text_ is copied, whatever part of the view is selected.
    clipboard->setText(text_);
    copied_ = true;
    button_->setText("Copied");
    button_->setAccessibleName("Copied");
    // The new caption differs in width from "Copy", so the layout has to read the button's size
    // hint again.
    button_->updateGeometry();
}

void CopyBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(makeSquircle(QRectF(rect()), radius), QColor::fromRgbF(0, 0, 0, 0.35f));
}

// --- Helpers ---------------------------------------------------------------------------------

QLabel* makeWrappingLabel(const QString& text, const QFont& font, const QColor& colour,
                          QWidget* parent) {
    QLabel* label = makeLabel(text, font, colour, parent);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

QFont makeMonospacedFont(double size) {
    // The family comes from the system's fixed-width font and the size from the interface font, so
    // code and ordinary text given the same number match.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The interface's size is in logical pixels, whatever the screen's density.
    font.setPointSizeF(makeInterfaceFont(size).pointSizeF());
    // If the family cannot be matched, the hint steers the fallback to another monospaced face.
    font.setStyleHint(QFont::Monospace);
    return font;
}

namespace {

class SymbolView : public QWidget {
public:
    SymbolView(std::string_view symbol, double size, QColor colour, QWidget* parent)
        : QWidget(parent), symbol_(symbol), colour_(colour) {
        // Rounded up to whole pixels and kept square: a size of 16.25 gives a 17 by 17 widget, and
        // the symbol is drawn to fill it.
        const int side = static_cast<int>(std::ceil(size));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        drawSymbol(painter, symbol_, QRectF(rect()), colour_);
    }

private:
    // Owns its characters: the constructor receives only a view, whose buffer may be gone by the
    // time a paint event arrives.
    std::string symbol_;
    QColor colour_;
};

}  // namespace

QWidget* makeSymbolLabel(std::string_view symbol, const QString& text, const QFont& font,
                         const QColor& colour, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The symbol is a quarter larger than the text: a 13 pixel font gives 16.25. Aligned to the
    // top, it stays beside the first line when the text wraps.
    const double size = interfacePixelSize(font) * 1.25;
    layout->addWidget(new SymbolView(symbol, size, colour, row), 0, Qt::AlignTop);
    QLabel* label = makeWrappingLabel(text, font, colour, row);
    label->setObjectName("symbolText");
    layout->addWidget(label, 1);
    return row;
}

}  // namespace pelmora
