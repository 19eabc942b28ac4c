/*
 * Builds the panel's controls once, then lets render() bring them in line with the editor whenever
 * its project or busy state settles. The long operations run as coroutines that carry a
 * CaptionsJob, which shares ownership of the editor and only watches the panel, so that closing
 * the panel does not stop them. Generating and translating end by asking the panel for its list,
 * and the list appears only if captions exist by then. A translation whose language must be
 * downloaded goes back through the panel, which keeps the pair and starts a second job.
 */
#include "ui/montage/CaptionsPanel.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "appmodel/SpeechCaptions.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorCaptions.h"
#include "platform/core/Task.h"
#include "platform/language/TextDecoding.h"
#include "platform/ui/Desktop.h"
#include "sound/TranscriberLocales.h"
#include "sound/TranscriptText.h"
#include "sound/Translator.h"
#include "storage/AssetFiles.h"
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Stepper.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/CaptionList.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/PanelRows.h"
#include "ui/shell/AdaptiveGrid.h"
#include "ui/kit/PagePicker.h"

namespace pelmora {

namespace {

// The order matters: chips_ is filled from this array, and choosePreset() compares the chip at an
// index with the look at the same index.
constexpr CaptionPreset allCaptionLooks[] = {
    CaptionPreset::karaoke, CaptionPreset::pop,  CaptionPreset::box,
    CaptionPreset::clean,   CaptionPreset::bounce, CaptionPreset::pill,
    CaptionPreset::neon,    CaptionPreset::gradient, CaptionPreset::slam};

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString wordsLabel(int words) {
    return QStringLiteral("At most %1 words per caption").arg(words);
}

// The job outlives the panel: it speaks only to an editor that is still the open one.
struct CaptionsJob {
    // The application and the panel are watched, so they read as null once destroyed. The editor
    // is shared, which keeps it valid across every suspension even if another project is opened
    // meanwhile.
    QPointer<AppModel> app;
    std::shared_ptr<ProjectEditor> editor;
    QPointer<CaptionsPanel> panel;

