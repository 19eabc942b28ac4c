/*
 * Offers the choices for re-cutting the main track to a song, runs the cut as a task and reports
 * how it went. The setters store a choice and redraw through showState(), which writes the widgets
 * from the stored fields. startCut() passes a held editor to runHeldCut(), whose outcome comes
 * back to finishCut(). The cut may outlive the sheet, so the task and its callback check the
 * shared alive_ flag before they touch the sheet. The lists of songs and footage are derived
 * afresh from the project and the library and are not kept between calls.
 */
#include "ui/montage/MusicEditSheet.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include "editor/EditorHost.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "platform/core/FailureText.h"
#include "platform/core/Task.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "ui/kit/Controls.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Switch.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/HeldEditor.h"
#include "ui/montage/SheetHeader.h"
#include "ui/montage/TimelineToolbar.h"
#include "video/MontagePlayer.h"
#include "model/CountedNoun.h"

namespace pelmora {

namespace {

// One width for the row labels, so that the controls after them line up in a column.
constexpr int musicRowLabelWidth = 70;
// Thrown by runHeldCut() and shown as the failure if the sheet is still there to show it.
constexpr std::string_view musicClosedMessage = "The project was closed before the cut.";

// The result of std::lround is unspecified for NaN and infinity, so those give 0. A duration of
// 183.6 gives 184.
long roundedWhole(double value) { return std::isfinite(value) ? std::lround(value) : 0; }

// Only image, video and audio layers are asked for an asset. Clips with other content answer
// nothing, and the callers skip them.
std::optional<Uuid> musicAssetOf(const Clip& clip) {
    const LayerContent& content = clip.layer.content;
    if (!content.is<LayerContent::Image>() && !content.is<LayerContent::Video>() &&
        !content.is<LayerContent::Audio>())
        return std::nullopt;
    return content.getAssetID();
}

// The whole run of one cut, holding its editor: the start before the drop when asked, then the
// choices and footage as they stand after that analysis (the sheet's while it is there, else
// those of the press), then the editor's cut.
Task<MusicEdit::Summary> runHeldCut(std::shared_ptr<ProjectEditor> editor, Asset song, bool fromDrop,
                                    std::weak_ptr<bool> sheetAlive, MusicEditSheet* sheet,
                                    MusicEdit::CutChoices pressed) {
    // Stays 0, the top of the song, unless the start before the drop is asked for and found.
    double start = 0;
    if (fromDrop) {
        // Without a file the start stays 0 and the cut reports the missing file.
        if (const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(song.id)) {
            auto finding = MusicEdit::startBeforeDrop(*file);
            // The coroutine is suspended here while the song is analysed. The project, the library
            // and the sheet can all change or close meanwhile, which is why they are looked at
            // again below.
            start = co_await finding;
        }
    }
    // Holding the pointer keeps the editor object alive but does not keep its project open. The
    // exception reaches startCut()'s callback as a failed outcome.
    if (!isHeldEditorOpen(editor)) throw AIError(std::string(musicClosedMessage));
    MusicEdit::CutChoices choices = pressed;
    // The choices of the press were made with a start of 0, so the start found above has to be put
    // in for the case where the sheet is gone.
    choices.start = start;
    // The raw sheet pointer is valid only while the flag can be locked and is true. A pace changed
    // during the analysis therefore counts when the sheet is open, and the choices of the press
    // are used when it is not.
    if (const std::shared_ptr<bool> open = sheetAlive.lock(); open && *open) choices = sheet->makeChoices(start);
    // Listed after the wait, so clips added or removed on the main track during the analysis are
    // taken into account.
    std::vector<Asset> footage =
        MusicEditSheet::listFootage(editor->getProject(), editor->getApp().getLibrary());
    auto cutting = editor->cutToMusic(std::move(song), std::move(footage), choices);
    co_return co_await cutting;
}

QHBoxLayout* labelledRow(const QString& label, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    QLabel* title = makeLabel(label, Theme::body(), Theme::textSecondary(), parent);
    // The fixed width is what lines the rows up; the caller adds the control after the label and
    // then hands the row to the column's layout.
    title->setFixedWidth(musicRowLabelWidth);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(title);
    return row;
}

}  // namespace

// --- Derived lists -----------------------------------------------------------------------------

std::vector<Asset> MusicEditSheet::listSongs(const MediaLibrary& library) {
    std::vector<Asset> songs;
    // A video counts as a song only when it has sound. The library's order is kept.
    for (const Asset& asset : library.assets())
        if (asset.kind == AssetKind::audio || (asset.kind == AssetKind::video && asset.hasAudio))
            songs.push_back(asset);
    return songs;
}

// Gives the images and videos of the main track, each once, in the order of their first clip.
// Clips of A, B, A and then a sound give A, B.
std::vector<Asset> MusicEditSheet::listFootage(const Project& project, const MediaLibrary& library) {
    const Timeline& timeline = project.timeline;
    std::vector<Asset> footage;
    // Without this the main track's index would be used on an empty list.
    if (timeline.tracks.empty()) return footage;
    std::set<Uuid> seen;
    for (const Clip& clip : timeline.tracks[timeline.findMainTrackIndex()].clips) {
        const std::optional<Uuid> id = musicAssetOf(clip);
        // insert() reports false for an asset already met, which drops the later clips of the same
        // footage.
        if (!id || !seen.insert(*id).second) continue;
        const std::optional<Asset> asset = library.findAsset(*id);
        // An asset that is no longer in the library is left out, as is one that is only sound.
        if (asset && (asset->kind == AssetKind::image || asset->kind == AssetKind::video))
            footage.push_back(*asset);
    }
    return footage;
}

// Tries three sources in order: the first clip with an asset on an audio track that is not the
// main one, then the first audio asset of the library, then the first video with sound that is not
// on the main track. Nothing is chosen when all three fail.
std::optional<Uuid> MusicEditSheet::chooseDefaultSong(const Project& project, const MediaLibrary& library) {
    // The song already under the montage.
    for (const Track& track : project.timeline.tracks) {
        if (track.kind != TrackKind::audio || track.isMain) continue;
        // The id is returned without a look into the library. refreshSongs() drops it afterwards
        // if it is not among the songs listed.
        for (const Clip& clip : track.clips)
            if (const std::optional<Uuid> id = musicAssetOf(clip)) return id;
    }
    const std::vector<Asset> songs = listSongs(library);
    for (const Asset& song : songs)
        if (song.kind == AssetKind::audio) return song.id;
    // A video used as footage is not its own soundtrack by default.
    std::set<Uuid> used;
    for (const Asset& asset : listFootage(project, library)) used.insert(asset.id);
    // The audio assets were dealt with above, so only videos with sound remain here. With videos A
    // and B in the library and A on the main track, B is chosen.
    for (const Asset& song : songs)
        if (!used.count(song.id)) return song.id;
    return std::nullopt;
}

std::string MusicEditSheet::songItemText(const Asset& song) {
    // The two escaped bytes are a middle dot in UTF-8. The space after them ends the escape, which
    // would otherwise take in any hex digit that followed. A song of 183.6 seconds ends in "184
    // s".
    return song.name + " \xC2\xB7 " + std::to_string(roundedWhole(song.duration)) + " s";
}

std::string MusicEditSheet::footageText(std::size_t count) {
    // The empty case has its own text, and showState() colours it red and keeps the cut button
    // off.
    if (count == 0) return noFootageText;
    return "The " + countedNoun(static_cast<long long>(count), "video") + " and images on the main track";
}

std::string MusicEditSheet::paceBlurb(MusicEdit::Pace pace) {
    // The cases cover the paces without a default label, so a compiler can warn when a new pace
    // has no text. The empty string after the switch is for a value outside them.
    switch (pace) {
        case MusicEdit::Pace::chill: return "4 beats a shot, crossfades";
        case MusicEdit::Pace::groove: return "2 beats a shot, zoom-through on drops";
        case MusicEdit::Pace::hype: return "a cut every beat, flashes and shakes";
    }
    return {};
}

std::string MusicEditSheet::resultText(const MusicEdit::Summary& summary) {
    // The tempo is shown as a whole number, so 127.6 reads as 128 BPM.
    return std::to_string(summary.shots) + " shots at " + std::to_string(roundedWhole(summary.bpm)) +
           " BPM \xC2\xB7 " + countedNoun(static_cast<long long>(summary.ramps), "speed ramp") +
           " \xC2\xB7 " + countedNoun(static_cast<long long>(summary.drops), "drop");
}

// --- The sheet ---------------------------------------------------------------------------------

void MusicEditSheet::install() {
    TimelineSheets& sheets = TimelineSheets::installed();
    // The first sheet installed stays, so calling this again changes nothing.
    if (sheets.musicEdit) return;
    sheets.musicEdit = [](ProjectEditor& editor, QWidget* parent) -> QWidget* {
        return new MusicEditSheet(editor, parent);
    };
}

MusicEditSheet::MusicEditSheet(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("musicEditSheet"));
    retireWithEditor(this, editor_);
    setFixedWidth(sheetWidth);
    // Inside a dialog the dialog's own margins are removed, leaving the sheet's inset as the only
    // border. dismiss() makes the same check of the parent to decide how to close.
    if (auto* dialog = qobject_cast<QDialog*>(parent)) {
        if (dialog->layout()) dialog->layout()->setContentsMargins(0, 0, 0, 0);
        dialog->setWindowTitle(QStringLiteral("Cut to music"));
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(16);

    // 1. Header.
    QLabel* lead = makeLabel(
        QStringLiteral("Your clips, re-cut on the beat of a song: quicker into the drops, slow motion on the hits."),
        Theme::caption(), Theme::textSecondary(), this);
    lead->setWordWrap(true);
    const SheetHeader header = makeSheetHeader(this, "music.note.list", 18, QStringLiteral("Cut to music"), lead,
                                               [this] { dismiss(); });
    close_ = header.close;
    column->addLayout(header.layout);

    // 2. The six rows.
    QHBoxLayout* song = labelledRow(QStringLiteral("Song"), this);
    songPicker_ = new QComboBox(this);
    songPicker_->setObjectName(QStringLiteral("musicSong"));
    songPicker_->setAccessibleName(QStringLiteral("Song"));
    songPicker_->setFont(Theme::body());
    songPicker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated comes only from a pick by the user, not from setCurrentIndex(), so refilling the
    // list does not lead back here. The first entry carries an empty string, which clears the
    // choice.
    connect(songPicker_, &QComboBox::activated, this, [this](int index) {
        const QString id = songPicker_->itemData(index).toString();
        chooseSong(id.isEmpty() ? std::nullopt : Uuid::parse(id.toStdString()));
    });
    song->addWidget(songPicker_);
    song->addStretch(1);
    column->addLayout(song);

    QHBoxLayout* footageRow = labelledRow(QStringLiteral("Footage"), this);
    footage_ = makeLabel({}, Theme::body(), Theme::textSecondary(), this);
    footageRow->addWidget(footage_);
    footageRow->addStretch(1);
    column->addLayout(footageRow);

    QHBoxLayout* paceRow = labelledRow(QStringLiteral("Pace"), this);
    std::vector<QString> paces;
    for (MusicEdit::Pace pace : MusicEdit::allPaces()) paces.push_back(QString::fromStdString(MusicEdit::makeTitle(pace)));
    // The picker's index is used both ways: int(pace_) selects a segment and allPaces()[index]
    // reads one back. The order of allPaces() therefore has to match the numeric values of the
    // enum.
    pacePicker_ = new SegmentedControl(SegmentedControl::titled(paces), int(pace_), [this](int index) {
        setPace(MusicEdit::allPaces()[std::size_t(index)]);
    }, this);
    pacePicker_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    paceRow->addWidget(pacePicker_);
    blurb_ = makeLabel({}, Theme::caption(), Theme::textTertiary(), this);
    paceRow->addWidget(blurb_);
    paceRow->addStretch(1);
    column->addLayout(paceRow);

    QHBoxLayout* lengthRow = labelledRow(QStringLiteral("Length"), this);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("musicLength"));
    slider_->setAccessibleName(QStringLiteral("Length"));
    slider_->setRange(int(shortestLength), int(longestLength));
    slider_->setSingleStep(1);
    slider_->setValue(int(length_));
    slider_->setFixedWidth(220);
    // Connected after the first value is set. Otherwise setLength() would run showState() while
    // the widgets created further down do not exist yet.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) { setLength(value); });
    lengthRow->addWidget(slider_);
    lengthText_ = makeLabel({}, makeFixedDigitsFont(12.5, QFont::Normal), Theme::textSecondary(), this);
    lengthRow->addWidget(lengthText_);
    lengthRow->addStretch(1);
    column->addLayout(lengthRow);

