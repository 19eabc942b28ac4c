#pragma once
// The clip inspector's "base" tab: how the clip's picture sits in the frame (Fit, Fill, Center,
// Scale, Rotation, Opacity, Blend, flips, exact position and size), the slow zoom, passing
// behind the subject, and for some clips the speed and the transition in. Every change reaches
// every selected clip.

#include <optional>
#include <string>
#include <string_view>

#include "editor/LayerEditing.h"
#include "editor/ProjectEditorClipFraming.h"
#include "model/Clip.h"
#include "ui/montage/inspector/InspectorEditors.h"

class QAbstractButton;
class QComboBox;

namespace pelmora {

class BehindSubjectToggle;
class CheckBox;
class FlipMenu;
class KeyframeSection;
class ProjectEditor;
class ReframeButton;
class SliderRow;
class SpeedSection;
class TrackButton;
class TransformEditor;
class TransitionSection;

class BaseEditor : public InspectorEditor {
    Q_OBJECT

public:
    BaseEditor(ProjectEditor& editor, const Clip& clip, LayerEditing editing,
               QWidget* parent = nullptr);

    void refresh(const Clip& clip) override;
    QWidget* findAnchor(std::string_view id) const override;

    // Scale and Opacity: the value × 100 cut to a whole number, " %" ("99 %").
    static std::string formatWholePercent(double value);
    // Rotation: the degrees cut to a whole number, "°" ("-45°").
    static std::string formatDegrees(double value);
    // Which optional parts show for a clip.
    static bool showsKenBurns(const Clip& clip);
    static bool showsBehindSubject(const ProjectEditor& editor, const Clip& clip);
    static bool showsSpeed(const Clip& clip);
    static bool showsTransition(const ProjectEditor& editor, const Clip& clip);
    static bool showsKeyframes(const ProjectEditor& editor, const Clip& clip);

    QAbstractButton* fitButton() const { return fit_; }
    QAbstractButton* fillButton() const { return fill_; }
    QAbstractButton* centerButton() const { return center_; }
    SliderRow* scaleRow() const { return scale_; }
    SliderRow* rotationRow() const { return rotation_; }
    SliderRow* opacityRow() const { return opacity_; }
    QComboBox* blendPicker() const { return blend_; }
    CheckBox* kenBurnsBox() const { return kenBurns_; }
    BehindSubjectToggle* behindSubject() const { return behind_; }
    FlipMenu* flipMenu() const { return flip_; }
    TransformEditor* transformEditor() const { return transform_; }
    SpeedSection* speedSection() const { return speed_; }
    TransitionSection* transitionSection() const { return transition_; }
    KeyframeSection* keyframeSection() const { return keyframes_; }
    // For a clip other than a video or a sound; shown while a video lies under it.
    TrackButton* trackButton() const { return track_; }
    // For a video.
    ReframeButton* reframeButton() const { return reframe_; }
    // The Scale drag in progress.
    const std::optional<ClipScaleGesture>& scaleGesture() const { return scaleGesture_; }

private:
    void scaleTo(double value);
    double shownScale() const;

    ProjectEditor& editor_;
    Clip clip_;
    LayerEditing editing_;
    std::optional<ClipScaleGesture> scaleGesture_;
    QAbstractButton* fit_;
    QAbstractButton* fill_;
    QAbstractButton* center_;
    SliderRow* scale_;
    SliderRow* rotation_;
    SliderRow* opacity_;
    QComboBox* blend_;
    CheckBox* kenBurns_;
    BehindSubjectToggle* behind_;
    FlipMenu* flip_;
    TransformEditor* transform_;
    SpeedSection* speed_ = nullptr;
    TransitionSection* transition_;
    KeyframeSection* keyframes_;
    TrackButton* track_ = nullptr;
    ReframeButton* reframe_ = nullptr;
};

}  // namespace pelmora
