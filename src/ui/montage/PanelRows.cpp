#include "ui/montage/PanelRows.h"

#include <QLabel>
#include <QResizeEvent>

#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora::PanelRows {

namespace {

// Holds a primary button whose glow room reaches past the row on every side.
class PrimaryRow : public QWidget {
public:
    PrimaryRow(PrimaryButton* button, int height, QWidget* parent)
        : QWidget(parent), button_(button) {
        button_->setParent(this);
        setFixedHeight(height);
        setObjectName(button->text());
    }
    PrimaryButton* button() const { return button_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const int room = int(PrimaryButton::glowRoom);
        button_->setGeometry(rect().adjusted(-room, -room, room, room));
    }

private:
    PrimaryButton* button_;
};

}  // namespace

QWidget* primary(const QString& title, int height, std::function<void()> action, QWidget* parent) {
    auto* button = new PrimaryButton(title);
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] { action(); });
    return new PrimaryRow(button, height, parent);
}

QAbstractButton* buttonOf(QWidget* row) {
    auto* primaryRow = dynamic_cast<PrimaryRow*>(row);
    return primaryRow ? primaryRow->button() : nullptr;
}

QAbstractButton* quiet(const QString& title, std::function<void()> action, QWidget* parent) {
    auto* button = new QuietButton(title, parent);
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