    QHBoxLayout* startRow = labelledRow(QStringLiteral("Start"), this);
    // Segment 1 means just before the drop, and showState() uses the same numbering when it writes
    // the choice back. The same holds for the moments picker, where 1 means in order.
    startPicker_ = new SegmentedControl(
        SegmentedControl::titled({QStringLiteral("From the top"), QStringLiteral("Just before the drop")}), 0,
        [this](int index) { setFromDrop(index == 1); }, this);
    startPicker_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    startRow->addWidget(startPicker_);
    startRow->addStretch(1);
    column->addLayout(startRow);

    QHBoxLayout* momentsRow = labelledRow(QStringLiteral("Moments"), this);
    momentsPicker_ = new SegmentedControl(
        SegmentedControl::titled({QStringLiteral("The liveliest"), QStringLiteral("In order")}), 0,
        [this](int index) { setStory(index == 1); }, this);
    momentsPicker_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    momentsPicker_->setToolTip(QString::fromUtf8(momentsHelp));
    momentsRow->addWidget(momentsPicker_);
    momentsRow->addStretch(1);
    column->addLayout(momentsRow);

    // 3. Options.
    auto* options = new QHBoxLayout;
    options->setSpacing(18);
    // The four switches store their value and set their own look without calling showState(),
    // since nothing else on the sheet depends on them. makeChoices() reads the values when a cut
    // needs them.
    ramps_ = new Switch(QStringLiteral("Speed ramps"), rampsOn_, [this](bool on) {
        rampsOn_ = on;
        ramps_->setOn(on);
    }, Switch::Size::small, this);
    ramps_->setToolTip(QStringLiteral("Fast, then slow motion landing on the hits of the music"));
    camera_ = new Switch(QStringLiteral("Camera"), cameraOn_, [this](bool on) {
        cameraOn_ = on;
        camera_->setOn(on);
    }, Switch::Size::small, this);
    camera_->setToolTip(QStringLiteral("Punches on the accents, a shake on each drop"));
    // Stored as the switch reads, filling the frame; makeChoices() turns it round into fit.
    fill_ = new Switch(QStringLiteral("Fill frame"), fillOn_, [this](bool on) {
        fillOn_ = on;
        fill_->setOn(on);
    }, Switch::Size::small, this);
    fill_->setToolTip(QStringLiteral("Crop every shot to fill the frame (off: the whole picture, with bars)"));
    sound_ = new Switch(QStringLiteral("Clip sound"), keepSound_, [this](bool on) {
        keepSound_ = on;
        sound_->setOn(on);
    }, Switch::Size::small, this);
    sound_->setToolTip(QStringLiteral("Keep the clips' own sound under the song"));
    for (Switch* option : {ramps_, camera_, fill_, sound_}) options->addWidget(option);
    options->addStretch(1);
    column->addLayout(options);

