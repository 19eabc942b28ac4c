/*
 * Shows one caption clip's style, position and words, and sends each change to the caption clips
 * that editTargets names at that moment. Most style controls fill one member of a
 * CaptionStyleChange and go through editCaptions; look, position, words per caption and key words
 * have editor calls of their own. Nothing is kept in the controls: refresh stores the clip, passes
 * it to the two child editors and lets showContent refill the rest. applyToAll_ is the one setting
 * held here, read from the user defaults before the controls that need it are built.
 */
#include "ui/montage/inspector/CaptionClipEditor.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorCaptionStyle.h"
#include "editor/ProjectEditorCaptions.h"
#include "platform/defaults/UserDefaults.h"
#include "ui/design/TextPresets.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Stepper.h"
#include "ui/kit/Switch.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/inspector/BehindSubjectToggle.h"
#include "ui/montage/inspector/CaptionWordsEditor.h"
#include "ui/shell/AdaptiveGrid.h"
#include "ui/kit/PagePicker.h"

namespace pelmora {

namespace {

// The order here is the order of the chips, and showContent matches looks_ to this array by index.
constexpr CaptionPreset captionEditorLooks[] = {
    CaptionPreset::karaoke, CaptionPreset::pop,  CaptionPreset::box,
    CaptionPreset::clean,   CaptionPreset::bounce, CaptionPreset::pill,
    CaptionPreset::neon,    CaptionPreset::gradient, CaptionPreset::slam};

QString captionEditorString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const CaptionContent* captionContentOf(const Clip& clip) {
    return clip.layer.content.get<LayerContent::Caption>();
}

QLabel* mutedBodyLabel(const QString& text, QWidget* parent) {
    return makeLabel(text, Theme::body(), Theme::textSecondary(), parent);
}

}  // namespace

// Until the user has made a choice, edits reach all captions.
bool CaptionClipEditor::readApplyToAll(UserDefaults& defaults) {
    return defaults.boolean(applyToAllKey).value_or(true);
}

QString CaptionClipEditor::reachText(std::size_t count) {
    return QStringLiteral("What you change here goes to the %1 captions selected.").arg(count);
}

// 0 gives the message that no word stands out, 1 gives "1 key word lit" and 3 gives "3 key words
// lit".
std::string CaptionClipEditor::keyWordsToast(int count) {
    if (count < 1) return noWordStandsOut;
    return std::to_string(count) + (count == 1 ? " key word lit" : " key words lit");
}

// Turns a fraction into a whole percentage, rounding halves up: 0.875 becomes "88 %".
std::string CaptionClipEditor::formatPosition(double value) {
    return std::to_string(static_cast<long long>(std::lround(value * 100))) + " %";
}

// Both the reading and the writing of the "apply to all" choice go through here, so they use the
// same store: the app model's when there is one, else the standard one.
UserDefaults& CaptionClipEditor::defaults() const {
    if (auto* app = dynamic_cast<AppModel*>(&editor_.getApp())) return app->getDefaults();
    return UserDefaults::standard();
}

CaptionClipEditor::CaptionClipEditor(ProjectEditor& editor, const Clip& clip, QWidget* parent)
    : InspectorEditor(parent), editor_(editor), clip_(clip) {
    setObjectName(QStringLiteral("captionClipEditor"));
    retireWithEditor(this, editor_);
    const CaptionContent* caption = captionContentOf(clip);
    // A clip without a caption leaves the view empty and reach_ null; refresh tests reach_ to know
    // that the controls were never built.
    if (!caption) return;
    // Read first because the switch and the "Behind the subject" toggle below both take the value
    // when they are made.
    applyToAll_ = readApplyToAll(defaults());
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    reach_ = makeLabel({}, Theme::caption(), Theme::textSecondary(), this);
    reach_->setWordWrap(true);
    stack->addWidget(reach_);
    applyToAllSwitch_ = new Switch(QStringLiteral("Apply to all captions"), applyToAll_,
                                   [this](bool on) { setApplyToAll(on); }, Switch::Size::small, this);
    stack->addWidget(applyToAllSwitch_);

    behind_ = new BehindSubjectToggle(editor_, clip, applyToAll_, this);
    stack->addWidget(behind_);

    stack->addWidget(new SectionTitle(QStringLiteral("Look"), std::nullopt, this));
    auto* lookBox = new QWidget(this);
    auto* lookGrid = AdaptiveGrid::adaptive(80, {6, 6}, lookBox);
    for (CaptionPreset look : captionEditorLooks) {
        auto* chip = new Chip(captionEditorString(getTitle(look)), look == caption->preset,
                              [this, look] { chooseLook(look); }, lookBox);
        lookGrid->addWidget(chip);
        looks_.push_back(chip);
    }
    stack->addWidget(lookBox);

    auto* colours = new QHBoxLayout;
    colours->setSpacing(6);
    activeLabel_ = mutedBodyLabel({}, this);
    colours->addWidget(activeLabel_);
    // The change names only the colour, so the other style values of the targets stay as they are.
    // The colour wells and the size slider send their edits as live ones; the font and the
    // uppercase switch do not.
    activeWell_ = new ColorWell(caption->activeColor, [this](RGBA colour) {
        CaptionStyleChange change;
        change.activeColor = colour;
        editCaptions(change, true);
    }, true, this);
    colours->addWidget(activeWell_);
    colours->addStretch(1);
    plateBox_ = new QWidget(this);
    auto* plate = new QHBoxLayout(plateBox_);
    plate->setContentsMargins(0, 0, 0, 0);
    plate->setSpacing(6);
    plate->addWidget(mutedBodyLabel(QStringLiteral("Plate"), plateBox_));
    // Black only gives the well a starting value when the caption has no plate; showContent hides
    // the whole box in that case.
    plateWell_ = new ColorWell(caption->style.highlight.value_or(RGBA{0, 0, 0, 1}), [this](RGBA colour) {
        CaptionStyleChange change;
        change.plateColor = colour;
        editCaptions(change, true);
    }, true, plateBox_);
    plate->addWidget(plateWell_);
    plate->addStretch(1);
    colours->addWidget(plateBox_, 1);
    colours->addWidget(mutedBodyLabel(QStringLiteral("Text"), this));
    textWell_ = new ColorWell(caption->style.fill.getSolidColor(), [this](RGBA colour) {
        CaptionStyleChange change;
        change.textColor = colour;
        editCaptions(change, true);
    }, true, this);
    colours->addWidget(textWell_);
    stack->addLayout(colours);

    stepper_ = new Stepper(1, 1, 12, [this](int words) { applyWordsPerCaption(words); }, this);
    stack->addWidget(stepper_);

    font_ = new PagePicker(this);
    for (std::string_view family : fontFamilies()) font_->addItem(captionEditorString(family));
    // Qt sends activated only when the user picks an entry, not on setCurrentIndex, so showContent
    // can select the font without causing an edit.
    connect(font_, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        CaptionStyleChange change;
        change.fontName = font_->itemText(index).toStdString();
        editCaptions(change, false);
    });
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(makeLabel(QStringLiteral("Font"), Theme::body(), Theme::textPrimary(), this));
    fontRow->addWidget(font_, 1);
    stack->addLayout(fontRow);