    // A shared editor can still exist after the application has moved to another one, so being
    // alive is not enough: it must also be the very object the application now holds.
    bool editorOpen() const {
        return app && editor && editor->isAlive() && app->getEditor() == editor.get();
    }
    // Called at the end of a job, when the panel may be destroyed or retired; the job's result
    // stands either way.
    void showList() const {
        if (panel && !isRetired(panel)) panel->setShowsList(true);
    }
};

// The parameters of these coroutines are taken by value because the frame keeps its own copies.
// The callers return at the first suspension, and references to their locals would dangle after
// it.
Task<void> runCaptionsFromSpeech(CaptionsJob job, std::vector<Clip> clips, CaptionPreset look,
                                 int words) {
    co_await makeCaptionsFromSpeech(job.editor, std::move(clips), look, words);
    // Asked for whatever the outcome. If no caption was made, render() still shows the settings,
    // since the list also needs at least one caption.
    job.showList();
}

// Finds the spoken language, then takes one of four ways: the target is already spoken and a toast
// says so, the pair is installed and is translated at once, the pair is supported and is handed to
// the panel for download, or a toast refuses it.
Task<void> runLanguageChoice(CaptionsJob job, std::string code, std::string name) {
    const std::string spoken = co_await findSpokenLanguage(job.editor);
    // Tested again after each wait in this function that is followed by more work here: the user
    // may have closed or changed the project meanwhile, and a toast or translation would then
    // concern the wrong one.
    if (!job.editorOpen()) co_return;
    const bool hasCaptions = !job.editor->listCaptionClips().empty();
    if (Translator::matchLanguages(spoken, code)) {
        std::string same = "The speech is already in " + name + ": pick another language";
        if (hasCaptions) same = "The captions are already in " + name;
        job.app->showToast(same, Toast::Style::info);
        co_return;
    }
    // Named, and no suspension inside a switch: GCC 12 destroys such temporaries twice.
    auto check = [spoken, code] { return Translator::checkAvailability(spoken, code); };
    const Translator::Availability availability = co_await onWorker(std::move(check));
    if (!job.editorOpen()) co_return;
    if (availability == Translator::Availability::installed) {
        std::optional<CaptionPreset> look;
        // A look is given only when there are no captions to translate and new ones must be made
        // from the speech. If the panel is gone, its chosen look is lost with it and karaoke, the
        // panel's own starting look, is used.
        if (!hasCaptions) look = job.panel ? job.panel->preset() : CaptionPreset::karaoke;
        co_await translateCaptions(job.editor, code, look);
        job.showList();
    } else if (availability == Translator::Availability::supported) {
        // The pair and its target are kept in the panel's members, so without a panel no download
        // is requested.
        if (job.panel) job.panel->requestDownload(spoken, code);
    } else {
        const std::string refused =
            "This computer can't translate " + Translator::describeLanguage(spoken) + " to " + name + " yet";
        job.app->showToast(refused, Toast::Style::error);
    }
}

Task<void> runDownloadedTranslation(CaptionsJob job, std::string source, std::string target,
                                    std::optional<CaptionPreset> look) {
    // The translator captures both codes by value because it is used inside a later suspension. It
    // fixes the pair to the one that was requested instead of leaving the source to be found
    // again.
    Translator::BatchTranslator translator = [source, target](const std::vector<std::string>& texts) {
        return Translator::translateTexts(texts, source, target);
    };
    co_await translateCaptions(job.editor, target, look, std::move(translator));
    job.showList();
}

bool showsMovingPicture(const Clip& clip) {
    return clip.layer.content.is<LayerContent::Video>();
}

}  // namespace

// --- Lists and choices -------------------------------------------------------------------------

CaptionsPanel::MenuLists CaptionsPanel::makeMenuLists(const QStringList& preferredLanguages) {
    MenuLists lists;
    // Holds the codes already listed, so a language appears once in the whole menu, either in the
    // preferred group or in the other one.
    std::set<std::string> taken;
    for (const QString& language : preferredLanguages) {
        const std::optional<std::string> code = Translator::parseLanguage(language.toStdString());
        // An unrecognised language is dropped before anything is inserted. When two system
        // languages parse to the same code, the first sets the position and the second is skipped,
        // so the user's order of preference is kept.
        if (!code || !taken.insert(*code).second) continue;
        lists.preferred.push_back({*code, Translator::describeLanguage(*code)});
    }
    for (const Translator::LanguageName& row : Translator::languageNames)
        if (!taken.count(std::string(row.code)))
            lists.others.push_back({std::string(row.code), std::string(row.name)});
    return lists;
}

const CaptionsPanel::MenuLists& CaptionsPanel::menuLists() {
    // Built at the first call and kept until the program ends; a change of the system's languages
    // is not seen before the next start.
    static const MenuLists lists = makeMenuLists(QLocale::system().uiLanguages());
    return lists;
}

std::vector<Clip> CaptionsPanel::chooseCaptionClips(const ProjectEditor& editor) {
    // Only a selected video or audio clip narrows the choice. With any other kind selected, such
    // as a caption, the search goes on over all tracks as if nothing were selected.
    if (const std::optional<Clip> selected = editor.getSelectedClip()) {
        if (selected->layer.content.is<LayerContent::Video>() ||
            selected->layer.content.is<LayerContent::Audio>())
            return {*selected};
    }
    std::vector<Clip> clips;
    for (const Track& track : editor.getProject().timeline.tracks) {
        for (const Clip& clip : track.clips) {
            if (clip.layer.content.is<LayerContent::Audio>()) {
                clips.push_back(clip);
            } else if (clip.layer.content.is<LayerContent::Video>()) {
                const std::optional<Uuid> assetID = clip.layer.content.getAssetID();
                // Whether a video has sound is known only from its asset. A video without an asset
                // ID, or whose asset isn't found, is left out, while audio clips need no such
                // lookup.
                const std::optional<Asset> asset =
                    assetID ? AssetFiles::shared().lookupAsset(*assetID) : std::nullopt;
                if (asset && asset->hasAudio) clips.push_back(clip);
            }
        }
    }
    return clips;
}

std::optional<Uuid> CaptionsPanel::chooseRoughCutClip(const ProjectEditor& editor) {
    std::optional<Clip> clip = editor.getSelectedClip();
    // The main track is searched only when nothing is selected. A selected clip that is not a
    // video does not fall back to it: it reaches the last test and gives no clip, so the user is
    // told to select one.
    if (!clip) {
        const Timeline& timeline = editor.getProject().timeline;
        const std::size_t main = timeline.findMainTrackIndex();
        // Keeps the index in range when the timeline has no such track, for instance when it has
        // no tracks at all.
        if (main < timeline.tracks.size())
            for (const Clip& candidate : timeline.tracks[main].clips)
                if (showsMovingPicture(candidate)) {
                    clip = candidate;
                    break;
                }
    }
    if (!clip || !showsMovingPicture(*clip)) return std::nullopt;
    return clip->id;
}

// --- The panel ---------------------------------------------------------------------------------

CaptionsPanel::CaptionsPanel(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("captionsPanel"));
    // Must come before anything that can call back. render(), the menu's actions and the file
    // dialog's answer test isRetired() before they use editor_, which is a plain reference and
    // cannot tell that its object is gone.
    retireWithEditor(this, editor_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    transcript_ = PanelRows::quiet(QStringLiteral("Transcript: read, copy or save the text"),
                                   [this] { openTranscript(); }, this);
    static_cast<QuietButton*>(transcript_)->setSymbol("text.quote");
    transcript_->setToolTip(QStringLiteral(
        "Everything said in your edit as text: search it, copy it all, or save it as a text file "
        "or subtitles (SRT, VTT)"));
    column->addWidget(transcript_);

    // The handler reads menu_ and translate_ when clicked, not now, so it may be written before
    // either is assigned. The menu opens at the button's lower left corner.
    translate_ = PanelRows::quiet(QStringLiteral("Translated subtitles"), [this] {
        if (!menu_->isEmpty()) menu_->popup(translate_->mapToGlobal(QPoint(0, translate_->height())));
    }, this);
    static_cast<QuietButton*>(translate_)->setSymbol("translate");
    menu_ = new QMenu(translate_);
    fillMenu();
    column->addWidget(translate_);

    // Segment 0 is the list and segment 1 the settings, here and in render(). The count of 0 is
    // only a start: render() hides the switch while there are no captions and replaces it when the
    // count differs.
    switch_ = new SegmentedControl(
        SegmentedControl::titled({QStringLiteral("Captions · 0"), QStringLiteral("Generate")}), 0,
        [this](int index) { setShowsList(index == 0); }, this);
    column->addWidget(switch_);

    auto* holder = new QWidget(this);
    content_ = new QStackedLayout(holder);
    content_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(holder, 1);

    listHolder_ = new QWidget(holder);
    auto* listLayout = new QVBoxLayout(listHolder_);
    listLayout->setContentsMargins(0, 0, 0, 0);
    content_->addWidget(listHolder_);

    settings_ = new QScrollArea(holder);
    settings_->setObjectName(QStringLiteral("captionsSettings"));
    settings_->setFrameShape(QFrame::NoFrame);
    settings_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hides the bar only; the settings still scroll with the wheel.
    settings_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    settings_->setWidgetResizable(true);
    settings_->viewport()->setAutoFillBackground(false);
    settings_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* rowsHolder = new QWidget;
    rowsHolder->setAttribute(Qt::WA_TranslucentBackground);
    auto* rows = new QVBoxLayout(rowsHolder);
    rows->setContentsMargins(0, 0, 0, 20);
    rows->setSpacing(16);
    rows->addWidget(PanelRows::hint(
        QStringLiteral("Transcribes the speech in your clips on this computer, free and private, and "
                       "places one caption per phrase, when it's said."),
        rowsHolder));

    auto* languageRow = new QHBoxLayout;
    languageRow->addWidget(makeLabel(QStringLiteral("Spoken language"), Theme::body(),
                                     Theme::textPrimary(), rowsHolder));
    language_ = new PagePicker(rowsHolder);
    for (const TranscriberLocale& locale : commonTranscriptionLocales)
        language_->addItem(fromView(locale.name), fromView(locale.identifier));
    // findData() gives -1 for a stored locale that is not among the common ones; the picker then
    // shows its first entry, and the setting itself stays as it was.
    const int chosen = language_->findData(QString::fromStdString(getTranscriptionLocale(editor_)));
    language_->setCurrentIndex(std::max(chosen, 0));
    // activated is emitted for the user's choices only, so setting the index above does not write
    // the setting back.
    connect(language_, &QComboBox::activated, this, [this](int index) {
        if (AppModel* model = app())
            model->getSettings().setTranscriptionLocale(language_->itemData(index).toString().toStdString());
    });
    languageRow->addWidget(language_, 1);
    rows->addLayout(languageRow);

    rows->addWidget(new SectionTitle(QStringLiteral("Style"), std::nullopt, rowsHolder));
    auto* chipBox = new QWidget(rowsHolder);
    auto* grid = AdaptiveGrid::adaptive(84, {6, 6}, chipBox);
    // Chips are appended in the order of allCaptionLooks, which choosePreset() depends on. Each
    // handler captures its own look by value.
    for (CaptionPreset look : allCaptionLooks) {
        auto* chip = new Chip(fromView(getTitle(look)), look == preset_,
                              [this, look] { choosePreset(look); }, chipBox);
        grid->addWidget(chip);
        chips_.push_back(chip);
    }
    rows->addWidget(chipBox);

    stepper_ = new Stepper(maxWords_, leastWords, mostWords, [this](int words) { setMaxWords(words); },
                           rowsHolder);
    stepper_->setLabel(wordsLabel(maxWords_));
    rows->addWidget(stepper_);

    QWidget* generateRow = PanelRows::primary(QStringLiteral("Generate captions"), 36,
                                              [this] { generate(); }, rowsHolder);
    generate_ = PanelRows::buttonOf(generateRow);
    // A child of the button, so render() places it in the button's coordinates and it moves along
    // with the button.
    spinner_ = new Spinner(14, generate_);
    spinner_->hide();
    rows->addWidget(generateRow);

    import_ = PanelRows::quiet(QStringLiteral("Import subtitles (.srt, .vtt)"),
                               [this] { importSubtitles(); }, rowsHolder);
    static_cast<QuietButton*>(import_)->setSymbol("square.and.arrow.down");
    import_->setToolTip(QStringLiteral(
        "Subtitles made elsewhere, a translation for instance: each one is placed when its file says"));
    rows->addWidget(import_);
    rows->addWidget(PanelRows::divider(rowsHolder));
    rows->addWidget(new SectionTitle(QStringLiteral("Edit by speech"), std::nullopt, rowsHolder));
    roughCut_ = PanelRows::quiet(QStringLiteral("AI rough cut (best takes)"), [this] { roughCut(); },
                                 rowsHolder);
    static_cast<QuietButton*>(roughCut_)->setSymbol("wand.and.stars");
    rows->addWidget(roughCut_);
    rows->addWidget(PanelRows::hint(
        QStringLiteral("On this computer: removes hesitations, stutters, earlier takes and asides, can "
                       "shorten to a length, and adds captions, designs and your screenshots. You "
                       "review every sentence before it's applied."),
        rowsHolder));
    rows->addStretch(1);
    settings_->setWidget(rowsHolder);
    rowsHolder->setAutoFillBackground(false);
    content_->addWidget(settings_);

    // Changes of other fields, the selection among them if it is one, don't redraw the panel. The
    // handlers therefore read the selected clip when they run instead of keeping it.
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::project || field == EditorField::captionsBusy) render();
    });
    // Sets the texts, the switch and the page for the captions the project already has; until here
    // the controls hold only their starting values.
    render();
}

