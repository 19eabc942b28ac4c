/*
 * Builds the controls that edit a clip's entrance, exit and loop motion, its echo and fades, and
 * the montage's motion blur. showClip is the hub: it copies the clip into clip_ and sets the
 * controls from that copy, and the constructor, refresh and setPhase all end in it. The actions
 * leave clip_ alone; they call editing functions on the project editor, mostly with the targets
 * from editTargets, and a changed clip shows here when refresh delivers it. buildGrids and
 * followCard compare keys, so that repeated calls of showClip keep the tiles and the tuning card
 * where they still fit.
 */
#include "ui/montage/inspector/AnimationEditor.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "motion/MotionState.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ui/InterfaceFonts.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Switch.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/inspector/ClipInspector.h"
#include "ui/montage/inspector/DurationRow.h"
#include "ui/montage/inspector/MotionPreview.h"
#include "ui/montage/inspector/MotionTile.h"
#include "ui/montage/inspector/MotionTuningCard.h"
#include "ui/montage/inspector/SwitchRow.h"
#include "ui/shell/AdaptiveGrid.h"

namespace pelmora {

namespace {

constexpr double animationPreviewRadius = 12;
constexpr int animationPreviewInset = 6;

QString animationString(std::string_view text) {
    // The size is passed because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The large preview's box: dark, with the card edge, and a line when nothing is chosen.
class AnimationPreviewBox : public QWidget {
public:
    explicit AnimationPreviewBox(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("animationPreviewBox"));
        setFixedHeight(AnimationEditor::previewHeight);
    }
    void setMessage(const QString& message) {
        // showClip sets the message on each run, so an unchanged one is filtered out here to spare
        // a repaint.
        if (message == message_) return;
        message_ = message;
        update();
    }
    const QString& message() const { return message_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a unit in on each side, so the 1-wide edge lies wholly inside the widget instead of
        // being cut in half at its border.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, animationPreviewRadius, animationPreviewRadius);
        p.fillPath(shape, QColor(0, 0, 0, int(std::lround(0.4 * 255))));
        p.setPen(QPen(QBrush(Theme::strokeGradient()), 1));
        p.drawPath(shape);
        if (message_.isEmpty()) return;
        p.setFont(Theme::caption());
        p.setPen(Theme::textSecondary());
        p.drawText(rect(), Qt::AlignCenter, message_);
    }

private:
    QString message_;
};

std::string echoCopiesText(double value) { return fmt::format("{}", std::lround(value)); }
// The value is in seconds and shown in milliseconds: 0.04 becomes "40 ms".
std::string echoSpacingText(double value) { return fmt::format("{} ms", std::lround(value * 1000)); }
std::string echoFadeText(double value) { return ClipInspector::formatPercent(value); }
std::string fadeSecondsText(double value) { return ClipInspector::formatSeconds(value); }

}  // namespace

// --- Tables ----------------------------------------------------------------------------------

std::vector<AnimationEditor::Family> AnimationEditor::presets(bool textClip) {
    // This list fixes the order of the sections, while the presets inside each follow the order of
    // the enum. A family is added even if no preset is left in it.
    std::vector<MotionPresetFamily> order = {MotionPresetFamily::essential, MotionPresetFamily::reveal,
                                             MotionPresetFamily::energetic, MotionPresetFamily::effects};
    if (textClip) order.insert(order.begin(), MotionPresetFamily::letters);
    std::vector<Family> families;
    for (MotionPresetFamily family : order) {
        Family section{family, {}};
        for (MotionPreset preset : allCases<MotionPreset>()) {
            if (getFamily(preset) != family) continue;
            // A range test on the enum's order: a preset declared between letters and count
            // becomes text-only, whatever its family. Reordering the enum changes what other clips
            // are offered.
            const bool lettersOnly = preset >= MotionPreset::letters && preset <= MotionPreset::count;
            if (lettersOnly && !textClip) continue;
            section.presets.push_back(preset);
        }
        families.push_back(std::move(section));
    }
    return families;
}

std::vector<LoopMotion> AnimationEditor::loops(bool textClip) {
    std::vector<LoopMotion> shown;
    for (LoopMotion loop : allCases<LoopMotion>()) {
        if (!textClip && (loop == LoopMotion::wave || loop == LoopMotion::rainbow)) continue;
        shown.push_back(loop);
    }
    return shown;
}

// The side matters only to flicker, iris, neon and the presets that reach the default case; the
// others get one curve for both entrance and exit.
Curve AnimationEditor::defaultCurve(MotionPreset preset, MotionSide side) {
    using P = MotionPreset;
    switch (preset) {
        case P::pop:
        case P::words: return Curve::spring(0.58);
        case P::bounce:
        case P::swing:
        case P::elastic:
        case P::springy: return Curve::spring(0.38);
        case P::flip: return Curve::spring(0.78);
        case P::drop:
        case P::cascade: return Curve::bounce();
        case P::blur:
        case P::letters:
        case P::shimmer: return Curve::bezier(0.33, 1, 0.68, 1);
        case P::wipe: return Curve::bezier(0.83, 0, 0.17, 1);
        case P::rise:
        // The control value 1.56 lies above 1, so the motion runs past its end point and then
        // settles back.
        case P::flipUp: return Curve::bezier(0.34, 1.56, 0.64, 1);
        case P::blurIn: return Curve::bezier(0.22, 1, 0.36, 1);
        case P::flicker:
        case P::iris:
        case P::neon:
            // These three share the exit curve of the default case but enter at an even pace.
            return side == MotionSide::exit ? Curve::bezier(0.7, 0, 0.84, 0) : Curve::linear();
        default:
            return side == MotionSide::exit ? Curve::bezier(0.7, 0, 0.84, 0)
                                            : Curve::bezier(0.16, 1, 0.3, 1);
    }
}

bool AnimationEditor::isTextClip(const Clip& clip) {
    return clip.layer.isTextLayer() || clip.layer.content.is<LayerContent::Caption>();
}

TextStyle AnimationEditor::look(const Clip& clip) {
    if (const auto* text = clip.layer.content.get<LayerContent::Text>()) return text->style;
    if (const auto* caption = clip.layer.content.get<LayerContent::Caption>()) return caption->style;
    return MotionPreview::makeDefaultLook();
}

void AnimationEditor::install() {
    if (InspectorEditors::find("anim")) return;
    InspectorEditors::install(
        "anim", {{}, [](ProjectEditor& editor, const Clip& clip, const LayerEditing&,
                        QWidget* parent) -> InspectorEditor* {
                     return new AnimationEditor(editor, clip, parent);
                 }});
}

// --- AnimationEditor -------------------------------------------------------------------------

UserDefaults& AnimationEditor::defaults() const {
    // The app behind the editor need not be an AppModel; any other kind falls back to the standard
    // defaults, so the setting can still be read and written.
    if (auto* app = dynamic_cast<AppModel*>(&editor_.getApp())) return app->getDefaults();
    return UserDefaults::standard();
}

AnimationEditor::AnimationEditor(ProjectEditor& editor, const Clip& clip, QWidget* parent)
    : InspectorEditor(parent), editor_(editor), clip_(clip) {
    setObjectName(QStringLiteral("animationEditor"));
    // editor_ is a reference and can't be cleared, so refresh, the edit actions and the slider
    // callbacks test isRetired(this) before they use it. A new callback that reaches the editor
    // needs the same test.
    retireWithEditor(this, editor_);
    // With nothing stored yet, the setting counts as on.
    applyToAll_ = defaults().boolean(applyToAllKey).value_or(true);
    Scheduler& scheduler = editor_.getApp().getScheduler();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    phaseControl_ = new SegmentedControl(
        SegmentedControl::titled({QStringLiteral("In"), QStringLiteral("Out"), QStringLiteral("Loop")}), 0,
        [this](int index) { setPhase(static_cast<Phase>(index)); }, this);
    column->addWidget(phaseControl_);

    applyToAllBox_ = new CheckBox(QStringLiteral("Apply to all captions"), this);
    applyToAllBox_->setChecked(applyToAll_);
    // clicked comes from the user's click and not from setChecked, so the setChecked call in
    // setApplyToAll doesn't come back here.
    connect(applyToAllBox_, &QAbstractButton::clicked, this, [this](bool on) { setApplyToAll(on); });
    column->addWidget(applyToAllBox_);

    animate_ = new QuietButton(QStringLiteral("Animate the whole video\u2026"), this);
    animate_->setSymbol("sparkles");
    animate_->setToolTip(QStringLiteral("One look for every clip: quick by rules, or directed by Claude"));
    animate_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(animate_, &QAbstractButton::clicked, this, [this] {
        if (!isRetired(this)) editor_.setShowsAnimate(true);
    });
    column->addWidget(animate_);

    previewBox_ = new AnimationPreviewBox(this);
    auto* previewInset = new QVBoxLayout(previewBox_);
    previewInset->setContentsMargins(animationPreviewInset, animationPreviewInset, animationPreviewInset,
                                     animationPreviewInset);
    preview_ = new MotionPreview(scheduler, previewBox_);
    // The outer radius less the inset, 12 - 6 = 6, keeps the preview's corners parallel to those
    // of the box around it.
    preview_->setCornerRadius(animationPreviewRadius - animationPreviewInset);
    previewInset->addWidget(preview_);
    column->addWidget(previewBox_);

    // The value and range are only a start: showClip puts in the clip's own whenever the row is
    // shown.
    duration_ = new DurationRow(QStringLiteral("Duration"), 0.5, {0.1, 1},
                                [this](double seconds) { setLength(seconds); }, this);
    column->addWidget(duration_);

    grids_ = new QWidget(this);
    gridsColumn_ = new QVBoxLayout(grids_);
    gridsColumn_->setContentsMargins(0, 0, 0, 0);
    gridsColumn_->setSpacing(8);
    column->addWidget(grids_);

    // A lasting place in the column for a card that comes and goes: followCard replaces the card
    // inside it, and the rows below keep their order.
    cardSlot_ = new QWidget(this);
    auto* cardColumn = new QVBoxLayout(cardSlot_);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(cardSlot_);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,23);"));
    column->addWidget(divider);