    // 4. Status.
    status_ = new QWidget(this);
    auto* statusRow = new QHBoxLayout(status_);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(8);
    spinner_ = new Spinner(14, status_);
    statusRow->addWidget(spinner_);
    statusSymbol_ = new QLabel(status_);
    // The pixmap never changes. showState() shows the mark only next to a finished result.
    statusSymbol_->setPixmap(makeSymbolPixmap("checkmark.circle.fill", Theme::green(), 14));
    statusRow->addWidget(statusSymbol_);
    statusText_ = makeLabel({}, Theme::body(), Theme::textSecondary(), status_);
    statusText_->setWordWrap(true);
    statusRow->addWidget(statusText_, 1);
    column->addWidget(status_);

    // 5. Footer.
    auto* footer = new QHBoxLayout;
    footer->addWidget(makeLabel(QString::fromUtf8(noteText), Theme::caption(), Theme::textTertiary(), this));
    footer->addStretch(1);
    cut_ = new PrimaryButton(QStringLiteral("Cut to the music"), this);
    cut_->setSymbol("scissors");
    connect(cut_, &QAbstractButton::clicked, this, [this] { startCut(); });
    footer->addWidget(cut_);
    column->addLayout(footer);

    // A change to the project can add or remove footage, which changes the count shown and whether
    // a cut is possible.
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::project && !isRetired(this)) showState();
    });
    // A library change needs the fuller refresh, since the chosen song itself may have gone.
    connect(&editor_.getApp().getLibrary(), &MediaLibrary::assetsChanged, this, [this] {
        if (!isRetired(this)) refreshSongs();
    });
    // Chosen before the list is filled, because refreshSongs() selects the entry of songID_ and
    // ends by drawing the whole state.
    songID_ = chooseDefaultSong(editor_.getProject(), editor_.getApp().getLibrary());
    refreshSongs();
}

