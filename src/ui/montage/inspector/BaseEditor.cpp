/*
 * Builds the picture controls of one clip and translates between them and the clip's layer. Edits
 * leave by several ways: functions that work on the editor's selection, the LayerEditing callbacks
 * given to the constructor, and sub-sections that hold the editor themselves. The way back is
 * refresh, which stores the clip, sets the rows and shows or hides the optional parts by the
 * static tests. Scale is the row that keeps state between steps: scaleTo opens a gesture with a
 * fixed base size, shownScale measures against it, and it is dropped when the thumb is let go.
 */
#include "ui/montage/inspector/BaseEditor.h"

#include <cmath>
#include <algorithm>

#include <fmt/format.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "editor/CommonLayerChanges.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorClipTransitions.h"
#include "model/JsonRecord.h"
#include "ui/design/LayerMenus.h"
#include "ui/design/TransformEditor.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/inspector/BehindSubjectToggle.h"
#include "ui/montage/inspector/KeyframeSection.h"
#include "ui/montage/inspector/SpeedSection.h"
#include "ui/montage/inspector/SubjectButtons.h"
#include "ui/montage/inspector/TransitionSection.h"

namespace pelmora {

namespace {

// Cut toward zero, after forgiving the last bits of a product that should have been whole
// (0.29 × 100 is 28.999999999999996).
long long cutToWhole(double value) {
    // The nudge points away from zero, so negative values are forgiven in the same way:
    // 28.999999999999996 becomes 29 and -28.999999999999996 becomes -29, while 99.9 is still cut
    // to 99.
    const double nudged = value + std::copysign(1e-9, value);
    const double cut = std::trunc(nudged);
    return static_cast<long long>(cut == 0 ? 0 : cut);
}

// The picker leaves the wheel to the scrolling body: turned over it, the wheel would change the
// blend of every selected clip.
class ScrollPassingPicker : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    // Qt offers an ignored wheel event to the parent widget, and that is how it reaches the
    // scrolling body.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

QString blendTitle(BlendMode mode) {
    // A string_view need not end in a zero byte, so the length goes along with the pointer.
    const std::string_view title = getTitle(mode);
    return QString::fromUtf8(title.data(), static_cast<int>(title.size()));
}

}  // namespace

// Cutting rather than rounding means that 0.999 shows as "99 %" and not as a full 100.
std::string BaseEditor::formatWholePercent(double value) {
    return fmt::format("{} %", cutToWhole(value * 100));
}

std::string BaseEditor::formatDegrees(double value) { return fmt::format("{}°", cutToWhole(value)); }

bool BaseEditor::showsKenBurns(const Clip& clip) { return !clip.layer.isTextLayer(); }

// True for a clip with a picture that lies on any track but the main one. A clip that is not found
// on the timeline gets false, because its track cannot be told.
bool BaseEditor::showsBehindSubject(const ProjectEditor& editor, const Clip& clip) {
    if (clip.layer.content.is<LayerContent::Audio>()) return false;
    const Timeline& timeline = editor.getProject().timeline;
    const std::optional<ClipLocation> at = timeline.locateClip(clip.id);
    if (!at) return false;
    const std::size_t main = timeline.findMainTrackIndex();
    // The index is checked against the track count before it is used, and the track must also be
    // marked isMain. If either test fails, no track counts as the main one and the toggle is
    // offered.
    return !(main < timeline.tracks.size() && at->trackIndex == main &&
             timeline.tracks[main].isMain);
}

bool BaseEditor::showsSpeed(const Clip& clip) { return clip.layer.content.is<LayerContent::Video>(); }

bool BaseEditor::showsTransition(const ProjectEditor& editor, const Clip& clip) {
    return isOnMainTrack(editor.getProject().timeline, clip.id);
}

// Two or more selected clips hide the section. An empty selection does not, since the clip being
// inspected is passed in separately.
bool BaseEditor::showsKeyframes(const ProjectEditor& editor, const Clip& clip) {
    return !clip.layer.content.is<LayerContent::Audio>() && editor.getSelectedClips().size() <= 1;
}

// The editing parameter is moved into editing_ before the body runs, so everything below has to
// use the member. The parameter may be left with empty callbacks.
BaseEditor::BaseEditor(ProjectEditor& editor, const Clip& clip, LayerEditing editing, QWidget* parent)
    : InspectorEditor(parent), editor_(editor), clip_(clip), editing_(std::move(editing)) {
    setObjectName("baseEditor");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    keyframes_ = new KeyframeSection(editor_, clip_, this);
    stack->addWidget(keyframes_);
    stack->addWidget(new SectionTitle("Framing", std::nullopt, this));
    auto* framing = new QHBoxLayout;
    framing->setSpacing(8);
    fit_ = new QuietButton("Fit", this);
    fill_ = new QuietButton("Fill", this);
    center_ = new QuietButton("Center", this);
    connect(fit_, &QAbstractButton::clicked, this,
            [this] { frameSelectedClips(editor_, clip_, ClipFraming::fit); });
    connect(fill_, &QAbstractButton::clicked, this,
            [this] { frameSelectedClips(editor_, clip_, ClipFraming::fill); });
    connect(center_, &QAbstractButton::clicked, this, [this] { centerSelectedClips(editor_); });
    framing->addWidget(fit_);
    framing->addWidget(fill_);
    framing->addWidget(center_);
    framing->addStretch(1);
    stack->addLayout(framing);

    scale_ = new SliderRow("Scale", 1, {0.1, 3}, [this](double v) { scaleTo(v); }, {},
                           &BaseEditor::formatWholePercent, this);
    // The drag's base and centres are let go when the thumb is.
    connect(scale_->slider(), &QSlider::sliderReleased, this, [this] {
        // The gesture has to go before the value is read, because shownScale uses the gesture's
        // base for as long as there is one.
        scaleGesture_.reset();
        // At rest the value is measured against the clip's own base again.
        scale_->setValue(shownScale());
    });
    rotation_ = new SliderRow("Rotation", 0, {-180, 180},
                              [this](double v) { setSelectedClipsRotationLive(editor_, v); }, {},
                              &BaseEditor::formatDegrees, this);
    opacity_ = new SliderRow("Opacity", 1, {0, 1},
                             [this](double v) { setSelectedClipsOpacityLive(editor_, v); }, {},
                             &BaseEditor::formatWholePercent, this);
    stack->addWidget(scale_);
    stack->addWidget(rotation_);
    stack->addWidget(opacity_);

    auto* blendRow = new QHBoxLayout;
    blendRow->addWidget(makeLabel("Blend", Theme::body(), Theme::textSecondary(), this));
    blendRow->addStretch(1);
    blend_ = new ScrollPassingPicker(this);
    blend_->setObjectName("blendPicker");
    blend_->setAccessibleName("Blend");
    blend_->setFocusPolicy(Qt::NoFocus);
    for (BlendMode mode : allCases<BlendMode>()) blend_->addItem(blendTitle(mode));
    // The activated signal comes from a user's choice and not from setCurrentIndex, so showing a
    // clip here does not edit it. The items were added in the order of allCases, which makes an
    // item's index the index of its mode. Without an edit callback nothing is applied.
    connect(blend_, &QComboBox::activated, this, [this](int index) {
        const auto modes = allCases<BlendMode>();
        if (index < 0 || static_cast<std::size_t>(index) >= modes.size() || !editing_.edit) return;
        const BlendMode mode = modes[static_cast<std::size_t>(index)];
        editing_.edit("Blend", CommonLayerChanges::setBlend(mode));
    });
    blendRow->addWidget(blend_);
    stack->addLayout(blendRow);

    kenBurns_ = new CheckBox("Slow zoom (Ken Burns)", this);
    connect(kenBurns_, &QAbstractButton::clicked, this, [this](bool on) {
        setSelectedClipsKenBurns(editor_, on);
        // The box shows the clip, whatever the click did to it.
        const QSignalBlocker quiet(kenBurns_);
        // The click has already flipped the box by itself. Setting it from clip_ takes the tick
        // back if the edit left the clip as it was.
        kenBurns_->setChecked(clip_.kenBurns);
    });
    stack->addWidget(kenBurns_);

    behind_ = new BehindSubjectToggle(editor_, clip_, false, this);
    stack->addWidget(behind_);

    flip_ = new FlipMenu(editing_, this);
    auto* flipRow = new QHBoxLayout;
    flipRow->addWidget(flip_);
    flipRow->addStretch(1);
    stack->addLayout(flipRow);

    transform_ = new TransformEditor(clip_.layer, editing_, nullptr, this);
    stack->addWidget(transform_);

    // The parts from here to the speed section are chosen once, by the kind of content: a track
    // button for a clip that is neither video nor audio, reframing and speed for a video, none of
    // them for a sound. Pointers to parts that are not made stay null, so refresh and findAnchor
    // test them before use.
    if (!clip_.layer.content.is<LayerContent::Video>() && !clip_.layer.content.is<LayerContent::Audio>()) {
        track_ = new TrackButton(editor_, clip_.id, clip_.id, this);
        stack->addWidget(track_);
    }
    if (showsSpeed(clip_)) {
        reframe_ = new ReframeButton(editor_, clip_.id, this);
        stack->addWidget(reframe_);
        speed_ = new SpeedSection(editor_, clip_, this);
        stack->addWidget(speed_);
    }
    transition_ = new TransitionSection(editor_, clip_, this);
    stack->addWidget(transition_);
    refresh(clip_);
}

// During a gesture the frame is measured against the base taken at its start. Otherwise the clip's
// base size is used, or the frame's own size if the clip has none.
double BaseEditor::shownScale() const {
    const Size base = scaleGesture_ ? scaleGesture_->base
                                    : getClipBaseSize(editor_, clip_).value_or(clip_.layer.frame.size);
    return computeClipScale(clip_.layer.frame, base);
}

// Every step of a drag scales the same base and not the result of the step before: 1.2 followed by
// 1.5 ends at 1.5, not at 1.8.
void BaseEditor::scaleTo(double value) {
    if (!scaleGesture_) {
        // Held from the first step to the release: a base taken from the frame at every step
        // would compound the scale.
        scaleGesture_ = ClipScaleGesture{
            getClipBaseSize(editor_, clip_).value_or(clip_.layer.frame.size), {}};
    }
    scaleSelectedClipsLive(editor_, *scaleGesture_, value);
    // A step without a held thumb (a key, a click on the track, a reset) is a drag of its own.
    if (!scale_->slider()->isSliderDown()) {
        // If the gesture stayed open, the next key press would still measure from this base, even
        // after another edit had changed the clip's size.
        scaleGesture_.reset();
        scale_->setValue(shownScale());
    }
}

void BaseEditor::refresh(const Clip& clip) {
    // Stored before anything is shown, because shownScale reads clip_ and not the parameter.
    clip_ = clip;
    const Layer& layer = clip.layer;
    scale_->setValue(shownScale());
    rotation_->setValue(layer.rotation);
    opacity_->setValue(layer.opacity);
    {
        const QSignalBlocker quiet(blend_);
        const auto modes = allCases<BlendMode>();
        const auto found = std::find(modes.begin(), modes.end(), layer.blend);
        // A blend that is not in the list shows as the first item; an index of -1 would leave the
        // picker blank.
        blend_->setCurrentIndex(found == modes.end() ? 0 : static_cast<int>(found - modes.begin()));
    }
    kenBurns_->setVisible(showsKenBurns(clip));
    {
        const QSignalBlocker quiet(kenBurns_);
        kenBurns_->setChecked(clip.kenBurns);
    }
    behind_->setVisible(showsBehindSubject(editor_, clip));
    behind_->refresh(clip);
    transform_->setLayer(layer);
    keyframes_->setVisible(showsKeyframes(editor_, clip));
    keyframes_->refresh(clip);
    if (track_) {
        // Looked up at each refresh, since moving clips can change which video lies beneath. When
        // none is found, the button keeps its old target but is hidden.
        const std::optional<Uuid> video = TrackButton::findVideoToTrack(editor_.getProject().timeline, clip);
        if (video) track_->setVideo(*video);
        track_->setVisible(video.has_value());
    }
    if (speed_) speed_->refresh(clip);
    transition_->setVisible(showsTransition(editor_, clip));
    transition_->refresh(clip);
}

QWidget* BaseEditor::findAnchor(std::string_view id) const {
    // isHidden tells about the section itself, where isVisible would also need every parent to be
    // on screen. An anchor can therefore be found while a parent is hidden. Other ids, and clips
    // without a speed section, give null.
    if (id == "speed" && speed_ && !speed_->isHidden()) return speed_->title();
    return nullptr;
}

}  // namespace pelmora
