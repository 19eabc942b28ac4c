/*
 * Builds the panel for voice-overs, AI music and effects, free sounds and the library's own
 * sounds, and starts the background jobs behind its buttons. A button's method reads its input,
 * packs the app, the editor and the panel into an AudioJob and starts a coroutine, which checks
 * after its wait what still exists before it touches it. The voice, the busy text and the script
 * together decide the price line and the voice button: setVoice, setBusy and fillPicker all end in
 * followScript, which works both out afresh. Library signals lead to followLibrary, which rebuilds
 * the job cards and sound rows from scratch. Slots and resumed jobs test isRetired where the panel
 * may outlast its editor.
 */
#include "ui/montage/AudioPanel.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "cloud/ElementSources.h"
#include "cloud/FreeSoundDownload.h"
#include "cloud/GenerationCenter.h"
#include "editor/ProjectEditor.h"
#include "model/Timecode.h"
#include "platform/core/Task.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/InterfaceFonts.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/MontagePanelHost.h"
#include "ui/montage/PanelBusyRow.h"
#include "ui/montage/PanelRows.h"
#include "ui/montage/PanelTextBox.h"
#include "ui/montage/VoicePicker.h"
#include "ui/shell/DragText.h"
#include "ui/shell/PendingCard.h"
#include "ui/kit/PagePicker.h"

namespace pelmora {
namespace {

// What a job needs after its wait: the model, the editor it was started in, and its panel,
// any of which may be gone by then.
struct AudioJob {
    // The app and the panel are held weakly and read as null once deleted. The editor is shared,
    // so its object stays valid through the wait even after the user leaves it; that alone doesn't
    // mean it is still the one on show.
    QPointer<AppModel> app;
    std::shared_ptr<ProjectEditor> editor;
    QPointer<AudioPanel> panel;

