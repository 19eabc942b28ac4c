/*
 * Shows a text clip's words and style in controls and turns what the user does in them into edits.
 * Values come down through refresh and showContent, which copy the clip's content into the
 * controls. Changes go up in three ways: typed words through setSelectedClipsText, pickers and
 * style chips through `editing_.edit`, sliders and colour wells through `editing_.live`. clip_
 * holds the clip last shown, and typed words are compared with it before an edit is made.
 */
#include "ui/montage/inspector/TextClipEditor.h"

#include <cmath>

#include <fmt/format.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorClipTexts.h"
#include "editor/TextChanges.h"
#include "model/JsonRecord.h"
#include "ui/design/TextPresets.h"
#include "ui/kit/Controls.h"
#include "ui/kit/GrowingTextField.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/EditorGuard.h"
#include "ui/shell/AdaptiveGrid.h"
#include "ui/kit/PagePicker.h"

namespace pelmora {

namespace {

QString textEditorString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Starts from a plain TextContent and overrides only weight and size, so the other style values
// are the model's own defaults.
TextContent TextClipEditor::defaultContent() {
    TextContent content;
    TextStyle& style = content.style;
    style.weight = FontWeight::black;
    style.size = 140;
    return content;
}

// Returns a copy, never nothing: a layer holding other content falls back to defaultContent, so
// the constructor and showContent need no separate empty state.
TextContent TextClipEditor::shownContent(const Clip& clip) {
    if (const TextContent* content = clip.layer.content.get<LayerContent::Text>()) return *content;
    return defaultContent();
}

// The cast drops the fraction, so 139.9 reads 139.
std::string TextClipEditor::formatSize(double value) {
    return std::to_string(static_cast<long long>(value));
}

// Rounds where formatSize cuts: 0.128 becomes 12.8 and reads 13.
std::string TextClipEditor::formatOutline(double value) {
    return std::to_string(static_cast<long long>(std::lround(value * 100)));
}

// TextChanges::applyLook returns a function; here it runs at once on one layer, while the chips
// hand the same function to `editing_.edit`.
void TextClipEditor::applyLook(std::string_view presetID, Layer& layer) {
    TextChanges::applyLook(presetID)(layer);
}

TextClipEditor::TextClipEditor(ProjectEditor& editor, const Clip& clip, LayerEditing editing,
                               QWidget* parent)
    : InspectorEditor(parent), editor_(editor), clip_(clip), editing_(std::move(editing)) {
    setObjectName(QStringLiteral("textClipEditor"));
    retireWithEditor(this, editor_);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    const TextContent content = shownContent(clip);

    text_ = new GrowingTextField({2, 6}, this);
    text_->setPlaceholderText(QStringLiteral("Text"));
    text_->setFont(Theme::body());
    text_->setInsets(10, 10);
    text_->setBackdrop(0.06, 8);
    text_->setPlainText(QString::fromStdString(content.text));
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        // filling_ is true only while refresh writes the field, so that write isn't taken for
        // typing.
        if (filling_ || isRetired(this)) return;
        const std::string typed = text_->toPlainText().toStdString();
        if (typed == shownContent(clip_).text) return;
        setSelectedClipsText(editor_, typed);
    });
    stack->addWidget(text_);

    font_ = new PagePicker(this);
    for (std::string_view family : fontFamilies()) font_->addItem(textEditorString(family));
    // `activated` fires for the user's choice and not for setCurrentIndex, so showContent can move
    // the picker without causing an edit.
    connect(font_, &QComboBox::activated, this, [this](int index) {
        if (!editing_.edit || index < 0) return;
        editing_.edit("Font", TextChanges::setFont(font_->itemText(index).toStdString()));
    });
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(makeLabel(QStringLiteral("Font"), Theme::body(), Theme::textPrimary(), this));
    fontRow->addWidget(font_, 1);
    stack->addLayout(fontRow);

    size_ = new SliderRow(
        QStringLiteral("Size"), content.style.size, {12, 400},
        [this](double value) {
            if (!editing_.live) return;
            editing_.live("Size", TextChanges::setSize(value));
        },
        [] {}, formatSize, this);
    stack->addWidget(size_);

