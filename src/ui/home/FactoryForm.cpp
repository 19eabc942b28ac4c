/*
 * Shows a series as four numbered sections of controls and turns what the user does there into a
 * changed copy of it. Controls and asset choices alike go through edit, which stores the new
 * series, calls refresh and then hands it to the save callback. Files take a longer way: pickFiles
 * opens the panel, importChosen expands folders and starts the import, and the result reaches edit
 * only if the form still holds the same series. refresh writes captions, sliders and thumbnails,
 * but not the text fields, pickers, check boxes or date, which the constructor fills.
 */
#include "ui/home/FactoryForm.h"

#include <algorithm>
#include <set>
#include <system_error>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QTimeZone>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "appmodel/AppModel.h"
#include "model/TransitionKind.h"
#include "platform/core/Task.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/Controls.h"
#include "ui/kit/GlassButton.h"
#include "ui/kit/Stepper.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ValueFormats.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/SharedViews.h"
#include "model/CountedNoun.h"
#include "ui/kit/PagePicker.h"

namespace pelmora {
namespace {

// Asset kinds with no counterpart among the three match nothing, and an empty list refuses
// everything.
bool factoryKindWanted(AssetKind kind, const std::vector<FactoryForm::PickKind>& kinds) {
    for (FactoryForm::PickKind wanted : kinds) {
        if (wanted == FactoryForm::PickKind::movie && kind == AssetKind::video) return true;
        if (wanted == FactoryForm::PickKind::image && kind == AssetKind::image) return true;
        if (wanted == FactoryForm::PickKind::audio && kind == AssetKind::audio) return true;
    }
    return false;
}

// Builds a single filter entry out of the kinds, so the panel shows them together: movie and image
// give "Videos and photos (*.mp4 … *.tiff)". Each group of patterns starts with a space, and the
// very first one is cut off at the end.
std::vector<std::string> factoryPanelFilters(const std::vector<FactoryForm::PickKind>& kinds) {
    std::string patterns;
    std::string label;
    for (FactoryForm::PickKind kind : kinds) {
        switch (kind) {
            case FactoryForm::PickKind::movie:
                patterns += " *.mp4 *.mov *.m4v *.mkv *.webm *.avi";
                label += label.empty() ? "Videos" : " and videos";
                break;
            case FactoryForm::PickKind::image:
                patterns += " *.png *.jpg *.jpeg *.heic *.heif *.gif *.webp *.bmp *.tif *.tiff";
                label += label.empty() ? "Photos" : " and photos";
                break;
            case FactoryForm::PickKind::audio:
                patterns += " *.mp3 *.m4a *.wav *.aac *.aif *.aiff *.flac *.ogg";
                label += label.empty() ? "Sounds" : " and sounds";
                break;
        }
    }
    return {label + " (" + patterns.substr(patterns.empty() ? 0 : 1) + ")"};
}

QLabel* factoryFieldLabel(const QString& text, QWidget* parent) {
    return makeLabel(text, Theme::caption(), Theme::textSecondary(), parent);
}

// The label serves both as hint and as accessible name, since the caption above the field is a
// separate label with no tie to it.
QLineEdit* factoryField(const QString& label, const std::string& value, QWidget* parent) {
    auto* field = new QLineEdit(QString::fromStdString(value), parent);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    field->setClearButtonEnabled(false);
    return field;
}

// Takes its arguments by value because they must live in the coroutine across the wait; references
// to the caller's variables would dangle once importChosen has returned. The series id is the one
// held when the import started.
Task<void> runFactoryImport(QPointer<FactoryForm> form, QPointer<MediaLibrary> library, Uuid seriesID,
                            std::vector<std::filesystem::path> files,
                            std::function<void(FactoryForm&, std::vector<Asset>)> action) {
    std::vector<Asset> assets =
        co_await MediaLibrary::importFilesOffMain(library, std::move(files), AssetOrigin::imported());
    // The form may be gone, or showing another series, by now: the assets stay in the library.
    if (!form || form->batch().id != seriesID) co_return;
    action(*form, std::move(assets));
}

}  // namespace

// --- FactoryCard ------------------------------------------------------------------------------

FactoryCard::FactoryCard(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

void FactoryCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward on each side, so the outline of width 1 lies within the widget instead
    // of being cut in half at its edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = makeSquircle(box, radius_);
    p.fillPath(shape, withAlpha(Theme::panel(), 0.78));
    p.setPen(QPen(Theme::stroke(), 1));
    p.drawPath(shape);
}

// --- FactoryForm ------------------------------------------------------------------------------

std::string FactoryForm::formatSeconds(double seconds) {
    return ValueFormats::oneDecimal(seconds) + " s";
}

// Each hook opens one video, so both numbers are the same: 1 gives "1 clip → 1 video", 0 gives "0
// clips → 0 videos".
std::string FactoryForm::makeCountLine(std::size_t hooks) {
    const std::string plural = hooks == 1 ? "" : "s";
    return fmt::format("{} clip{} → {} video{}", hooks, plural, hooks, plural);
}

std::string FactoryForm::makePerDayLine(int perDay) {
    return countedNoun(perDay, "video") + " a day";
}

// Splits at commas and trims spaces and tabs: "09:00, 13:00," gives two entries, since nothing
// follows the last comma. A piece made of blanks alone stays as an empty entry, and the pieces are
// not checked for being times.
std::vector<std::string> FactoryForm::parseTimes(const std::string& text) {
    std::vector<std::string> times;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find(',', begin);
        if (end == std::string::npos) end = text.size();
        const std::string piece = text.substr(begin, end - begin);
        if (!piece.empty()) {
            const std::size_t first = piece.find_first_not_of(" \t");
            const std::size_t last = piece.find_last_not_of(" \t");
            times.push_back(first == std::string::npos ? std::string()
                                                       : piece.substr(first, last - first + 1));
        }
        // Steps past the comma. After the last piece this lands at size + 1 and ends the loop; an
        // empty text gets there after one round, with no entries.
        begin = end + 1;
    }
    return times;
}

