#pragma once
// The option bar of the selection tools (marquee, lasso, magic wand) in the Pro panel: how a new
// selection combines with the old one, the marquee's shape, the lasso's kind, the wand's
// tolerance and contiguity, and Subject, All, Inverse and None over the selection layer's whole
// picture. Every setting is the editor's; none is an undo entry.

#include <array>
#include <string_view>

#include <QPointer>

#include "render/SelectionMode.h"
#include "ui/image/ProOptionBar.h"

class QAbstractButton;
class QLabel;

namespace pelmora {

class ProjectEditor;
enum class EditorField;
class ProToolButton;
class SegmentedControl;
class SliderRow;
class Switch;

class SelectionOptions : public ProOptionBar {
    Q_OBJECT

public:
    static constexpr std::string_view noLayerHint = "Select an image layer to make a selection on it.";
    static constexpr std::string_view marqueeTooltip = "Rectangle or ellipse (Shift adds, Alt subtracts)";
    static constexpr std::string_view lassoTooltip =
        "Freehand, or polygonal: click the corners, click the first to close";
    static constexpr std::string_view contiguousTooltip =
        "Off: every pixel of that colour in the picture (Color Range)";
    static constexpr std::string_view subjectTooltip =
        "Select Subject: found on this computer";

    struct ModeButton {
        SelectionMode mode;
        std::string_view symbol;
        std::string_view tooltip;
    };
    static const std::array<ModeButton, 4>& modeButtons();
    struct Command {
        std::string_view title;
        std::string_view tooltip;
    };
    static const std::array<Command, 4>& commands();
    // The tolerance a drag stores: the value rounded, halves away from zero, within 0...255.
    static double storedTolerance(double value);
    // The tolerance's text: the value cut to a whole number.
    static std::string toleranceText(double value);

    explicit SelectionOptions(ProjectEditor& editor, QWidget* parent = nullptr);

    ProToolButton* modeButton(SelectionMode mode) const;
    SegmentedControl* shapePicker() const { return shape_; }
    SegmentedControl* lassoPicker() const { return lasso_; }
    SliderRow* toleranceRow() const { return tolerance_; }
    Switch* contiguousSwitch() const { return contiguous_; }
    // "Subject", "All", "Inverse" or "None".
    QAbstractButton* commandButton(std::string_view title) const;
    QLabel* hintLabel() const { return hint_; }

private:
    void follow(EditorField field);
    void refresh();
    void run(std::string_view command);

    QPointer<ProjectEditor> editor_;
    std::array<ProToolButton*, 4> modes_{};
    SegmentedControl* shape_ = nullptr;
    SegmentedControl* lasso_ = nullptr;
    SliderRow* tolerance_ = nullptr;
    Switch* contiguous_ = nullptr;
    std::array<QAbstractButton*, 4> commands_{};
    QLabel* hint_ = nullptr;
};

}  // namespace pelmora