    auto* colours = new QHBoxLayout;
    colours->addWidget(makeLabel(QStringLiteral("Color"), Theme::body(), Theme::textSecondary(), this));
    fill_ = new ColorWell(
        content.style.fill.getSolidColor(),
        [this](RGBA colour) {
            if (!editing_.live) return;
            editing_.live("Color", TextChanges::setFill(colour));
        },
        true, this);
    colours->addWidget(fill_);
    colours->addStretch(1);
    colours->addWidget(makeLabel(QStringLiteral("Outline"), Theme::body(), Theme::textSecondary(), this));
    // A style without a stroke colour shows the default outline colour.
    outline_ = new ColorWell(
        content.style.strokeColor.value_or(TextChanges::defaultOutlineColor),
        [this](RGBA colour) {
            if (!editing_.live) return;
            editing_.live("Outline", TextChanges::setOutlineColor(colour));
        },
        true, this);
    colours->addWidget(outline_);
    stack->addLayout(colours);

    outlineWidth_ = new SliderRow(
        QStringLiteral("Outline width"), content.style.strokeWidth, {0, 0.2},
        [this](double value) {
            if (!editing_.live) return;
            editing_.live("Outline", TextChanges::setOutlineWidth(value));
        },
        [] {}, formatOutline, this);
    stack->addWidget(outlineWidth_);

    weight_ = new PagePicker(this);
    // Items are added in allCases order, so a row's index is also the index into allCases; the
    // handler below and showContent both depend on that.
    for (FontWeight weight : allCases<FontWeight>()) weight_->addItem(textEditorString(getTitle(weight)));
    connect(weight_, &QComboBox::activated, this, [this](int index) {
        if (!editing_.edit || index < 0) return;
        const FontWeight weight = allCases<FontWeight>()[static_cast<std::size_t>(index)];
        editing_.edit("Weight", TextChanges::setWeight(weight));
    });
    auto* weightRow = new QHBoxLayout;
    weightRow->addWidget(makeLabel(QStringLiteral("Weight"), Theme::body(), Theme::textPrimary(), this));
    weightRow->addWidget(weight_, 1);
    stack->addLayout(weightRow);

    stack->addWidget(new SectionTitle(QStringLiteral("Styles"), std::nullopt, this));
    auto* chipBox = new QWidget(this);
    auto* grid = AdaptiveGrid::adaptive(90, {6, 6}, chipBox);
    for (const TextEffectPreset& preset : TextEffectPreset::all()) {
        // The chip's callback outlives this loop, so it captures its own copy of the id.
        const std::string id(preset.id);
        auto* chip = new Chip(textEditorString(preset.name), false, [this, id] {
            if (!editing_.edit) return;
            editing_.edit("Style", TextChanges::applyLook(id));
        }, chipBox);
        grid->addWidget(chip);
        chips_.push_back(chip);
    }
    stack->addWidget(chipBox);
    // The font, the weight and the text field's visibility have no starting value above; this call
    // sets them.
    showContent(clip);
}

void TextClipEditor::refresh(const Clip& clip) {
    // Compared before clip_ is replaced, or the two ids would always match.
    const bool otherClip = clip.id != clip_.id;
    clip_ = clip;
    // A focused field of the same clip is left as it is, so an edit landing while the user types
    // doesn't replace the words; another clip's words go in even when the field has the focus.
    if (otherClip || !text_->hasFocus()) {
        // A clip switch fills the field without an edit.
        filling_ = true;
        text_->setTextQuietly(QString::fromStdString(shownContent(clip).text));
        filling_ = false;
    }
    showContent(clip);
}

void TextClipEditor::showContent(const Clip& clip) {
    const TextContent content = shownContent(clip);
    text_->setVisible(editor_.getSelectedClips().size() <= 1);
    // findText gives -1 for a family that isn't in the list, and setCurrentIndex(-1) leaves the
    // picker empty instead of showing a wrong font.
    const int font = font_->findText(QString::fromStdString(content.style.fontName));
    font_->setCurrentIndex(font);
    size_->setValue(content.style.size);
    fill_->setColor(content.style.fill.getSolidColor());
    outline_->setColor(content.style.strokeColor.value_or(TextChanges::defaultOutlineColor));
    outlineWidth_->setValue(content.style.strokeWidth);
    const auto weights = allCases<FontWeight>();
    for (std::size_t i = 0; i < weights.size(); ++i)
        if (weights[i] == content.style.weight) weight_->setCurrentIndex(static_cast<int>(i));
}

}  // namespace pelmora