    // The editor still shows its project: a sound may land in it.
    bool editorOpen() const {
        // Holding the editor isn't enough: it must be alive and also be the very one the app shows
        // now. If the user opened another project during the wait, the pointers differ and the
        // sound isn't placed.
        return app && editor && editor->isAlive() && app->getEditor() == editor.get();
    }
    void endBusy() const {
        if (panel) panel->setBusy(std::nullopt);
    }
    // Goes through the app, not the panel, so the user still hears of a failure after the panel
    // has closed.
    void fail(std::exception_ptr failure) const {
        if (app) app->showToast(GenerationCenter::describeFailure(failure), Toast::Style::error);
    }
};

// Text and voice are taken by value: they live in the coroutine's frame, so later edits to the
// script don't change a running job.
Task<void> runVoiceJob(AudioJob job, std::string text, VoiceChoice voice) {
    std::optional<Asset> asset;
    std::exception_ptr failure;
    try {
        asset = co_await job.app->getGenerator().generateVoice(std::move(text), std::move(voice));
    } catch (...) {
        // The exception is kept rather than handled here, so that success and failure both pass
        // through endBusy before the paths split.
        failure = std::current_exception();
    }
    job.endBusy();
    if (failure) co_return job.fail(failure);
    if (!job.editorOpen()) co_return;
    // Reading the asset is valid here because it is unset only when the call threw, and that path
    // has already returned. The playhead is read now, after the wait, so the clip lands where the
    // playhead is at the end of the job.
    job.editor->addAssetClip(*asset, job.editor->getPlayhead(), false);
    job.app->showToast(AudioPanel::voiceAddedMessage, Toast::Style::success);
}

// Unlike the sound jobs, this one never asks for an open editor: nothing goes on the timeline, so
// the voice is announced even if the project was closed meanwhile.
Task<void> runCloneJob(AudioJob job, std::filesystem::path recording, std::string name) {
    std::optional<CustomVoice> voice;
    std::exception_ptr failure;
    try {
        voice = co_await job.app->getGenerator().cloneVoice(std::move(recording), std::move(name));
    } catch (...) {
        failure = std::current_exception();
    }
    job.endBusy();
    if (failure) co_return job.fail(failure);
    // Selects the new voice if the panel still exists. If the picker has no row for it yet,
    // setVoice still stores it, and the next fillPicker selects its row.
    if (job.panel) job.panel->setVoice(VoiceChoice::custom(*voice));
    if (job.app)
        job.app->showToast("Voice “" + voice->name + "” is ready", Toast::Style::success);
}

// Music lands at the start, a sound effect at the playhead of its end.
Task<void> runSoundJob(AudioJob job, std::string description, bool music) {
    std::optional<Asset> asset;
    std::exception_ptr failure;
    try {
        GenerationCenter& generator = job.app->getGenerator();
        if (music) {
            asset = co_await generator.generateMusic(std::move(description), AudioPanel::musicSeconds);
        } else {
            asset = co_await generator.generateSoundEffect(std::move(description));
        }
    } catch (...) {
        // As in runVoiceJob, the failure waits until the busy row has been cleared.
        failure = std::current_exception();
    }
    job.endBusy();
    if (failure) co_return job.fail(failure);
    if (!job.editorOpen()) co_return;
    job.editor->addAssetClip(*asset, music ? 0.0 : job.editor->getPlayhead(), false);
}

// Needs only the panel, since results are shown and nothing is placed; if the panel is gone by the
// time they arrive, they are dropped.
Task<void> runSoundSearch(QPointer<AudioPanel> panel, std::string query) {
    std::vector<ElementItem> found =
        co_await ElementSources::searchOpenverseAudio(ElementSources::translateQuery(query));
    if (panel) panel->setFreeResults(std::move(found));
}

Task<void> runFreeSoundAdd(AudioJob job, ElementItem item) {
    // An item without a full URL, or a download that yields no file, ends the job without a
    // message; this job doesn't use the busy row either.
    if (!item.fullURL) co_return;
    const std::optional<std::filesystem::path> file = co_await FreeSoundDownload::fetch(*item.fullURL);
    if (!file) co_return;
    std::optional<Asset> asset;
    if (job.app) {
        // The library takes the sound in along with its title, author, licence and page, so the
        // credit stays with the asset. If the app has gone, the asset stays empty and the job goes
        // on just to delete the download.
        asset = job.app->getLibrary().adoptFile(
            *file, AssetKind::audio, item.title,
            AssetOrigin::stock("Openverse", item.author, item.license, item.page), {});
    }
    std::error_code ignored;
    // The error code overload keeps a missing file from throwing, which is the normal case when
    // the library moved it away.
    std::filesystem::remove(*file, ignored);  // copied rather than moved, or not taken
    if (!asset || !job.editorOpen()) co_return;
    job.editor->addAssetClip(*asset, job.editor->getPlayhead(), false);
}

Task<void> runSoundImport(AudioJob job, std::vector<std::filesystem::path> files) {
    const QPointer<MediaLibrary> library(job.app ? &job.app->getLibrary() : nullptr);
    const std::vector<Asset> assets = co_await MediaLibrary::importFilesOffMain(
        library, std::move(files), AssetOrigin::imported());
    if (!job.editorOpen()) co_return;
    // Read once, before the loop, so every imported file starts at the same time even if adding a
    // clip were to move the playhead. With the playhead at 4 s, three files all start at 4 s.
    const double playhead = job.editor->getPlayhead();
    for (const Asset& asset : assets) job.editor->addAssetClip(asset, playhead, false);
}

// A row of the free results or of the library's sounds: symbol, two lines, "Add". A library
// row is dragged as "asset:" and its id.
class SoundRow : public QWidget {
public:
    SoundRow(std::string symbol, QColor colour, const QString& title, const QString& detail,
             std::function<void()> add, std::optional<QString> dragText, QWidget* parent)
        : QWidget(parent), dragText_(std::move(dragText)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(PanelRows::symbol(std::move(symbol), colour, 16, this));
        auto* lines = new QVBoxLayout;
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(1);
        QLabel* name = makeLabel(title, Theme::body(), Theme::textPrimary(), this);
        // The labels let the mouse through, so a press on the text reaches the row itself and can
        // begin a drag.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A minimum of one pixel lets a long title shrink with the panel instead of forcing the
        // row to its full text width.
        name->setMinimumWidth(1);
        lines->addWidget(name);
        const QFont small = makeInterfaceFont(9.5);
        QLabel* second = makeLabel(detail, small, Theme::textTertiary(), this);
        second->setAttribute(Qt::WA_TransparentForMouseEvents);
        second->setMinimumWidth(1);
        // A free sound without author or licence has an empty detail text; the fixed height keeps
        // its row as tall as the others.
        second->setFixedHeight(QFontMetrics(small).height());
        lines->addWidget(second);
        row->addLayout(lines, 1);
        addButton_ = new QuietButton(QStringLiteral("Add"), this);
        // Clicking "Add" leaves the keyboard focus where it was, for instance in the search field.
        addButton_->setFocusPolicy(Qt::NoFocus);
        addButton_->setFixedHeight(24);
        connect(addButton_, &QAbstractButton::clicked, addButton_, [add = std::move(add)] { add(); });
        row->addWidget(addButton_);
        setAccessibleName(title);
        detail_ = second;
    }
    QAbstractButton* addButton() const { return addButton_; }
    QLabel* detailLabel() const { return detail_; }

protected:
    // QWidget's own press handler would ignore the event and pass it to the parent. Not calling it
    // leaves the event accepted, so the moves and the release that follow come to this row.
    void mousePressEvent(QMouseEvent* event) override {
        if (dragText_ && event->button() == Qt::LeftButton) press_.press(event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (dragText_ && press_.movedToDrag(event->position().toPoint()))
            DragText::startTextDrag(this, *dragText_);
    }
    void mouseReleaseEvent(QMouseEvent*) override { press_.release(); }

private:
    // Empty for rows that can't be dragged, such as the free results, whose sounds aren't in the
    // library yet; the press and move handlers then do nothing.
    std::optional<QString> dragText_;
    DragText::PressTracker press_;
    QAbstractButton* addButton_;
    QLabel* detail_;
};

// A row of a field and its "Create" button, enabled while the field holds any text.
QWidget* makeCreateRow(QLineEdit*& field, QAbstractButton*& button, const QString& placeholder,
                       std::function<void()> create, QWidget* parent) {
    // The field and button parameters are references to the caller's pointers and are filled in
    // here, so the panel's members are set once this returns.
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    field = PanelRows::field(placeholder, box);
    row->addWidget(field, 1);
    button = PanelRows::quiet(QStringLiteral("Create"), std::move(create), box);
    // Must be set by hand: textChanged doesn't fire for the empty text the field starts with.
    button->setEnabled(false);
    row->addWidget(button);
    // A plain copy of the pointer for the lambda, so it doesn't depend on the caller's variable
    // after this function returns.
    QAbstractButton* target = button;
    QObject::connect(field, &QLineEdit::textChanged, button,
                     [target](const QString& text) { target->setEnabled(!text.isEmpty()); });
    return box;
}

// Adds a hidden box to the rows and returns the layout inside it. Callers get back to the box with
// parentWidget() on that layout, and show it only while it holds rows, so an empty list takes up
// no space.
QVBoxLayout* addListBox(QVBoxLayout* rows, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* list = new QVBoxLayout(box);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(MontagePanelHost::rowSpacing);
    rows->addWidget(box);
    box->hide();
    return list;
}

// Spaces and tabs only, at both ends; line breaks count as text.
bool hasWords(const QString& script) {
    // The two ends move towards each other past blanks. For " a " they stop at 1 and 2, so there
    // is text; for three spaces start reaches 3, equal to end, and the result is false. A lone
    // line break gives true.
    qsizetype start = 0, end = script.size();
    while (start < end && (script[start] == u' ' || script[start] == u'\t')) ++start;
    while (end > start && (script[end - 1] == u' ' || script[end - 1] == u'\t')) --end;
    return end > start;
}

}  // namespace

std::vector<Asset> AudioPanel::librarySounds(const std::vector<Asset>& assets) {
    std::vector<Asset> sounds;
    for (const Asset& asset : assets)
        if (asset.kind == AssetKind::audio) sounds.push_back(asset);
    return sounds;
}

// Keeps the library's order, as librarySounds does, so cards and rows appear in the order the
// library lists them.
std::vector<PendingGeneration> AudioPanel::soundJobs(const std::vector<PendingGeneration>& pending) {
    std::vector<PendingGeneration> jobs;
    for (const PendingGeneration& p : pending)
        if (p.kind == AssetKind::audio) jobs.push_back(p);
    return jobs;
}

// Generated and voice origins count outright. An edited asset counts only if its tool name begins
// with "ai:", so an edit by any other tool keeps the ordinary symbol and colour.
bool AudioPanel::isAIMade(const AssetOrigin& origin) {
    if (std::holds_alternative<AssetOrigin::Generated>(origin.value) ||
        std::holds_alternative<AssetOrigin::Voice>(origin.value))
        return true;
    const auto* edited = std::get_if<AssetOrigin::Edited>(&origin.value);
    return edited && edited->tool.starts_with("ai:");
}

// Joins only the parts that are there: "Ana" and "CC0" give "Ana · CC0", one part alone has no
// separator, and neither gives an empty line.
QString AudioPanel::credits(const ElementItem& item) {
    QStringList parts;
    if (item.author) parts << QString::fromStdString(*item.author);
    if (item.license) parts << QString::fromStdString(*item.license);
    return parts.join(QStringLiteral(" · "));
}

AudioPanel::AudioPanel(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("audioPanel"));
    retireWithEditor(this, editor_);
    QVBoxLayout* rows = MontagePanelHost::makeRows(this);