    motionBlur_ = new SwitchRow(QStringLiteral("Motion blur"),
                                QStringLiteral("Everything that moves blurs like on film (180\u00B0 shutter)."),
                                [this](bool on) { switchMotionBlur(on); }, this);
    column->addWidget(motionBlur_);
    echo_ = new SwitchRow(QStringLiteral("Echo trail"),
                          QStringLiteral("Fading copies follow it as it moves, like After Effects' Echo."),
                          [this](bool on) { switchEcho(on); }, this);
    column->addWidget(echo_);

    echoRows_ = new QWidget(this);
    auto* echoColumn = new QVBoxLayout(echoRows_);
    echoColumn->setContentsMargins(0, 0, 0, 0);
    echoColumn->setSpacing(12);
    // Each of the three echo sliders fills its own slot of EchoChange and leaves the other two
    // empty. With several clips as targets, moving Copies thus names no spacing or fade for them.
    copies_ = new SliderRow(
        QStringLiteral("Copies"), 5, {2, 10},
        [this](double value) {
            if (!isRetired(this)) editClipEcho(editor_, editTargets(), EchoChange{value, {}, {}});
        },
        [] {}, &echoCopiesText, echoRows_);
    spacing_ = new SliderRow(
        QStringLiteral("Spacing"), 0.04, {0.02, 0.15},
        [this](double value) {
            if (!isRetired(this)) editClipEcho(editor_, editTargets(), EchoChange{{}, value, {}});
        },
        [] {}, &echoSpacingText, echoRows_);
    echoFade_ = new SliderRow(
        QStringLiteral("Fade"), 0.6, {0.3, 0.85},
        [this](double value) {
            if (!isRetired(this)) editClipEcho(editor_, editTargets(), EchoChange{{}, {}, value});
        },
        [] {}, &echoFadeText, echoRows_);
    echoColumn->addWidget(copies_);
    echoColumn->addWidget(spacing_);
    echoColumn->addWidget(echoFade_);
    column->addWidget(echoRows_);

