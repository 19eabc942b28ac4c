#pragma once
// The colorize hue of a hue/saturation layer: "Hue" and the hue in whole degrees above a
// colorize hue strip. It keeps no state: it shows the value its caller sets and sends every
// hue of a drag to `onChange`.

#include <functional>

#include <QWidget>

class QLabel;

namespace pelmora {

class HueStrip;

class HueSlider : public QWidget {
    Q_OBJECT

public:
    HueSlider(double value, std::function<void(double)> onChange, QWidget* parent = nullptr);
    void setValue(double value);
    HueStrip* strip() const { return strip_; }
    QLabel* valueLabel() const { return valueLabel_; }

private:
    HueStrip* strip_;
    QLabel* valueLabel_;
};

}  // namespace pelmora
