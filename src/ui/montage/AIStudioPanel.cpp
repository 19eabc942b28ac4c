/*
 * Offers a prompt, a video model, a length and a sound switch, shows the cost, and starts a
 * generation whose result is added to the timeline. The setters change the panel's state and end
 * in the follow methods, which copy that state, the selection and the library's pending items into
 * the widgets. Generating runs in coroutines that outlast the click, so they hold guarded pointers
 * and look again at panel, app and editor after each wait. Animating an image first encodes it on
 * a worker, then takes the same path through generate with a start picture.
 */
#include "ui/montage/AIStudioPanel.h"

#include <algorithm>
#include <exception>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "cloud/GenerationCenter.h"
#include "editor/ProjectEditor.h"
#include "platform/core/Task.h"
#include "render/AssetImageCache.h"
#include "render/ImageEncoders.h"
#include "storage/AssetFiles.h"
#include "templates/TemplateStore.h"
#include "platform/ui/Symbols.h"
#include <QPainter>
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Switch.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/MontagePanelHost.h"
#include "ui/montage/PanelBusyRow.h"
#include "ui/montage/PanelRows.h"
#include "ui/montage/PanelTextBox.h"
#include "ui/shell/PendingCard.h"
#include "ui/kit/PagePicker.h"

namespace pelmora {
namespace {

// A trending template's row: its symbol in cyan, its name, and a chevron.
class StudioTemplateLink : public QAbstractButton {
public:
    // The object name is built from the template's id, so rows can be told apart even when two
    // templates share a name.
    StudioTemplateLink(const TrendTemplate& entry, QWidget* parent)
        : QAbstractButton(parent), symbol_(entry.symbol) {
        setText(QString::fromStdString(entry.name));
        setAccessibleName(text());
        setObjectName(QString::fromStdString("studioTemplate." + entry.id));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(28);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) p.fillRect(rect(), whiteAt(0.04));
        drawSymbol(p, symbol_, QRectF(2, (height() - 16) / 2.0, 16, 16), Theme::cyan());
        p.setFont(Theme::body());
        p.setPen(Theme::textPrimary());
        // The text starts at 26, past the symbol, and stops 24 before the right edge: in a row 300
        // wide it has 26 to 276, and the chevron takes 284 to 296.
        p.drawText(QRectF(26, 0, width() - 50, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        drawSymbol(p, "chevron.right", QRectF(width() - 16, (height() - 12) / 2.0, 12, 12),
                   Theme::textTertiary());
    }
    // The background depends on underMouse(), so entering and leaving each ask for a repaint;
    // otherwise the highlight could lag behind the pointer.
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    std::string symbol_;
};

// A copy of the panel's choices taken when the job starts. The job works from it alone, so later
// edits in the panel do not change a shot already under way.
struct ShotRequest {
    std::string prompt;
    AIModel model;
    int duration = 0;
    std::string aspect;
    std::optional<std::string> resolution;
    bool audio = false;
    std::optional<std::string> startPicture;
};

// Generates the shot, then reports the failure or appends the clip. The parameters are taken by
// value so that they live in the coroutine's frame across the wait: the QPointers turn null if app
// or panel is destroyed meanwhile, and the shared pointer keeps the editor object itself in
// existence, which is why isAlive() is asked separately.
Task<void> runShotJob(QPointer<AppModel> app, std::shared_ptr<ProjectEditor> editor,
                      QPointer<AIStudioPanel> panel, ShotRequest request) {
    std::optional<Asset> asset;
    std::exception_ptr failure;
    try {
        asset = co_await app->getGenerator().generateVideo(
            std::move(request.prompt), std::move(request.model), request.duration,
            std::move(request.aspect), std::move(request.resolution),
            std::move(request.startPicture), request.audio);
    } catch (...) {
        // Kept rather than handled here, so that success and failure both pass through the line
        // that clears the busy state.
        failure = std::current_exception();
    }
    // The panel may be gone while the app is still there; the shot is then still added or its
    // failure shown, only without a busy row to clear.
    if (panel) panel->setBusy(std::nullopt);
    if (!app) co_return;
    if (failure) {
        app->showToast(GenerationCenter::describeFailure(failure), Toast::Style::error);
        co_return;
    }
    // A project closed meanwhile keeps its file as the user left it; the shot stays in the
    // library.
    if (!editor || !editor->isAlive() || app->getEditor() != editor.get()) co_return;
    // The end is measured after the wait. If the timeline was 12 s long at the click and has grown
    // to 15 s since, 15 is passed on. `asset` holds a value here, because a failure has already
    // returned.
    const double end = editor->getProject().timeline.computeDuration();
    editor->addAssetClip(*asset, end, false);
    app->showToast(AIStudioPanel::shotAddedMessage, Toast::Style::ai);
}

// Prepares the start picture away from the interface thread and then hands over to generate.
// startPicture is static and touches no widget, so it can run on a worker.
Task<void> runAnimate(QPointer<AIStudioPanel> panel, std::filesystem::path file) {
    // The awaiter is named: this compiler destroys a lambda's captures twice when the lambda
    // is part of a temporary awaited in a coroutine.
    auto encoding = onWorker([source = std::move(file)] { return AIStudioPanel::startPicture(source); });
    std::optional<std::string> picture = co_await encoding;
    // Ends quietly if the picture could not be read, or if the panel was destroyed or retired
    // during the wait. The panel must be tested before it is used below.
    if (!picture || !panel || isRetired(panel)) co_return;
    // The stock prompt goes in only when the box is empty, so text the user typed is kept and
    // used.
    if (panel->promptBox()->toPlainText().isEmpty())
        panel->setPrompt(QString::fromUtf8(AIStudioPanel::animatePrompt));
    panel->generate(std::move(picture));
}

}  // namespace

// An id that is not in the table, such as one left over in the settings, gives the fallback model.
// fallbackModel itself must be in the table, as its lookup is dereferenced without a test.
AIModel AIStudioPanel::modelFor(std::string_view id) {
    if (std::optional<AIModel> row = AIModel::find(id)) return *row;
    return *AIModel::find(fallbackModel);
}

// Video is priced per second, at the rate without sound when sound is off and the model has such a
// rate. With usd 0.4 and usdWithoutAudio 0.2, a shot of 8 s costs 3.2 with sound and 1.6 without.
// A duration below 1 is charged as 1 s; the other kinds ignore duration and sound.
double AIStudioPanel::shotCost(const AIModel& model, int duration, bool audio) {
    switch (model.kind) {
        case AIKind::video: {
            const double perSecond =
                !audio && model.usdWithoutAudio ? *model.usdWithoutAudio : model.usd;
            return double(std::max(duration, 1)) * perSecond;
        }
        case AIKind::voice:
            return model.usd / 1000;
        default:
            return model.usd;
    }
}

std::string AIStudioPanel::aspectFor(Size canvas) {
    // A square canvas counts as landscape: 1080 by 1080 gives "16:9", 1080 by 1920 gives "9:16".
    return canvas.width >= canvas.height ? "16:9" : "9:16";
}

QString AIStudioPanel::optionText(const AIModel& model) {
    QString text = QString::fromStdString(model.name);
    if (model.badge) text += QStringLiteral(" · ") + QString::fromStdString(*model.badge);
    return text;
}

// Gives nullopt for a file that cannot be loaded or that yields an empty image, which makes
// runAnimate stop without generating.
std::optional<std::string> AIStudioPanel::startPicture(const std::filesystem::path& file) {
    const std::optional<QImage> picture = loadImageFile(file, startPictureSide);
    if (!picture || picture->isNull()) return std::nullopt;
    // Sent to the generator: the smaller file.
    return encodeCompactPNG(*picture);
}

// Builds the rows from top to bottom, then connects the signals, and last fills the widgets
// through the follow methods. Labels created with empty text get their content in that last step.
AIStudioPanel::AIStudioPanel(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("aiStudioPanel"));
    retireWithEditor(this, editor_);
    // Without an AppModel behind the editor, modelID_ keeps its initial value.
    if (AppModel* model = app()) modelID_ = model->getSettings().videoModel();
    QVBoxLayout* rows = MontagePanelHost::makeRows(this);