    // Rows 1 to 8: the voice-over.
    rows->addWidget(new SectionTitle(QStringLiteral("Voice-over"), std::nullopt, this));
    script_ = new PanelTextBox(QStringLiteral("Type what the voice should say…"), this);
    script_->setObjectName(QStringLiteral("voiceScript"));
    rows->addWidget(script_);

    auto* pickerRow = new QWidget(this);
    auto* pickerLine = new QHBoxLayout(pickerRow);
    pickerLine->setContentsMargins(0, 0, 0, 0);
    pickerLine->setSpacing(10);
    pickerLine->addWidget(makeLabel(QStringLiteral("Voice"), Theme::body(), Theme::textPrimary(), pickerRow));
    pickerModel_ = new QStandardItemModel(this);
    picker_ = new PagePicker(pickerRow);
    picker_->setAccessibleName(QStringLiteral("Voice"));
    picker_->setModel(pickerModel_);
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker_->setMinimumContentsLength(8);
    picker_->setMaxVisibleItems(16);
    pickerLine->addWidget(picker_, 1);
    rows->addWidget(pickerRow);
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so setVoice
    // can move the picker without calling itself again. An empty entry in choices_ stands for a
    // row that isn't a voice, and picking it leaves the voice as it was.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && std::size_t(index) < choices_.size() && choices_[std::size_t(index)])
            setVoice(*choices_[std::size_t(index)]);
    });

    auto* voiceRow = new QWidget(this);
    auto* voiceLine = new QHBoxLayout(voiceRow);
    voiceLine->setContentsMargins(0, 0, 0, 0);
    voiceLine->setSpacing(8);
    price_ = makeLabel({}, Theme::caption(), Theme::textSecondary(), voiceRow);
    price_->setObjectName(QStringLiteral("voicePrice"));
    voiceLine->addWidget(price_, 1);
    QWidget* generateRow = PanelRows::primary(QStringLiteral("Generate voice"), 32,
                                              [this] { generateVoice(); }, voiceRow);
    generateRow->setFixedWidth(140);
    // The primary helper returns a row around the button. The row gets the fixed width, while the
    // button inside is what followScript enables and disables.
    generate_ = PanelRows::buttonOf(generateRow);
    voiceLine->addWidget(generateRow);
    rows->addWidget(voiceRow);

    clone_ = PanelRows::quiet(QStringLiteral("Clone my voice from an MP3…"), [this] { cloneVoice(); }, this);
    if (AppModel* model = app()) {
        clone_->setToolTip(QString::fromStdString(
            "At least 10 s of speech. One-time cost: " +
            model->getGenerator().formatCost(GenerationCenter::clonePrice)));
    }
    rows->addWidget(clone_);
    busyRow_ = new PanelBusyRow(this);
    rows->addWidget(busyRow_);
    rows->addWidget(PanelRows::divider(this));

    // Rows 9 to 20: music, effects, free sounds and the library's sounds.
    rows->addWidget(new SectionTitle(QStringLiteral("AI music"), std::nullopt, this));
    rows->addWidget(makeCreateRow(music_, musicCreate_, QStringLiteral("e.g. calm lo-fi, piano, rain"),
                                  [this] { createMusic(); }, this));
    rows->addWidget(new SectionTitle(QStringLiteral("AI sound effect"), std::nullopt, this));
    rows->addWidget(makeCreateRow(sfx_, sfxCreate_, QStringLiteral("e.g. fast whoosh, bubble pop"),
                                  [this] { createSoundEffect(); }, this));
    rows->addWidget(new SectionTitle(QStringLiteral("Royalty-free sounds"), std::nullopt, this));
    search_ = PanelRows::field(QStringLiteral("Search sounds"), this);
    connect(search_, &QLineEdit::returnPressed, this, [this] { searchSounds(); });
    rows->addWidget(search_);
    freeBox_ = addListBox(rows, this);
    rows->addWidget(PanelRows::divider(this));
    rows->addWidget(new SectionTitle(QStringLiteral("Tes sons"), std::nullopt, this));
    import_ = PanelRows::quiet(QStringLiteral("Import a sound…"), [this] { importSounds(); }, this);
    rows->addWidget(import_);
    jobsBox_ = addListBox(rows, this);
    soundsBox_ = addListBox(rows, this);

    connect(script_, &QPlainTextEdit::textChanged, this, [this] { followScript(); });
    if (AppModel* model = app()) {
        // Cloned voices live in the settings, so a change there, from this panel or elsewhere,
        // refills the picker.
        connect(&model->getSettings(), &AppSettings::customVoicesChanged, this, [this] {
            if (!isRetired(this)) fillPicker();
        });
    }
    MediaLibrary& library = editor_.getApp().getLibrary();
    // Assets and pending jobs signal separately, but both lead to the same full rebuild, so a
    // finished job's card and its new sound row can't drift apart.
    connect(&library, &MediaLibrary::assetsChanged, this, [this] { followLibrary(); });
    connect(&library, &MediaLibrary::pendingChanged, this, [this] { followLibrary(); });
    // The first fill comes after all widgets exist: fillPicker reaches the price label and the
    // voice button through setVoice and followScript, and followLibrary needs both list boxes.
    fillPicker();
    followScript();
    followLibrary();

    // The voices of this computer, read off the main thread, for English, the user's own
    // language, and personal ones.
    startTask([](QPointer<AudioPanel> panel, std::string locale) -> Task<void> {
        // The panel and the locale come in as parameters, not captures: a coroutine copies its
        // parameters into its frame, while captures would vanish with the temporary lambda at the
        // first wait.
        std::vector<LocalVoices::Voice> all =
            co_await onWorker([] { return LocalVoices::listVoices(std::nullopt); });
        // The panel may have been deleted or retired while the worker listed the voices, so this
        // check comes before any member is touched.
        if (!panel || isRetired(panel)) co_return;
        panel->localVoices_ = VoicePicker::offered(all, locale);
        panel->voicesLoaded_ = true;
        // The picker was already filled once without these voices; filling it again adds them and
        // keeps the current choice.
        panel->fillPicker();
    }(QPointer<AudioPanel>(this), QLocale::system().name().toStdString()));
}

