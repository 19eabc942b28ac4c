#pragma once
// The clip inspector's "anim" tab: the entrance, exit and loop of the clip chosen from grids
// of live tiles, with a preview of the chosen one, its length and its tuning card; the
// montage's motion blur, the clip's echo trail and its fades; and the way to the animate
// sheet. Every change goes to the clip, to the whole selection when the clip is one of
// several selected, or, for a caption with "Apply to all captions" on, to every caption of
// its track, as one named undo entry (or one live gesture).

#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "editor/ProjectEditorClipAnimation.h"
#include "model/Clip.h"
#include "model/Curve.h"
#include "model/LoopMotion.h"
#include "model/MotionPreset.h"
#include "model/TextStyle.h"
#include "ui/montage/inspector/InspectorEditors.h"

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace pelmora {

class CheckBox;
class DurationRow;
class MotionPreview;
class MotionTile;
class MotionTuningCard;
class ProjectEditor;
class QuietButton;
class SegmentedControl;
class SliderRow;
class SwitchRow;
class UserDefaults;

class AnimationEditor : public InspectorEditor {
    Q_OBJECT

public:
    static constexpr const char* applyToAllKey = "captionsApplyToAll";
    static constexpr int previewHeight = 118;

    enum class Phase { entrance, exit, loop };

    struct Family {
        MotionPresetFamily family;
        std::vector<MotionPreset> presets;
    };
    // The sections of the preset grids, in order: Letters first for a text clip (caption or
    // text), none for other clips, which also lose the presets from "letters" to "count".
    static std::vector<Family> presets(bool textClip);
    // The loops offered: all, but wave and rainbow only for a text clip.
    static std::vector<LoopMotion> loops(bool textClip);
    // The curve the tuning card draws for a preset without a curve of its own.
    static Curve defaultCurve(MotionPreset preset, MotionSide side);
    // The look the previews show the sample text in: the clip's text or caption style, else
    // the fixed heavy white look.
    static TextStyle look(const Clip& clip);
    static bool isTextClip(const Clip& clip);

    // Makes the inspector's "anim" tab show this editor (an editor installed before is kept).
    static void install();

    AnimationEditor(ProjectEditor& editor, const Clip& clip, QWidget* parent = nullptr);

    void refresh(const Clip& clip) override;
    // "tuning": the tuning card, while it shows.
    QWidget* findAnchor(std::string_view id) const override;

    Phase phase() const { return phase_; }
    void setPhase(Phase phase);
    bool applyToAll() const { return applyToAll_; }
    void setApplyToAll(bool on);
    // The clips an edit reaches now.
    std::set<Uuid> editTargets() const;

    // --- Actions, as the controls run them ---
    void choosePreset(MotionPreset preset);
    void chooseLoop(LoopMotion loop);
    void setLength(double seconds);
    void switchEcho(bool on);
    void switchMotionBlur(bool on);

    // --- What shows ---
    SegmentedControl* phaseControl() const { return phaseControl_; }
    CheckBox* applyToAllBox() const { return applyToAllBox_; }
    QuietButton* animateButton() const { return animate_; }
    QWidget* previewBox() const { return previewBox_; }
    MotionPreview* preview() const { return preview_; }
    // The box's line when nothing is chosen ("Pick an animation below"); empty otherwise.
    QString previewMessage() const;
    DurationRow* durationRow() const { return duration_; }
    // The section titles shown, in order.
    std::vector<QString> sectionTitles() const;
    const std::vector<MotionTile*>& tiles() const { return tiles_; }
    MotionTile* tile(const QString& title) const;
    MotionTuningCard* tuningCard() const { return card_; }
    SwitchRow* motionBlurRow() const { return motionBlur_; }
    SwitchRow* echoRow() const { return echo_; }
    SliderRow* copiesRow() const { return copies_; }
    SliderRow* spacingRow() const { return spacing_; }
    SliderRow* echoFadeRow() const { return echoFade_; }
    SliderRow* fadeInRow() const { return fadeIn_; }
    SliderRow* fadeOutRow() const { return fadeOut_; }

private:
    struct GridKey {
        Phase phase;
        bool textClip;
        bool operator==(const GridKey&) const = default;
    };
    struct CardKey {
        Phase phase;
        MotionPreset preset;
        bool textClip;
        bool operator==(const CardKey&) const = default;
    };

    void showClip(const Clip& clip);
    void buildGrids();
    void followCard();
    UserDefaults& defaults() const;
    MotionSide side() const { return phase_ == Phase::exit ? MotionSide::exit : MotionSide::entrance; }
    MotionPreset chosenPreset() const;
    std::optional<MotionOptions> chosenOptions() const;

    ProjectEditor& editor_;
    Clip clip_;
    Phase phase_ = Phase::entrance;
    bool applyToAll_ = true;
    SegmentedControl* phaseControl_ = nullptr;
    CheckBox* applyToAllBox_ = nullptr;
    QuietButton* animate_ = nullptr;
    QWidget* previewBox_ = nullptr;
    MotionPreview* preview_ = nullptr;
    DurationRow* duration_ = nullptr;
    QWidget* grids_ = nullptr;
    QVBoxLayout* gridsColumn_ = nullptr;
    std::optional<GridKey> gridKey_;
    std::vector<MotionTile*> tiles_;
    std::vector<QLabel*> sectionLabels_;
    QWidget* cardSlot_ = nullptr;
    MotionTuningCard* card_ = nullptr;
    std::optional<CardKey> cardKey_;
    SwitchRow* motionBlur_ = nullptr;
    SwitchRow* echo_ = nullptr;
    QWidget* echoRows_ = nullptr;
    SliderRow* copies_ = nullptr;
    SliderRow* spacing_ = nullptr;
    SliderRow* echoFade_ = nullptr;
    SliderRow* fadeIn_ = nullptr;
    SliderRow* fadeOut_ = nullptr;
};

}  // namespace pelmora
