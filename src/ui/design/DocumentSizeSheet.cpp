/*
 * Shows a form for a new page size and, on OK or Return, passes it to the editor as an image
 * resize or as a canvas resize with an anchor. The page's size is read once at construction, and
 * proportions and presets are worked out from that, not from what the fields hold. Typing and
 * presets end in followFields(), which enables OK only while both fields are valid. apply() writes
 * to the editor first and close() then reports the outcome and ends the surrounding dialog.
 */
#include "ui/design/DocumentSizeSheet.h"

#include <charconv>
#include <cmath>
#include <string>

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

// One of the nine anchor squares: the accent gradient when chosen, faint white otherwise.
class AnchorSquare : public QAbstractButton {
public:
    AnchorSquare(double x, double y, QWidget* parent) : QAbstractButton(parent), x_(x), y_(y) {
        setFixedSize(26, 26);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // A click flips the checked state by itself. setAnchor() then sets all the squares, so a
        // click on the chosen one leaves it chosen.
        setCheckable(true);
    }
    double anchorX() const { return x_; }
    double anchorY() const { return y_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath square = makeSquircle(rect(), 4);
        if (isChecked()) {
            p.fillPath(square, QBrush(Theme::blueVioletGradient()));
        } else {
            p.fillPath(square, whiteAt(0.08));
        }
    }

private:
    double x_;
    double y_;
};

// The sheet's text field: a rounded border, 110 points wide.
QLineEdit* makeSizeField(const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setFixedWidth(110);
    field->setFont(Theme::body());
    return field;
}

// Fixed notation keeps a large side from turning into an exponent, and QString::number() ignores
// the locale, so parseNumber() can read the text back.
QString sideText(double side) { return QString::number(side, 'f', 0); }

}  // namespace

DocumentSizeSheet::DocumentSizeSheet(ProjectEditor& editor, DocumentSheet kind, QWidget* parent)
    : QWidget(parent), editor_(editor), kind_(kind) {
    setObjectName("documentSizeSheet");
    setFixedWidth(400);
    const Design& page = editor_.getCurrentDesign();
    w0_ = page.size.width;
    h0_ = page.size.height;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(makeLabel(kind_ == DocumentSheet::canvasSize ? "Canvas Size" : "Image Size",
                                makeInterfaceFont(18, QFont::DemiBold), Theme::textPrimary(), this));
    current_ = makeLabel(QString("Now %1 × %2 px")
                             .arg(static_cast<long long>(std::trunc(w0_)))
                             .arg(static_cast<long long>(std::trunc(h0_))),
                         Theme::body(), Theme::textSecondary(), this);
    current_->setObjectName("currentSize");
    column->addWidget(current_);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    width_ = makeSizeField("widthField", this);
    height_ = makeSizeField("heightField", this);
    width_->setText(sideText(w0_));
    height_->setText(sideText(h0_));
    int row = 0;
    for (auto [title, field] : {std::pair<const char*, QLineEdit*>{"Width", width_},
                                std::pair<const char*, QLineEdit*>{"Height", height_}}) {
        grid->addWidget(makeLabel(title, Theme::body(), Theme::textPrimary(), this), row, 0);
        grid->addWidget(field, row, 1);
        grid->addWidget(makeLabel("px", Theme::body(), Theme::textSecondary(), this), row, 2);
        ++row;
    }
    grid->setColumnStretch(3, 1);
    column->addLayout(grid);
    // textEdited fires for the user's typing but not for setText(), so filling in the other side
    // does not set off its handler in turn.
    connect(width_, &QLineEdit::textEdited, this, &DocumentSizeSheet::widthEdited);
    connect(height_, &QLineEdit::textEdited, this, &DocumentSizeSheet::heightEdited);

    if (kind_ == DocumentSheet::imageSize) {
        keepRatio_ = new CheckBox("Keep proportions", this);
        keepRatio_->setObjectName("keepProportions");
        keepRatio_->setChecked(true);
        column->addWidget(keepRatio_);
        auto* presets = new QHBoxLayout;
        presets->setSpacing(6);
        for (int percent : {50, 200}) {
            auto* button = new QuietButton(QString("%1 %").arg(percent), this);
            button->setObjectName(QString("preset%1").arg(percent));
            connect(button, &QAbstractButton::clicked, this, [this, percent] { setPreset(percent); });
            presets->addWidget(button);
            presets_.emplace_back(percent, button);
        }
        presets->addStretch(1);
        column->addLayout(presets);
    } else {
        auto* anchorRow = new QHBoxLayout;
        anchorRow->setSpacing(14);
        anchorRow->setAlignment(Qt::AlignTop);
        anchorRow->addWidget(makeLabel("Anchor", Theme::body(), Theme::textPrimary(), this), 0,
                             Qt::AlignTop);
        auto* squares = new QGridLayout;
        squares->setSpacing(4);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                // Steps of 0.5 give 0, 0.5 and 1, which a double holds exactly, so setAnchor() can
                // compare with ==. Row 0, column 2 is the top right corner at (1, 0).
                auto* square = new AnchorSquare(c * 0.5, r * 0.5, this);
                square->setObjectName(QString("anchor%1%2").arg(r).arg(c));
                connect(square, &QAbstractButton::clicked, this,
                        [this, square] { setAnchor(square->anchorX(), square->anchorY()); });
                squares->addWidget(square, r, c);
                // Squares are stored row by row, the order anchorButton() counts on.
                anchors_.push_back(square);
            }
        }
        anchorRow->addLayout(squares);
        QLabel* help = makeLabel(
            "The page grows or shrinks away from the anchor; the layers stay where they are "
            "relative to it.",
            Theme::caption(), Theme::textSecondary(), this);
        help->setWordWrap(true);
        help->setMaximumWidth(160);
        anchorRow->addWidget(help, 0, Qt::AlignTop);
        anchorRow->addStretch(1);
        column->addLayout(anchorRow);
        // Has to follow the loop, since it checks the middle square among those already made.
        setAnchor(0.5, 0.5);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QuietButton("Cancel", this);
    cancel->setObjectName("cancelButton");
    cancel_ = cancel;
    connect(cancel, &QAbstractButton::clicked, this, [this] { close(false); });
    buttons->addWidget(cancel);
    auto* ok = new PrimaryButton("OK", this);
    ok->setObjectName("okButton");
    ok_ = ok;
    connect(ok, &QAbstractButton::clicked, this, &DocumentSizeSheet::apply);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    // Runs last because it needs ok_ and both fields.
    followFields();
}