    size_ = new SliderRow(
        QStringLiteral("Size"), caption->style.size, {20, 200},
        [this](double value) {
            CaptionStyleChange change;
            change.size = value;
            editCaptions(change, true);
        },
        [] {}, [](double value) { return std::to_string(static_cast<long long>(std::lround(value))); },
        this);
    stack->addWidget(size_);

    uppercase_ = new Switch(QStringLiteral("Uppercase"), caption->style.uppercase, [this](bool on) {
        CaptionStyleChange change;
        change.uppercase = on;
        editCaptions(change, false);
    }, Switch::Size::small, this);
    stack->addWidget(uppercase_);

    // The position is looked up by clip id through the editor instead of being read from the
    // caption's style, and is written back by its own call.
    position_ = new SliderRow(
        QStringLiteral("Position on screen"), captionPositionOf(editor_, clip.id), {0.1, 0.95},
        [this](double value) {
            // This handler does not pass through editCaptions, so it makes the retirement check
            // itself.
            if (isRetired(this)) return;
            setCaptionPosition(editor_, editTargets(), value, true);
        },
        [] {}, formatPosition, this);
    stack->addWidget(position_);

    stack->addWidget(new SectionTitle(QStringLiteral("Key words"), std::nullopt, this));
    QLabel* keyHint = makeLabel(
        QStringLiteral("The word that carries a caption stays lit for as long as the caption shows."),
        Theme::caption(), Theme::textSecondary(), this);
    keyHint->setWordWrap(true);
    stack->addWidget(keyHint);
    auto* keyRow = new QHBoxLayout;
    keyRow->setSpacing(8);
    auto* pick = new QuietButton(QStringLiteral("Pick them"), this);
    pick->setSymbol("sparkles");
    pick->setObjectName(QStringLiteral("pickKeyWords"));
    connect(pick, &QAbstractButton::clicked, this, [this] { pickKeyWords(); });
    keyRow->addWidget(pick);
    auto* clear = new QuietButton(QStringLiteral("Clear"), this);
    clear->setObjectName(QStringLiteral("clearKeyWords"));
    clear->setFont(Theme::caption());
    connect(clear, &QAbstractButton::clicked, this, [this] { clearKeyWordMarks(); });
    keyRow->addWidget(clear);
    keyRow->addStretch(1);
    stack->addLayout(keyRow);