    rows->addWidget(new SectionTitle(QStringLiteral("Generate a shot"), std::nullopt, this));
    prompt_ = new PanelTextBox(QStringLiteral("Describe the scene: subject, action, camera, light…"), this);
    prompt_->setObjectName(QStringLiteral("shotPrompt"));
    rows->addWidget(prompt_);

    auto* pickerRow = new QWidget(this);
    auto* pickerLine = new QHBoxLayout(pickerRow);
    pickerLine->setContentsMargins(0, 0, 0, 0);
    pickerLine->setSpacing(10);
    pickerLine->addWidget(makeLabel(QStringLiteral("Model"), Theme::body(), Theme::textPrimary(), pickerRow));
    picker_ = new PagePicker(pickerRow);
    picker_->setAccessibleName(QStringLiteral("Model"));
    // The box is sized for a minimum of 8 characters instead of its longest entry, so a long model
    // name does not widen the panel.
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker_->setMinimumContentsLength(8);
    for (const AIModel& row : AIModel::videos())
        picker_->addItem(optionText(row), QString::fromStdString(row.id));
    picker_->setCurrentIndex(picker_->findData(QString::fromStdString(modelID_)));
    // `activated` is sent for the user's picks and not for setCurrentIndex, so the selection that
    // setModelID writes back does not call it again.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        setModelID(picker_->itemData(index).toString().toStdString());
    });
    pickerLine->addWidget(picker_, 1);
    rows->addWidget(pickerRow);

    blurb_ = PanelRows::hint({}, this);
    blurb_->setObjectName(QStringLiteral("modelBlurb"));
    rows->addWidget(blurb_);

    // Holds just its label for now; followModel adds the segments, since they depend on the model.
    lengthRow_ = new QWidget(this);
    auto* lengthLine = new QHBoxLayout(lengthRow_);
    lengthLine->setContentsMargins(0, 0, 0, 0);
    lengthLine->setSpacing(10);
    lengthLine->addWidget(makeLabel(QStringLiteral("Length"), Theme::body(), Theme::textPrimary(), lengthRow_));
    rows->addWidget(lengthRow_);

    sound_ = new Switch(QStringLiteral("Native sound"), audio_, [this](bool on) { setAudio(on); },
                        Switch::Size::small, this);
    rows->addWidget(sound_);

    auto* costRow = new QWidget(this);
    auto* costLine = new QHBoxLayout(costRow);
    costLine->setContentsMargins(0, 0, 0, 0);
    costLine->setSpacing(8);
    cost_ = makeLabel({}, Theme::caption(), Theme::textSecondary(), costRow);
    cost_->setObjectName(QStringLiteral("shotCost"));
    costLine->addWidget(cost_, 1);
    QWidget* generateRow = PanelRows::primary(QStringLiteral("Generate"), 32, [this] { generate(); }, costRow);
    generateRow->setFixedWidth(112);
    generate_ = PanelRows::buttonOf(generateRow);
    costLine->addWidget(generateRow);
    rows->addWidget(costRow);

    auto* animate = new QuietButton(QStringLiteral("Animate the selected image"), this);
    animate->setSymbol("film");
    animate->setFocusPolicy(Qt::NoFocus);
    connect(animate, &QAbstractButton::clicked, this, [this] { animateSelectedImage(); });
    animate_ = animate;
    rows->addWidget(animate_);

    busyRow_ = new PanelBusyRow(this);
    rows->addWidget(busyRow_);

    // The cards have a container of their own so that followLibrary can empty and hide them
    // without touching the rows around them.
    auto* cards = new QWidget(this);
    cardsBox_ = new QVBoxLayout(cards);
    cardsBox_->setContentsMargins(0, 0, 0, 0);
    cardsBox_->setSpacing(MontagePanelHost::rowSpacing);
    rows->addWidget(cards);

    rows->addWidget(PanelRows::divider(this));
    rows->addWidget(new SectionTitle(QStringLiteral("Trending templates"), std::nullopt, this));
    rows->addWidget(PanelRows::hint(
        QStringLiteral("Drop in 2 or more videos: the template times the cuts to the beat."), this));
    const std::vector<TrendTemplate> templates = TemplateStore::shared().listAll();
    // Shows the first four templates at most, in the store's order.
    for (std::size_t i = 0; i < templates.size() && i < 4; ++i) {
        auto* link = new StudioTemplateLink(templates[i], this);
        connect(link, &QAbstractButton::clicked, this, [this] {
            // The home screen opens on its templates.
            AppModel* model = app();
            // The app is held in a local, so nothing after closeEditor has to read the panel
            // again.
            if (!model) return;
            model->closeEditor();
            model->setSection(HomeSection::templates);
        });
        rows->addWidget(link);
    }

    rows->addWidget(PanelRows::divider(this));
    rows->addWidget(new SectionTitle(QStringLiteral("Agent de montage"), std::nullopt, this));
    rows->addWidget(PanelRows::hint(
        QStringLiteral("Type an instruction in the AI bar in Agent mode: “cut the silences and add yellow "
                       "captions”, “put a flash transition between every shot”. Claude, GPT or any MCP "
                       "client can drive Pelmora too (Settings → MCP)."),
        this));

    // Typing can make the prompt empty or not, which decides whether the Generate button is
    // enabled.
    connect(prompt_, &QPlainTextEdit::textChanged, this, [this] { followState(); });
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        // Other settled fields cannot change which clip is selected or what it holds, so they are
        // passed over.
        if (field == EditorField::project || field == EditorField::selectedClips) followSelection();
    });
    MediaLibrary& library = editor_.getApp().getLibrary();
    connect(&library, &MediaLibrary::pendingChanged, this, [this] { followLibrary(); });
    // These need the widgets built above: followModel alone reaches the blurb, the length row, the
    // switch, the cost label and the Generate button.
    followModel();
    followSelection();
    followLibrary();
}

