#pragma once
// The clip inspector's "audio" tab: the level and fades, lowering under voices, cleaning the
// voice, the one-button mix, speed presets of the inspected clip, detaching a video's sound
// and the way to the captions panel. The rows reach every selected clip; the speed chips and
// Detach only the inspected one. The switches show the clip and move only when their edit
// lands (after the sound analysis, for those that wait for it).

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "model/Clip.h"
#include "ui/montage/inspector/InspectorEditors.h"

class QAbstractButton;

namespace pelmora {

class BeatSection;
class Chip;
class ProjectEditor;
class SliderRow;
class SwitchRow;

class AudioEditor : public InspectorEditor {
    Q_OBJECT

public:
    static constexpr std::array<double, 4> speeds = {0.5, 1, 1.5, 2};
    static constexpr double duckDepth = -12;
    static constexpr const char* autoMixHelp =
        "Brings every voice to the same, broadcast, loudness and keeps the music under them";

    AudioEditor(ProjectEditor& editor, const Clip& clip, QWidget* parent = nullptr);
    void refresh(const Clip& clip) override;

    // Whether "Auto captions" has a captions panel to open; the montage's panel host answers
    // once it holds one. Until then the button is not shown.
    static std::function<bool()>& captionsPanelShown();

    // "400 %", "0.5 s", "12 dB".
    static std::string formatPercent(double fraction);
    static std::string formatSeconds(double seconds);
    static std::string formatDecibels(double value);

    SliderRow* volumeRow() const { return volume_; }
    SliderRow* fadeInRow() const { return fadeIn_; }
    SliderRow* fadeOutRow() const { return fadeOut_; }
    SwitchRow* lowerSwitch() const { return lower_; }
    SliderRow* byRow() const { return by_; }
    SwitchRow* cleanSwitch() const { return clean_; }
    SliderRow* amountRow() const { return amount_; }
    QAbstractButton* autoMixButton() const { return autoMix_; }
    const std::vector<Chip*>& speedChips() const { return speedChips_; }
    QAbstractButton* detachButton() const { return detach_; }
    QAbstractButton* captionsButton() const { return captions_; }
    BeatSection* beatSection() const { return beats_; }

private:
    ProjectEditor& editor_;
    Clip clip_;
    SliderRow* volume_;
    SliderRow* fadeIn_;
    SliderRow* fadeOut_;
    SwitchRow* lower_;
    SliderRow* by_;
    SwitchRow* clean_;
    SliderRow* amount_;
    QAbstractButton* autoMix_;
    std::vector<Chip*> speedChips_;
    QAbstractButton* detach_ = nullptr;
    QAbstractButton* captions_;
    BeatSection* beats_;
};

}  // namespace pelmora
