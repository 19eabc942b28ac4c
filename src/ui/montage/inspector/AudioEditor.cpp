/*
 * Builds the sound rows and buttons for one clip and keeps them in step with it. The constructor
 * makes the widgets in the order they stand in the column and ends with refresh, which sets what
 * they show. Edits go out through the project editor: a handler calls it, and the new state comes
 * back to the widgets through refresh. Handlers read clip_ when they run, not when they are made,
 * so they act on the clip of the latest refresh.
 */
#include "ui/montage/inspector/AudioEditor.h"

#include <cmath>

#include <fmt/format.h>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorClipSound.h"
#include "ui/kit/Controls.h"
#include "ui/montage/inspector/BeatSection.h"
#include "ui/montage/inspector/ClipInspector.h"
#include "ui/montage/inspector/SpeedSection.h"
#include "ui/montage/inspector/SwitchRow.h"

namespace pelmora {

namespace {

constexpr const char* lowerDescription =
    "Drops while someone speaks on another clip, and comes back in the pauses.";
constexpr const char* cleanDescription =
    "Cuts the rumble, evens out loud and quiet words, adds presence. Nothing distorts.";

}  // namespace

// A static inside the method, so one function serves every AudioEditor. It starts empty and is
// handed out by reference, which lets a caller assign it.
std::function<bool()>& AudioEditor::captionsPanelShown() {
    static std::function<bool()> shown;
    return shown;
}

std::string AudioEditor::formatPercent(double fraction) { return ClipInspector::formatPercent(fraction); }

std::string AudioEditor::formatSeconds(double seconds) { return ClipInspector::formatSeconds(seconds); }

// Rounds to the nearest whole number, halves away from zero: 12.4 gives "12 dB" and 12.5 gives "13
// dB".
std::string AudioEditor::formatDecibels(double value) {
    return fmt::format("{} dB", static_cast<long long>(std::round(value)));
}

AudioEditor::AudioEditor(ProjectEditor& editor, const Clip& clip, QWidget* parent)
    : InspectorEditor(parent), editor_(editor), clip_(clip) {
    setObjectName("audioEditor");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    volume_ = new SliderRow("Volume", clip.volume, {0, 4},
                            [this](double v) { setSelectedClipsVolumeLive(editor_, v); }, {},
                            &AudioEditor::formatPercent, this);
    fadeIn_ = new SliderRow("Fade in", clip.fadeIn, {0, 5},
                            [this](double v) { setSelectedClipsFadeLive(editor_, true, v); }, {},
                            &AudioEditor::formatSeconds, this);
    fadeOut_ = new SliderRow("Fade out", clip.fadeOut, {0, 5},
                             [this](double v) { setSelectedClipsFadeLive(editor_, false, v); }, {},
                             &AudioEditor::formatSeconds, this);
    stack->addWidget(volume_);
    stack->addWidget(fadeIn_);
    stack->addWidget(fadeOut_);

    // The targets are worked out at the click, so a selection changed since the row was built
    // counts. Switching on passes a new Duck at duckDepth, -12, and not a depth chosen earlier
    // with the By row; switching off passes no Duck at all.
    lower_ = new SwitchRow("Lower under voices", lowerDescription, [this](bool on) {
        const std::set<Uuid> targets = resolveSoundSwitchTargets(editor_, clip_.id);
        editor_.setLowerUnderVoices(targets, on ? std::optional<Duck>(Duck{duckDepth}) : std::nullopt);
    }, this);
    stack->addWidget(lower_);
    // The row counts the lowering as a positive number from 3 to 24, while the clip keeps its
    // depth negative. The starting 12 is duckDepth with the sign turned, as refresh does for a
    // real clip.
    by_ = new SliderRow("By", 12, {3, 24}, [this](double v) { setSelectedDuckDepthLive(editor_, v); },
                        {}, &AudioEditor::formatDecibels, this);
    stack->addWidget(by_);

    clean_ = new SwitchRow("Clean voice", cleanDescription, [this](bool on) {
        const std::set<Uuid> targets = resolveSoundSwitchTargets(editor_, clip_.id);
        editor_.setCleanVoice(targets, on ? std::optional<VoiceClean>(VoiceClean{1.0}) : std::nullopt);
    }, this);
    stack->addWidget(clean_);
    // The range stops at 0.2, so the slider cannot turn the cleaning off. That is left to the
    // switch above, which starts it at 1, the top of this range.
    amount_ = new SliderRow("Amount", 1, {0.2, 1},
                            [this](double v) { setSelectedVoiceAmountLive(editor_, v); }, {},
                            &AudioEditor::formatPercent, this);
    stack->addWidget(amount_);

    auto* mix = new QuietButton("Auto mix", this);
    mix->setSymbol("slider.horizontal.3");
    mix->setToolTip(autoMixHelp);
    connect(mix, &QAbstractButton::clicked, this, [this] { editor_.autoMix(); });
    autoMix_ = mix;
    auto* mixRow = new QHBoxLayout;
    mixRow->addWidget(autoMix_);
    mixRow->addStretch(1);
    stack->addLayout(mixRow);

    auto* speedRow = new QHBoxLayout;
    speedRow->setSpacing(6);
    // The chips are stored in the order of speeds, because refresh pairs the two lists by index.
    // Each handler holds its own copy of speed, since the loop variable is gone by the time of a
    // click.
    for (double speed : speeds) {
        // The inspected clip alone, whatever else is selected.
        auto* chip = new Chip(SpeedSection::speedTitle(speed), false,
                              [this, speed] { editor_.setClipSpeed(clip_.id, speed); }, this);
        speedChips_.push_back(chip);
        speedRow->addWidget(chip);
    }
    speedRow->addStretch(1);
    stack->addLayout(speedRow);

    // Decided once, by the content of the clip given here. For other content detach_ stays null,
    // and so does what detachButton() returns.
    if (clip.layer.content.is<LayerContent::Video>()) {
        detach_ = new QuietButton("Detach audio to its own track", this);
        connect(detach_, &QAbstractButton::clicked, this, [this] { editor_.detachAudio(clip_.id); });
        auto* row = new QHBoxLayout;
        row->addWidget(detach_);
        row->addStretch(1);
        stack->addLayout(row);
    }
    captions_ = new QuietButton("Auto captions", this);
    connect(captions_, &QAbstractButton::clicked, this,
            [this] { editor_.setMontagePanel(MontagePanel::captions); });
    auto* captionsRow = new QHBoxLayout;
    captionsRow->addWidget(captions_);
    captionsRow->addStretch(1);
    stack->addLayout(captionsRow);
    beats_ = new BeatSection(editor_, clip_, this);
    stack->addWidget(beats_);
    // Has to come last: refresh uses the rows, the chips, the captions button and the beat card
    // without testing them for null.
    refresh(clip);
}

void AudioEditor::refresh(const Clip& clip) {
    clip_ = clip;
    volume_->setValue(clip.volume);
    fadeIn_->setValue(clip.fadeIn);
    fadeOut_->setValue(clip.fadeOut);
    lower_->setOn(clip.duck.has_value());
    by_->setVisible(clip.duck.has_value());
    // A depth of -12 puts the slider at 12. Without a duck there is no depth to read, and the
    // hidden row keeps its last value.
    if (clip.duck) by_->setValue(-clip.duck->depth);
    clean_->setOn(clip.voice.has_value());
    amount_->setVisible(clip.voice.has_value());
    if (clip.voice) amount_->setValue(clip.voice->amount);
    for (std::size_t i = 0; i < speeds.size(); ++i)
        speedChips_[i]->setSelected(SpeedSection::isSpeedChosen(clip, speeds[i]));
    // Calling an empty std::function throws, so it is tested before the call. The question is
    // asked again at each refresh, so a changed answer shows on the button only at the next one.
    const std::function<bool()>& captionsShown = captionsPanelShown();
    captions_->setVisible(captionsShown && captionsShown());
    beats_->refresh(clip);
}

}  // namespace pelmora
