/*
 * Edits an eight-band colour mixer one band at a time and reports an edit as a whole mixer through
 * onChange_. Choosing a swatch only changes band_ and refreshes the view; moving a slider goes
 * through send(), which alters a copy of shown_. The widget does not keep that copy: the host
 * passes the accepted mixer to setMixer(), and refresh() brings the swatches, the label and the
 * sliders in line with it.
 */
#include "ui/image/ColorMixerControls.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "editor/AdjustmentChanges.h"
#include "ui/image/EditorParts.h"
#include "ui/kit/Controls.h"
#include "ui/kit/ValueFormats.h"

namespace pelmora {

BandSwatch::BandSwatch(const QColor& colour, QWidget* parent)
    : QAbstractButton(parent), colour_(colour) {
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
}

void BandSwatch::setState(bool chosen, bool shifted) {
    // refresh() calls this for all the swatches, so the early return limits repainting to those
    // that changed: moving the choice from band 0 to band 3 alone repaints two.
    if (chosen == chosen_ && shifted == shifted_) return;
    chosen_ = chosen;
    shifted_ = shifted;
    update();
}

void BandSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(colour_);
    p.drawEllipse(box);
    if (chosen_) {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        // A pen 2 wide is centred on its path, so the inset of 1 keeps the whole ring inside the
        // widget.
        p.drawEllipse(box.adjusted(1, 1, -1, -1));
    }
    if (shifted_) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // QRectF::right() is the true edge, here 20, so the dot covers x 15 to 20 and y 0 to 5.
        p.drawEllipse(QRectF(box.right() - 5, box.top(), 5, 5));
    }
}

const std::array<QColor, ColorMixer::bandCount>& ColorMixerControls::swatchColours() {
    // The order must match ColorMixer::bandTitles and the mixer's bands, since one index is used
    // for all three.
    static const std::array<QColor, ColorMixer::bandCount> colours{
        QColor::fromRgbF(1.0, 0.271, 0.227),    // the system red
        QColor::fromRgbF(1.0, 0.624, 0.039),    // orange
        QColor::fromRgbF(1.0, 0.839, 0.039),    // yellow
        QColor::fromRgbF(0.196, 0.843, 0.294),  // green
        QColor::fromRgbF(0.2, 0.85, 0.85),      // aqua
        QColor::fromRgbF(0.039, 0.518, 1.0),    // blue
        QColor::fromRgbF(0.749, 0.353, 0.949),  // purple
        QColor::fromRgbF(0.95, 0.2, 0.75),      // magenta
    };
    return colours;
}

ColorMixerControls::ColorMixerControls(std::optional<ColorMixer> mixer,
                                       std::function<void(ColorMixer)> onChange, QWidget* parent)
    : QWidget(parent), mixer_(std::move(mixer)), onChange_(std::move(onChange)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->addWidget(new SectionTitle("Color Mixer", std::nullopt, this), 1);
    reset_ = new AccentLink("Reset", this);
    connect(reset_, &QAbstractButton::clicked, this, [this] {
        if (onChange_) onChange_(ColorMixer{});
    });
    header->addWidget(reset_);
    column->addLayout(header);

    auto* swatches = new QHBoxLayout;
    swatches->setSpacing(6);
    for (std::size_t i = 0; i < ColorMixer::bandCount; ++i) {
        auto* swatch = new BandSwatch(swatchColours()[i], this);
        swatch->setToolTip(QString::fromUtf8(ColorMixer::bandTitles[i].data(),
                                             int(ColorMixer::bandTitles[i].size())));
        connect(swatch, &QAbstractButton::clicked, this, [this, i] { chooseBand(int(i)); });
        swatches_[i] = swatch;
        swatches->addWidget(swatch);
    }
    swatches->addStretch();
    column->addLayout(swatches);

    // The first label is only a start: refresh() rewrites it with the chosen band's title. The
    // order of the three is the component index that send() writes to.
    const char* labels[] = {"Red hue", "Saturation", "Luminance"};
    for (int component = 0; component < 3; ++component) {
        auto* row = new SliderRow(labels[component], 0, {-1, 1},
                                  [this, component](double v) { send(component, v); }, {},
                                  ValueFormats::hundredths, this);
        rows_[static_cast<std::size_t>(component)] = row;
        column->addWidget(row);
    }
    // Must come after both loops, because refresh() uses every swatch and row.
    refresh();
}

BandSwatch* ColorMixerControls::swatch(int band) const {
    // Unlike chooseBand(), which ignores a band out of range, at() throws std::out_of_range; a
    // negative band turns into a huge index and throws too.
    return swatches_.at(static_cast<std::size_t>(band));
}

void ColorMixerControls::setMixer(std::optional<ColorMixer> mixer) {
    mixer_ = std::move(mixer);
    refresh();
}

void ColorMixerControls::chooseBand(int band) {
    if (band < 0 || band >= int(ColorMixer::bandCount)) return;
    band_ = band;
    refresh();
}

void ColorMixerControls::send(int component, double value) {
    // shown_ has been through makeEightBandMixer(), so band_ is a valid index even when the stored
    // mixer has fewer bands. With band 2 chosen, saturation 0.3 sets bands[2][1] and leaves the
    // rest as shown.
    ColorMixer next = shown_;
    next.bands[static_cast<std::size_t>(band_)][static_cast<std::size_t>(component)] = value;
    if (onChange_) onChange_(std::move(next));
}

void ColorMixerControls::refresh() {
    shown_ = makeEightBandMixer(mixer_);
    // Tests the stored mixer, not the padded copy, so an absent mixer offers no reset.
    reset_->setVisible(mixer_ && !mixer_->isNeutral());
    // The comparison is exact: a shift of 0.01 in one component is enough for the dot.
    for (std::size_t i = 0; i < ColorMixer::bandCount; ++i)
        swatches_[i]->setState(int(i) == band_, shown_.bands[i] != ColorMixer::Band{0, 0, 0});
    const auto band = static_cast<std::size_t>(band_);
    rows_[0]->setLabel(QString::fromUtf8(ColorMixer::bandTitles[band].data(),
                                         int(ColorMixer::bandTitles[band].size())) +
                       " hue");
    for (std::size_t c = 0; c < 3; ++c) rows_[c]->setValue(shown_.bands[band][c]);
}

}  // namespace pelmora