// Built on first use and kept for the rest of the program, so the reference handed out stays
// valid. The id is what a series stores and what the picker finds its entry by.
const std::vector<CanvasFormat>& FactoryForm::formats() {
    static const std::vector<CanvasFormat> list = {
        {"short", "YouTube Short", {1080, 1920}, "bolt.horizontal", true},
        {"tiktok", "TikTok video", {1080, 1920}, "iphone", true},
        {"youtube", "YouTube video", {1920, 1080}, "play.rectangle", true},
        {"square", "Square post", {1080, 1080}, "square", false},
    };
    return list;
}

// Keeps the order of the choice and puts a folder's files where the folder stood. Files chosen one
// by one are passed on without a look at their kind; only the contents of folders are filtered.
std::vector<std::filesystem::path> FactoryForm::expandChoice(
    const std::vector<std::filesystem::path>& chosen, const std::vector<PickKind>& kinds) {
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& url : chosen) {
        std::error_code error;
        // With an error code this call reports failure instead of throwing: a path that can't be
        // examined counts as no folder and is passed on as a file.
        if (!std::filesystem::is_directory(url, error)) {
            files.push_back(url);
            continue;
        }
        std::vector<std::filesystem::path> entries;
        // Reads one level and doesn't descend into subfolders. A folder that can't be opened, or
        // fails halfway, ends the loop, and what was read so far is kept.
        for (std::filesystem::directory_iterator it(url, error), end; !error && it != end;
             it.increment(error)) {
            std::error_code kindError;
            if (it->is_directory(kindError)) continue;
            const std::optional<AssetKind> kind = MediaLibrary::kind(it->path());
            // Only the kinds asked for: a sound or a model among the hooks would fail to render.
            if (kind && factoryKindWanted(*kind, kinds)) entries.push_back(it->path());
        }
        // A directory is listed in no particular order, so sorting by name makes the order of the
        // hooks repeatable. Names compare character by character, not by number: clip10.mp4 comes
        // before clip2.mp4.
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.filename().string() < b.filename().string();
        });
        files.insert(files.end(), entries.begin(), entries.end());
    }
    return files;
}

