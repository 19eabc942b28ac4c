#pragma once
// The number field of the 3D panels: a label to drag sideways (one step a point) and the value
// to type (Return or leaving the field). Both call the change action with the new value; the
// field shows what its caller sets.

#include <functional>

#include <QWidget>

class QLabel;
class QLineEdit;

namespace pelmora {

class ScrubField : public QWidget {
    Q_OBJECT

public:
    ScrubField(const QString& label, double value, double step, int decimals,
               std::function<void(double)> onChange, QWidget* parent = nullptr);

    void setValue(double value);
    double value() const { return value_; }
    QLineEdit* field() const { return field_; }
    QLabel* label() const { return label_; }
    // The value's text: fixed decimals, never the locale's separators.
    QString formatValue(double value) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commitTyped();

    double value_;
    double step_;
    int decimals_;
    std::function<void(double)> onChange_;
    QLabel* label_;
    QLineEdit* field_;
    double dragStartX_ = 0;
    double dragStartValue_ = 0;
    bool dragging_ = false;
};

}  // namespace pelmora
