/*
 * Shows one clip's speed and hands each change to the editor. The section works on its own copy of
 * the clip, and the callbacks read the id from that copy. It listens to no editor signal: the
 * owner must call refresh with the clip's new state to update the lit chips and the curve, and
 * also when the playhead moves.
 */
#include "ui/montage/inspector/SpeedSection.h"

#include <cmath>

#include <fmt/format.h>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorClipSpeed.h"
#include "ui/kit/Controls.h"
#include "ui/kit/FlowLayout.h"
#include "ui/montage/SpeedRampEditor.h"

namespace pelmora {

namespace {

// The speed curve's range: ×0.1 to ×5, as base-2 logarithms.
constexpr double speedCurveLow = -3.321928094887362;
// Two to the power 2.3219 is 5 and to the power -3.3219 is 0.1; ×1 lies at 0, so half and double
// speed are equally far from it.
constexpr double speedCurveHigh = 2.321928094887362;

}  // namespace

QString SpeedSection::speedTitle(double speed) {
    return QString::fromStdString(fmt::format("×{}", speed));
}

// A speed of 1.495 lights ×1.5, being 0.005 away. With a ramp no constant chip is lit, whatever
// the clip's speed holds.
bool SpeedSection::isSpeedChosen(const Clip& clip, double speed) {
    return !clip.speedRamp && std::abs(clip.speed - speed) < 0.01;
}

QString SpeedSection::makeSummary(const Clip& clip) {
    return QString::fromStdString(fmt::format("Plays {:.1f} s of it in {:.1f} s",
                                              clip.computeSourceDuration(), clip.duration));
}

std::optional<double> SpeedSection::findPlayheadPlace(const Clip& clip, double playhead) {
    // Written as a negation so that NaN is refused along with zero, before the division. The end
    // is excluded: for a clip from 10 lasting 4, a playhead at 11 gives 0.25 and one at 14 gives
    // nothing.
    if (!(clip.duration > 0) || playhead < clip.start || playhead >= clip.start + clip.duration)
        return std::nullopt;
    return (playhead - clip.start) / clip.duration;
}

SpeedSection::SpeedSection(ProjectEditor& editor, const Clip& clip, QWidget* parent)
    : QWidget(parent), editor_(editor), clip_(clip) {
    setObjectName("speedSection");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    title_ = new SectionTitle("Speed", std::nullopt, this);
    stack->addWidget(title_);

    auto* speedRow = new QHBoxLayout;
    speedRow->setSpacing(6);
    for (double speed : speeds) {
        auto* chip = new Chip(speedTitle(speed), false, [this, speed] {
            editor_.setClipSpeed(clip_.id, speed);
        }, this);
        speedChips_.push_back(chip);
        speedRow->addWidget(chip);
    }
    speedRow->addStretch(1);
    stack->addLayout(speedRow);

    presetRow_ = new QWidget(this);
    presetRow_->setToolTip(presetHelp);
    auto* flow = new FlowLayout(6, presetRow_);
    for (const Preset& preset : presets) {
        const std::string id(preset.id);
        auto* chip = new Chip(QString::fromUtf8(preset.title.data(), static_cast<int>(preset.title.size())),
                              false, [this, id] { applySpeedPreset(editor_, clip_.id, id); }, presetRow_);
        presetChips_.push_back(chip);
        flow->addWidget(chip);
    }
    stack->addWidget(presetRow_);

    // Created even for a clip without a ramp, from an empty one, so refresh can use it unchecked
    // and only shows or hides it.
    ramp_ = new SpeedRampEditor(
        clip_.speedRamp.value_or(SpeedRamp{}), findPlayheadPlace(clip_, editor_.getPlayhead()),
        makeSummary(clip_), [this](const SpeedRamp& ramp) { setSelectedSpeedRampsLive(editor_, ramp); },
        [this] {
            // Every selected video, not only the one shown, may now run past its source.
            refitSpeedRamps(editor_, editor_.getSelectedClips());
        },
        speedCurveLow, speedCurveHigh, this);
    stack->addWidget(ramp_);
    refresh(clip);
}

void SpeedSection::refresh(const Clip& clip) {
    clip_ = clip;
    for (std::size_t i = 0; i < speeds.size(); ++i)
        speedChips_[i]->setSelected(isSpeedChosen(clip, speeds[i]));
    // Matched by the ramp's name, so a ramp named otherwise lights no preset.
    for (std::size_t i = 0; i < presets.size(); ++i)
        presetChips_[i]->setSelected(clip.speedRamp && clip.speedRamp->name == presets[i].id);
    ramp_->setVisible(clip.speedRamp.has_value());
    if (clip.speedRamp) {
        ramp_->setRamp(*clip.speedRamp);
        ramp_->setPlayhead(findPlayheadPlace(clip, editor_.getPlayhead()));
        ramp_->setSummary(makeSummary(clip));
    }
}

}  // namespace pelmora