// Null when the editor's app isn't an AppModel. The panel can still be built then, but without
// prices, and the actions that need the model return at once.
AppModel* AudioPanel::app() const { return dynamic_cast<AppModel*>(&editor_.getApp()); }

void AudioPanel::setVoice(const VoiceChoice& voice) {
    // Stored before the search, and kept even if no row matches. The loop stops at the first
    // match, and the price is then worked out for the new voice in either case.
    voice_ = voice;
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        if (choices_[i] && *choices_[i] == voice_) {
            picker_->setCurrentIndex(int(i));
            break;
        }
    }
    followScript();
}

void AudioPanel::fillPicker() {
    std::vector<CustomVoice> cloned;
    if (AppModel* model = app()) cloned = model->getSettings().customVoices();
    // Blocks the picker's signals until the method returns, which covers the index changes here
    // and those inside setVoice.
    const QSignalBlocker quiet(picker_);
    choices_ = VoicePicker::fill(*pickerModel_, localVoices_, cloned);
    // Clears the old position first, as the same index may now mean another voice. If the chosen
    // voice has no row, the picker shows no selection while voice_ keeps the choice for a later
    // fill.
    picker_->setCurrentIndex(-1);
    setVoice(voice_);
}

// Runs after each change of script, voice or busy text, because the price depends on the first two
// and the button on the script and the busy text.
void AudioPanel::followScript() {
    const QString script = script_->toPlainText();
    if (AppModel* model = app()) {
        price_->setText(QString::fromStdString(VoicePicker::priceLine(
            model->getGenerator(), voice_, VoicePicker::countCharacters(script))));
    }
    generate_->setEnabled(hasWords(script) && !busy_);
}