// Null when the editor belongs to an app object that is not an AppModel; the callers here test for
// that before using it.
AppModel* AIStudioPanel::app() const { return dynamic_cast<AppModel*>(&editor_.getApp()); }

// Choosing the current model again returns early and so keeps the chosen length. A new model
// starts at its first offered length: with 4, 6 and 8 on offer that is 4.
void AIStudioPanel::setModelID(const std::string& id) {
    if (id == modelID_) return;
    modelID_ = id;
    const AIModel row = model();
    // Set before followModel, which selects the segment for duration_ in the control it rebuilds.
    duration_ = row.durations.empty() ? initialDuration : row.durations.front();
    picker_->setCurrentIndex(picker_->findData(QString::fromStdString(modelID_)));
    followModel();
}

void AIStudioPanel::setDuration(int seconds) {
    duration_ = seconds;
    if (lengths_) {
        const std::vector<int>& offered = model().durations;
        const auto found = std::find(offered.begin(), offered.end(), duration_);
        // The segments follow the order of the model's durations, so 6 among 4, 6 and 8 selects
        // index 1. A length that is not offered selects none (-1) but stays in duration_ and is
        // still the one priced and sent.
        lengths_->setSelected(found == offered.end() ? -1 : int(found - offered.begin()));
    }
    followState();
}

