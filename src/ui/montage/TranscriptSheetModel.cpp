/*
 * Turns a scope and a language into a transcript and signals `changed` as the outcome arrives.
 * `start` runs `startUp` once, which settles both values, sets `ready_` and calls `load`; from
 * then on the pickers call `load` themselves. `load` clears the former outcome, then either fills
 * the transcript at once (captions, a stored file transcript) or starts a task that ends in
 * `finish`. Such a task carries its own cancel token, kept in `work_`, and `report` and `finish`
 * check it together with `closed_` before they touch the state. Copying and saving read what the
 * last load left; seeking and captioning look up the clips afresh.
 */
#include "ui/montage/TranscriptSheetModel.h"

#include <algorithm>
#include <cmath>

#include <QSaveFile>
#include <QString>

#include "appmodel/AppModel.h"
#include "appmodel/SpeechCaptions.h"
#include "editor/ProjectEditor.h"
#include "editor/SpeechClips.h"
#include "model/Timecode.h"
#include "platform/core/DecimalText.h"
#include "platform/core/MainQueue.h"
#include "platform/ui/Desktop.h"
#include "sound/TranscriptStore.h"
#include "storage/AssetFiles.h"
#include "storage/ReplaceRule.h"

namespace pelmora {
namespace {

// How far before a clip's trim point a clicked file time still counts.
constexpr double seekSlack = 0.05;

// A word count without decimals, for the statistics line and the copy toast. When the formatter
// gives no text, "0" stands in, so both sentences stay whole.
std::string groupedCount(std::size_t count) {
    return DecimalText::formatGrouped(static_cast<double>(count), 0).value_or("0");
}

}  // namespace

TranscriptHearing TranscriptHearing::system() {
    // The shared store lives for the whole process: a handle that owns nothing.
    return {std::shared_ptr<TranscriptStore>(std::shared_ptr<void>(), &TranscriptStore::shared()),
            std::make_shared<const Transcriber>()};
}

// --- Names and texts ---------------------------------------------------------------------------

std::string_view TranscriptSheetModel::rawValue(Scope scope) {
    // These words also form the first half of the key by which `load` recognises a repeated
    // request, so each scope needs a word of its own.
    switch (scope) {
        case Scope::timeline: return "timeline";
        case Scope::captions: return "captions";
        case Scope::file: return "file";
    }
    return "file";
}

// The inverse of `rawValue`, found by comparing with its results so that the spellings live in one
// place. The match is exact: "file" gives a scope, "File" gives none. A new scope must be added to
// this list too.
std::optional<TranscriptSheetModel::Scope> TranscriptSheetModel::scopeFromRaw(std::string_view raw) {
    for (Scope scope : {Scope::timeline, Scope::captions, Scope::file})
        if (rawValue(scope) == raw) return scope;
    return std::nullopt;
}

std::string_view TranscriptSheetModel::label(Scope scope) {
    switch (scope) {
        case Scope::timeline: return "Timeline";
        case Scope::captions: return "Captions";
        case Scope::file: return "Whole file";
    }
    return "Whole file";
}

// `save` builds its file filter from this text by searching for "(.", so each label must keep its
// extension in that form; without it the replacement there would throw.
std::string_view TranscriptSheetModel::label(SaveFormat format) {
    switch (format) {
        case SaveFormat::text: return "Text (.txt)";
        case SaveFormat::srt: return "Subtitles (.srt)";
        case SaveFormat::vtt: return "Web subtitles (.vtt)";
        case SaveFormat::json: return "Words with their times (.json)";
    }
    return "Text (.txt)";
}

// Without the dot: `suggestedFileName` adds it, and `save` passes the bare extension to the
// replace rule.
std::string_view TranscriptSheetModel::extension(SaveFormat format) {
    switch (format) {
        case SaveFormat::json: return "json";
        case SaveFormat::srt: return "srt";
        case SaveFormat::vtt: return "vtt";
        case SaveFormat::text: return "txt";
    }
    return "txt";
}

std::string TranscriptSheetModel::makeStatistics(const Transcript& transcript, bool withLanguage) {
    std::string text = formatTimecode(transcript.duration) + " · " +
                       groupedCount(transcript.words.size()) + " words";
    // The captions scope leaves the language out, as its text comes from the captions and not from
    // hearing in the picked language.
    if (withLanguage) text += " · " + Transcriber::describeLocale(transcript.locale);
    return text;
}

std::string TranscriptSheetModel::makeEmptyMessage(const std::string& language, bool captions) {
    std::string text = "No speech was heard";
    if (!captions) text += " in " + Transcriber::describeLocale(language);
    text += ". ";
    if (!captions) text += "Try another language.";
    return text;
}

// --- Life --------------------------------------------------------------------------------------

std::shared_ptr<TranscriptSheetModel> TranscriptSheetModel::make(AppModel& app,
                                                                 TranscriptRequest request,
                                                                 TranscriptHearing hearing) {
    // The constructor is private, so `std::make_shared` can't reach it. The model has to be owned
    // by a shared pointer from the start, because `start` and the loads call `shared_from_this`.
    return std::shared_ptr<TranscriptSheetModel>(
        new TranscriptSheetModel(app, std::move(request), std::move(hearing)));
}

TranscriptSheetModel::TranscriptSheetModel(AppModel& app, TranscriptRequest request,
                                           TranscriptHearing hearing)
    : app_(&app), request_(std::move(request)), hearing_(std::move(hearing)) {
    // With no stored choice the times are shown.
    showsTimes_ = app.getSettings().defaults().boolean(showsTimesKey).value_or(true);
}

TranscriptSheetModel::~TranscriptSheetModel() {
    // `work_` stays null until a load first needs a transcription.
    if (work_) work_->cancel();
}

// --- Derived values ----------------------------------------------------------------------------

ProjectEditor* TranscriptSheetModel::editor() const {
    // `app_` is a `QPointer` and turns null when the application model is destroyed. A non-null
    // result also proves that the request holds a `Timeline` source, which `targetClip` relies on.
    if (!app_ || !std::holds_alternative<TranscriptRequest::Source::Timeline>(request_.source.value))
        return nullptr;
    return app_->getEditor();
}

// An owning handle under the same conditions as `editor`, for work that goes on after the calling
// method has returned and must keep the project editor alive.
std::shared_ptr<ProjectEditor> TranscriptSheetModel::sharedEditor() const {
    return editor() ? app_->shareEditor() : nullptr;
}

// The clip whose recording the file scope reads and through which its times are mapped. The order
// is the clip the request names, then the selected clip, then the first speech clip. The first two
// count only while they are among the speech clips: with a title selected, say, the first speech
// clip is taken.
std::optional<Clip> TranscriptSheetModel::targetClip() const {
    const ProjectEditor* open = editor();
    if (!open) return std::nullopt;
    const std::vector<Clip> speech = collectSpeechClips(*open);
    auto find = [&](const Uuid& id) -> std::optional<Clip> {
        const auto found = std::find_if(speech.begin(), speech.end(),
                                        [&](const Clip& c) { return c.id == id; });
        return found == speech.end() ? std::nullopt : std::optional<Clip>(*found);
    };
    // This can't throw: `editor` returned an editor, so the source is a `Timeline`.
    const auto& timeline = std::get<TranscriptRequest::Source::Timeline>(request_.source.value);
    if (timeline.clip)
        if (std::optional<Clip> named = find(*timeline.clip)) return named;
    if (const std::optional<Clip> selected = open->getSelectedClip())
        if (std::optional<Clip> chosen = find(selected->id)) return chosen;
    if (speech.empty()) return std::nullopt;
    return speech.front();
}

// A file request names its asset directly; a timeline request reaches it through the target clip.
// Both end in a library lookup, so an asset that has left the library gives none.
std::optional<Asset> TranscriptSheetModel::asset() const {
    if (!app_) return std::nullopt;
    if (const auto* file = std::get_if<TranscriptRequest::Source::Asset>(&request_.source.value))
        return app_->getLibrary().findAsset(file->id);
    const std::optional<Clip> clip = targetClip();
    if (!clip) return std::nullopt;
    const std::optional<Uuid> id = clip->layer.content.getAssetID();
    if (!id) return std::nullopt;
    return app_->getLibrary().findAsset(*id);
}

// The order matters, since `startUp` takes the first entry as the opening scope: the timeline
// before the captions before the file. A file request offers the file alone, even if it is gone,
// and `load` then reports that. A timeline request with no speech, captions or asset offers
// nothing.
std::vector<TranscriptSheetModel::Scope> TranscriptSheetModel::scopes() const {
    const ProjectEditor* open = editor();
    if (!open) return {Scope::file};
    std::vector<Scope> offered;
    if (!collectSpeechClips(*open).empty()) offered.push_back(Scope::timeline);
    if (!open->listCaptionClips().empty()) offered.push_back(Scope::captions);
    if (asset()) offered.push_back(Scope::file);
    return offered;
}

std::string TranscriptSheetModel::title() const {
    // The file scope is named after its recording, the other two after the project.
    // `suggestedFileName` builds on the same text.
    if (scope_ == Scope::file) {
        if (const std::optional<Asset> file = asset()) return file->name;
        return "Transcript";
    }
    if (const ProjectEditor* open = editor()) return open->getProject().name;
    return "Transcript";
}

// Times in the timeline and captions scopes are already timeline times. A file time needs a clip
// to map it, so that scope can seek only with a target clip.
bool TranscriptSheetModel::canSeek() const {
    if (!editor()) return false;
    if (scope_ != Scope::file) return true;
    return targetClip().has_value();
}

bool TranscriptSheetModel::offersCaptions() const {
    // Captions would only be made from themselves in the captions scope, and a transcript without
    // paragraphs has nothing to caption.
    return editor() && scope_ != Scope::captions && !paragraphs_.empty();
}

// --- Start-up and loads ------------------------------------------------------------------------

void TranscriptSheetModel::start() {
    // `closed_` is checked as well, so a sheet that went away before its start begins no work.
    if (started_ || closed_) return;
    started_ = true;
    startTask(startUp(shared_from_this()));
}

// The task takes the shared pointer by value: the copy in the coroutine's frame keeps the model
// alive across the wait below.
Task<void> TranscriptSheetModel::startUp(std::shared_ptr<TranscriptSheetModel> self) {
    const std::vector<Scope> offered = self->scopes();
    // An empty timeline offers no scope and falls back to the file scope, where `load` finds no
    // asset and shows `noSpeechYetText`.
    self->scope_ = offered.empty() ? Scope::file : offered.front();
    if (self->app_) self->language_ = self->app_->getSettings().transcriptionLocale();
    emit self->changed();

    // `heard` is the recording the language is judged by: the asset itself in the file scope, the
    // first speech clip's asset in the timeline scope. It stays empty for captions, which need no
    // hearing.
    std::optional<Uuid> heard;
    bool settled = false;
    if (self->scope_ == Scope::file) {
        if (const std::optional<Asset> file = self->asset()) {
            // A transcript already made, in whatever language, is shown as it is.
            if (std::optional<Transcript> latest = self->hearing_.store->latestTranscript(file->id)) {
                self->language_ = latest->locale;
                settled = true;
            }
            heard = file->id;
        }
    } else if (self->scope_ == Scope::timeline) {
        if (ProjectEditor* open = self->editor()) {
            const std::vector<Clip> speech = collectSpeechClips(*open);
            if (!speech.empty())
                if (const std::optional<Uuid> id = speech.front().layer.content.getAssetID())
                    if (self->app_ && self->app_->getLibrary().findAsset(*id)) heard = id;
        }
    }
    // Finding the language reads the media, so it is skipped when a transcript already settled it
    // or when the store holds one in the preferred language.
    if (!settled && self->scope_ != Scope::captions && heard &&
        !self->hearing_.store->readTranscript(*heard, self->language_)) {
        if (const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(*heard)) {
            self->status_ = std::string(findingLanguageText);
            emit self->changed();
            // The worker gets copies of the path and the language and shared ownership of the
            // transcriber, so it doesn't read the model's fields from another thread.
            auto finding = onWorker([transcriber = self->hearing_.transcriber, media = *file,
                                     wanted = self->language_] {
                return transcriber->chooseInstalledLocale(media, wanted);
            });
            const std::optional<std::string> found = co_await finding;
            // The sheet may have closed during the wait; nothing may be loaded for it then.
            if (self->closed_) co_return;
            if (found) self->language_ = *found;
        }
    }
    if (self->closed_) co_return;
    // Until this point a picked scope is only stored. Setting `ready_` before the call lets later
    // picks load, and this `load` uses the scope as it stands now.
    self->ready_ = true;
    self->load();
}

void TranscriptSheetModel::cancelWork() {
    if (work_) work_->cancel();
}

// The one place that sets either field, so `paragraphs_` always belongs to `transcript_`. Passing
// none empties both.
void TranscriptSheetModel::setTranscript(std::optional<Transcript> transcript) {
    transcript_ = std::move(transcript);
    paragraphs_ = transcript_ ? TranscriptText::makeParagraphs(transcript_->words, transcript_->locale)
                              : std::vector<TranscriptText::Paragraph>{};
}

void TranscriptSheetModel::load() {
    if (closed_) return;
    const std::string key = std::string(rawValue(scope_)) + " " + language_;
    // The key is recorded before the work begins, so a second call with the same scope and
    // language neither restarts a running transcription nor repeats one that failed. Going to
    // another scope and back does load again, because the key has changed in between.
    if (key == showing_) return;
    showing_ = key;
    // The old task must be cancelled before the state is cleared and a new token is made;
    // otherwise its `finish` could put the former scope's text into this one.
    cancelWork();
    error_.reset();
    setTranscript(std::nullopt);
    captionCues_.reset();
    switch (scope_) {
        case Scope::timeline:
            if (std::shared_ptr<ProjectEditor> open = sharedEditor()) {
                // The status comes before the task, because `report` drops progress while no
                // status is set and `finish` clears it at the end.
                status_ = std::string(transcribingText);
                startTimeline(std::move(open));
            } else {
                status_.reset();
            }
            break;
        case Scope::captions:
            status_.reset();
            // Captions are turned into a transcript on the spot, with no task. Their own cues are
            // kept beside it, so saved subtitles follow the captions instead of being regrouped
            // from the words.
            if (const ProjectEditor* open = editor()) {
                if (auto made = makeTimelineTranscript(*open)) {
                    setTranscript(std::move(made->first));
                    captionCues_ = std::move(made->second);
                }
            }
            break;
        case Scope::file: {
            const std::optional<Asset> file = asset();
            const std::optional<std::filesystem::path> media =
                file ? AssetFiles::shared().lookupURL(file->id) : std::nullopt;
            // The media is looked up before the store is asked, so a missing file shows its
            // message even if a transcript of it was stored. The message depends on the request:
            // an empty timeline for an editor, a vanished file otherwise.
            if (!file || !media) {
                status_.reset();
                error_ = std::string(editor() ? noSpeechYetText : fileGoneText);
            } else if (std::optional<Transcript> cached =
                           hearing_.store->readTranscript(file->id, language_)) {
                status_.reset();
                setTranscript(std::move(cached));
            } else {
                status_ = std::string(transcribingText);
                startFile(*file, media->string());
            }
            break;
        }
    }
    emit changed();
}

void TranscriptSheetModel::report(std::weak_ptr<TranscriptSheetModel> model, CancelToken token,
                                  std::string text) {
    // The checks run inside the posted block, on the main thread, because the load may be
    // cancelled or finished between the posting and the running. An empty status means that
    // `finish` has already been here, and a late text must not bring the progress back.
    runOnMain([model, token, text = std::move(text)] {
        const std::shared_ptr<TranscriptSheetModel> self = model.lock();
        // A report of a load that is no longer the sheet's changes nothing.
        if (!self || self->closed_ || token->isCancelled() || !self->status_) return;
        self->status_ = text;
        emit self->changed();
    });
}

void TranscriptSheetModel::startTimeline(std::shared_ptr<ProjectEditor> editor) {
    // Each load gets a fresh token; reusing a cancelled one would make `finish` drop the new
    // result.
    work_ = makeCancelToken();
    startTask(hearTimeline(shared_from_this(), std::move(editor), language_, work_));
}

void TranscriptSheetModel::startFile(const Asset& asset, const std::string& file) {
    work_ = makeCancelToken();
    startTask(hearFile(shared_from_this(), asset.id, file, language_, work_));
}

Task<void> TranscriptSheetModel::hearTimeline(std::shared_ptr<TranscriptSheetModel> self,
                                              std::shared_ptr<ProjectEditor> editor,
                                              std::string language, CancelToken token) {
    // Progress holds the model weakly, so a callback kept by the transcription doesn't extend its
    // life. The task's own `self` keeps it alive until `finish`.
    std::weak_ptr<TranscriptSheetModel> model = self;
    Transcriber::Progress progress = [model, token](const std::string& text) {
        report(model, token, text);
    };
    std::optional<Transcript> result;
    std::optional<std::string> failure;
    try {
        result = co_await transcribeTimeline(editor, language, progress, self->hearing_.store);
    } catch (const std::exception& e) {
        // A thrown error becomes the sheet's error text, so it doesn't escape the task and
        // `finish` still runs to clear the status.
        failure = e.what();
    }
    self->finish(token, std::move(result), std::move(failure));
}

Task<void> TranscriptSheetModel::hearFile(std::shared_ptr<TranscriptSheetModel> self, Uuid asset,
                                          std::string file, std::string language,
                                          CancelToken token) {
    std::weak_ptr<TranscriptSheetModel> model = self;
    Transcriber::Progress progress = [model, token](const std::string& text) {
        report(model, token, text);
    };
    std::optional<Transcript> result;
    std::optional<std::string> failure;
    try {
        // The store's load runs on a worker to keep the main thread free. The lambda owns the
        // store and copies of its arguments, and after the wait the coroutine goes on to `finish`.
        auto hearing = onWorker([store = self->hearing_.store, asset, file, language, progress] {
            return store->loadTranscript(asset, file, language, progress);
        });
        result = co_await hearing;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    self->finish(token, std::move(result), std::move(failure));
}

void TranscriptSheetModel::finish(const CancelToken& token, std::optional<Transcript> result,
                                  std::optional<std::string> failure) {
    // A cancelled load's outcome, or one for a closed sheet, is dropped whole.
    if (closed_ || token->isCancelled()) return;
    if (result) {
        setTranscript(std::move(result));
    } else {
        // Without a result an error is always set, if only an empty text, so a failed load can be
        // told from one that heard no words.
        error_ = failure.value_or(std::string());
    }
    status_.reset();
    emit changed();
}

// --- Pickers -----------------------------------------------------------------------------------

void TranscriptSheetModel::chooseScope(Scope scope) {
    if (scope == scope_) return;
    scope_ = scope;
    emit changed();
    // Before `ready_` the choice is only stored; `startUp` ends with a `load` that picks it up.
    if (ready_) load();
}

void TranscriptSheetModel::chooseLanguage(const std::string& language) {
    if (language == language_) return;
    const std::string previous = language_;
    language_ = language;
    emit changed();
    // A pick becomes the application's setting only when it replaces a language already set on a
    // ready sheet. Filling in an empty language changes this sheet's field and nothing else.
    if (!ready_ || previous.empty()) return;
    if (app_) app_->getSettings().setTranscriptionLocale(language_);
    load();
}

void TranscriptSheetModel::setShowsTimes(bool shows) {
    // Stored before the comparison, so the preference is written even when this sheet already
    // shows that state, for instance after another sheet stored the opposite.
    if (app_) app_->getSettings().defaults().setBoolean(showsTimesKey, shows);
    if (shows == showsTimes_) return;
    showsTimes_ = shows;
    emit changed();
}

void TranscriptSheetModel::disappear() {
    // `closed_` is set for good: `start`, `load`, `report` and `finish` all return at once from
    // here on.
    closed_ = true;
    cancelWork();
}

void TranscriptSheetModel::close() {
    if (closed_) return;
    // Marking the sheet closed before the signal makes a nested `close` from a listener return at
    // the check above. The pending request is then cleared only if it is still this sheet's, so a
    // newer request survives.
    disappear();
    emit closeRequested();
    // The window shows the sheet while this request is pending.
    if (app_ && app_->getTranscriptRequest() && app_->getTranscriptRequest()->id == request_.id)
        app_->setTranscriptRequest(std::nullopt);
}

void TranscriptSheetModel::showToast(const std::string& message, Toast::Style style) {
    if (app_) app_->showToast(message, style);
}

// --- Seek --------------------------------------------------------------------------------------

void TranscriptSheetModel::seek(double seconds) {
    ProjectEditor* open = editor();
    if (!open) return;
    // In the timeline and captions scopes the clicked time is used as it is; the file scope
    // converts it below.
    double t = seconds;
    if (scope_ == Scope::file) {
        const std::optional<Clip> target = targetClip();
        // The clip as it stands now: edits since the sheet opened count.
        const std::optional<Clip> clip =
            target ? open->getProject().timeline.findClip(target->id) : std::nullopt;
        // The comparisons are negated so that a time that isn't a number fails them and is
        // refused. With a trim point of 10 s, 9.96 still passes thanks to the slack, while 9.9
        // doesn't.
        if (!clip || !(clip->speed > 0) || !(t >= clip->trimIn - seekSlack) ||
            !(t <= clip->trimIn + clip->computeSourceDuration())) {
            showToast(std::string(outsideClipText), Toast::Style::info);
            return;
        }
        // From file time to timeline time: a clip that starts at 30 s, is trimmed to 10 s and
        // plays at speed 2 puts the file's 14 s at (14 - 10) / 2 + 30 = 32 s.
        t = (t - clip->trimIn) / clip->speed + clip->start;
    }
    const double end = open->getProject().timeline.computeDuration();
    open->setIsPlaying(false);
    // The slack can land just before the clip, even below zero, so the time is held between 0 and
    // the end of the timeline. A time that isn't finite goes to 0.
    open->setPlayhead(std::isfinite(t) ? std::clamp(t, 0.0, std::max(end, 0.0)) : 0.0);
    close();
}

// --- Footer actions ----------------------------------------------------------------------------

void TranscriptSheetModel::addCaptions() {
    const std::shared_ptr<ProjectEditor> open = sharedEditor();
    if (!open) return;
    // The captioning hears in the application's language: make it the one this sheet shows.
    if (app_ && !language_.empty() && app_->getSettings().transcriptionLocale() != language_)
        app_->getSettings().setTranscriptionLocale(language_);
    std::vector<Clip> clips;
    // The file scope captions the target clip alone, the timeline scope all clips with speech.
    if (scope_ == Scope::file) {
        if (std::optional<Clip> target = targetClip()) clips.push_back(std::move(*target));
    } else {
        clips = collectSpeechClips(*open);
    }
    close();
    open->setMontagePanel(MontagePanel::captions);
    // This task isn't tied to `work_`, so closing the sheet doesn't cancel it. It gets the owning
    // editor handle taken at the top.
    startTask(makeCaptionsFromSpeech(open, std::move(clips), CaptionPreset::karaoke, captionWords));
}

void TranscriptSheetModel::copyText() {
    const std::string text = TranscriptText::makeReadableText(paragraphs_, showsTimes_);
    Desktop::copyText(text);
    // The toast counts the transcript's words, not the copied text, so shown times don't change
    // the number.
    const std::size_t words = transcript_ ? transcript_->words.size() : 0;
    showToast("Copied: " + groupedCount(words) + " words", Toast::Style::success);
}

std::optional<std::string> TranscriptSheetModel::renderSave(SaveFormat format) const {
    if (!transcript_) return std::nullopt;
    // Captions keep the cues they came with; any other transcript is cut into cues of at most
    // `cueCharacters` and `cueSeconds`. Built on demand, since text and JSON don't use them.
    auto cues = [&] {
        if (captionCues_) return *captionCues_;
        return TranscriptText::makeCues(transcript_->words, transcript_->locale, cueCharacters,
                                        cueSeconds);
    };
    switch (format) {
        case SaveFormat::text:
            // The saved text follows the "Times" switch, as the copied one does, and adds a final
            // line break.
            return TranscriptText::makeReadableText(paragraphs_, showsTimes_) + "\n";
        case SaveFormat::srt: return TranscriptText::makeSRT(cues());
        case SaveFormat::vtt: return TranscriptText::makeWebVTT(cues());
        case SaveFormat::json: return TranscriptText::makeJSON(*transcript_);
    }
    return std::nullopt;
}

std::string TranscriptSheetModel::suggestedFileName(SaveFormat format) const {
    std::string name = title();
    // A slash would be read as a folder: "Part 1/2" saved as subtitles is suggested as "Part
    // 1-2.srt".
    std::replace(name.begin(), name.end(), '/', '-');
    return name + "." + std::string(extension(format));
}

std::optional<std::string> TranscriptSheetModel::writeFile(const std::string& path,
                                                           const std::string& bytes) {
    // `QSaveFile` writes to a temporary file and replaces the target only in `commit`, so an
    // earlier return leaves an existing file as it was.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return file.errorString().toStdString();
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        // Taken before the cancelling, so the description is that of the failed write.
        const std::string description = file.errorString().toStdString();
        file.cancelWriting();
        return description;
    }
    if (!file.commit()) return file.errorString().toStdString();
    return std::nullopt;
}

void TranscriptSheetModel::save(SaveFormat format, QWidget* parent) {
    if (!transcript_) return;
    // The bytes are made before the panel opens, so the file holds the transcript as it was when
    // saving was chosen, even if the scope or language changes meanwhile.
    std::optional<std::string> bytes = renderSave(format);
    SavePanelRequest panel;
    panel.title = "Save as";
    panel.suggestedName = suggestedFileName(format);
    // Makes a file pattern of the label: "Text (.txt)" becomes "Text (*.txt)".
    panel.filters = {std::string(label(format)).replace(label(format).find("(."), 2, "(*.")};
    std::weak_ptr<TranscriptSheetModel> model = weak_from_this();
    const ReplaceRule::Kind kind = ReplaceRule::transcriptKind(extension(format));
    Desktop::chooseSaveFile(parent, panel, [model, kind, bytes = std::move(bytes)](
                                               std::optional<std::filesystem::path> chosen) {
        const std::shared_ptr<TranscriptSheetModel> self = model.lock();
        // Nothing is written when no path was chosen or when the model has gone while the panel
        // was open.
        if (!self || !chosen) return;
        // A transcript that can't be written as JSON (a time that isn't a number) is a failure,
        // never an empty file reported as saved; a file that is no transcript is never replaced.
        std::optional<std::string> failure = ReplaceRule::refusal(*chosen, kind);
        if (!failure)
            failure = bytes ? writeFile(chosen->string(), *bytes)
                            : std::optional<std::string>(
                                  "The transcript can't be written in this format.");
        if (failure)
            self->showToast("Couldn't save: " + *failure, Toast::Style::error);
        else
            self->showToast("Saved " + chosen->filename().string(), Toast::Style::success);
    });
}

}  // namespace pelmora