    // The words belong to this one clip, so they sit in a box of their own that showContent can
    // hide when several clips are selected.
    wordsSection_ = new QWidget(this);
    auto* wordsColumn = new QVBoxLayout(wordsSection_);
    wordsColumn->setContentsMargins(0, 0, 0, 0);
    wordsColumn->setSpacing(12);
    wordsTitle_ = new SectionTitle({}, std::nullopt, wordsSection_);
    wordsColumn->addWidget(wordsTitle_);
    words_ = new CaptionWordsEditor(editor_, clip, *caption, wordsSection_);
    wordsColumn->addWidget(words_);
    stack->addWidget(wordsSection_);
    // Comes last because showContent uses nearly all the widgets made above without testing them
    // for null.
    showContent(*caption);
}

// clip_ is stored first, since showContent asks for the position by clip_.id.
void CaptionClipEditor::refresh(const Clip& clip) {
    clip_ = clip;
    const CaptionContent* caption = captionContentOf(clip);
    if (!caption || !reach_) return;
    behind_->refresh(clip);
    words_->refresh(clip, *caption);
    showContent(*caption);
}

// From two selected clips on, the selection itself decides how far an edit reaches. The sentence
// naming the count then takes the place of the "apply to all" switch, and the word list is hidden.
void CaptionClipEditor::showContent(const CaptionContent& caption) {
    const std::size_t selected = editor_.getSelectedClips().size();
    const bool multi = selected >= 2;
    reach_->setVisible(multi);
    if (multi) reach_->setText(reachText(selected));
    applyToAllSwitch_->setVisible(!multi);
    applyToAllSwitch_->setOn(applyToAll_);
    for (std::size_t i = 0; i < looks_.size(); ++i)
        looks_[i]->setSelected(captionEditorLooks[i] == caption.preset);
    // Only the pill look has a plate to colour, and only when a highlight is set. The same look
    // also changes the name of the active colour to "Said".
    const bool pill = caption.preset == CaptionPreset::pill;
    activeLabel_->setText(pill ? QStringLiteral("Said") : QStringLiteral("Active word"));
    activeWell_->setColor(caption.activeColor);
    plateBox_->setVisible(pill && caption.style.highlight.has_value());
    if (caption.style.highlight) plateWell_->setColor(*caption.style.highlight);
    textWell_->setColor(caption.style.fill.getSolidColor());
    // Limited to the stepper's top value before narrowing to int. The label still tells the stored
    // number: a caption with 20 words per line puts the stepper at 12 but reads "At most 20 words
    // per caption".
    stepper_->setValue(static_cast<int>(std::min<std::int64_t>(caption.wordsPerLine, 12)));
    if (caption.showsWhole == true) {
        stepper_->setLabel(QStringLiteral("Each subtitle shown whole"));
        stepper_->setToolTip(QStringLiteral("Step down to show a few words at a time instead"));
    } else {
        stepper_->setLabel(QStringLiteral("At most %1 words per caption").arg(caption.wordsPerLine));
        stepper_->setToolTip(QStringLiteral("How many words are on screen at once"));
    }
    // A font that is not in the list gives index -1, which leaves the picker with no entry
    // selected instead of a wrong one.
    font_->setCurrentIndex(font_->findText(QString::fromStdString(caption.style.fontName)));
    size_->setValue(caption.style.size);
    uppercase_->setOn(caption.style.uppercase);
    position_->setValue(captionPositionOf(editor_, clip_.id));
    wordsSection_->setVisible(!multi);
    wordsTitle_->titleLabel()->setText(QStringLiteral("Words (%1)").arg(caption.words.size()));
}