    fadeIn_ = new SliderRow(
        QStringLiteral("Fade in"), clip.fadeIn, {0, 3},
        [this](double value) {
            // The bool picks the end of the clip: true for the fade in, false for the fade out
            // below.
            if (!isRetired(this)) setClipFade(editor_, editTargets(), true, value);
        },
        [] {}, &fadeSecondsText, this);
    fadeOut_ = new SliderRow(
        QStringLiteral("Fade out"), clip.fadeOut, {0, 3},
        [this](double value) {
            if (!isRetired(this)) setClipFade(editor_, editTargets(), false, value);
        },
        [] {}, &fadeSecondsText, this);
    column->addWidget(fadeIn_);
    column->addWidget(fadeOut_);

    // Has to come last: showClip uses the controls made above without null checks.
    showClip(clip);
}

void AnimationEditor::refresh(const Clip& clip) {
    if (isRetired(this)) return;
    showClip(clip);
}

void AnimationEditor::setPhase(Phase phase) {
    phase_ = phase;
    phaseControl_->setSelected(static_cast<int>(phase));
    // phase_ must be set before this, since the preview, length, grids and card all follow from
    // it. The clip is the same one, so only what depends on the phase changes.
    showClip(clip_);
}

// Changes no clip. It stores the choice for editors made later and decides which clips the next
// edits reach.
void AnimationEditor::setApplyToAll(bool on) {
    applyToAll_ = on;
    defaults().setBoolean(applyToAllKey, on);
    applyToAllBox_->setChecked(on);
}