std::optional<double> DocumentSizeSheet::parseNumber(const QString& text) {
    const std::string plain = text.trimmed().toStdString();
    if (plain.empty()) return std::nullopt;
    double value = 0;
    const char* end = plain.data() + plain.size();
    const auto [stop, error] = std::from_chars(plain.data(), end, value);
    // The whole text must be a number: "12px" stops at the p and is refused, and so is "1,5" at
    // the comma. from_chars also accepts "inf" and "nan", which the finite test turns away.
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

QAbstractButton* DocumentSizeSheet::presetButton(int percent) const {
    for (const auto& [p, button] : presets_)
        if (p == percent) return button;
    return nullptr;
}

QAbstractButton* DocumentSizeSheet::anchorButton(int row, int column) const {
    // The image size sheet makes no squares, so the count is tested along with the range.
    if (row < 0 || row > 2 || column < 0 || column > 2 || anchors_.size() != 9) return nullptr;
    // Row 1, column 2 is index 1 * 3 + 2 = 5.
    return anchors_[static_cast<std::size_t>(row * 3 + column)];
}

bool DocumentSizeSheet::canApply() const {
    const std::optional<double> w = parseNumber(width_->text());
    const std::optional<double> h = parseNumber(height_->text());
    // Both ends are allowed and fractions pass, so 1 and maxSide are accepted while 0.5 is not.
    return w && h && *w >= 1 && *h >= 1 && *w <= maxSide && *h <= maxSide;
}

void DocumentSizeSheet::widthEdited(const QString& text) {
    const std::optional<double> w = parseNumber(text);
    // On a page of 1080 by 1350, typing 540 gives 1350 * 540 / 1080 = 675. Starting from the
    // opening size keeps rounding from building up over keystrokes, and the floor of 1 avoids
    // dividing by zero. Text that is no number leaves the height alone.
    if (w && keepRatio_ && keepRatio_->isChecked())
        height_->setText(sideText(roundSide(h0_ * *w / std::max(w0_, 1.0))));
    followFields();
}

void DocumentSizeSheet::heightEdited(const QString& text) {
    const std::optional<double> h = parseNumber(text);
    if (h && keepRatio_ && keepRatio_->isChecked())
        width_->setText(sideText(roundSide(w0_ * *h / std::max(h0_, 1.0))));
    followFields();
}

void DocumentSizeSheet::setPreset(int percent) {
    // A percentage of the opening size, so pressing 50 twice still gives half: 1080 by 1350
    // becomes 540 by 675.
    width_->setText(sideText(roundSide(w0_ * percent / 100)));
    height_->setText(sideText(roundSide(h0_ * percent / 100)));
    followFields();
}

void DocumentSizeSheet::setAnchor(double x, double y) {
    anchor_ = {x, y};
    for (QAbstractButton* button : anchors_) {
        // AnchorSquare has no Q_OBJECT, so qobject_cast cannot be used; the static cast holds
        // because only such squares go into anchors_. setChecked() does not emit clicked, so this
        // does not call itself again.
        auto* square = static_cast<AnchorSquare*>(button);
        square->setChecked(square->anchorX() == x && square->anchorY() == y);
    }
}

void DocumentSizeSheet::followFields() { ok_->setEnabled(canApply()); }

void DocumentSizeSheet::apply() {
    // Return comes here without passing through the OK button, so its disabled state does not
    // help. The dereferences below rely on this test.
    if (!canApply()) return;
    const double w = *parseNumber(width_->text());
    const double h = *parseNumber(height_->text());
    if (kind_ == DocumentSheet::imageSize) {
        editor_.resizeImage(w, h);
    } else {
        editor_.resizeCanvas(w, h, anchor_.first, anchor_.second);
    }
    close(true);
}

void DocumentSizeSheet::close(bool applied) {
    emit finished(applied);
    // The frame presents the sheet in a dialog: closing it clears the editor's request.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        // The nearest dialog above is closed, and the search stops there; a sheet with no dialog
        // around it only emits finished().
        if (auto* dialog = qobject_cast<QDialog*>(up)) {
            if (applied) {
                dialog->accept();
            } else {
                dialog->reject();
            }
            return;
        }
    }
}

void DocumentSizeSheet::keyPressEvent(QKeyEvent* event) {
    // Return is the default action; Escape is the dialog's own cancel.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        apply();
        // Accepted even when apply() refused the values, so Return does not travel on to the
        // dialog and close it.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace pelmora
