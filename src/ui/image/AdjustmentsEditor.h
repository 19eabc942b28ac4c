#pragma once
// A layer's own adjustments: the eighteen sliders, "Invert colors", the tone curve of a chosen
// channel, the levels, the colour mixer and the colour grading. Every change goes through the
// LayerEditing pair it is given: sliders, the curve, the mixer and the grading live, "Invert"
// and "Reset adjustments" as one entry each. It shows the layer its host sets and is never
// rebuilt: a new value is written into the controls in place, so a drag survives the project
// change it causes. The curve channel is its own and stays while it stays.

#include <array>
#include <map>

#include <QWidget>

#include "editor/AdjustmentChanges.h"
#include "editor/LayerEditing.h"
#include "model/Layer.h"

class QCheckBox;

namespace pelmora {

class AccentLink;
class ColorGradingControls;
class ColorMixerControls;
class CurveEditor;
class SegmentedControl;
class SliderRow;

class AdjustmentsEditor : public QWidget {
    Q_OBJECT

public:
    static constexpr int curveHeight = 170;
    // The basic sliders in the order shown.
    static const std::array<AdjustmentKey, 18>& sliderKeys();

    AdjustmentsEditor(const Layer& layer, LayerEditing editing, QWidget* parent = nullptr);

    void setLayer(const Layer& layer);
    const Layer& layer() const { return layer_; }
    // 0 RGB, 1 red, 2 green, 3 blue.
    int channel() const { return channel_; }
    void chooseChannel(int channel);

    SliderRow* row(AdjustmentKey key) const { return rows_.at(key); }
    SliderRow* levelsRow(LevelsField field) const { return levels_.at(field); }
    QCheckBox* invertToggle() const { return invert_; }
    AccentLink* resetButton() const { return reset_; }
    SegmentedControl* channelPicker() const { return picker_; }
    CurveEditor* curveEditor() const { return curve_; }
    ColorMixerControls* mixerControls() const { return mixer_; }
    ColorGradingControls* gradingControls() const { return grading_; }

private:
    void refresh();
    void live(std::string_view name, const LayerEditing::Change& change) const;
    void edit(std::string_view name, const LayerEditing::Change& change) const;

    Layer layer_;
    LayerEditing editing_;
    int channel_ = 0;
    std::map<AdjustmentKey, SliderRow*> rows_;
    std::map<LevelsField, SliderRow*> levels_;
    QCheckBox* invert_;
    AccentLink* reset_;
    SegmentedControl* picker_;
    CurveEditor* curve_;
    ColorMixerControls* mixer_;
    ColorGradingControls* grading_;
};

}  // namespace pelmora
