#pragma once
// The length of an entrance or exit: a label, a slider over the range, a typed field in
// seconds with a stepper of 0.1 s, and under them the range ("0.1 s", "up to 1.2 s for this
// clip"). Every value leaves the row taken to hundredths and held in the range. The row shows
// what its caller passes: while the field has the focus, outside changes leave the typing be.

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

class QLabel;
class QLineEdit;
class QSlider;
class QAbstractButton;

namespace pelmora {

class DurationRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int sliderSteps = 1000;
    static constexpr double step = 0.1;

    struct Range {
        double lower = 0.1;
        double upper = 1;
    };

    DurationRow(const QString& label, double value, Range range, std::function<void(double)> onChange,
                QWidget* parent = nullptr);

    // "%.2f", then one trailing "0" dropped: 0.50 → "0.5", 1.00 → "1.0", 0.25 → "0.25".
    static std::string format(double seconds);
    // A value to hundredths (nearest), held in the range.
    static double settle(double value, Range range);
    // Typed text as a value: lower-cased, "," read as ".", every "s" dropped, trimmed; then a
    // finite decimal number settled in the range, or none.
    static std::optional<double> readTyped(const QString& typed, Range range);

    void setValue(double value);
    void setRange(Range range);
    double value() const { return value_; }
    Range range() const { return range_; }

    // The typed field submitted (Return or leaving it): a number is settled and passed on; in
    // every case the field then shows the value formatted.
    void commitTyped();

    QSlider* slider() const { return slider_; }
    QLineEdit* field() const { return field_; }
    QAbstractButton* stepDownButton() const { return down_; }
    QAbstractButton* stepUpButton() const { return up_; }
    QLabel* lowerLabel() const { return lower_; }
    QLabel* upperLabel() const { return upper_; }
    // A press of the stepper: -1 or +1 steps of 0.1 s.
    void stepBy(int steps);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showValue();
    void pass(double value);

    double value_;
    Range range_;
    std::function<void(double)> onChange_;
    bool placing_ = false;
    QSlider* slider_;
    QLineEdit* field_;
    QAbstractButton* down_;
    QAbstractButton* up_;
    QLabel* lower_;
    QLabel* upper_;
};

}  // namespace pelmora