// An empty value ends the busy state. busy_ must change before followScript runs, since that reads
// it to decide whether the voice button is enabled.
void AudioPanel::setBusy(std::optional<std::string> busy) {
    busy_ = std::move(busy);
    busyRow_->setBusy(busy_);
    followScript();
}

void AudioPanel::generateVoice() {
    AppModel* model = app();
    // Repeats the button's own conditions, so a call that doesn't come from the button can't start
    // a second voice job or send a blank script.
    if (!model || !hasWords(script_->toPlainText()) || busy_) return;
    // Set before the task starts, so a job that ends quickly clears the text after it was set, not
    // before; the other order could leave the row busy.
    setBusy(std::string(generatingVoice));
    startTask(runVoiceJob(AudioJob{model, model->shareEditor(), this},
                          script_->toPlainText().toStdString(), voice_));
}

void AudioPanel::cloneVoice() {
    OpenPanelRequest request;
    request.title = "Choose a recording of the voice (10 s minimum, no music)";
    request.filters = {"Sounds (*.mp3 *.m4a *.wav *.aac *.aif *.aiff *.flac *.ogg *.caf)"};
    // The files arrive through a callback, possibly after the panel has gone, so the lambda holds
    // a weak pointer rather than this.
    const QPointer<AudioPanel> panel(this);
    Desktop::chooseFiles(window(), request, [panel](std::vector<std::filesystem::path> files) {
        // An empty list means nothing was chosen. The busy text is set only past these checks, so
        // backing out of the dialog leaves the panel unchanged.
        if (files.empty() || !panel || isRetired(panel)) return;
        AppModel* model = panel->app();
        if (!model) return;
        const std::filesystem::path recording = files.front();
        panel->setBusy(std::string(cloningVoice));
        // The file name without its extension becomes the voice's name: "Anna.mp3" gives "Anna".
        startTask(runCloneJob(AudioJob{model, model->shareEditor(), panel}, recording,
                              recording.stem().string()));
    });
}

