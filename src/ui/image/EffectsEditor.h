#pragma once
// A layer's effects column: the one-tap look and its strength, ten switchable effects (drop
// shadow, outline, inner shadow, inner glow, colour overlay, gradient overlay, bevel and
// emboss, glow, chroma key, duotone) each with its controls, and the corner rounding. Every
// change goes out through the LayerEditing pair it is given: switches, pickers and chips as
// one named entry, sliders and colour wells live. It keeps no document state: the host sets the
// newest layer, and the controls are written in place. Every section is built once and shown
// while it applies (by the layer's kind and which effects are on), so no control is ever
// deleted under the pointer; a slider drag cut short by anything but a release (the editor
// hidden, its layer deselected or replaced, the row hidden with its effect) ends the gesture at
// once.

#include <map>
#include <string_view>
#include <vector>

#include <QWidget>

#include "editor/EffectChanges.h"
#include "editor/LayerEditing.h"
#include "model/Layer.h"

class QComboBox;
class QLabel;
class QVBoxLayout;

namespace pelmora {

class Chip;
class ColorWell;
class SegmentedControl;
class SliderDragWatch;
class SliderRow;
class Switch;

class EffectsEditor : public QWidget {
    Q_OBJECT

public:
    EffectsEditor(const Layer& layer, LayerEditing editing, QWidget* parent = nullptr);
    ~EffectsEditor() override;

    void setLayer(const Layer& layer);
    const Layer& layer() const { return layer_; }

    // The section order of the column.
    static const std::vector<EffectKind>& sectionOrder();
    // Whether the look block, a section and the corner slider apply to the layer.
    static bool showsLook(const Layer& layer);
    static bool showsSection(const Layer& layer, EffectKind kind);
    // The live name of a section's sliders and wells ("Shadow", "Outline", …).
    static std::string_view liveName(EffectKind kind);
    // The upper end of "Rounded corners": half the smaller side, never below 1.
    static double cornerLimit(const Layer& layer);

    QWidget* lookBlock() const { return lookBlock_; }
    QComboBox* lookPicker() const { return look_; }
    SliderRow* intensityRow() const { return intensity_; }
    QWidget* section(EffectKind kind) const { return sections_.at(kind); }
    Switch* sectionSwitch(EffectKind kind) const { return switches_.at(kind); }
    QWidget* sectionControls(EffectKind kind) const { return controls_.at(kind); }
    SliderRow* row(EffectValue value) const { return rows_.at(value); }
    ColorWell* well(EffectColor color) const { return wells_.at(color); }
    SegmentedControl* outlinePosition() const { return position_; }
    QComboBox* blendPicker(bool gradient) const { return gradient ? gradientBlend_ : overlayBlend_; }
    SegmentedControl* bevelStyle() const { return bevelStyle_; }
    Chip* keyChip(bool blue) const { return blue ? blueChip_ : greenChip_; }
    QWidget* gradientBar() const { return gradientBar_; }
    SliderRow* cornerRow() const { return corners_; }
    SliderDragWatch* dragWatch() const { return watch_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void buildLook(QVBoxLayout* column);
    void buildSection(QVBoxLayout* column, EffectKind kind);
    SliderRow* addSlider(QVBoxLayout* stack, EffectKind kind, const QString& label, EffectValue value,
                         double lower, double upper, std::string (*format)(double));
    QWidget* addColorRow(QVBoxLayout* stack, EffectKind kind, const QString& label, EffectColor color,
                         bool opacity);
    ColorWell* makeWell(EffectKind kind, EffectColor color, bool opacity, QWidget* parent);
    QComboBox* makeBlendPicker(bool gradient, QWidget* parent);
    void live(SliderRow* row, std::string_view name, const LayerEditing::Change& change);
    void edit(std::string_view name, const LayerEditing::Change& change);
    void refresh();

    Layer layer_;
    LayerEditing editing_;
    SliderDragWatch* watch_;
    QWidget* lookBlock_ = nullptr;
    QComboBox* look_ = nullptr;
    SliderRow* intensity_ = nullptr;
    std::map<EffectKind, QWidget*> sections_;
    std::map<EffectKind, Switch*> switches_;
    std::map<EffectKind, QWidget*> controls_;
    std::map<EffectValue, SliderRow*> rows_;
    std::map<EffectColor, ColorWell*> wells_;
    SegmentedControl* position_ = nullptr;
    QComboBox* overlayBlend_ = nullptr;
    QComboBox* gradientBlend_ = nullptr;
    SegmentedControl* bevelStyle_ = nullptr;
    Chip* greenChip_ = nullptr;
    Chip* blueChip_ = nullptr;
    QWidget* gradientBar_ = nullptr;
    SliderRow* corners_ = nullptr;
};

}  // namespace pelmora