// Carries over the fields this form can change and leaves the rest of the target alone, such as
// its id and its items. A field newly made editable has to be added here too, or copying would
// drop its edits.
void FactoryForm::copyEdits(const FactoryBatch& edited, FactoryBatch& into) {
    into.formatID = edited.formatID;
    into.hookAssetIDs = edited.hookAssetIDs;
    into.hookStart = edited.hookStart;
    into.hookDuration = edited.hookDuration;
    into.hookText = edited.hookText;
    into.outroAssetID = edited.outroAssetID;
    into.outroDuration = edited.outroDuration;
    into.outroText = edited.outroText;
    into.musicAssetID = edited.musicAssetID;
    into.musicVolume = edited.musicVolume;
    into.muteHooks = edited.muteHooks;
    into.transition = edited.transition;
    into.titleTemplate = edited.titleTemplate;
    into.descriptionTemplate = edited.descriptionTemplate;
    into.tags = edited.tags;
    into.perDay = edited.perDay;
    into.times = edited.times;
    into.startDate = edited.startDate;
    into.aiDisclosure = edited.aiDisclosure;
}

// Hands the same card back twice, as the result and in body, so the caller can add the section to
// the page and then its controls to the card. The card's layout must stay a QVBoxLayout, because
// the constructor casts it to one.
QWidget* FactoryForm::makeSection(int number, const QString& title, const QString& subtitle,
                                  QWidget*& body) {
    auto* card = new FactoryCard(14, this);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* badge = new QLabel(QString::number(number), card);
    // A side of 26 with the style sheet's corner radius of 13 makes the badge a circle.
    badge->setFixedSize(26, 26);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(makeInterfaceFont(13, QFont::Bold));
    badge->setStyleSheet(QStringLiteral(
        "QLabel { color: white; border-radius: 13px; background: qlineargradient(x1:0, y1:0, "
        "x2:1, y2:1, stop:0 rgb(79, 143, 255), stop:1 rgb(139, 92, 246)); }"));
    header->addWidget(badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(makeLabel(title, makeInterfaceFont(15, QFont::DemiBold), Theme::textPrimary(), card));
    texts->addWidget(makeLabel(subtitle, Theme::caption(), Theme::textSecondary(), card));
    header->addLayout(texts, 1);
    column->addLayout(header);
    body = card;
    return card;
}

// Builds the sections from top to bottom. Where filling a control would itself send a signal, the
// stored value goes in before the connection is made. The handlers lead through edit to refresh,
// which touches controls of all four sections, so no edit may be set off before the last of these
// exists.
FactoryForm::FactoryForm(AppModel& app, FactoryBatch batch, Save save, LocalCalendar calendar,
                         QWidget* parent)
    : QWidget(parent),
      app_(app),
      batch_(std::move(batch)),
      save_(std::move(save)),
      calendar_(std::move(calendar)) {
    setObjectName("factoryForm");
    auto* sections = new QVBoxLayout(this);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(18);
    // Fits only cards made by makeSection, which gives them this type of layout; the cast itself
    // checks nothing.
    const auto columnOf = [](QWidget* card) { return static_cast<QVBoxLayout*>(card->layout()); };

    // 1. The hooks.
    QWidget* card = nullptr;
    sections->addWidget(makeSection(1, QStringLiteral("Les hooks"),
                                    QStringLiteral("A different clip opens each video."), card));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    addClips_ = new GlassButton(QStringLiteral("Add clips…"), card);
    connect(addClips_, &QAbstractButton::clicked, this, &FactoryForm::addClips);
    buttons->addWidget(addClips_);
    library_ = new GlassButton(QStringLiteral("From the media library (AI videos)"), card);
    connect(library_, &QAbstractButton::clicked, this, &FactoryForm::addLibraryVideos);
    buttons->addWidget(library_);
    auto* clear = new QuietButton(QStringLiteral("Clear"), card);
    clear->setTint(Theme::red());
    connect(clear, &QAbstractButton::clicked, this, &FactoryForm::clearHooks);
    clear_ = clear;
    buttons->addWidget(clear_);
    buttons->addStretch();
    columnOf(card)->addLayout(buttons);
    count_ = makeLabel({}, makeInterfaceFont(13, QFont::DemiBold), Theme::cyan(), card);
    columnOf(card)->addWidget(count_);
    auto* strip = new QScrollArea(card);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // 80 is the height of a thumbnail as refresh makes it; the other 14 leave room below, where
    // the horizontal scroll bar appears.
    strip->setFixedHeight(80 + 14);
    strip->viewport()->setAutoFillBackground(false);
    thumbs_ = new QWidget;
    auto* thumbRow = new QHBoxLayout(thumbs_);
    thumbRow->setContentsMargins(0, 0, 0, 0);
    thumbRow->setSpacing(6);
    // This stretch has to stay the last item: refresh inserts the thumbnails before it and clears
    // the row down to it.
    thumbRow->addStretch();
    // The scroll area takes ownership of thumbs_ here, which was made without a parent. Its layout
    // has to be in place by now for the content to show.
    strip->setWidget(thumbs_);
    // Has to follow setWidget, which switches the widget's background fill on.
    thumbs_->setAutoFillBackground(false);
    columnOf(card)->addWidget(strip);
    hookLength_ = new SliderRow(QStringLiteral("Hook length"), batch_.hookDuration, {1, 15},
                                [this](double v) { edit([v](FactoryBatch& b) { b.hookDuration = v; }); },
                                {}, &FactoryForm::formatSeconds, card);
    columnOf(card)->addWidget(hookLength_);
    hookStart_ = new SliderRow(QStringLiteral("Start at"), batch_.hookStart, {0, 30},
                               [this](double v) { edit([v](FactoryBatch& b) { b.hookStart = v; }); },
                               {}, &FactoryForm::formatSeconds, card);
    columnOf(card)->addWidget(hookStart_);
    columnOf(card)->addWidget(factoryFieldLabel(QStringLiteral("Hook text"), card));
    hookText_ = factoryField(QStringLiteral("Hook text"), batch_.hookText, card);
    // textEdited fires for typing but not for setText, so only what the user enters reaches the
    // series.
    connect(hookText_, &QLineEdit::textEdited, this, [this](const QString& text) {
        edit([t = text.toStdString()](FactoryBatch& b) { b.hookText = t; });
    });
    columnOf(card)->addWidget(hookText_);
    mute_ = new CheckBox(QStringLiteral("Mute the hooks"), card);
    // Set before the connection below, so that showing the stored value doesn't count as an edit.
    mute_->setChecked(batch_.muteHooks);
    connect(mute_, &QCheckBox::toggled, this,
            [this](bool on) { edit([on](FactoryBatch& b) { b.muteHooks = on; }); });
    columnOf(card)->addWidget(mute_);

    // 2. The ending.
    sections->addWidget(makeSection(2, QStringLiteral("La fin"),
                                    QStringLiteral("Always the same: your demo, your call to action."),
                                    card));
    auto* endingRow = new QHBoxLayout;
    endingRow->setSpacing(10);
    ending_ = new GlassButton({}, card);
    connect(ending_, &QAbstractButton::clicked, this, &FactoryForm::chooseEnding);
    endingRow->addWidget(ending_);
    endingName_ = makeLabel({}, Theme::body(), Theme::textSecondary(), card);
    endingRow->addWidget(endingName_, 1);
    columnOf(card)->addLayout(endingRow);
    outroLength_ = new SliderRow(QStringLiteral("Ending length"), batch_.outroDuration, {1, 30},
                                 [this](double v) { edit([v](FactoryBatch& b) { b.outroDuration = v; }); },
                                 {}, &FactoryForm::formatSeconds, card);
    columnOf(card)->addWidget(outroLength_);
    columnOf(card)->addWidget(factoryFieldLabel(QStringLiteral("Ending text (optional)"), card));
    outroText_ = factoryField(QStringLiteral("Ending text (optional)"), batch_.outroText, card);
    connect(outroText_, &QLineEdit::textEdited, this, [this](const QString& text) {
        edit([t = text.toStdString()](FactoryBatch& b) { b.outroText = t; });
    });
    columnOf(card)->addWidget(outroText_);
    auto* transitionRow = new QHBoxLayout;
    transitionRow->addWidget(makeLabel(QStringLiteral("Transition"), Theme::body(), Theme::textPrimary(), card));
    transition_ = new PagePicker(card);
    transition_->setAccessibleName(QStringLiteral("Transition"));
    // Empty data stands for no transition, and the handler below turns it back into nullopt. This
    // must stay entry 0, which is selected when the series has none.
    transition_->addItem(QStringLiteral("None"), QString());
    for (std::string_view raw : EnumNames<TransitionKind>::values) {
        // The dereference relies on each listed name parsing back to a kind.
        const TransitionKind kind = *parseRawValue<TransitionKind>(raw);
        const std::string_view title = getTitle(kind);
        transition_->addItem(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                             QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())));
    }
    if (batch_.transition) {
        const std::string_view raw = getRawValue(*batch_.transition);
        transition_->setCurrentIndex(
            transition_->findData(QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()))));
    } else {
        transition_->setCurrentIndex(0);
    }
    // activated comes from a pick by the user, even of the entry already shown; edit drops that
    // case as unchanged.
    connect(transition_, &QComboBox::activated, this, [this](int index) {
        const std::string raw = transition_->itemData(index).toString().toStdString();
        const std::optional<TransitionKind> kind =
            raw.empty() ? std::nullopt : parseRawValue<TransitionKind>(raw);
        edit([kind](FactoryBatch& b) { b.transition = kind; });
    });
    transitionRow->addWidget(transition_, 1);
    columnOf(card)->addLayout(transitionRow);

    // 3. The music.
    sections->addWidget(makeSection(3, QStringLiteral("Music"),
                                    QStringLiteral("Plays under the whole video."), card));
    auto* soundRow = new QHBoxLayout;
    soundRow->setSpacing(10);
    sound_ = new GlassButton({}, card);
    connect(sound_, &QAbstractButton::clicked, this, &FactoryForm::chooseSound);
    soundRow->addWidget(sound_);
    soundName_ = makeLabel({}, Theme::body(), Theme::textSecondary(), card);
    soundRow->addWidget(soundName_, 1);
    columnOf(card)->addLayout(soundRow);
    volume_ = new SliderRow(QStringLiteral("Volume"), batch_.musicVolume, {0, 1},
                            [this](double v) { edit([v](FactoryBatch& b) { b.musicVolume = v; }); },
                            {}, [](double v) { return formatPercent(v); }, card);
    columnOf(card)->addWidget(volume_);
    QLabel* note = makeLabel(QStringLiteral("Use a sound you have the rights to (your music, a "
                                            "royalty-free sound, or AI music)."),
                             Theme::caption(), Theme::textTertiary(), card);
    note->setWordWrap(true);
    columnOf(card)->addWidget(note);

    // 4. The publication.
    sections->addWidget(makeSection(4, QStringLiteral("La publication"),
                                    QStringLiteral("YouTube publishes on its own at the scheduled times."),
                                    card));
    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(makeLabel(QStringLiteral("Format"), Theme::body(), Theme::textPrimary(), card));
    format_ = new PagePicker(card);
    format_->setAccessibleName(QStringLiteral("Format"));
    for (const CanvasFormat& format : formats())
        format_->addItem(QString::fromStdString(format.name), QString::fromStdString(format.id));
    // An id of none of the four shows no entry; the series keeps it until one is picked.
    format_->setCurrentIndex(format_->findData(QString::fromStdString(batch_.formatID)));
    // The entry's data holds the id, so a format's displayed name can change without affecting
    // what a series stores.
    connect(format_, &QComboBox::activated, this, [this](int index) {
        const std::string id = format_->itemData(index).toString().toStdString();
        edit([id](FactoryBatch& b) { b.formatID = id; });
    });
    formatRow->addWidget(format_, 1);
    columnOf(card)->addLayout(formatRow);
    columnOf(card)->addWidget(factoryFieldLabel(QStringLiteral("Title (use {n} for the number)"), card));
    title_ = factoryField(QStringLiteral("Title (use {n} for the number)"), batch_.titleTemplate, card);
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) {
        edit([t = text.toStdString()](FactoryBatch& b) { b.titleTemplate = t; });
    });
    columnOf(card)->addWidget(title_);
    columnOf(card)->addWidget(factoryFieldLabel(QStringLiteral("Description"), card));
    description_ = new QPlainTextEdit(QString::fromStdString(batch_.descriptionTemplate), card);
    description_->setAccessibleName(QStringLiteral("Description"));
    description_->setPlaceholderText(QStringLiteral("Description"));
    const int line = description_->fontMetrics().lineSpacing();
    // Between two and four lines of text, plus 14: with a line spacing of 16 that is 46 to 78.
    description_->setMinimumHeight(line * 2 + 14);
    description_->setMaximumHeight(line * 4 + 14);
    // This signal also reports changes made by code. The stored text does not set it off, because
    // it went in through the constructor before this connection.
    connect(description_, &QPlainTextEdit::textChanged, this, [this] {
        edit([t = description_->toPlainText().toStdString()](FactoryBatch& b) {
            b.descriptionTemplate = t;
        });
    });
    columnOf(card)->addWidget(description_);
    columnOf(card)->addWidget(factoryFieldLabel(QStringLiteral("Tags, separated by commas"), card));
    tags_ = factoryField(QStringLiteral("Tags, separated by commas"), batch_.tags, card);
    connect(tags_, &QLineEdit::textEdited, this, [this](const QString& text) {
        edit([t = text.toStdString()](FactoryBatch& b) { b.tags = t; });
    });
    columnOf(card)->addWidget(tags_);
    perDay_ = new Stepper(batch_.perDay, 1, 12, [this](int value) {
        edit([value](FactoryBatch& b) { b.perDay = value; });
    }, card);
    columnOf(card)->addWidget(perDay_);
    columnOf(card)->addWidget(
        factoryFieldLabel(QStringLiteral("Times (e.g. 09:00, 13:00, 17:00, 21:00)"), card));
    std::string joined;
    // Joins the times the way parseTimes takes them apart: 09:00 and 13:00 show as "09:00, 13:00"
    // and come back as the same two entries.
    for (const std::string& time : batch_.times) joined += (joined.empty() ? "" : ", ") + time;
    times_ = factoryField(QStringLiteral("Times (e.g. 09:00, 13:00, 17:00, 21:00)"), joined, card);
    connect(times_, &QLineEdit::textEdited, this, [this](const QString& text) {
        edit([times = parseTimes(text.toStdString())](FactoryBatch& b) { b.times = times; });
    });
    columnOf(card)->addWidget(times_);
    auto* startRow = new QHBoxLayout;
    startRow->addWidget(makeLabel(QStringLiteral("Starting on"), Theme::body(), Theme::textPrimary(), card));
    start_ = new QDateEdit(card);
    start_->setAccessibleName(QStringLiteral("Starting on"));
    start_->setCalendarPopup(true);
    start_->setDisplayFormat(QStringLiteral("d MMM yyyy"));
    // Days in the zone of the schedule's calendar.
    const QTimeZone zone(QByteArray::fromStdString(calendar_.timeZoneID()));
    // The zone decides which day is shown: 23:30 UTC on the 4th is already the 5th in a zone two
    // hours ahead. If the calendar's zone id is not valid for Qt, the system's zone is used.
    const QDateTime startTime = QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(batch_.startDate.secondsSince1970 * 1000), zone.isValid() ? zone : QTimeZone::systemTimeZone());
    // Comes before the connection, because setDate sends dateChanged.
    start_->setDate(startTime.date());
    connect(start_, &QDateEdit::dateChanged, this, [this, zone](QDate date) {
        // The day changes; the time of day stays.
        const QTimeZone shown = zone.isValid() ? zone : QTimeZone::systemTimeZone();
        // Read from the series at the moment of the change, not when the form was built, so the
        // time of day is the current one. A start on 4 May at 09:30 moved to the 20th becomes 20
        // May at 09:30.
        const QDateTime old = QDateTime::fromMSecsSinceEpoch(
            static_cast<qint64>(batch_.startDate.secondsSince1970 * 1000), shown);
        const QDateTime moved(date, old.time(), shown);
        if (!moved.isValid()) return;
        // Dividing by 1000.0 keeps the milliseconds as a fraction; a whole-number division would
        // cut them off.
        edit([seconds = moved.toMSecsSinceEpoch() / 1000.0](FactoryBatch& b) {
            b.startDate.secondsSince1970 = seconds;
        });
    });
    startRow->addWidget(start_);
    startRow->addStretch();
    columnOf(card)->addLayout(startRow);
    ai_ = new CheckBox(QStringLiteral("Label as AI-generated content (recommended if your hooks "
                                      "are generated)"),
                       card);
    ai_->setChecked(batch_.aiDisclosure);
    connect(ai_, &QCheckBox::toggled, this,
            [this](bool on) { edit([on](FactoryBatch& b) { b.aiDisclosure = on; }); });
    columnOf(card)->addWidget(ai_);
    lastVideo_ = makeLabel({}, Theme::caption(), Theme::cyan(), card);
    columnOf(card)->addWidget(lastVideo_);

    // Names and thumbnails come from the library, so its changes must show here even when the
    // series stays as it is. The connection ends with the form, which is its receiver.
    connect(&app_.getLibrary(), &MediaLibrary::assetsChanged, this, &FactoryForm::refresh);
    // Fills what was created empty above: button captions, asset names, the clip count, the
    // thumbnails and the date of the last video.
    refresh();
}