std::set<Uuid> AnimationEditor::editTargets() const {
    // The setting stays on while other kinds of clip are shown, so it counts only when this clip
    // is a caption. The actions ask for the targets at the moment of the edit, so nothing here has
    // to track the selection.
    const bool flag = applyToAll_ && clip_.layer.content.is<LayerContent::Caption>();
    return editor_.resolveEditTargets(clip_.id, flag);
}

MotionPreset AnimationEditor::chosenPreset() const {
    switch (phase_) {
        case Phase::entrance: return clip_.motionIn;
        case Phase::exit: return clip_.motionOut;
        // A loop is not a preset; callers read none as nothing chosen and take the loop from
        // clip_.motionLoop.
        case Phase::loop: return MotionPreset::none;
    }
    return MotionPreset::none;
}

std::optional<MotionOptions> AnimationEditor::chosenOptions() const {
    if (phase_ == Phase::loop) return std::nullopt;
    return phase_ == Phase::entrance ? clip_.motionInOptions : clip_.motionOutOptions;
}

void AnimationEditor::choosePreset(MotionPreset preset) {
    // side() gives entrance for the Loop phase, so without the phase test a call made then would
    // change the entrance. setLength has the test for the same reason.
    if (isRetired(this) || phase_ == Phase::loop) return;
    chooseClipMotion(editor_, editTargets(), side(), preset);
}

void AnimationEditor::chooseLoop(LoopMotion loop) {
    if (isRetired(this)) return;
    chooseClipLoop(editor_, editTargets(), loop);
}

void AnimationEditor::setLength(double seconds) {
    if (isRetired(this) || phase_ == Phase::loop) return;
    setClipMotionLength(editor_, editTargets(), side(), seconds);
}

void AnimationEditor::switchEcho(bool on) {
    if (isRetired(this)) return;
    switchClipEcho(editor_, editTargets(), on);
}

void AnimationEditor::switchMotionBlur(bool on) {
    if (isRetired(this)) return;
    // No targets are passed: motion blur is a setting of the montage, read back through
    // isMotionBlurOn and not from the clip.
    setMotionBlur(editor_, "Motion blur", on);
}

QString AnimationEditor::previewMessage() const {
    // The cast holds because the constructor makes previewBox_ an AnimationPreviewBox and nothing
    // replaces it. The header knows it only as a QWidget, since the class is local to this file.
    return static_cast<AnimationPreviewBox*>(previewBox_)->message();
}

std::vector<QString> AnimationEditor::sectionTitles() const {
    std::vector<QString> titles;
    for (QLabel* label : sectionLabels_) titles.push_back(label->text());
    return titles;
}

MotionTile* AnimationEditor::tile(const QString& title) const {
    // Searches the tiles of the current phase by their shown title; the result is null if none
    // matches, and the pointer lasts only until the grids are rebuilt.
    for (MotionTile* t : tiles_) {
        if (t->text() == title) return t;
    }
    return nullptr;
}

