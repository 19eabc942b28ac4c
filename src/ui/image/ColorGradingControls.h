#pragma once
// The colour grading of a layer's adjustments: a wheel picker (shadows, midtones, highlights),
// the hue bar and the saturation and luminance of the chosen wheel, and the balance and
// blending. It holds no document value: an absent grading shows as the default one, and every
// change is sent as a complete grading.

#include <functional>
#include <optional>

#include <QWidget>

#include "model/Adjustments.h"

namespace pelmora {

class AccentLink;
class HueStrip;
class SegmentedControl;
class SliderRow;

class ColorGradingControls : public QWidget {
    Q_OBJECT

public:
    // Shown for an absent grading and sent by "Reset": hues 220, 30 and 45, blending 0.5.
    static ColorGrading makeDefaultGrading() { return ColorGrading{}; }

    ColorGradingControls(std::optional<ColorGrading> grading,
                         std::function<void(ColorGrading)> onChange, QWidget* parent = nullptr);

    void setGrading(std::optional<ColorGrading> grading);
    // 0 shadows, 1 midtones, 2 highlights.
    int tone() const { return tone_; }
    void chooseTone(int tone);

    AccentLink* resetButton() const { return reset_; }
    SegmentedControl* tonePicker() const { return picker_; }
    HueStrip* hueBar() const { return hueBar_; }
    SliderRow* saturationRow() const { return saturation_; }
    SliderRow* luminanceRow() const { return luminance_; }
    SliderRow* balanceRow() const { return balance_; }
    SliderRow* blendingRow() const { return blending_; }

private:
    ColorGrading::Wheel& wheel(ColorGrading& grading) const;
    void refresh();
    void send(const std::function<void(ColorGrading&)>& change);

    std::optional<ColorGrading> grading_;
    ColorGrading shown_;
    std::function<void(ColorGrading)> onChange_;
    int tone_ = 1;
    AccentLink* reset_;
    SegmentedControl* picker_;
    HueStrip* hueBar_;
    SliderRow* saturation_;
    SliderRow* luminance_;
    SliderRow* balance_;
    SliderRow* blending_;
};

}  // namespace pelmora