void AIStudioPanel::setAudio(bool on) {
    audio_ = on;
    // Written back so that the switch also shows a change that did not come from pressing it.
    sound_->setOn(on);
    followState();
}

void AIStudioPanel::setPrompt(const QString& prompt) { prompt_->setPlainText(prompt); }

// Text shows the busy row's message and nullopt ends it. The Generate button follows busy_, so
// both change together.
void AIStudioPanel::setBusy(std::optional<std::string> busy) {
    busy_ = std::move(busy);
    busyRow_->setBusy(busy_);
    followState();
}

// Fits the panel to the current model. The length control is rebuilt rather than changed, as the
// number of segments and their titles differ between models.
void AIStudioPanel::followModel() {
    const AIModel row = model();
    blurb_->setText(QString::fromStdString(row.blurb));
    if (lengths_) {
        // deleteLater leaves the old control in place until the event loop runs again; hiding it
        // at once keeps it from showing beside the new one.
        lengths_->hide();
        lengths_->deleteLater();
    }
    std::vector<QString> titles;
    for (const int seconds : row.durations) titles.push_back(QString::number(seconds) + QStringLiteral(" s"));
    lengths_ = new SegmentedControl(SegmentedControl::titled(titles), -1, [this](int index) {
        // The durations are looked up at the press and the index is checked against them, so the
        // callback holds no list of its own.
        const std::vector<int>& offered = model().durations;
        if (index >= 0 && std::size_t(index) < offered.size()) setDuration(offered[std::size_t(index)]);
    }, lengthRow_);
    lengths_->setAccessibleName(QStringLiteral("Length"));
    lengthRow_->layout()->addWidget(lengths_);
    sound_->setVisible(row.hasAudio);
    // Selects the matching segment in the new control, which was made with none selected, and
    // updates the cost through followState.
    setDuration(duration_);
}

