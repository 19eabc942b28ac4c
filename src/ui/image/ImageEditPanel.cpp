/*
 * Builds the side panel for the layer being edited as an image and routes its chips, tiles, style
 * cards and prompt to the editor or to the AI jobs. The editor's settled signal drives follow(),
 * which builds a body for a new layer, refreshes the present one for the same layer, or removes it
 * when there is none. The mode, prompt, video model and busy text belong to the panel, not the
 * body, so they survive a rebuild. Actions read the layer afresh through editedLayer(), and
 * callbacks that may arrive late hold the panel through a QPointer.
 */
#include "ui/image/ImageEditPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "editor/LayerCutouts.h"
#include "editor/LayerEditing.h"
#include "editor/PictureEdits.h"
#include "editor/ProjectEditor.h"
#include "platform/ui/InterfaceFonts.h"
#include "ui/image/AdjustmentsQuick.h"
#include "ui/image/FilterStrip.h"
#include "ui/image/ImageEditJobs.h"
#include "ui/image/ImageEditPromptBox.h"
#include "ui/image/StyleCards.h"
#include "ui/kit/Controls.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/AdaptiveGrid.h"
#include "ui/shell/SharedViews.h"
#include "ui/shell/SubjectModelGate.h"

namespace pelmora {
namespace {

constexpr int panelPadding = 14;

// The tiles' colours.
QColor tileCyan() { return QColor::fromRgbF(0.133f, 0.827f, 0.933f); }
QColor tileViolet() { return QColor::fromRgbF(0.545f, 0.361f, 0.965f); }
QColor tilePink() { return QColor::fromRgbF(0.925f, 0.337f, 0.8f); }
QColor tileAmber() { return QColor::fromRgbF(0.98f, 0.75f, 0.14f); }
QColor tileBlue() { return QColor::fromRgbF(0.231f, 0.51f, 0.965f); }
QColor tileGreen() { return QColor::fromRgbF(0.2f, 0.83f, 0.6f); }
QColor tileSlate() { return QColor::fromRgbF(0.42f, 0.46f, 0.6f); }
QColor tileMuted() { return QColor::fromRgbF(0.62f, 0.67f, 0.82f); }

// True when the image content records an original asset, which is what makes the "Original" tile
// appear; it does not tell which picture is on show.
bool showsOriginal(const Layer& layer) {
    const ImageContent* image = layer.content.get<LayerContent::Image>();
    return image && image->originalAssetID.has_value();
}

// Returns the section widget for the caller to place, and hands back its column through `out`, so
// that content can be added below the title. `out` is written unchecked and must not be null.
QWidget* makeSection(const QString& title, int spacing, QWidget* parent, QVBoxLayout** out) {
    auto* section = new QWidget(parent);
    // Sections keep their own height; the column's end takes what is left.
    section->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addWidget(new SectionTitle(title, std::nullopt, section));
    *out = column;
    return section;
}

}  // namespace

// Returns a copy, so the caller's layer stays intact while the design changes, but it also goes
// stale. Actions therefore call this again instead of keeping an earlier result.
std::optional<Layer> ImageEditPanel::editedLayer(const ProjectEditor& editor) {
    const std::optional<Uuid>& id = editor.getImageEditLayerID();
    if (!id) return std::nullopt;
    return editor.getCurrentDesign().findLayer(*id);
}

std::string ImageEditPanel::backgroundInstruction(const std::string& trimmed) {
    return std::string(backgroundPrefix) + trimmed + std::string(backgroundSuffix);
}

ImageEditPanel::ImageEditPanel(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName("imageEditPanel");
    // Only the starting choice comes from the settings; a model picked later in the prompt box is
    // kept in videoModel_ alone.
    if (AppModel* app = appModel()) videoModel_ = app->getSettings().videoModel();
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    connect(&editor_, &ProjectEditor::settled, this, &ImageEditPanel::follow);
    if (const std::optional<Layer> layer = editedLayer(editor_)) build(*layer);
}

// Null when the editor's app is not an AppModel. The panel still works then, but the prompt box is
// not shown and the AI jobs do not start.
AppModel* ImageEditPanel::appModel() const { return dynamic_cast<AppModel*>(&editor_.getApp()); }

bool ImageEditPanel::hasBody() const { return body_ != nullptr; }

// Sorts changes by cost. A field that can change the layer or its content goes on to the layer
// check below, a selection or tool change only updates chips and tiles, and other fields are
// ignored.
void ImageEditPanel::follow(EditorField field) {
    switch (field) {
        case EditorField::imageEditLayerID:
        case EditorField::project:
        case EditorField::currentDesignID:
        case EditorField::selection:
            break;
        case EditorField::pixelSelection:
        case EditorField::tool:
            followState();
            return;
        default:
            return;
    }
    const std::optional<Layer> layer = editedLayer(editor_);
    if (!layer) {
        clearBody();
        return;
    }
    // A different layer needs a whole new body. For the same id the widgets stay and are given the
    // new content, so the scroll position and a control in use are not lost.
    if (!layer_ || layer_->id != layer->id || !body_) {
        build(*layer);
        return;
    }
    // Must be stored before followState(), because buildTiles() reads layer_ to choose the tiles.
    layer_ = layer;
    filters_->setLayer(*layer);
    quick_->setLayer(*layer);
    followState();
}

// Drops the body and each pointer into it. The widgets are children of body_ and die with it, so a
// pointer left set here would dangle. tool_, prompt_, videoModel_ and busy_ are kept on purpose
// for the next build().
void ImageEditPanel::clearBody() {
    layer_.reset();
    if (!body_) return;
    // Deletion waits for the event loop, because the call may come from a click on a button inside
    // this body. Hiding it keeps the old body from showing until then.
    body_->hide();
    body_->deleteLater();
    body_ = nullptr;
    scroll_ = nullptr;
    sections_ = nullptr;
    chips_.clear();
    tiles_.clear();
    styleCards_.clear();
    tileGrid_ = nullptr;
    busyRow_ = nullptr;
    busyText_ = nullptr;
    promptBox_ = nullptr;
    promptSlot_ = nullptr;
    filters_ = nullptr;
    quick_ = nullptr;
}

// Creates the body from nothing, then fills in what depends on state. `layer` must not refer to
// the value inside layer_: clearBody() resets that before the argument is read. follow() and the
// constructor pass their own copies.
void ImageEditPanel::build(const Layer& layer) {
    clearBody();
    layer_ = layer;
    body_ = new QWidget(this);
    body_->setObjectName("imageEditBody");
    auto* bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);

    // Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(panelPadding, panelPadding, panelPadding, panelPadding);
    header->addWidget(makeLabel(QStringLiteral("Edit image"), makeInterfaceFont(15, QFont::DemiBold),
                                Theme::textPrimary(), body_));
    header->addStretch();
    // Closing only clears the editor's layer id; the body is removed when that change comes back
    // through follow().
    auto* close = new IconButton("xmark", QStringLiteral("Close"), [this] {
        editor_.setImageEditLayerID(std::nullopt);
    }, body_);
    close->setObjectName("closeImageEdit");
    header->addWidget(close);
    bodyColumn->addLayout(header);

    scroll_ = new QScrollArea(body_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    // Has no parent yet; the scroll area takes ownership in setWidget() below.
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    sections_ = new QVBoxLayout(content);
    sections_->setContentsMargins(panelPadding, 0, panelPadding, 24);
    sections_->setSpacing(18);

    // Select.
    QVBoxLayout* selectColumn = nullptr;
    sections_->addWidget(makeSection(QStringLiteral("Select"), 8, content, &selectColumn));
    auto* chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    // Captures locals by reference, so it may be used only inside this function. The object name
    // is also a lookup key: makeSubjectSelection() finds its chip as "chip-Subject".
    const auto addChip = [&](const QString& title, std::function<void()> action) {
        auto* chip = new Chip(title, false, std::move(action), content);
        chip->setObjectName("chip-" + title);
        chips_.push_back(chip);
        chipRow->addWidget(chip);
    };
    addChip(QStringLiteral("All"), [this] {
        editor_.setPixelSelection(std::nullopt);
        editor_.setTool(CanvasTool::move);
    });
    addChip(QStringLiteral("Subject"), [this] { makeSubjectSelection(); });
    // Captured by value in the two chips, since this local is gone by the time they are clicked.
    const auto proTool = [this](CanvasTool tool) {
        editor_.setShowsPro(true);
        editor_.setTool(tool);
    };
    addChip(QStringLiteral("Zone"), [proTool] { proTool(CanvasTool::lasso); });
    addChip(QStringLiteral("Color"), [proTool] { proTool(CanvasTool::wand); });
    chipRow->addStretch();
    selectColumn->addLayout(chipRow);

    // Tools.
    QVBoxLayout* toolsColumn = nullptr;
    sections_->addWidget(makeSection(QStringLiteral("Tools"), 10, content, &toolsColumn));
    tileGrid_ = new QWidget(content);
    // Columns of at least 86 points: three across the panel's fixed width.
    AdaptiveGrid::fixed(AdaptiveGrid::countColumns(width - 2 * panelPadding, 86, 6), {6, 14}, tileGrid_);
    toolsColumn->addWidget(tileGrid_);
    busyRow_ = new QWidget(content);
    auto* busyLine = new QHBoxLayout(busyRow_);
    busyLine->setContentsMargins(0, 0, 0, 0);
    busyLine->setSpacing(8);
    busyLine->addWidget(new Spinner(16, busyRow_));
    busyText_ = makeLabel({}, Theme::body(), Theme::textSecondary(), busyRow_);
    busyText_->setObjectName("imageEditBusy");
    busyLine->addWidget(busyText_, 1);
    toolsColumn->addWidget(busyRow_);

    // The prompt box's place.
    promptSlot_ = new QWidget(content);
    auto* promptColumn = new QVBoxLayout(promptSlot_);
    promptColumn->setContentsMargins(0, 0, 0, 0);
    sections_->addWidget(promptSlot_);

    // Style transfer.
    QVBoxLayout* styleColumn = nullptr;
    sections_->addWidget(makeSection(QStringLiteral("Style transfer"), 8, content, &styleColumn));
    auto* strip = new QScrollArea(content);
    strip->setObjectName("styleStrip");
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setAutoFillBackground(false);
    strip->viewport()->setAutoFillBackground(false);
    auto* cards = new QWidget;
    cards->setAutoFillBackground(false);
    auto* cardRow = new QHBoxLayout(cards);
    cardRow->setContentsMargins(0, 0, 0, 0);
    cardRow->setSpacing(8);
    for (const StylePreset& preset : StylePreset::all()) {
        auto* card = new StyleCard(preset, cards);
        // Copies the id and looks the preset up again on the click, so the handler holds no
        // reference to the loop's element.
        connect(card, &QAbstractButton::clicked, this, [this, id = preset.id] {
            for (const StylePreset& p : StylePreset::all())
                if (p.id == id) applyStyle(p);
        });
        styleCards_.push_back(card);
        cardRow->addWidget(card);
    }
    strip->setWidget(cards);
    // Measured after the cards are in the row, so the hint covers them. With both scroll bars off,
    // the strip needs exactly the cards' height.
    strip->setFixedHeight(cards->sizeHint().height());
    styleColumn->addWidget(strip);

    // Filters and the quick sliders.
    QVBoxLayout* filterColumn = nullptr;
    sections_->addWidget(makeSection(QStringLiteral("Filters"), 8, content, &filterColumn));
    filters_ = new FilterStrip(layer, makeLayerEditing(editor_), content);
    filterColumn->addWidget(filters_);
    quick_ = new AdjustmentsQuick(layer, makeLayerEditing(editor_), content);
    sections_->addWidget(quick_);
    sections_->addStretch();

    scroll_->setWidget(content);
    bodyColumn->addWidget(scroll_, 1);
    column_->addWidget(body_);
    tileKey_ = {!isCutOut(editor_, layer.id), showsOriginal(layer)};  // forces the first build
    // Comes after the widgets exist, since it marks the chips and builds the tiles. The next two
    // calls then put back the prompt box and the busy line from the state that outlived the old
    // body.
    followState();
    showPromptBox();
    setBusy(busy_);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    body_->show();
}

// Makes the tiles that suit the layer: seven fixed ones, plus "Restore background" for a cut-out
// layer and "Original" for one with a recorded original, so nine at the most. Needs layer_ and
// tileGrid_ to be set; followState() checks for the body and layer first.
void ImageEditPanel::buildTiles() {
    const bool cutOut = isCutOut(editor_, layer_->id);
    const bool original = showsOriginal(*layer_);
    // The set of tiles depends on these two flags alone. While they are unchanged the buttons
    // stay, so frequent updates do not replace a tile during a press.
    if (!tiles_.empty() && tileKey_ == std::pair{cutOut, original}) return;
    tileKey_ = {cutOut, original};
    // The cast relies on build() having installed an AdaptiveGrid as this widget's layout.
    auto* grid = static_cast<AdaptiveGrid*>(tileGrid_->layout());
    // A tile may be the one whose press changed the layer: it goes once its press is over.
    for (ToolTile* t : tiles_) {
        grid->removeWidget(t);
        t->hide();
        t->deleteLater();
    }
    tiles_.clear();
    const auto add = [&](const QString& title, const char* symbol, std::optional<QString> badge,
                         std::vector<QColor> colours, std::function<void()> action) {
        auto* t = new ToolTile(title, symbol, std::move(action), std::move(badge), std::move(colours),
                               tileGrid_);
        t->setObjectName("tile-" + title);
        grid->addWidget(t);
        tiles_.push_back(t);
    };
    add("Magic layers", "square.3.layers.3d", QStringLiteral("New"), {tileCyan(), tileViolet()},
        [this] { startMagicLayers(); });
    add("Magic edit", "wand.and.stars", QStringLiteral("AI"), {tilePink(), tileViolet()},
        [this] { chooseMode("magic"); });
    add("Enhance", "sparkle.magnifyingglass", QStringLiteral("AI"), {tileAmber(), tilePink()},
        [this] { enhance(); });
    // One tile with two faces. Its object name follows the title, so "tile-Remove BG" is there
    // only while the layer is not cut out, which is the case in which startRemoveBackground() asks
    // for it.
    add(cutOut ? "Refine cutout" : "Remove BG", cutOut ? "paintbrush.pointed" : "person.crop.rectangle",
        std::nullopt, {tileCyan(), tileBlue()}, [this] { startRemoveBackground(); });
    add("Magic eraser", "eraser.line.dashed", std::nullopt, {tileBlue(), tileViolet()},
        [this] { startMagicEraser(); });
    add("Image to video", "film", QStringLiteral("AI"), {tileViolet(), tilePink()},
        [this] { chooseMode("video"); });
    add("New background", "photo.on.rectangle.angled", QStringLiteral("AI"), {tileGreen(), tileCyan()},
        [this] { chooseMode("background"); });
    if (cutOut) {
        add("Restore background", "photo", std::nullopt, {tileSlate(), tileMuted()}, [this] {
            // layer_ is tested at the press, not when the tile is made, because clearBody() may
            // have emptied it in between.
            if (layer_) restoreBackground(editor_, layer_->id);
        });
    }
    if (original) {
        add("Original", "arrow.uturn.backward.circle", std::nullopt, {tileSlate(), tileMuted()},
            [this] {
                if (layer_) restoreOriginal(editor_, layer_->id);
            });
    }
    // The number of tiles may have changed, so the surrounding layout is told to ask for the size
    // again.
    tileGrid_->updateGeometry();
}

void ImageEditPanel::followState() {
    if (!body_ || !layer_) return;
    const bool noSelection = !editor_.getPixelSelection().has_value();
    const CanvasTool tool = editor_.getTool();
    for (Chip* chip : chips_) {
        const QString title = chip->text();
        // Chips are matched by their titles, so a title changed in build() must change here too.
        // More than one can be lit: with no pixel selection and the lasso active, both "All" and
        // "Zone" are. "Subject" is never lit.
        chip->setSelected((title == "All" && noSelection) || (title == "Zone" && tool == CanvasTool::lasso) ||
                          (title == "Color" && tool == CanvasTool::wand));
    }
    buildTiles();
}

void ImageEditPanel::setBusy(std::optional<std::string> text) {
    // The text is stored even when there is no body, so a body built while a job runs shows it at
    // once.
    busy_ = std::move(text);
    if (!busyRow_) return;
    busyText_->setText(QString::fromStdString(busy_.value_or(std::string())));
    busyRow_->setVisible(busy_.has_value());
}

// Replaces the box with one for the current mode, or leaves the slot hidden when no mode is chosen
// or there is no AppModel. The new box starts from prompt_ and videoModel_, so typed text carries
// over from one mode to another.
void ImageEditPanel::showPromptBox() {
    if (!promptSlot_) return;
    if (promptBox_) {
        promptSlot_->layout()->removeWidget(promptBox_);
        promptBox_->hide();
        // Deferred, as the old box may still be handling the event that led here.
        promptBox_->deleteLater();
        promptBox_ = nullptr;
    }
    AppModel* app = appModel();
    promptSlot_->setVisible(tool_.has_value() && app);
    if (!tool_ || !app) return;
    ImageEditPromptBox::Callbacks callbacks;
    // The callbacks copy each edit into the panel's fields, which submitPrompt() reads; it does
    // not query the box.
    callbacks.promptChanged = [this](std::string text) { prompt_ = std::move(text); };
    callbacks.modelChanged = [this](std::string id) { videoModel_ = std::move(id); };
    callbacks.submit = [this] { submitPrompt(); };
    promptBox_ = new ImageEditPromptBox(*tool_, prompt_, videoModel_, app->getGenerator(),
                                        std::move(callbacks), promptSlot_);
    promptSlot_->layout()->addWidget(promptBox_);
}

StyleCard* ImageEditPanel::styleCard(const std::string& id) const {
    for (StyleCard* card : styleCards_)
        if (card->presetID() == id) return card;
    return nullptr;
}

Chip* ImageEditPanel::chip(const QString& title) const {
    for (Chip* c : chips_)
        if (c->text() == title) return c;
    return nullptr;
}

// Searches the tiles now on show, so a title such as "Restore background" gives null while the
// layer is not cut out.
ToolTile* ImageEditPanel::tile(const QString& title) const {
    for (ToolTile* t : tiles_)
        if (t->text() == title) return t;
    return nullptr;
}

std::vector<QString> ImageEditPanel::tileTitles() const {
    std::vector<QString> titles;
    for (ToolTile* t : tiles_) titles.push_back(t->text());
    return titles;
}

// Keeps the field and the visible box in step; with no box, the text waits in prompt_ for the next
// one.
void ImageEditPanel::setPrompt(std::string prompt) {
    prompt_ = std::move(prompt);
    if (promptBox_) promptBox_->setPrompt(prompt_);
}

void ImageEditPanel::chooseMode(std::string mode) {
    // Choosing the active mode again does nothing: it neither closes the box nor rebuilds it. An
    // empty tool_ never equals a mode, so the first choice goes through.
    if (tool_ == mode) return;
    tool_ = std::move(mode);
    showPromptBox();
}

// Sends the prompt to the job for the current mode. The trimmed text is what gets sent, and for
// "background" it is first wrapped by backgroundInstruction(). Nothing happens without a mode or
// an app, or when canSend() refuses the prompt.
void ImageEditPanel::submitPrompt() {
    AppModel* app = appModel();
    const std::optional<Layer> layer = editedLayer(editor_);
    if (!tool_ || !app) return;
    const std::string text = ImageEditPromptBox::trimPrompt(prompt_);
    if (!ImageEditPromptBox::canSend(*tool_, prompt_)) return;
    // The job may report after the panel is gone; the report is then ignored instead of reaching a
    // deleted widget.
    const QPointer<ImageEditPanel> self(this);
    const ImageEditJobs::BusyReport busy = [self](std::optional<std::string> busyText) {
        if (self) self->setBusy(std::move(busyText));
    };
    if (*tool_ == "video") {
        // A video job that did not start returns before the prompt is cleared, so the text is
        // still there for another try.
        if (!layer || !ImageEditJobs::runImageToVideo(*app, editor_, *layer, text, videoModel_, busy))
            return;
    } else if (layer) {
        if (*tool_ == "background")
            ImageEditJobs::runImageEdit(*app, editor_, *layer, backgroundInstruction(text),
                                        "New background", busy);
        else
            ImageEditJobs::runImageEdit(*app, editor_, *layer, text, "Magic edit", busy);
    }
    setPrompt({});
}

void ImageEditPanel::applyStyle(const StylePreset& preset) {
    const std::optional<Layer> layer = editedLayer(editor_);
    if (!layer) return;
    // This preset runs no job: it goes back to the original picture, and so it is handled before
    // the app is needed.
    if (preset.id == "none") {
        restoreOriginal(editor_, layer->id);
        return;
    }
    AppModel* app = appModel();
    if (!app) return;
    const QPointer<ImageEditPanel> self(this);
    // The label becomes the undo name and, with "…" added, the busy text.
    ImageEditJobs::runImageEdit(*app, editor_, *layer, preset.prompt, "Style " + preset.name,
                                [self](std::optional<std::string> text) {
                                    if (self) self->setBusy(std::move(text));
                                });
}

void ImageEditPanel::enhance() {
    const std::optional<Layer> layer = editedLayer(editor_);
    AppModel* app = appModel();
    if (!layer || !app) return;
    const QPointer<ImageEditPanel> self(this);
    ImageEditJobs::runEnhance(*app, editor_, *layer, [self](std::optional<std::string> text) {
        if (self) self->setBusy(std::move(text));
    });
}

// The tool's button that asked for a subject, where a download of the subject model offers its
// Cancel (its progress shows in the busy line).
QAbstractButton* ImageEditPanel::subjectButton(const QString& name) const {
    // Searches by object name through all descendants and gives null when there is no match. The
    // names are the "tile-" and "chip-" ones set in build() and buildTiles().
    return findChild<QAbstractButton*>(name);
}

// Runs `action` through the subject model gate, with the named button and the busy line showing a
// download. The layer is noted by id at the request and compared again at the end, so the action
// runs only if that same layer is still being edited.
void ImageEditPanel::throughSubjectModel(const QString& button, std::function<void()> action) {
    const std::optional<Layer> asked = editedLayer(editor_);
    if (!asked) return;
    const QPointer<ImageEditPanel> self(this);
    SubjectModelGate::throughButton(
        subjectButton(button), SubjectModelGate::Kind::still,
        [self](std::optional<std::string> text) {
            if (self) self->setBusy(std::move(text));
        },
        // The download may end after the person moved on to another layer: that one is not cut.
        [self, id = asked->id, action = std::move(action)] {
            // Comes first because the actions passed in capture a plain `this`; they may run only
            // while the panel exists.
            if (!self) return;
            const std::optional<Layer> now = editedLayer(self->editor_);
            if (now && now->id == id) action();
        });
}

void ImageEditPanel::startMagicLayers() {
    throughSubjectModel(QStringLiteral("tile-Magic layers"), [this] { makeMagicLayers(); });
}

void ImageEditPanel::makeMagicLayers() {
    const std::optional<Layer> layer = editedLayer(editor_);
    if (!layer) return;
    // Set before the call, so that a completion arriving at once still clears the text. The
    // completion's flag is not used: busy ends either way.
    setBusy(std::string(splittingBusy));
    const QPointer<ImageEditPanel> self(this);
    editor_.makeMagicLayers(layer->id, [self](bool) {
        if (self) self->setBusy(std::nullopt);
    });
}

void ImageEditPanel::startRemoveBackground() {
    const std::optional<Layer> layer = editedLayer(editor_);
    if (!layer) return;
    // A layer already cut out opens its refinement: no subject is looked for.
    if (isCutOut(editor_, layer->id)) return removeLayerBackground();
    throughSubjectModel(QStringLiteral("tile-Remove BG"), [this] { removeLayerBackground(); });
}

// Serves both cases, so it reads the cut-out state again instead of relying on what
// startRemoveBackground() saw before a possible download. Only a new cutout shows the busy text;
// opening a refinement clears the line.
void ImageEditPanel::removeLayerBackground() {
    const std::optional<Layer> layer = editedLayer(editor_);
    if (!layer) return;
    const bool cutOut = isCutOut(editor_, layer->id);
    setBusy(cutOut ? std::nullopt : std::optional<std::string>(std::string(cuttingOutBusy)));
    const QPointer<ImageEditPanel> self(this);
    removeBackground(editor_, layer->id, [self] {
        if (self) self->setBusy(std::nullopt);
    });
}

// Starts no job itself: it switches to the heal tool with the pro view on and tells the person
// what to do in a toast.
void ImageEditPanel::startMagicEraser() {
    editor_.setShowsPro(true);
    editor_.setTool(CanvasTool::heal);
    editor_.getApp().showToast(std::string(eraserHint), Toast::Style::info);
}

void ImageEditPanel::makeSubjectSelection() {
    throughSubjectModel(QStringLiteral("chip-Subject"), [this] {
        // Read again inside the action, because a download may have passed since the chip was
        // clicked.
        const std::optional<Layer> layer = editedLayer(editor_);
        if (layer) selectLayerSubject(editor_, layer->id);
    });
}

}  // namespace pelmora
