/*
 * Builds the panels' small widgets through free functions that return plain Qt pointers, so the
 * row, symbol and divider classes stay private to this code. primary() wraps its button in a
 * PrimaryRow, and buttonOf() gets the button back from that row by a cast. Click actions are moved
 * into lambdas connected with the button as context, so they go when the button goes.
 */
#include "ui/montage/PanelRows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>

#include "platform/ui/Symbols.h"

#include "ui/kit/Controls.h"
#include "ui/kit/RoundedField.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora::PanelRows {

namespace {

// Holds a primary button whose glow room reaches past the row on every side.
class PrimaryRow : public QWidget {
public:
    // The button's text also becomes the row's object name, read once here: a later change of the
    // text does not reach the name.
    PrimaryRow(PrimaryButton* button, int height, QWidget* parent)
        : QWidget(parent), button_(button) {
        button_->setParent(this);
        setFixedHeight(height);
        setObjectName(button->text());
    }
    PrimaryButton* button() const { return button_; }

protected:
    // The button is made larger than the row by the glow room on each side, so its face without
    // the glow matches the row. With a room of 10, a row of 200 by 40 gives the button (-10, -10,
    // 220, 60). Qt clips a child to its parent, so what lies beyond the row is not seen.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const int room = int(PrimaryButton::glowRoom);
        button_->setGeometry(rect().adjusted(-room, -room, room, room));
    }

private:
    PrimaryButton* button_;
};

// A symbol drawn in a colour.
class RowSymbol : public QWidget {
public:
    RowSymbol(std::string name, QColor colour, int side, QWidget* parent)
        : QWidget(parent), name_(std::move(name)), colour_(colour) {
        setFixedSize(side, side);
        // Clicks fall through to the widget beneath, so a symbol laid over a button does not block
        // it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        drawSymbol(p, name_, QRectF(rect()), colour_);
    }

private:
    std::string name_;
    QColor colour_;
};

// A hairline of white at 9 %, one point high.
class RowDivider : public QWidget {
public:
    explicit RowDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), whiteAt(0.09));
    }
};

}  // namespace

QLineEdit* field(const QString& placeholder, QWidget* parent) {
    return makeRoundedField(placeholder, parent);
}

QWidget* divider(QWidget* parent) { return new RowDivider(parent); }

QWidget* symbol(std::string name, QColor colour, int side, QWidget* parent) {
    return new RowSymbol(std::move(name), colour, side, parent);
}

// The action is called without a test, so it must not be empty.
QWidget* primary(const QString& title, int height, std::function<void()> action, QWidget* parent) {
    auto* button = new PrimaryButton(title);
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] { action(); });
    return new PrimaryRow(button, height, parent);
}

// Gives null for a widget that is not a primary row, and for null itself, so callers have to test
// the result.
QAbstractButton* buttonOf(QWidget* row) {
    auto* primaryRow = dynamic_cast<PrimaryRow*>(row);
    return primaryRow ? primaryRow->button() : nullptr;
}

QAbstractButton* quiet(const QString& title, std::function<void()> action, QWidget* parent) {
    auto* button = new QuietButton(title, parent);
    // Without focus, a click here leaves the keyboard in the field being typed in.
    button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

QLabel* hint(const QString& text, QWidget* parent) {
    QLabel* label = makeLabel(text, Theme::caption(), Theme::textSecondary(), parent);
    label->setWordWrap(true);
    return label;
}

QLabel* bodyHint(const QString& text, QWidget* parent) {
    QLabel* label = makeLabel(text, Theme::body(), Theme::textSecondary(), parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace pelmora::PanelRows