// Keeps the choice for this view and for later ones. The clips are not touched; only the reach of
// the next edits changes.
void CaptionClipEditor::setApplyToAll(bool on) {
    applyToAll_ = on;
    defaults().setBoolean(applyToAllKey, on);
    applyToAllSwitch_->setOn(on);
    // The switch "Behind the subject" reaches as far as the other edits.
    auto* fresh = new BehindSubjectToggle(editor_, clip_, on, this);
    // The toggle receives its reach only through its constructor, so a new one takes its place in
    // the layout. replaceWidget hands back the old layout item, which the caller must delete; the
    // old widget is not deleted with it.
    delete layout()->replaceWidget(behind_, fresh);
    behind_->hide();
    // Deleted later, so that events still under way for the old toggle can finish. It is hidden at
    // once because it remains a child of this view until then.
    behind_->deleteLater();
    behind_ = fresh;
}

// Worked out afresh for each edit, so a selection or switch changed since the last one counts
// immediately.
std::set<Uuid> CaptionClipEditor::editTargets() const {
    return editor_.resolveEditTargets(clip_.id, applyToAll_);
}

// The shared way out for style edits: it drops calls that arrive after the editor has retired and
// adds the current targets.
void CaptionClipEditor::editCaptions(const CaptionStyleChange& change, bool live) {
    if (isRetired(this)) return;
    editCaptionStyle(editor_, editTargets(), change, live);
}

void CaptionClipEditor::chooseLook(CaptionPreset look) {
    if (isRetired(this)) return;
    setCaptionLook(editor_, look, editTargets());
}

// Uses the track-wide call when the edit is meant for every caption of the clip's track, and a
// style change on the targets otherwise. On a track of three captions, targeting all three takes
// the first way and two of them the second. A lone caption takes the first only with "apply to
// all" on.
void CaptionClipEditor::applyWordsPerCaption(int words) {
    if (isRetired(this)) return;
    const int n = std::clamp(words, 1, 12);
    const std::set<Uuid> targets = editTargets();
    const Timeline& timeline = editor_.getProject().timeline;
    // A clip that is no longer on the timeline has no track to compare with and falls through to
    // the style change.
    if (const std::optional<ClipLocation> at = timeline.locateClip(clip_.id)) {
        const Track& track = timeline.tracks[at->trackIndex];
        std::set<Uuid> trackCaptions;
        // Other clips on the track are left out, as they would make the comparison with the
        // targets fail.
        for (const Clip& clip : track.clips)
            if (captionContentOf(clip)) trackCaptions.insert(clip.id);
        if (trackCaptions == targets && (trackCaptions.size() > 1 || applyToAll_)) {
            setWordsPerCaption(editor_, track.id, n);
            return;
        }
    }
    CaptionStyleChange change;
    change.wordsPerLine = n;
    editCaptions(change, false);
}

// The number of words marked decides the toast, so finding none is reported too.
void CaptionClipEditor::pickKeyWords() {
    if (isRetired(this)) return;
    const int count = markKeyWords(editor_, editTargets());
    editor_.getApp().showToast(keyWordsToast(count), Toast::Style::info);
}

void CaptionClipEditor::clearKeyWordMarks() {
    if (isRetired(this)) return;
    const std::set<Uuid> targets = editTargets();
    // With nothing to clear, the editor is not called at all.
    if (targets.empty()) return;
    clearKeyWords(editor_, CaptionNames::keyWords, targets);
}

}  // namespace pelmora