// Counts the thumbnails on show, which can be fewer than the hooks.
int FactoryForm::thumbnailCount() const { return static_cast<int>(shownThumbs_.size()); }

// The way the handlers change the series. The change works on a copy, and an equal result stops
// here, with no refresh and no save. That also ends the circle when refresh sets a control and the
// control reports the value back. The new series is stored first because refresh reads batch_, and
// it is saved last; an empty save callback is skipped.
void FactoryForm::edit(const std::function<void(FactoryBatch&)>& change) {
    FactoryBatch next = batch_;
    change(next);
    if (next == batch_) return;
    batch_ = std::move(next);
    refresh();
    if (save_) save_(batch_);
}

// Brings the display in line with the series and the library. It leaves the text fields alone, so
// typing isn't disturbed by the refresh that follows each edit.
void FactoryForm::refresh() {
    const MediaLibrary& library = app_.getLibrary();
    const std::size_t hooks = batch_.hookAssetIDs.size();
    clear_->setVisible(hooks > 0);
    count_->setText(QString::fromStdString(makeCountLine(hooks)));
    // The thumbnails of the first 30 entries found in the library.
    std::vector<Uuid> wanted;
    // The limit counts places in the series, not hits: a hook the library doesn't find leaves one
    // thumbnail fewer, and no later hook takes its place.
    for (std::size_t i = 0; i < hooks && i < static_cast<std::size_t>(maxThumbnails); ++i)
        if (library.findAsset(batch_.hookAssetIDs[i])) wanted.push_back(batch_.hookAssetIDs[i]);
    // Rebuilds the row only when the ids or their order differ, so typing a title, for example,
    // doesn't recreate the thumbnails.
    if (wanted != shownThumbs_) {
        auto* row = static_cast<QHBoxLayout*>(thumbs_->layout());
        // Takes the front item each round until only the closing stretch is left.
        while (row->count() > 1) {
            QLayoutItem* item = row->takeAt(0);
            // Deleting a layout item leaves its widget alive, so the widget is released
            // separately, and only once control is back in the event loop.
            if (item->widget()) item->widget()->deleteLater();
            delete item;
        }
        int index = 0;
        for (const Uuid& id : wanted) {
            // Each wanted id was found in the library earlier in this same call, so the result is
            // dereferenced without another test.
            auto* thumb = new AssetThumb(*library.findAsset(id), ContentMode::fill, thumbs_);
            thumb->setFixedSize(54, 80);
            row->insertWidget(index++, thumb);
        }
        shownThumbs_ = std::move(wanted);
    }
    // The caption goes by the id, the name by the asset: when the library has no asset for the id,
    // the button still says "Change" and the name is blank. The sound below works the same way.
    ending_->setText(batch_.outroAssetID ? QStringLiteral("Change the ending video…")
                                         : QStringLiteral("Choose the ending video…"));
    const std::optional<Asset> ending =
        batch_.outroAssetID ? library.findAsset(*batch_.outroAssetID) : std::nullopt;
    endingName_->setText(ending ? QString::fromStdString(ending->name) : QString());
    sound_->setText(batch_.musicAssetID ? QStringLiteral("Change the sound…")
                                        : QStringLiteral("Choose a sound…"));
    const std::optional<Asset> music =
        batch_.musicAssetID ? library.findAsset(*batch_.musicAssetID) : std::nullopt;
    soundName_->setText(music ? QString::fromStdString(music->name) : QString());
    // The two captions differ in length, so the layout is told to ask for the buttons' sizes
    // again.
    ending_->updateGeometry();
    sound_->updateGeometry();
    // The values set from here on are the series' own, so a control that reports one back fails
    // edit's comparison and nothing is saved.
    perDay_->setValue(batch_.perDay);
    perDay_->setLabel(QString::fromStdString(makePerDayLine(batch_.perDay)));
    hookLength_->setValue(batch_.hookDuration);
    hookStart_->setValue(batch_.hookStart);
    outroLength_->setValue(batch_.outroDuration);
    volume_->setValue(batch_.musicVolume);
    lastVideo_->setVisible(hooks > 0);
    if (hooks > 0) {
        // Indexes start at 0, so 5 hooks ask for the date of index 4. The test above keeps an
        // empty series from asking for index -1.
        const Date last =
            FactoryBatch::computePublishDate(batch_, static_cast<int>(hooks) - 1, calendar_);
        lastVideo_->setText(QString::fromStdString(
            "Last video goes live: " + calendar_.format(last.secondsSince1970,
                                                        LocalCalendar::Style::complete,
                                                        LocalCalendar::Style::shortened)));
    }
}

