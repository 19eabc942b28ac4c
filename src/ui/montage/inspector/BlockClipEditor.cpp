/*
 * Builds an animated block's controls once, in the constructor, and afterwards only refills them:
 * refresh stores the new clip and showContent puts its values into the widgets. A control does not
 * keep its own edit. It sends a change holding the one property it stands for to
 * ProjectEditorBlocks::changeSelectedBlocks. The text handlers compare what is typed with clip_,
 * the last clip received, and stay silent while filling_ is set. A picture takes a longer way,
 * from choosePicture through usePictureFile to a coroutine that imports the file and can outlast
 * this view.
 */
#include "ui/montage/inspector/BlockClipEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorBlocks.h"
#include "model/JsonRecord.h"
#include "platform/core/Task.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/InterfaceFonts.h"
#include "ui/kit/Controls.h"
#include "ui/kit/FlowLayout.h"
#include "ui/kit/GrowingTextField.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/EditorGuard.h"

namespace pelmora {

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString blockEditorString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QAbstractButton* plainSmallButton(const QString& title, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setAutoRaise(true);
    button->setFont(Theme::caption());
    QPalette colours = button->palette();
    colours.setColor(QPalette::ButtonText, Theme::textSecondary());
    button->setPalette(colours);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Null when the clip's layer holds something other than a block, so callers test the result before
// using it.
const BlockContent* blockOf(const Clip& clip) { return clip.layer.content.get<LayerContent::Block>(); }

// The parameters are taken by value because they must live in the coroutine's frame across the
// suspension; references could dangle once usePictureFile has returned. The shared pointer keeps
// the editor object in memory during the import, and the QPointer turns null if the app model is
// destroyed.
Task<void> runBlockPicture(QPointer<AppModel> app, std::shared_ptr<ProjectEditor> editor,
                           std::filesystem::path file) {
    if (!app) co_return;
    // Made before the suspension: GCC 12 cannot keep a braced list across one.
    std::vector<std::filesystem::path> files;
    files.push_back(std::move(file));
    QPointer<MediaLibrary> library(&app->getLibrary());
    const std::vector<Asset> imported =
        co_await MediaLibrary::importFilesOffMain(library, std::move(files), AssetOrigin::imported());
    // The import may end after the app has gone or another project has been opened, so the picture
    // is used only if this same editor is still alive and current. The test of app comes first
    // because getEditor is called through it.
    if (!app || !editor || !editor->isAlive() || app->getEditor() != editor.get()) co_return;
    // An empty result is a failed import; a first asset of another kind was imported but cannot
    // serve as a picture. Both end in the same toast and leave the blocks unchanged.
    if (imported.empty() || imported.front().kind != AssetKind::image) {
        app->showToast(BlockClipEditor::pictureFailed, Toast::Style::error);
        co_return;
    }
    const Uuid picture = imported.front().id;
    // No targets are passed, so the picture goes to the blocks selected when the import ends,
    // which may differ from those selected when the file was chosen.
    ProjectEditorBlocks::changeSelectedBlocks(*editor, "Block picture", false,
                                              {.imageID = std::optional<Uuid>(picture)});
}

}  // namespace

// The kind itself is always in its own family, since it matches itself. A family of one therefore
// means there is no other look to offer, and the constructor then leaves out the "Look" section.
std::vector<BlockKind> BlockClipEditor::lookFamily(BlockKind kind) {
    std::vector<BlockKind> family;
    for (BlockKind other : allCases<BlockKind>())
        if (getGroup(other) == getGroup(kind) && getFields(other) == getFields(kind))
            family.push_back(other);
    return family;
}

// Asked once, while the controls are built, to decide whether the picture row exists at all.
bool BlockClipEditor::takesPicture(BlockKind kind) {
    return kind == BlockKind::follow || kind == BlockKind::notification || kind == BlockKind::comment;
}

BlockClipEditor::BlockClipEditor(ProjectEditor& editor, const Clip& clip, QWidget* parent)
    : InspectorEditor(parent), editor_(editor), clip_(clip) {
    setObjectName(QStringLiteral("blockClipEditor"));
    retireWithEditor(this, editor_);
    // Without a block the view stays empty: no layout is made and the widget pointers remain null,
    // which is why showContent tests many of them before use.
    const BlockContent* block = blockOf(clip);
    if (!block) return;
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    fieldsBox_ = new QWidget(this);
    auto* fieldRows = new QVBoxLayout(fieldsBox_);
    fieldRows->setContentsMargins(0, 0, 0, 0);
    fieldRows->setSpacing(12);
    // fieldKeys_, fields_ and labels_ grow together in this loop, so one index means the same
    // field in all three. showContent relies on that to put each text in its own box.
    for (BlockField field : getFields(block->kind)) {
        auto* row = new QVBoxLayout;
        row->setSpacing(3);
        QLabel* label = makeLabel(blockEditorString(getTitle(field)), Theme::micro(),
                                  Theme::textSecondary(), fieldsBox_);
        // The body is given 2 to 5 lines and wraps; every other field stays on a single line
        // without wrapping.
        const bool body = field == BlockField::body;
        auto* text = new GrowingTextField(body ? GrowingTextField::Lines{2, 5} : GrowingTextField::Lines{1, 1},
                                          fieldsBox_);
        text->setFont(makeInterfaceFont(13));
        text->setInsets(10, 7);
        text->setBackdrop(0.05, 9);
        if (!body) text->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Filled before textChanged is connected, so the first text is not sent back to the editor
        // as an edit.
        text->setPlainText(QString::fromStdString(block->getText(field)));
        // An owned string that the handler copies, so it does not depend on storage held
        // elsewhere.
        const std::string key(getRawValue(field));
        connect(text, &QPlainTextEdit::textChanged, this, [this, text, field, key] {
            // Tells typing from refilling: showContent raises filling_ while it writes to the
            // fields, and those writes must not come back as edits.
            if (filling_ || isRetired(this)) return;
            const BlockContent* shown = blockOf(clip_);
            const std::string typed = text->toPlainText().toStdString();
            // A signal that leaves the text as the clip already has it is no edit. With "H" in
            // clip_, typing "Hi" sends "Hi"; once refresh has brought "Hi" back, a further signal
            // with the same text sends nothing.
            if (shown && typed == shown->getText(field)) return;
            ProjectEditorBlocks::changeSelectedBlocks(editor_, "Block text", true, {.texts = {{key, typed}}});
        });
        row->addWidget(label);
        row->addWidget(text);
        fieldRows->addLayout(row);
        fieldKeys_.push_back(field);
        fields_.push_back(text);
        labels_.push_back(label);
    }
    stack->addWidget(fieldsBox_);

    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(makeLabel(QStringLiteral("Colour"), Theme::body(), Theme::textSecondary(), this));
    // A block without an accent of its own shows its kind's default in the well.
    well_ = new ColorWell(
        block->accent.value_or(getDefaultAccent(block->kind)),
        [this](RGBA colour) {
            ProjectEditorBlocks::changeSelectedBlocks(editor_, "Block colour", true,
                                                      {.accent = std::optional<RGBA>(colour)});
        },
        true, this);
    colourRow->addWidget(well_);
    colourRow->addStretch(1);
    ownColour_ = plainSmallButton(QStringLiteral("Its own colour"), this);
    connect(ownColour_, &QAbstractButton::clicked, this, [this] {
        // The accent is given explicitly as an empty optional, which takes the block's own colour
        // away; leaving the member out, as the other edits do, leaves the accent alone. After the
        // next refresh the well shows the kind's default and this button hides.
        ProjectEditorBlocks::changeSelectedBlocks(editor_, "Block colour", false,
                                                  {.accent = std::optional<RGBA>()});
    });
    colourRow->addWidget(ownColour_);
    stack->addLayout(colourRow);

    if (takesPicture(block->kind)) {
        pictureRow_ = new QWidget(this);
        auto* row = new QHBoxLayout(pictureRow_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* button = new QuietButton(QStringLiteral("Add a picture"), pictureRow_);
        button->setSymbol("person.crop.circle");
        picture_ = button;
        connect(picture_, &QAbstractButton::clicked, this, [this] { choosePicture(); });
        row->addWidget(picture_);
        remove_ = plainSmallButton(QStringLiteral("Remove"), pictureRow_);
        connect(remove_, &QAbstractButton::clicked, this, [this] {
            // As with the colour, the explicit empty optional removes the picture instead of
            // leaving it unchanged.
            ProjectEditorBlocks::changeSelectedBlocks(editor_, "Block picture", false,
                                                      {.imageID = std::optional<Uuid>()});
        });
        row->addWidget(remove_);
        row->addStretch(1);
        stack->addWidget(pictureRow_);
    }

    family_ = lookFamily(block->kind);
    if (family_.size() >= 2) {
        lookSection_ = new QWidget(this);
        auto* look = new QVBoxLayout(lookSection_);
        look->setContentsMargins(0, 0, 0, 0);
        look->setSpacing(12);
        look->addWidget(new SectionTitle(QStringLiteral("Look"), std::nullopt, lookSection_));
        auto* chipBox = new QWidget(lookSection_);
        auto* flow = new FlowLayout(6, chipBox);
        // chips_ follows the order of family_, and showContent pairs them by index. With a family
        // of one no chip is made, so its loop has nothing to do.
        for (BlockKind kind : family_) {
            auto* chip = new Chip(blockEditorString(getTitle(kind)), kind == block->kind, [this, kind] {
                ProjectEditorBlocks::changeSelectedBlocks(editor_, "Block look", false, {.kind = kind});
            }, chipBox);
            flow->addWidget(chip);
            chips_.push_back(chip);
        }
        look->addWidget(chipBox);
        stack->addWidget(lookSection_);
    }
    QLabel* noteLabel = makeLabel(QString::fromUtf8(note), Theme::caption(), Theme::textSecondary(), this);
    noteLabel->setWordWrap(true);
    stack->addWidget(noteLabel);
    showContent(*block);
}

// clip_ is replaced before the fields are refilled, so the text handlers compare with the new
// clip. If the new clip holds no block, the controls keep what they last showed.
void BlockClipEditor::refresh(const Clip& clip) {
    clip_ = clip;
    if (const BlockContent* block = blockOf(clip)) showContent(*block);
}

void BlockClipEditor::showContent(const BlockContent& block) {
    // With two or more clips selected the texts are hidden, since typing in one would write the
    // same text to every selected block.
    if (fieldsBox_) fieldsBox_->setVisible(editor_.getSelectedClips().size() <= 1);
    filling_ = true;
    // The field being typed in is left alone, because resetting its text would disturb the cursor
    // under the user's hands.
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (!fields_[i]->hasFocus())
            fields_[i]->setTextQuietly(QString::fromStdString(block.getText(fieldKeys_[i])));
    filling_ = false;
    if (well_) well_->setColor(block.accent.value_or(getDefaultAccent(block.kind)));
    if (ownColour_) ownColour_->setVisible(block.accent.has_value());
    if (picture_)
        picture_->setText(block.imageID ? QStringLiteral("Change the picture")
                                        : QStringLiteral("Add a picture"));
    if (remove_) remove_->setVisible(block.imageID.has_value());
    for (std::size_t i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(family_[i] == block.kind);
}

void BlockClipEditor::choosePicture() {
    OpenPanelRequest request;
    request.title = "Choose a picture";
    request.filters = {"Pictures (*.png *.jpg *.jpeg *.heic *.webp *.gif *.bmp *.tif *.tiff)"};
    // The panel may answer after this view has been destroyed, so the callback holds a guarded
    // pointer instead of this. An empty list means nothing was chosen.
    const QPointer<BlockClipEditor> view(this);
    Desktop::chooseFiles(window(), request, [view](std::vector<std::filesystem::path> files) {
        if (files.empty() || !view || isRetired(view)) return;
        view->usePictureFile(files.front());
    });
}

void BlockClipEditor::usePictureFile(const std::filesystem::path& file) {
    // The import needs the AppModel's library and shared editor; under any other kind of app the
    // call does nothing.
    auto* app = dynamic_cast<AppModel*>(&editor_.getApp());
    if (!app) return;
    startTask(runBlockPicture(QPointer<AppModel>(app), app->shareEditor(), file));
}

}  // namespace pelmora