// Tells a cut that is still running that its pointer to the sheet may no longer be used.
MusicEditSheet::~MusicEditSheet() { *alive_ = false; }

void MusicEditSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (isRetired(this)) return;
    // Each show starts again from the default song, replacing an earlier pick. The pace, the
    // length and the other choices stay as they were.
    songID_ = chooseDefaultSong(editor_.getProject(), editor_.getApp().getLibrary());
    refreshSongs();
}

void MusicEditSheet::refreshSongs() {
    const std::vector<Asset> songs = listSongs(editor_.getApp().getLibrary());
    // A chosen song gone from the library leaves the picker on "Choose a song…".
    if (songID_ && std::none_of(songs.begin(), songs.end(), [&](const Asset& s) { return s.id == *songID_; }))
        songID_.reset();
    // Clearing and refilling moves the current index several times. The blocker keeps the picker
    // from sending signals meanwhile.
    const QSignalBlocker quiet(songPicker_);
    songPicker_->clear();
    songPicker_->addItem(QString::fromUtf8(chooseSongText), QString());
    for (const Asset& song : songs)
        songPicker_->addItem(QString::fromStdString(songItemText(song)), QString::fromStdString(song.id.toString()));
    // The songs carry their id as text, so the chosen one is found by that text. It is in the
    // list, because an id without a song was reset above; index 0 is the entry for no choice.
    songPicker_->setCurrentIndex(songID_ ? songPicker_->findData(QString::fromStdString(songID_->toString())) : 0);
    showState();
}