// Recomputes the cost text and the Generate button from the current fields. It keeps nothing
// itself, so it can be called after whatever change.
void AIStudioPanel::followState() {
    if (AppModel* model = app())
        cost_->setText(QString::fromStdString(
            model->getGenerator().formatCost(shotCost(this->model(), duration_, audio_))));
    generate_->setEnabled(!prompt_->toPlainText().isEmpty() && !busy_);
}

void AIStudioPanel::followSelection() {
    // A retired panel must leave editor_ alone, so this test comes before the first use of it.
    if (isRetired(this)) return;
    const std::optional<Clip> clip = editor_.getSelectedClip();
    // The animate button is there only while the selected clip holds an image.
    animate_->setVisible(clip && clip->layer.content.is<LayerContent::Image>());
}

// Rebuilds the whole list of cards from the library's pending items instead of comparing old with
// new.
void AIStudioPanel::followLibrary() {
    if (isRetired(this)) return;
    // takeAt hands the layout item over to the caller, so it is deleted here, while its widget is
    // a separate object that goes through deleteLater.
    while (QLayoutItem* item = cardsBox_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    // Cleared before refilling, so cards_ does not keep pointers to the cards that are about to be
    // deleted.
    cards_.clear();
    for (const PendingGeneration& p : editor_.getApp().getLibrary().pending()) {
        // Pending items of other kinds get no card in this panel.
        if (p.kind != AssetKind::video) continue;
        auto* card = new PendingCard(p, this);
        cardsBox_->addWidget(card);
        cards_.push_back(card);
    }
    // The layout's parent widget is the container; hidden when empty, it takes no space among the
    // rows.
    cardsBox_->parentWidget()->setVisible(!cards_.empty());
}

// Copies the panel's state into a request and starts the job. It returns at once; the outcome
// arrives through runShotJob. Without a start picture, the shot is made from the prompt and
// settings alone.
void AIStudioPanel::generate(std::optional<std::string> startPicture) {
    AppModel* model = app();
    if (!model || isRetired(this)) return;
    ShotRequest request;
    request.prompt = prompt_->toPlainText().toStdString();
    request.model = this->model();
    request.duration = duration_;
    request.aspect = aspectFor(editor_.getProject().format.size);
    // The model's first listed resolution is used; with an empty list the field stays nullopt.
    if (!request.model.resolutions.empty()) request.resolution = request.model.resolutions.front();
    request.audio = audio_;
    request.startPicture = std::move(startPicture);
    // Set before the job starts, because the job clears it when done; in the other order, a job
    // that ended at once would leave the panel busy.
    setBusy(std::string(generatingText));
    startTask(runShotJob(model, model->shareEditor(), this, std::move(request)));
}

// Finds the file behind the selected image and starts runAnimate with it. With no clip, a clip
// that is not an image, or no file for the asset, it does nothing.
void AIStudioPanel::animateSelectedImage() {
    const std::optional<Clip> clip = editor_.getSelectedClip();
    if (!clip) return;
    // Points into the local `clip`, which therefore has to stay in scope until the asset's id has
    // been read.
    const auto* picture = clip->layer.content.get<LayerContent::Image>();
    if (!picture) return;
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(picture->assetID);
    if (!file) return;
    const std::filesystem::path source = *file;
    startTask(runAnimate(this, source));
}

}  // namespace pelmora