void AnimationEditor::buildGrids() {
    const bool textClip = isTextClip(clip_);
    // The key holds just what decides which tiles exist. The chosen preset and the text style are
    // left out because showClip updates them on the tiles in place, so going from one caption to
    // another in the same phase rebuilds nothing.
    const GridKey key{phase_, textClip};
    if (gridKey_ == key) return;
    gridKey_ = key;
    for (MotionTile* t : tiles_) t->hide();
    // takeAt gives up the layout item but not its widget, so each is disposed of separately.
    // deleteLater leaves the widget alive until control is back in the event loop; hiding it first
    // takes it off the screen at once.
    while (QLayoutItem* item = gridsColumn_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // These are bare pointers into the widgets just given up, so they must be dropped before new
    // ones are added.
    tiles_.clear();
    sectionLabels_.clear();
    Scheduler& scheduler = editor_.getApp().getScheduler();
    const TextStyle sampleLook = look(clip_);
    // Makes one three-column grid in a box of its own and adds it to the column. fill runs at
    // once, which is why the callers' lambdas may capture by reference.
    auto addGrid = [&](auto&& fill) {
        auto* box = new QWidget(grids_);
        AdaptiveGrid* grid = AdaptiveGrid::fixed(3, {8, 10}, box);
        fill(box, grid);
        gridsColumn_->addWidget(box);
        box->show();  // made after the editor showed
    };
    if (phase_ == Phase::loop) {
        addGrid([&](QWidget* box, AdaptiveGrid* grid) {
            for (LoopMotion loop : loops(textClip)) {
                auto* t = new MotionTile(animationString(getTitle(loop)), MotionSample::looping(loop),
                                         textClip, sampleLook, scheduler, box);
                // loop is captured by value because the click comes long after this function and
                // its loop variable are gone.
                connect(t, &QAbstractButton::clicked, this, [this, loop] { chooseLoop(loop); });
                grid->addWidget(t);
                tiles_.push_back(t);
            }
        });
        // Loops have no families: they fill one grid without a title, so sectionTitles is empty in
        // this phase.
        return;
    }
    const bool exit = phase_ == Phase::exit;
    for (const Family& family : presets(textClip)) {
        auto* title = makeLabel(animationString(getRawValue(family.family)),
                                makeInterfaceFont(11, QFont::DemiBold), Theme::textSecondary(), grids_);
        title->setContentsMargins(0, 2, 0, 0);
        gridsColumn_->addWidget(title);
        title->show();
        sectionLabels_.push_back(title);
        addGrid([&](QWidget* box, AdaptiveGrid* grid) {
            for (MotionPreset preset : family.presets) {
                const MotionSample sample = exit ? MotionSample::exit(preset) : MotionSample::entrance(preset);
                auto* t = new MotionTile(animationString(getTitle(preset)), sample, textClip, sampleLook,
                                         scheduler, box);
                connect(t, &QAbstractButton::clicked, this, [this, preset] { choosePreset(preset); });
                grid->addWidget(t);
                tiles_.push_back(t);
            }
        });
    }
}

QWidget* AnimationEditor::findAnchor(std::string_view id) const {
    // isHidden asks whether the slot itself was hidden, so the card is found even while a parent
    // of the editor isn't on screen.
    if (id == "tuning" && card_ && !cardSlot_->isHidden()) return card_;
    return nullptr;
}

void AnimationEditor::followCard() {
    const MotionPreset preset = chosenPreset();
    // Nothing to tune. The key goes together with the card, and card_ becomes null because
    // tuningCard and findAnchor hand it out.
    if (phase_ == Phase::loop || preset == MotionPreset::none) {
        cardKey_.reset();
        if (card_) {
            card_->hide();
            card_->deleteLater();
            card_ = nullptr;
        }
        cardSlot_->hide();
        return;
    }
    const CardKey key{phase_, preset, isTextClip(clip_)};
    // The same phase, preset and kind of clip keep the card and only renew its options. A change
    // made in the card can thus come back through refresh without replacing the control in use.
    if (card_ && cardKey_ == key) {
        card_->setOptions(chosenOptions());
        cardSlot_->show();
        return;
    }
    if (card_) {
        card_->hide();
        card_->deleteLater();
    }
    cardKey_ = key;
    // Fixed when the card is made: an old card that waits for deletion after a change of phase
    // still stands for its own side, whereas side() would already give the new one.
    const MotionSide cardSide = side();
    card_ = new MotionTuningCard(
        preset, cardSide, key.textClip, chosenOptions(),
        [this, cardSide](const MotionOptionsEdit& edit) {
            if (!isRetired(this)) editClipMotionOptions(editor_, editTargets(), cardSide, edit);
        },
        [this] {
            if (!isRetired(this)) editor_.endGesture();
        },
        editor_.getApp().getScheduler(), cardSlot_);
    cardSlot_->layout()->addWidget(card_);
    card_->show();
    cardSlot_->show();
}

void AnimationEditor::showClip(const Clip& clip) {
    // First of all, because chosenPreset, chosenOptions, buildGrids and followCard read clip_ and
    // not the parameter.
    clip_ = clip;
    const bool textClip = isTextClip(clip_);
    const bool caption = clip_.layer.content.is<LayerContent::Caption>();
    // With two or more clips selected, an edit reaches the selection, so the choice is offered
    // only for a caption on its own.
    applyToAllBox_->setVisible(caption && editor_.getSelectedClips().size() < 2);

    // The preview box.
    const MotionPreset preset = chosenPreset();
    // A clip without a loop counts as none, so the preview and the tiles below compare against one
    // plain value.
    const LoopMotion loop = clip_.motionLoop.value_or(LoopMotion::none);
    MotionSample sample = MotionSample::entrance(preset);
    if (phase_ == Phase::exit) sample = MotionSample::exit(preset);
    if (phase_ == Phase::loop) sample = MotionSample::looping(loop);
    auto* box = static_cast<AnimationPreviewBox*>(previewBox_);
    if (sample.isEmpty()) {
        box->setMessage(phase_ == Phase::loop ? QStringLiteral("Pick a loop below")
                                              : QStringLiteral("Pick an animation below"));
        preview_->hide();
        preview_->setPlaying(false);
    } else {
        box->setMessage({});
        std::optional<MotionOptions> options = chosenOptions();
        // Options that are all at their defaults are passed as no options, so the preview gets the
        // same input as for a clip that never had any.
        if (options && options->isDefault()) options.reset();
        preview_->setSample(sample, textClip, look(clip_), options);
        preview_->setPlaying(true);
        preview_->show();
    }

    // The length.
    const bool showsLength = phase_ != Phase::loop && preset != MotionPreset::none;
    duration_->setVisible(showsLength);
    if (showsLength) {
        const bool exit = phase_ == Phase::exit;
        // The upper limit depends on the clip and the side. It is set before the value, so that
        // the value meets this clip's range and not that of the clip shown before.
        duration_->setRange({0.1, getMaxMotionDuration(clip_, exit)});
        duration_->setValue(exit ? clip_.getMotionOutDuration() : clip_.getMotionInDuration());
    }

    // The grids and the card.
    buildGrids();
    const TextStyle sampleLook = look(clip_);
    for (MotionTile* t : tiles_) {
        const MotionSample& s = t->sample();
        // The sample's kind says which field counts. preset belongs to the current phase, so a
        // clip that enters with pop and leaves with blur marks pop under In and blur under Out.
        t->setSelected(s.kind == MotionSample::Kind::loop ? s.loop == loop : s.preset == preset);
        // Kept tiles may still carry the style of the clip shown before, because the grid key
        // ignores it.
        t->setLook(textClip, sampleLook);
    }
    followCard();

    // The switches and sliders.
    motionBlur_->setOn(isMotionBlurOn(editor_));
    // Having an echo at all is the on state; there is no separate flag. Without one, the three
    // sliders are hidden and keep their last values.
    echo_->setOn(clip_.echo.has_value());
    echoRows_->setVisible(clip_.echo.has_value());
    if (clip_.echo) {
        copies_->setValue(clip_.echo->count);
        spacing_->setValue(clip_.echo->delay);
        echoFade_->setValue(clip_.echo->decay);
    }
    // The fades are independent of the phase, so they are set on each run, whichever of In, Out or
    // Loop is open.
    fadeIn_->setValue(clip_.fadeIn);
    fadeOut_->setValue(clip_.fadeOut);
}

}  // namespace pelmora
