/*
 * Shows one grading through a tone picker, a hue bar and four sliders, and reports an edit as a
 * whole new grading through onChange_. Edits are not stored here: the controls take up a new value
 * when the host passes it to setGrading(), which runs refresh(). The chosen tone decides which
 * wheel the hue bar, saturation and luminance read and write, while balance and blending belong to
 * the whole grading.
 */
#include "ui/image/ColorGradingControls.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/image/EditorParts.h"
#include "ui/image/HueStrip.h"
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/ValueFormats.h"

namespace pelmora {

ColorGradingControls::ColorGradingControls(std::optional<ColorGrading> grading,
                                           std::function<void(ColorGrading)> onChange,
                                           QWidget* parent)
    : QWidget(parent), grading_(std::move(grading)), onChange_(std::move(onChange)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->addWidget(new SectionTitle("Color Grading", std::nullopt, this), 1);
    reset_ = new AccentLink("Reset", this);
    connect(reset_, &QAbstractButton::clicked, this, [this] {
        if (onChange_) onChange_(makeDefaultGrading());
    });
    header->addWidget(reset_);
    column->addLayout(header);

    picker_ = new SegmentedControl(SegmentedControl::titled({"Shadows", "Midtones", "Highlights"}),
                                   tone_, [this](int tone) { chooseTone(tone); }, this);
    column->addWidget(picker_);

    hueBar_ = new HueStrip(0, HueStrip::Look::gradingBar, [this](double hue) {
        send([this, hue](ColorGrading& g) {
            ColorGrading::Wheel& w = wheel(g);
            w.hue = hue;
            // A hue picked on a wheel at saturation 0 is sent with saturation 0.25; a wheel at 0.6
            // keeps its 0.6.
            if (w.saturation == 0) w.saturation = 0.25;
        });
    }, this);
    column->addWidget(hueBar_);

    const auto row = [this, column](const QString& label, SliderRow::Range range,
                                    std::function<void(ColorGrading&, double)> write) {
        // The row keeps its own copy of write, which outlives this constructor. The starting 0 is
        // replaced by refresh() below.
        auto* made = new SliderRow(label, 0, range, [this, write](double v) {
            send([&write, v](ColorGrading& g) { write(g, v); });
        }, {}, ValueFormats::hundredths, this);
        column->addWidget(made);
        return made;
    };
    // wheel(g) is looked up at the time of the edit, so one row serves all three tones.
    saturation_ = row("Saturation", {0, 1}, [this](ColorGrading& g, double v) { wheel(g).saturation = v; });
    luminance_ = row("Luminance", {-1, 1}, [this](ColorGrading& g, double v) { wheel(g).luminance = v; });
    balance_ = row("Balance", {-1, 1}, [](ColorGrading& g, double v) { g.balance = v; });
    blending_ = row("Blending", {0, 1}, [](ColorGrading& g, double v) { g.blending = v; });
    refresh();
}

// Returns a reference into the grading passed in, so refresh() can read shown_ through it and
// send() can alter its copy.
ColorGrading::Wheel& ColorGradingControls::wheel(ColorGrading& grading) const {
    if (tone_ == 0) return grading.shadows;
    if (tone_ == 2) return grading.highlights;
    return grading.midtones;
}

void ColorGradingControls::setGrading(std::optional<ColorGrading> grading) {
    grading_ = std::move(grading);
    refresh();
}

void ColorGradingControls::chooseTone(int tone) {
    if (tone < 0 || tone > 2) return;
    tone_ = tone;
    refresh();
}

void ColorGradingControls::send(const std::function<void(ColorGrading&)>& change) {
    // Starting from shown_ fills in the defaults when the grading is absent. The host must set the
    // result before the next edit, which otherwise starts from the old values and loses this one.
    ColorGrading next = shown_;
    change(next);
    if (onChange_) onChange_(std::move(next));
}

void ColorGradingControls::refresh() {
    shown_ = grading_.value_or(makeDefaultGrading());
    // Hidden for an absent grading as well as a neutral one.
    reset_->setVisible(grading_ && !grading_->isNeutral());
    picker_->setSelected(tone_);
    const ColorGrading::Wheel& w = wheel(shown_);
    hueBar_->setHue(w.hue);
    saturation_->setValue(w.saturation);
    luminance_->setValue(w.luminance);
    balance_->setValue(shown_.balance);
    blending_->setValue(shown_.blending);
}

}  // namespace pelmora