void MusicEditSheet::chooseSong(std::optional<Uuid> id) {
    songID_ = id;
    // Goes through the full refresh, so an id that is not among the songs is dropped again.
    refreshSongs();
}

void MusicEditSheet::setPace(MusicEdit::Pace pace) {
    pace_ = pace;
    showState();
}

void MusicEditSheet::setLength(double seconds) {
    // Rounded to whole seconds, because the slider and the text show int(length_). 24.6 becomes
    // 25, then the limits apply.
    length_ = std::clamp(std::round(seconds), shortestLength, longestLength);
    showState();
}

void MusicEditSheet::setFromDrop(bool fromDrop) {
    fromDrop_ = fromDrop;
    showState();
}

void MusicEditSheet::setStory(bool story) {
    story_ = story;
    showState();
}

// Turns the sheet's fields into the form the cutter takes. The start is passed in because the
// sheet knows only whether the drop is wanted, not where it is.
MusicEdit::CutChoices MusicEditSheet::makeChoices(double start) const {
    MusicEdit::CutChoices choices;
    choices.start = start;
    choices.length = length_;
    // The length set on the slider is the one to use.
    choices.autoLength = false;
    choices.pace = pace_;
    choices.ramps = rampsOn_;
    choices.camera = cameraOn_;
    choices.keepSound = keepSound_;
    choices.fit = !fillOn_;
    choices.story = story_;
    return choices;
}

