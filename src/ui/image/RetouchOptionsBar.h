#pragma once
// The retouch bar of the Pro panel, for the tool of the moment: dodge, burn or sponge and the
// tonal range (tone); blur, sharpen or smudge (focus); the six liquify modes as tiles (liquify);
// gradient or paint bucket with the colour, the shape or the tolerance and contiguity that the
// magic wand shares (gradient). Empty for any other tool.

#include <array>

#include <QPointer>

#include "render/PaintTools.h"
#include "ui/image/ProOptionBar.h"

class QComboBox;
class QLabel;

namespace pelmora {

class ProjectEditor;
enum class EditorField;
class ColorWell;
class ProToolButton;
class SegmentedControl;
class SliderRow;
class Switch;

class RetouchOptionsBar : public ProOptionBar {
    Q_OBJECT

public:
    static constexpr std::string_view spongeHint = "Takes colour out; Alt puts it in.";
    static constexpr std::string_view liquifyHint =
        "Size and hardness come from the brush, pressure from its opacity. Pixels are read once "
        "from the original: they stay sharp.";
    static constexpr std::string_view gradientHint =
        "Drag across the page: the colour fades to transparent on a layer of its own.";

    explicit RetouchOptionsBar(ProjectEditor& editor, QWidget* parent = nullptr);

    // The tile's name: the mode's tooltip up to the first " (".
    static QString liquifyName(LiquifyMode mode);
    // The tolerance a drag stores: the value rounded, halves away from zero.
    static double storedTolerance(double value);

    SegmentedControl* modePicker() const { return modes_; }
    QComboBox* rangePicker() const { return range_; }
    QLabel* hintLabel() const { return hint_; }
    ProToolButton* liquifyTile(LiquifyMode mode) const;
    ColorWell* colorWell() const { return well_; }
    SliderRow* toleranceRow() const { return tolerance_; }
    Switch* contiguousSwitch() const { return contiguous_; }
    SegmentedControl* shapePicker() const { return shape_; }

private:
    void follow(EditorField field);
    void refresh();

    QPointer<ProjectEditor> editor_;
    CanvasTool tool_;
    SegmentedControl* modes_ = nullptr;
    QWidget* rangeRow_ = nullptr;
    QComboBox* range_ = nullptr;
    QLabel* hint_ = nullptr;
    std::array<ProToolButton*, 6> tiles_{};
    ColorWell* well_ = nullptr;
    SliderRow* tolerance_ = nullptr;
    Switch* contiguous_ = nullptr;
    SegmentedControl* shape_ = nullptr;
};

}  // namespace pelmora
