#pragma once
// The card under the animation editor's preset grids that tunes the chosen entrance or exit:
// its curve, its intensity and, for a text preset on a text clip, what moves (letters, words
// or lines), in which order and how much the pieces overlap. "Reset" brings every option back
// to the preset's own. The card holds no options of its own: it shows the clip's and hands
// every change to the editor it was given, which reaches the animation editor's targets.

#include <functional>
#include <optional>

#include <QWidget>

#include "editor/ProjectEditorClipAnimation.h"
#include "model/Clip.h"
#include "platform/core/Scheduler.h"

class QComboBox;
class QLabel;

namespace pelmora {

class QuietButton;
class SegmentedControl;
class SliderRow;
class TimingCurveEditor;

class MotionTuningCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 12;
    static constexpr int spacing = 10;
    static constexpr double radius = 12;

    using Edit = std::function<void(const MotionOptionsEdit& edit)>;

    // For the preset of a side; `textRows` when the clip is a text clip and the preset moves
    // letters, words or lines.
    MotionTuningCard(MotionPreset preset, MotionSide side, bool textClip,
                     const std::optional<MotionOptions>& options, Edit edit, std::function<void()> endGesture,
                     Scheduler& scheduler, QWidget* parent = nullptr);

    // "Tune " and the preset's title in lower case.
    static QString makeTitle(MotionPreset preset);
    // Whether the card shows "Moves by", "Order" and "Overlap".
    static bool showsTextRows(MotionPreset preset, bool textClip);

    // The clip's options now.
    void setOptions(const std::optional<MotionOptions>& options);

    MotionPreset preset() const { return preset_; }
    MotionSide side() const { return side_; }
    bool textClip() const { return textClip_; }
    QLabel* titleLabel() const { return title_; }
    QuietButton* resetButton() const { return reset_; }
    TimingCurveEditor* curveEditor() const { return curve_; }
    SliderRow* intensityRow() const { return intensity_; }
    SegmentedControl* unitControl() const { return unit_; }
    QComboBox* orderMenu() const { return order_; }
    SliderRow* overlapRow() const { return overlap_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MotionPreset preset_;
    MotionSide side_;
    bool textClip_;
    MotionOptions options_;
    Edit edit_;
    QLabel* title_ = nullptr;
    QuietButton* reset_ = nullptr;
    TimingCurveEditor* curve_ = nullptr;
    SliderRow* intensity_ = nullptr;
    SegmentedControl* unit_ = nullptr;
    QComboBox* order_ = nullptr;
    SliderRow* overlap_ = nullptr;
};

}  // namespace pelmora