// New clips go to the end of the list, in the order the import returns them. The inner lambda may
// hold the assets by reference because edit runs it before returning.
void FactoryForm::addClips() {
    pickFiles({PickKind::movie, PickKind::image}, true, [](FactoryForm& form, std::vector<Asset> assets) {
        form.edit([&assets](FactoryBatch& b) {
            for (const Asset& asset : assets) b.hookAssetIDs.push_back(asset.id);
        });
    });
}

// Adds library videos the series doesn't have yet, in library order and at most libraryBatch per
// click; another click goes on with the next ones. When none is left, the list stays equal and
// edit saves nothing.
void FactoryForm::addLibraryVideos() {
    const std::set<Uuid> inPool(batch_.hookAssetIDs.begin(), batch_.hookAssetIDs.end());
    std::vector<Uuid> added;
    for (const Asset& asset : app_.getLibrary().assets()) {
        if (asset.kind != AssetKind::video || inPool.count(asset.id)) continue;
        added.push_back(asset.id);
        if (added.size() == static_cast<std::size_t>(libraryBatch)) break;
    }
    edit([&added](FactoryBatch& b) {
        b.hookAssetIDs.insert(b.hookAssetIDs.end(), added.begin(), added.end());
    });
}

// Empties the list of hooks alone: the assets stay in the library, and the ending and the music
// stay chosen. On an empty list this changes nothing.
void FactoryForm::clearHooks() {
    edit([](FactoryBatch& b) { b.hookAssetIDs.clear(); });
}