// Gives null when the editor's application is not an AppModel. Callers test for it, and actions
// that need the model then do nothing.
AppModel* CaptionsPanel::app() const { return dynamic_cast<AppModel*>(&editor_.getApp()); }

void CaptionsPanel::fillMenu() {
    const MenuLists& lists = menuLists();
    // The actions hold a watched pointer and a copy of their entry, so a late trigger neither
    // reaches a destroyed panel nor reads a reference to the loop's variable.
    const QPointer<CaptionsPanel> panel(this);
    const auto add = [&](const LanguageEntry& entry) {
        menu_->addAction(QString::fromStdString(entry.name), [panel, entry] {
            if (panel && !isRetired(panel)) panel->chooseLanguage(entry.id, entry.name);
        });
    };
    for (const LanguageEntry& entry : lists.preferred) add(entry);
    if (!lists.preferred.empty()) menu_->addSeparator();
    for (const LanguageEntry& entry : lists.others) add(entry);
}

// Derives all that changes from the editor's captions, its busy text and showsList_. It can run
// any number of times, and it is the one place that creates or removes the list.
void CaptionsPanel::render() {
    if (isRetired(this)) return;
    std::vector<Clip> captions = editor_.listCaptionClips();
    const std::optional<std::string> busy = editor_.getCaptionsBusy();
    const bool hasCaptions = !captions.empty();

    translate_->setText(hasCaptions ? QStringLiteral("Translate the captions")
                                    : QStringLiteral("Translated subtitles"));
    translate_->setToolTip(
        hasCaptions
            ? QStringLiteral("Your captions in another language, with the same look: translated on "
                             "this computer, free and private. Ctrl+Z brings them back")
            : QStringLiteral("Subtitles in another language straight from the speech: translated on "
                             "this computer, free and private, timed on the voice"));
    translate_->setEnabled(!busy);
    menu_->setEnabled(!busy);

    switch_->setVisible(hasCaptions);
    if (hasCaptions) {
        const std::vector<SegmentedControl::Item> items = SegmentedControl::titled(
            {QStringLiteral("Captions · ") + QString::number(captions.size()), QStringLiteral("Generate")});
        // A changed count, say from 3 to 4, gives a new title and so a whole new control in the
        // same layout slot; an unchanged one keeps the control.
        if (switch_->item(0).title != items[0].title) {
            auto* fresh = new SegmentedControl(items, showsList_ ? 0 : 1,
                                               [this](int index) { setShowsList(index == 0); }, this);
            // replaceWidget() hands back the old layout item, which the caller must delete. The
            // old switch itself is deleted later because this can run inside its own click
            // handler, through setShowsList().
            delete layout()->replaceWidget(switch_, fresh);
            switch_->hide();
            switch_->deleteLater();
            switch_ = fresh;
        }
        // Needed when the view changed without a click, as after a job or an import.
        switch_->setSelected(showsList_ ? 0 : 1);
    }

    generate_->setEnabled(!busy);
    generate_->setText(busy ? QString::fromStdString(*busy) : QStringLiteral("Generate captions"));
    spinner_->setVisible(busy.has_value());
    // Centred vertically against the current height: a button 36 high and a spinner 14 high give y
    // = 11. It is done at each render while busy, as the height may have changed.
    if (busy) spinner_->move(14, (generate_->height() - spinner_->height()) / 2);

    // showsList_ keeps the user's wish while an operation runs or no caption exists, so the list
    // comes back by itself once both conditions are met.
    const bool showList = hasCaptions && showsList_ && !busy;
    if (showList) {
        if (!list_) {
            // The search starts empty each time the list comes back.
            list_ = new CaptionList(editor_, std::move(captions), listHolder_);
            listHolder_->layout()->addWidget(list_);
        } else {
            // An existing list is updated in place, which keeps its search and the field being
            // typed in.
            list_->setCaptions(std::move(captions));
        }
        content_->setCurrentWidget(listHolder_);
    } else {
        if (list_) {
            // The member is cleared before the commit because committing can change the project
            // and lead back into render(), which must not find the list and remove it twice. The
            // commit comes before the list goes so that text still being typed is not lost.
            // Deletion is deferred, since an event of the list itself may have led here.
            CaptionList* gone = list_;
            list_ = nullptr;
            gone->commitFocused();
            gone->hide();
            gone->setParent(nullptr);
            gone->deleteLater();
        }
        content_->setCurrentWidget(settings_);
    }
}

