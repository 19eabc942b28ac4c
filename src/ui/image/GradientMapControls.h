#pragma once
// The stop list of a gradient map: its preview, six preset swatches, a colour well for the
// first and the last stop, and "Reverse". Every action sends one complete new list; it keeps
// no state.

#include <functional>
#include <string_view>
#include <vector>

#include <QWidget>

#include "model/Fill.h"
#include "model/RGBA.h"

class QAbstractButton;

namespace pelmora {

class ColorWell;

// The preview strip: the stops' colours, opaque, at their locations.
class GradientPreview : public QWidget {
    Q_OBJECT

public:
    explicit GradientPreview(QWidget* parent = nullptr);
    void setStops(std::vector<GradientStop> stops);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<GradientStop> stops_;
};

class GradientMapControls : public QWidget {
    Q_OBJECT

public:
    struct Preset {
        std::string_view name;
        std::vector<RGBA> colors;
    };
    static const std::vector<Preset>& presets();
    // Colour i at i / (n − 1); one colour at 0; none gives none.
    static std::vector<GradientStop> makeStops(const std::vector<RGBA>& colors);
    // The stops last to first, each at 1 − its location.
    static std::vector<GradientStop> reverseStops(const std::vector<GradientStop>& stops);

    GradientMapControls(std::vector<GradientStop> stops,
                        std::function<void(std::vector<GradientStop>)> onChange,
                        QWidget* parent = nullptr);
    void setStops(std::vector<GradientStop> stops);

    ColorWell* shadowsWell() const { return first_; }
    ColorWell* highlightsWell() const { return last_; }
    QAbstractButton* presetButton(int index) const { return presetButtons_.at(std::size_t(index)); }
    QAbstractButton* reverseButton() const { return reverse_; }
    GradientPreview* preview() const { return preview_; }

private:
    void send(std::vector<GradientStop> stops) const;

    std::vector<GradientStop> stops_;
    std::function<void(std::vector<GradientStop>)> onChange_;
    GradientPreview* preview_;
    std::vector<QAbstractButton*> presetButtons_;
    ColorWell* first_;
    ColorWell* last_;
    QAbstractButton* reverse_;
};

}  // namespace pelmora