// Uses the first imported asset. If the import brings back none, the ending is cleared, whereas an
// empty choice already stops in pickFiles and leaves the ending as it was.
void FactoryForm::chooseEnding() {
    pickFiles({PickKind::movie, PickKind::image}, false, [](FactoryForm& form, std::vector<Asset> assets) {
        form.edit([&assets](FactoryBatch& b) {
            b.outroAssetID = assets.empty() ? std::nullopt : std::optional<Uuid>(assets.front().id);
        });
    });
}

// Follows the same rules as the ending, but the panel offers sounds only.
void FactoryForm::chooseSound() {
    pickFiles({PickKind::audio}, false, [](FactoryForm& form, std::vector<Asset> assets) {
        form.edit([&assets](FactoryBatch& b) {
            b.musicAssetID = assets.empty() ? std::nullopt : std::optional<Uuid>(assets.front().id);
        });
    });
}

// Opens the panel and returns before anything is imported; action runs at the end of the import.
// several allows more than one item and, with it, folders, so the ending and the sound are picked
// as one file.
void FactoryForm::pickFiles(std::vector<PickKind> kinds, bool several,
                            std::function<void(FactoryForm&, std::vector<Asset>)> action) {
    OpenPanelRequest request;
    request.multiple = several;
    request.filesAndFolders = several;
    request.filters = factoryPanelFilters(kinds);
    // The answer may come after the form is deleted. This pointer is null by then, where a
    // captured this would dangle.
    QPointer<FactoryForm> self(this);
    Desktop::chooseFiles(window(), request,
                         [self, kinds, action = std::move(action)](std::vector<std::filesystem::path> chosen) {
        if (!self || chosen.empty()) return;
        self->importChosen(std::move(chosen), kinds, action);
    });
}

// Passes the kinds on to expandChoice because the panel's filter has no hold on what lies inside a
// chosen folder. The series id is taken now, so the import can tell at its end whether the form
// still shows the series the files were chosen for.
void FactoryForm::importChosen(std::vector<std::filesystem::path> chosen, std::vector<PickKind> kinds,
                               std::function<void(FactoryForm&, std::vector<Asset>)> action) {
    std::vector<std::filesystem::path> files = expandChoice(chosen, kinds);
    startTask(runFactoryImport(QPointer<FactoryForm>(this), QPointer<MediaLibrary>(&app_.getLibrary()),
                               batch_.id, std::move(files), std::move(action)));
}

}  // namespace pelmora
