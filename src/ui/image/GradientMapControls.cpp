/*
 * Shows a gradient map's stops and turns each user action into a whole new stop list for the
 * owner. A preset, a well or "Reverse" builds a list from the preset's colours or from the current
 * stops and passes it through send(), which calls the owner's callback and leaves stops_ as it is.
 * The view changes when setStops() is called, which refreshes the preview and both wells together.
 * Until the owner answers a change with setStops(), the next edit still starts from the old list.
 */
#include "ui/image/GradientMapControls.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "platform/ui/Squircle.h"
#include "ui/kit/Controls.h"
#include "ui/kit/FlowLayout.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

// Channels go from 0…255 to 0…1: 51 becomes 51 / 255 = 0.2. Alpha is fixed at 1.
RGBA presetColour(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1}; }

// A preset's swatch: its colours from leading to trailing, 42 × 18.
class GradientPresetButton : public QAbstractButton {
public:
    GradientPresetButton(std::vector<RGBA> colors, QWidget* parent)
        : QAbstractButton(parent), colors_(std::move(colors)) {
        setFixedSize(42, 18);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, width(), 0);
        const std::size_t n = colors_.size();
        // Spreads the colours evenly: three land at 0, 0.5 and 1. A single colour goes to 0, which
        // avoids dividing by n − 1 = 0.
        for (std::size_t i = 0; i < n; ++i)
            gradient.setColorAt(n > 1 ? double(i) / double(n - 1) : 0, toQColor(colors_[i]));
        p.fillPath(makeSquircle(QRectF(rect()), 4), gradient);
        if (isDown()) p.fillPath(makeSquircle(QRectF(rect()), 4), whiteAt(0.2));
    }

private:
    std::vector<RGBA> colors_;
};

}  // namespace

GradientPreview::GradientPreview(QWidget* parent) : QWidget(parent) {
    setFixedHeight(20);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GradientPreview::setStops(std::vector<GradientStop> stops) {
    // Setting the list already shown costs no repaint, so an owner may call this after every
    // change.
    if (stops == stops_) return;
    stops_ = std::move(stops);
    update();
}

void GradientPreview::paintEvent(QPaintEvent*) {
    if (stops_.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, width(), 0);
    for (const GradientStop& stop : stops_) {
        QColor c = toQColor(stop.color);
        c.setAlphaF(1);
        // QGradient takes positions from 0 to 1 and ignores others with a warning, so a stop at
        // 1.2 is drawn at 1.
        gradient.setColorAt(std::clamp(stop.location, 0.0, 1.0), c);
    }
    p.fillPath(makeSquircle(QRectF(rect()), 5), gradient);
}

const std::vector<GradientMapControls::Preset>& GradientMapControls::presets() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order matters: presetButton(i) belongs to entry i.
    static const std::vector<Preset> list{
        {"Black, White", {presetColour(0, 0, 0), presetColour(255, 255, 255)}},
        {"Duotone violet", {presetColour(30, 27, 75), presetColour(240, 171, 252)}},
        {"Cyan glow", {presetColour(2, 6, 23), presetColour(34, 211, 238)}},
        {"Sepia", {presetColour(43, 26, 14), presetColour(243, 225, 192)}},
        {"Sunset", {presetColour(26, 11, 46), presetColour(233, 75, 107), presetColour(255, 213, 138)}},
        {"Infrared",
         {presetColour(0, 0, 51), presetColour(192, 38, 211), presetColour(253, 224, 71),
          presetColour(255, 255, 255)}},
    };
    return list;
}

std::vector<GradientStop> GradientMapControls::makeStops(const std::vector<RGBA>& colors) {
    std::vector<GradientStop> stops;
    const std::size_t n = colors.size();
    for (std::size_t i = 0; i < n; ++i)
        stops.push_back({colors[i], n > 1 ? double(i) / double(n - 1) : 0.0});
    return stops;
}

std::vector<GradientStop> GradientMapControls::reverseStops(const std::vector<GradientStop>& stops) {
    std::vector<GradientStop> reversed;
    // Walking backwards keeps ascending locations ascending: stops at 0, 0.3 and 1 come out at 0,
    // 0.7 and 1.
    for (auto it = stops.rbegin(); it != stops.rend(); ++it)
        reversed.push_back({it->color, 1 - it->location});
    return reversed;
}

GradientMapControls::GradientMapControls(std::vector<GradientStop> stops,
                                         std::function<void(std::vector<GradientStop>)> onChange,
                                         QWidget* parent)
    : QWidget(parent), stops_(std::move(stops)), onChange_(std::move(onChange)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    preview_ = new GradientPreview(this);
    column->addWidget(preview_);

    auto* presetsBox = new QWidget(this);
    auto* flow = new FlowLayout(6, presetsBox);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const Preset& preset : presets()) {
        auto* button = new GradientPresetButton(preset.colors, presetsBox);
        // A string_view need not end in a null character, so its length is passed along.
        button->setToolTip(QString::fromUtf8(preset.name.data(), int(preset.name.size())));
        button->setAccessibleName(button->toolTip());
        connect(button, &QAbstractButton::clicked, this,
                [this, colors = preset.colors] { send(makeStops(colors)); });
        presetButtons_.push_back(button);
        flow->addWidget(button);
    }
    column->addWidget(presetsBox);

    auto* wells = new QHBoxLayout;
    wells->addWidget(makeLabel("Shadows", Theme::body(), Theme::textSecondary(), this));
    // Edits a copy and sends that; stops_ stays as it was. With a single stop, both wells recolour
    // the same one.
    first_ = new ColorWell(RGBA{0, 0, 0, 1}, [this](RGBA c) {
        std::vector<GradientStop> next = stops_;
        if (!next.empty()) next.front().color = c;
        send(std::move(next));
    }, false, this);
    wells->addWidget(first_);
    wells->addStretch();
    wells->addWidget(makeLabel("Highlights", Theme::body(), Theme::textSecondary(), this));
    last_ = new ColorWell(RGBA{1, 1, 1, 1}, [this](RGBA c) {
        std::vector<GradientStop> next = stops_;
        if (!next.empty()) next.back().color = c;
        send(std::move(next));
    }, false, this);
    wells->addWidget(last_);
    column->addLayout(wells);

    auto* reverseRow = new QHBoxLayout;
    auto* reverse = new QuietButton("Reverse", this);
    reverse_ = reverse;
    connect(reverse, &QAbstractButton::clicked, this, [this] { send(reverseStops(stops_)); });
    reverseRow->addWidget(reverse);
    reverseRow->addStretch();
    column->addLayout(reverseRow);
    // Needs preview_ and both wells to exist, since setStops() uses them unchecked. The argument
    // is copied, so stops_ is not moved into itself.
    setStops(stops_);
}

void GradientMapControls::send(std::vector<GradientStop> stops) const {
    if (onChange_) onChange_(std::move(stops));
}

void GradientMapControls::setStops(std::vector<GradientStop> stops) {
    stops_ = std::move(stops);
    preview_->setStops(stops_);
    // front() and back() are undefined on an empty vector, so an empty list shows black and white,
    // the colours the wells were created with.
    first_->setColor(stops_.empty() ? RGBA{0, 0, 0, 1} : stops_.front().color);
    last_->setColor(stops_.empty() ? RGBA{1, 1, 1, 1} : stops_.back().color);
}

}  // namespace pelmora
