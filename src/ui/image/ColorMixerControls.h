#pragma once
// The colour mixer of a layer's adjustments: eight band swatches and the hue, saturation and
// luminance shift of the chosen band. It holds no document value: it shows the mixer its
// caller sets (absent, or stored with another number of bands, it shows eight bands, padded
// with neutral ones or cut) and sends every change as a complete eight-band mixer.

#include <array>
#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QWidget>

#include "model/Adjustments.h"

namespace pelmora {

class AccentLink;
class SliderRow;

// One band's swatch: a 20-point circle in the band's colour, ringed white while chosen, with a
// white dot while its band is shifted.
class BandSwatch : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int side = 20;
    BandSwatch(const QColor& colour, QWidget* parent = nullptr);
    void setState(bool chosen, bool shifted);
    bool isChosen() const { return chosen_; }
    bool isShifted() const { return shifted_; }
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
    bool chosen_ = false;
    bool shifted_ = false;
};

class ColorMixerControls : public QWidget {
    Q_OBJECT

public:
    // The swatch colours in band order, made once.
    static const std::array<QColor, ColorMixer::bandCount>& swatchColours();

    ColorMixerControls(std::optional<ColorMixer> mixer, std::function<void(ColorMixer)> onChange,
                       QWidget* parent = nullptr);

    void setMixer(std::optional<ColorMixer> mixer);
    int band() const { return band_; }
    // What a press on a swatch does: shows that band, sends nothing.
    void chooseBand(int band);

    AccentLink* resetButton() const { return reset_; }
    BandSwatch* swatch(int band) const;
    // 0 hue, 1 saturation, 2 luminance.
    SliderRow* row(int component) const { return rows_[static_cast<std::size_t>(component)]; }

private:
    void refresh();
    void send(int component, double value);

    std::optional<ColorMixer> mixer_;
    ColorMixer shown_;
    std::function<void(ColorMixer)> onChange_;
    int band_ = 0;
    AccentLink* reset_;
    std::array<BandSwatch*, ColorMixer::bandCount> swatches_{};
    std::array<SliderRow*, 3> rows_{};
};

}  // namespace pelmora