void AudioPanel::createMusic() {
    AppModel* model = app();
    // Tests for empty text only, matching the "Create" button's own rule; unlike the script, a
    // description of spaces counts as text here.
    if (!model || music_->text().isEmpty()) return;
    setBusy(std::string(composing));
    startTask(runSoundJob(AudioJob{model, model->shareEditor(), this}, music_->text().toStdString(), true));
}

void AudioPanel::createSoundEffect() {
    AppModel* model = app();
    if (!model || sfx_->text().isEmpty()) return;
    setBusy(std::string(makingEffect));
    startTask(runSoundJob(AudioJob{model, model->shareEditor(), this}, sfx_->text().toStdString(), false));
}

void AudioPanel::searchSounds() {
    startTask(runSoundSearch(this, search_->text().toStdString()));
}

void AudioPanel::addFreeSound(const ElementItem& item) {
    AppModel* model = app();
    if (!model) return;
    startTask(runFreeSoundAdd(AudioJob{model, model->shareEditor(), this}, item));
}

void AudioPanel::importSounds() {
    OpenPanelRequest request;
    request.title = "Import a sound";
    request.multiple = true;
    request.filters = {"Sounds (*.mp3 *.m4a *.wav *.aac *.aif *.aiff *.flac *.ogg *.caf)"};
    const QPointer<AudioPanel> panel(this);
    Desktop::chooseFiles(window(), request, [panel](std::vector<std::filesystem::path> files) {
        if (files.empty() || !panel || isRetired(panel)) return;
        AppModel* model = panel->app();
        if (!model) return;
        // All chosen files go into one job, so they are imported together and placed in one pass.
        startTask(runSoundImport(AudioJob{model, model->shareEditor(), panel}, std::move(files)));
    });
}