void MusicEditSheet::startCut() {
    // busy_ allows one cut at a time from this sheet. It is set here and cleared in finishCut().
    if (isRetired(this) || busy_ || !songID_) return;
    const std::optional<Asset> song = editor_.getApp().getLibrary().findAsset(*songID_);
    // The song may have left the library since it was picked. The refresh then clears the choice
    // and disables the button, and no cut is started.
    if (!song) {
        refreshSongs();
        return;
    }
    // The cut holds its editor, so that it may land after the sheet closed.
    std::shared_ptr<ProjectEditor> held = holdOpenEditor(editor_);
    // Without a held editor nothing has been changed yet, so the sheet simply stays as it is.
    if (!held) return;
    busy_ = true;
    // The outcome of an earlier cut is cleared first, so it cannot reappear beside the new one.
    error_.reset();
    result_.reset();
    showState();
    const std::weak_ptr<bool> alive = alive_;
    // Taken before held is moved into the task, which leaves held empty. Being weak, it does not
    // keep the editor alive from inside the callback.
    const std::weak_ptr<ProjectEditor> cutEditor = held;
    // The choices are copied now, for the case where the sheet closes during the analysis.
    startTask(runHeldCut(std::move(held), *song, fromDrop_, alive, this, makeChoices(0)),
              std::function<void(TaskResult<MusicEdit::Summary>)>(
                  [this, alive, cutEditor](TaskResult<MusicEdit::Summary> outcome) {
                      std::optional<MusicEdit::Summary> summary;
                      std::optional<std::string> failure;
                      if (outcome.failed()) {
                          failure = failureText(outcome.error(), "Something went wrong.");
                      } else {
                          summary = outcome.get();
                          // The playhead back to the start of the new montage.
                          const std::shared_ptr<ProjectEditor> editor = cutEditor.lock();
                          // Done before the check on the sheet, so the playhead returns to the
                          // start even when the sheet has closed, as long as the project is still
                          // open.
                          if (editor && isHeldEditorOpen(editor)) editor->getPlayer().seek(0);
                      }
                      const std::shared_ptr<bool> open = alive.lock();
                      // From here on this is used, so a sheet that has gone ends the callback.
                      if (!open || !*open) return;
                      finishCut(std::move(summary), std::move(failure));
                  }));
}

void MusicEditSheet::finishCut(std::optional<MusicEdit::Summary> summary, std::optional<std::string> failure) {
    busy_ = false;
    // The caller passes either a summary or a failure. On a failure result_ is already empty,
    // because startCut() cleared it.
    if (summary) result_ = resultText(*summary);
    error_ = std::move(failure);
    showState();
}

// Closing does not stop a running cut. In a dialog the dialog is closed, and elsewhere the
// editor's flag for the sheet is turned off.
void MusicEditSheet::dismiss() {
    if (auto* dialog = qobject_cast<QDialog*>(parentWidget())) {
        dialog->close();
        return;
    }
    editor_.setShowsMusicEdit(false);
}

void MusicEditSheet::showState() {
    if (isRetired(this)) return;
    // Counted again on each call, so the text, its colour and the button agree with the project as
    // it is now.
    const std::vector<Asset> footage = listFootage(editor_.getProject(), editor_.getApp().getLibrary());
    footage_->setText(QString::fromStdString(footageText(footage.size())));
    footage_->setStyleSheet(
        QStringLiteral("color: %1;").arg((footage.empty() ? Theme::red() : Theme::textSecondary()).name()));
    pacePicker_->setSelected(int(pace_));
    blurb_->setText(QString::fromStdString(paceBlurb(pace_)));
    {
        // Without the blocker, setValue() could send valueChanged to setLength(), which calls this
        // method again.
        const QSignalBlocker quiet(slider_);
        slider_->setValue(int(length_));
    }
    lengthText_->setText(QString::number(int(length_)) + QStringLiteral(" s"));
    startPicker_->setSelected(fromDrop_ ? 1 : 0);
    momentsPicker_->setSelected(story_ ? 1 : 0);
    // A cut needs a song and footage, and no other cut running. startCut() checks the song and
    // busy_ again, but the footage is checked only here.
    cut_->setEnabled(!busy_ && songID_.has_value() && !footage.empty());

    spinner_->setVisible(busy_);
    // Hidden first and shown again only in the branch for a result, so the other states need not
    // hide it.
    statusSymbol_->setVisible(false);
    // One state wins, in this order: running, failed, finished, idle.
    if (busy_) {
        statusText_->setText(QString::fromUtf8(listeningText));
        statusText_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::textSecondary().name()));
        status_->show();
    } else if (error_) {
        statusText_->setText(QString::fromStdString(*error_));
        statusText_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::red().name()));
        status_->show();
    } else if (result_) {
        statusSymbol_->setVisible(true);
        statusText_->setText(QString::fromStdString(*result_));
        statusText_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::green().name()));
        status_->show();
    } else {
        statusText_->clear();
        // Hides the whole row when there is nothing to say, so it takes no space above the footer.
        status_->hide();
    }
}

}  // namespace pelmora
