/*
 * Builds the side panel's controls and connects them to operations on the editor, the brand kit
 * and the application model. The saved colours are never kept here: followPalette reads them from
 * the project at construction and again whenever the project field settles, so changes made
 * elsewhere show up too. Adding a QR code is the one action that runs as a task, with the picture
 * made on a worker; it shares the editor and the counter of pending jobs so that both outlast the
 * panel if needed.
 */
#include "ui/design/AppsPanel.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectPalette.h"
#include "platform/core/Task.h"
#include "render/AssetImageCache.h"
#include "render/PaletteExtraction.h"
#include "render/QRCodePicture.h"
#include "ui/kit/Controls.h"
#include "ui/kit/QuietScrollArea.h"
#include "ui/kit/RoundedField.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/UnbuiltViews.h"

namespace pelmora {

namespace {

constexpr int appsPanelPadding = 14;

QAbstractButton* makeGlassButton(const QString& title, const char* name, QWidget* parent) {
    auto* button = new QuietButton(title, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(title);
    return button;
}

// Makes the code's picture off the main thread, writes it into the library and places it on
// the page current by then, unless its project was closed meanwhile: the picture then stays in
// the library only.
Task<void> placeQRCode(AppModel* app, std::shared_ptr<ProjectEditor> editor, std::string text,
                       std::shared_ptr<int> pending) {
    // The text is moved into the worker's closure, so the worker doesn't touch the panel or its
    // field.
    auto making = onWorker([text = std::move(text)] { return QRCodePicture::makePNG(text); });
    const std::optional<std::string> png = co_await making;
    // Counted down before the early returns below, so a failed picture or library write can't
    // leave a job pending. The counter is shared because the panel may be gone by now.
    --*pending;
    if (!png) co_return;
    const std::optional<Asset> asset = app->getLibrary().addData(
        *png, AssetKind::image, "QR code", "png", AssetOrigin::element("QR"), {});
    if (!asset) co_return;
    if (!editor || !editor->isAlive() || app->getEditor() != editor.get()) co_return;
    editor->addImageLayer(*asset, std::nullopt, false);
}

}  // namespace

// Returns null when the editor's application isn't an AppModel, so the caller has to be ready for
// no panel.
QWidget* AppsPanel::make(ProjectEditor& editor, QWidget* parent) {
    auto* app = dynamic_cast<AppModel*>(&editor.getApp());
    return app ? new AppsPanel(*app, editor, parent) : nullptr;
}

AppsPanel::AppsPanel(AppModel& app, ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), app_(app), editor_(editor) {
    setObjectName(QStringLiteral("appsPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = makeQuietScrollArea(this);
    outer->addWidget(scroll);

    // Created without a parent, since the scroll area takes ownership in setWidget below.
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(appsPanelPadding, appsPanelPadding, appsPanelPadding,
                               appsPanelPadding);
    column->setSpacing(18);

    column->addWidget(new SectionTitle(QStringLiteral("QR code"), std::nullopt, content));
    qrField_ = makeRoundedField(QStringLiteral("Link or text"), content);
    qrField_->setObjectName(QStringLiteral("qrText"));
    qrField_->setText(QString::fromUtf8(initialQRText.data(), qsizetype(initialQRText.size())));
    column->addWidget(qrField_);
    QAbstractButton* qr = makeGlassButton(QStringLiteral("Add QR code"), "addQRCode", content);
    // Passing this as the context drops the connection when the panel is destroyed, which keeps
    // the lambda from running on a dead panel.
    connect(qr, &QAbstractButton::clicked, this, [this] { addQRCode(); });
    column->addWidget(qr, 0, Qt::AlignLeft);

    column->addWidget(new SectionTitle(QStringLiteral("Giant emoji"), std::nullopt, content));
    auto* emojiRow = new QHBoxLayout;
    emojiField_ = makeRoundedField(QStringLiteral("Emoji"), content);
    emojiField_->setObjectName(QStringLiteral("emoji"));
    emojiField_->setFixedWidth(80);
    emojiField_->setText(QString::fromUtf8(initialEmoji.data(), qsizetype(initialEmoji.size())));
    emojiRow->addWidget(emojiField_, 0, Qt::AlignVCenter);
    QAbstractButton* add = makeGlassButton(QStringLiteral("Add"), "addEmoji", content);
    connect(add, &QAbstractButton::clicked, this, [this] { addEmoji(); });
    emojiRow->addWidget(add, 0, Qt::AlignVCenter);
    emojiRow->addStretch(1);
    column->addLayout(emojiRow);

    column->addWidget(new SectionTitle(QStringLiteral("Image palette"), std::nullopt, content));
    QAbstractButton* extract = makeGlassButton(QStringLiteral("Extract colors from the selected image"),
                                               "extractColors", content);
    connect(extract, &QAbstractButton::clicked, this, [this] { extractColors(); });
    column->addWidget(extract, 0, Qt::AlignLeft);
    saveButton_ = makeGlassButton(QStringLiteral("Save these colors to the brand kit"),
                                  "saveColors", content);
    connect(saveButton_, &QAbstractButton::clicked, this, [this] { saveColorsToBrand(); });
    column->addWidget(saveButton_, 0, Qt::AlignLeft);
    swatches_ = new SwatchRow({}, std::nullopt, [this](RGBA color) { applyColor(color); }, content);
    swatches_->setObjectName(QStringLiteral("paletteSwatches"));
    column->addWidget(swatches_, 0, Qt::AlignLeft);

    column->addWidget(new SectionTitle(QStringLiteral("Video Factory"), std::nullopt, content));
    QLabel* about = makeLabel(
        QStringLiteral("Generate dozens of videos from one template and schedule them on YouTube."),
        Theme::caption(), Theme::textSecondary(), content);
    about->setWordWrap(true);
    column->addWidget(about);
    QAbstractButton* factory = makeGlassButton(QStringLiteral("Open the Factory"), "openFactory", content);
    connect(factory, &QAbstractButton::clicked, this, [this] { openFactory(); });
    column->addWidget(factory, 0, Qt::AlignLeft);
    column->addStretch(1);
    // Set only after the layout is installed and filled: QScrollArea needs the widget's layout in
    // place before setWidget, or the content may not show.
    scroll->setWidget(content);

    // Other fields settle without touching the palette, so only the project field refreshes the
    // swatches.
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::project) followPalette();
    });
    // The signal reports later changes only, so the palette the project already has must be shown
    // here.
    followPalette();
}

// An empty palette hides both the swatches and the save button, which leaves nothing to save or
// apply from the panel.
void AppsPanel::followPalette() {
    const std::vector<RGBA>& palette = editor_.getProject().palette;
    saveButton_->setVisible(!palette.empty());
    swatches_->setVisible(!palette.empty());
    swatches_->setColors(palette, std::nullopt);
}

void AppsPanel::addQRCode() {
    std::shared_ptr<ProjectEditor> editor = app_.shareEditor();
    // A null editor tells the job that this panel's project is no longer the open one, so the
    // picture goes to the library and not onto another project's page.
    if (editor.get() != &editor_) editor.reset();
    // Counted before the task starts, so pendingQRCodes includes the job as soon as this call
    // returns.
    ++*pendingQR_;
    startTask(placeQRCode(&app_, std::move(editor), qrField_->text().toStdString(), pendingQR_));
}

void AppsPanel::addEmoji() {
    TextStyle style;
    style.fontName = "Apple Color Emoji";
    style.weight = FontWeight::regular;
    const Size format = editor_.getProject().format.size;
    // A quarter of the shorter side, so the emoji fits both tall and wide pages: on 1080 by 1920
    // the size is 0.25 * 1080 = 270.
    style.size = 0.25 * std::min(format.width, format.height);
    // A colour emoji draws in its own colours: the fill stays white on any page.
    style.fill = Fill::color(RGBA{1, 1, 1, 1});
    editor_.addText(emojiField_->text().toStdString(), style, std::nullopt);
}

// No selection, a selected layer that isn't an image, and a picture that can't be loaded all end
// in the same toast, with the palette left as it was. The picture is requested at size 64, as the
// colours don't need full detail.
void AppsPanel::extractColors() {
    const std::optional<Layer> layer = editor_.getSelectedLayer();
    std::optional<QImage> picture;
    if (layer) {
        if (const ImageContent* image = layer->content.get<LayerContent::Image>())
            picture = loadAssetImage(image->assetID, 64);
    }
    if (!picture || picture->isNull()) {
        app_.showToast("Select an image", Toast::Style::info);
        return;
    }
    // Goes through the editor operation and doesn't update the swatches here; they follow once the
    // project field settles.
    pelmora::setPalette(editor_, extractPalette(*picture, paletteCount));
}

void AppsPanel::saveColorsToBrand() {
    app_.getBrand().addColors(editor_.getProject().palette);
    app_.showToast("Colors saved to the brand kit", Toast::Style::success);
}

void AppsPanel::applyColor(RGBA color) { applyPaletteColor(editor_, color); }

void AppsPanel::openFactory() {
    app_.closeEditor();
    app_.setSection(HomeSection::factory);
}

}  // namespace pelmora
