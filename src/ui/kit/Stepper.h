#pragma once
// A labelled whole-number stepper: the label at the leading end, then a minus and a plus
// button. The stepper never moves its own value: a press calls `onChange` with the value one
// step away (held within the range), and the caller sets what it got.

#include <functional>

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace pelmora {

class Stepper : public QWidget {
    Q_OBJECT

public:
    Stepper(int value, int lower, int upper, std::function<void(int)> onChange,
            QWidget* parent = nullptr);

    void setValue(int value);
    int value() const { return value_; }
    void setLabel(const QString& text);
    QString label() const;
    QLabel* labelView() const { return label_; }
    QAbstractButton* downButton() const { return down_; }
    QAbstractButton* upButton() const { return up_; }
    // A press of the minus (-1) or plus (+1) button.
    void step(int by);

private:
    int value_;
    int lower_;
    int upper_;
    std::function<void(int)> onChange_;
    QLabel* label_;
    QAbstractButton* down_;
    QAbstractButton* up_;
};

}  // namespace pelmora