void AudioPanel::setFreeResults(std::vector<ElementItem> results) {
    // A search may finish after the editor has closed; a retired panel takes no new rows.
    if (isRetired(this)) return;
    freeResults_ = std::move(results);
    clearRowsOf(freeBox_);
    freeRows_.clear();
    // Caps the rows at freeRowsShown, while freeResults_ keeps the full list.
    const std::size_t shown = std::min(freeResults_.size(), freeRowsShown);
    for (std::size_t i = 0; i < shown; ++i) {
        // Copied so that the row's button owns its item and still works after a later search
        // replaces freeResults_.
        const ElementItem item = freeResults_[i];
        auto* row = new SoundRow("music.note", Theme::green(), QString::fromStdString(item.title),
                                 credits(item), [this, item] { addFreeSound(item); }, std::nullopt,
                                 this);
        row->setObjectName(QStringLiteral("freeSoundRow"));
        freeBox_->addWidget(row);
        freeRows_.push_back(row);
    }
    freeBox_->parentWidget()->setVisible(!freeRows_.empty());
}

void AudioPanel::clearRowsOf(QVBoxLayout* layout) {
    // takeAt hands over the layout item but not its widget, so the two are released separately.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // Hidden at once because deleteLater waits for the event loop, and the old row would
            // otherwise stay visible beside the new ones. The delay also keeps a row alive if its
            // own click set off the rebuild.
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
}

void AudioPanel::followLibrary() {
    if (isRetired(this)) return;
    const MediaLibrary& library = editor_.getApp().getLibrary();
    clearRowsOf(jobsBox_);
    // Emptied along with the layout, since its pointers refer to cards now due for deletion;
    // soundRows_ is treated the same way below.
    jobCards_.clear();
    for (const PendingGeneration& p : soundJobs(library.pending())) {
        auto* card = new PendingCard(p, this);
        jobsBox_->addWidget(card);
        jobCards_.push_back(card);
    }
    jobsBox_->parentWidget()->setVisible(!jobCards_.empty());

    clearRowsOf(soundsBox_);
    soundRows_.clear();
    for (const Asset& asset : librarySounds(library.assets())) {
        const bool ai = isAIMade(asset.origin);
        // The "Add" action keeps its own copy of the asset, so it doesn't depend on the library's
        // list, but it reads the playhead at the click, not when the row was built.
        auto* row = new SoundRow(ai ? "sparkles" : "waveform", ai ? Theme::cyan() : Theme::green(),
                                 QString::fromStdString(asset.name),
                                 QString::fromStdString(formatTimecode(asset.duration)),
                                 [this, asset] { editor_.addAssetClip(asset, editor_.getPlayhead(), false); },
                                 DragText::assetItem(asset.id), this);
        row->setObjectName(QStringLiteral("librarySoundRow"));
        soundsBox_->addWidget(row);
        soundRows_.push_back(row);
    }
    soundsBox_->parentWidget()->setVisible(!soundRows_.empty());
}

}  // namespace pelmora