void CaptionsPanel::setShowsList(bool shows) {
    if (showsList_ == shows) return;
    showsList_ = shows;
    render();
}

void CaptionsPanel::choosePreset(CaptionPreset preset) {
    preset_ = preset;
    for (std::size_t i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(allCaptionLooks[i] == preset);
}

void CaptionsPanel::setMaxWords(int words) {
    // Values outside the range are brought to its ends: 0 becomes 1 and 20 becomes 12. The stepper
    // is then given the kept value, so both agree when the call doesn't come from it.
    maxWords_ = std::clamp(words, leastWords, mostWords);
    stepper_->setValue(maxWords_);
    stepper_->setLabel(wordsLabel(maxWords_));
}

void CaptionsPanel::openTranscript() {
    AppModel* model = app();
    if (!model) return;
    const std::optional<Clip> selected = editor_.getSelectedClip();
    // The random ID makes each request differ from the one before, even for the same clip, so
    // asking twice can be told apart from asking once.
    model->setTranscriptRequest(TranscriptRequest{
        Uuid::random(),
        TranscriptRequest::Source::timeline(selected ? std::optional(selected->id) : std::nullopt)});
}

void CaptionsPanel::chooseLanguage(const std::string& code, const std::string& name) {
    AppModel* model = app();
    // The menu is disabled while busy, but this can also be called directly, so the state is
    // tested here too.
    if (!model || editor_.getCaptionsBusy()) return;
    startTask(runLanguageChoice(CaptionsJob{model, model->shareEditor(), this}, code, name));
}

void CaptionsPanel::requestDownload(const std::string& source, const std::string& target) {
    downloadTarget_ = target;
    // Asking again for the same pair counts up, from 0 to 1 and so on; another pair replaces the
    // configuration and starts again at 0.
    if (download_ && download_->source == source && download_->target == target) {
        ++download_->invalidations;
    } else {
        download_ = DownloadConfiguration{source, target, 0};
    }
    runTranslation();
}

void CaptionsPanel::runTranslation() {
    AppModel* model = app();
    if (!model || downloadTarget_.empty() || !download_) return;
    // Stays empty when captions exist, as in runLanguageChoice(). It is decided afresh here
    // because the captions may have changed since the language was chosen.
    std::optional<CaptionPreset> look;
    if (editor_.listCaptionClips().empty()) look = preset_;
    startTask(runDownloadedTranslation(CaptionsJob{model, model->shareEditor(), this},
                                       download_->source, downloadTarget_, look));
}

void CaptionsPanel::generate() {
    AppModel* model = app();
    if (!model || editor_.getCaptionsBusy()) return;
    // The clips, the look and the word limit are read now and belong to the job; changing the
    // panel's controls later doesn't affect a run already started.
    startTask(runCaptionsFromSpeech(CaptionsJob{model, model->shareEditor(), this},
                                    chooseCaptionClips(editor_), preset_, maxWords_));
}

void CaptionsPanel::importSubtitles() {
    OpenPanelRequest request;
    request.title = "Import subtitles";
    request.filters = {"Subtitles (*.srt *.vtt)"};
    const QPointer<CaptionsPanel> panel(this);
    // The answer can come after the panel has gone, hence the watched pointer. An empty answer
    // means no file was chosen and changes nothing; of several, the first is imported.
    Desktop::chooseFiles(window(), request, [panel](std::vector<std::filesystem::path> files) {
        if (files.empty() || !panel || isRetired(panel)) return;
        panel->importSubtitleFile(files.front());
    });
}

void CaptionsPanel::importSubtitleFile(const std::filesystem::path& file) {
    AppModel* model = app();
    if (!model) return;
    std::error_code error;
    std::ifstream in(file, std::ios::binary);
    // Opening alone is no proof, because on some platforms a directory opens as a stream too. The
    // error code keeps a missing or unreachable path from throwing, and it ends in the same toast.
    if (!std::filesystem::is_regular_file(file, error) || !in) {
        model->showToast(unreadableFile, Toast::Style::error);
        return;
    }
    // Read in binary mode so that the decoder gets the file's exact bytes, without any line end
    // conversion.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        model->showToast(unreadableFile, Toast::Style::error);
        return;
    }
    const std::optional<std::string> text = decodeSubtitleText(bytes);
    if (!text) {
        model->showToast(unreadableFile, Toast::Style::error);
        return;
    }
    const std::string name = file.filename().string();
    std::vector<TranscriptText::Cue> cues = TranscriptText::parseSubtitles(*text);
    // Tells a file that was decoded but holds no cue from one that can't be read, and leaves the
    // project untouched in both cases.
    if (cues.empty()) {
        model->showToast("No subtitle found in " + name, Toast::Style::error);
        return;
    }
    // Imported subtitles always take the clean look, whatever chip is selected. The toast reports
    // the number that addCaptions() returns, not the number of cues parsed.
    const int placed = addCaptions(editor_, std::move(cues), CaptionPreset::clean, std::nullopt,
                                   CaptionNames::importSubtitles);
    model->showToast(std::to_string(placed) + " subtitles from " + name, Toast::Style::success);
    setShowsList(true);
}

// Makes no cut itself: it leaves a request with the clip's ID on the editor, or says what is
// needed when no video can be chosen.
void CaptionsPanel::roughCut() {
    if (const std::optional<Uuid> clip = chooseRoughCutClip(editor_)) {
        editor_.setRushRequest(*clip);
        return;
    }
    if (AppModel* model = app()) model->showToast(roughCutNeedsVideo, Toast::Style::info);
}

}  // namespace pelmora
