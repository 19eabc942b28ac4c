#pragma once
// The base editor's speed controls for a video clip: the "Speed" title (the anchor "speed"),
// five constant speeds, five speed-curve presets and, while the clip has a ramp, its curve.
// Constant speeds and presets change the shown clip; the curve changes every selected clip
// live and, when a drag ends, slows down every selected video's ramp that would run past its
// source.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

#include "model/Clip.h"

namespace pelmora {

class Chip;
class ProjectEditor;
class SectionTitle;
class SpeedRampEditor;

class SpeedSection : public QWidget {
    Q_OBJECT

public:
    static constexpr std::array<double, 5> speeds = {0.5, 1, 1.5, 2, 3};
    struct Preset {
        std::string_view id;
        std::string_view title;
    };
    static constexpr std::array<Preset, 5> presets = {{{"velocity", "Velocity"},
                                                       {"ramp_up", "Ramp up"},
                                                       {"slow_down", "Slow down"},
                                                       {"bullet", "Bullet time"},
                                                       {"punch", "Punch in"}}};
    static constexpr const char* presetHelp =
        "Speed ramps: the clip keeps its length, its speed changes. The slow moment lands on the "
        "playhead.";

    SpeedSection(ProjectEditor& editor, const Clip& clip, QWidget* parent = nullptr);
    void refresh(const Clip& clip);

    // "×0.5", "×1", "×1.5".
    static QString speedTitle(double speed);
    // A constant speed's chip is lit: no ramp, and the speed within 0.01 of it.
    static bool isSpeedChosen(const Clip& clip, double speed);
    // "Plays 12.0 s of it in 6.0 s".
    static QString makeSummary(const Clip& clip);
    // The playhead's place in the clip while it lies in it.
    static std::optional<double> findPlayheadPlace(const Clip& clip, double playhead);

    SectionTitle* title() const { return title_; }
    const std::vector<Chip*>& speedChips() const { return speedChips_; }
    const std::vector<Chip*>& presetChips() const { return presetChips_; }
    QWidget* presetRow() const { return presetRow_; }
    SpeedRampEditor* rampEditor() const { return ramp_; }

private:
    ProjectEditor& editor_;
    Clip clip_;
    SectionTitle* title_;
    std::vector<Chip*> speedChips_;
    std::vector<Chip*> presetChips_;
    QWidget* presetRow_;
    SpeedRampEditor* ramp_;
};

}  // namespace pelmora
