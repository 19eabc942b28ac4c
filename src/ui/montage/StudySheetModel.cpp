/*
 * Turns the study of a reference video into what a sheet shows and into actions on the open
 * project. load() takes the study from the cache or has it made, then fetches a picture for each
 * shot; the actions pass the study, the file or a prompt to the editor, the library, the clipboard
 * or an agent. Long work runs in coroutines that share ownership of the model, so it has to be
 * created through make(). The sheet can close while one of them is suspended, so closed_ is read
 * again before results are shown, and changed() tells the view to read the state anew.
 */
#include "ui/montage/StudySheetModel.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <fmt/format.h>

#include "agent/AgentRunner.h"
#include "agent/families/StudyCache.h"
#include "appmodel/AppModel.h"
#include "editor/EditorHost.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorDecal.h"
#include "editor/ProjectEditorStudy.h"
#include "platform/core/FailureText.h"
#include "platform/core/MainQueue.h"
#include "platform/ui/Desktop.h"
#include "render/ImageEncoders.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "study/VideoStudier.h"
#include "model/CountedNoun.h"

namespace pelmora {

namespace {

// One pointer for the whole process, returned by reference so that setAgentClient() can assign it
// and rebuildWithAgent() can read it. Nothing here owns or deletes the client.
ClaudeClient*& studyAgentClient() {
    static ClaudeClient* client = nullptr;
    return client;
}

// The cut-outs of one frame as PNG bytes, largest first (none for one that didn't encode);
// none when the frame can't be read. Off the main thread.
std::optional<std::vector<std::optional<std::string>>> cutOutStudyFrame(
    const std::filesystem::path& file, double seconds) {
    const std::optional<QImage> frame =
        VideoStudier::makeFrameGenerator(file, StudySheetModel::cutOutSide).frameAt(seconds);
    // Nothing at all means an unreadable frame, which cutOut() passes over silently; an empty list
    // means the frame was read but nothing was found, which does get a note.
    if (!frame) return std::nullopt;
    std::vector<std::optional<std::string>> pictures;
    // A failed segmentation finds nothing.
    if (const auto cuts = VideoStudier::cutOutElements(*frame))
        for (const VideoStudier::CutOut& cut : *cuts) pictures.push_back(encodePNG(cut.image));
    return pictures;
}

}  // namespace

// --- Texts ---------------------------------------------------------------------------------------

std::vector<std::string> StudySheetModel::makeChips(const VideoStudy& study) {
    std::vector<std::string> chips;
    const std::size_t shots = study.shots.size();
    chips.push_back(std::to_string(shots) + " shots");
    // Without shots the whole duration stands in for the average, which avoids dividing by zero. A
    // 12 s video with 5 shots gives "2.40 s a shot".
    const double average = shots > 0 ? study.duration / double(shots) : study.duration;
    chips.push_back(fmt::format("{:.2f} s a shot", average));
    // A tempo of 0 leaves out the three music chips together, since beats and cuts on a beat mean
    // nothing without one.
    if (study.bpm > 0) {
        chips.push_back(std::to_string(std::lround(study.bpm)) + " BPM");
        const double beats = study.rhythm.medianShotBeats;
        // The median can be a fraction, so the noun is picked for 1 or 2 instead of the value
        // itself: exactly 1 takes the singular, while 0.5 takes the plural.
        chips.push_back(fmt::format("{:g} {} a shot", beats, nounForCount(beats == 1 ? 1 : 2, "beat")));
        // cutsOnBeat is a fraction of 1: 0.756 becomes 75.6 and is shown as 76 %.
        chips.push_back(std::to_string(std::lround(study.rhythm.cutsOnBeat * 100)) +
                        " % of cuts on a beat");
    }
    if (!study.flashes.empty()) chips.push_back(std::to_string(study.flashes.size()) + " flashes");
    chips.push_back(std::to_string(study.texts.size()) + " texts");
    return chips;
}

std::string StudySheetModel::makeShotLine(const VideoStudy::Shot& shot) {
    // Shots are numbered from 0 in the study and from 1 on screen, so index 2 reads "Shot 3".
    return "Shot " + std::to_string(shot.index + 1) + " · " +
           fmt::format("{:.2f} – {:.2f} s", shot.start, shot.end) + " · " + shot.boundary;
}

std::string StudySheetModel::makeCameraLine(const VideoStudy::Shot& shot) {
    std::string line = "Camera: " + shot.camera + fmt::format(" · scale ×{:.2f}", shot.zoom) +
                       fmt::format(" · shake {:.3f}", shot.shake);
    // The plus in the format shows the sign both ways, +0.05 or -0.05, so the side of the beat can
    // be told. A shot without an offset ends the line before this part.
    if (shot.beatOffset) line += fmt::format(" · {:+.2f} s from the beat", *shot.beatOffset);
    return line;
}

std::string StudySheetModel::makeLengthText(const VideoStudy::Shot& shot) {
    return fmt::format("{:.2f}s", shot.end - shot.start);
}

// Padding to five characters lines up times under 100 s in a fixed-width font: " 1.25" above
// "12.50".
std::string StudySheetModel::makeTextStart(double seconds) { return fmt::format("{:5.2f}", seconds); }

std::string StudySheetModel::makeCutOutNote(int added) {
    if (added <= 0) return std::string(nothingStandsOutNote);
    return countedNoun(static_cast<long long>(added), "element") + " added to your images.";
}

std::string StudySheetModel::makeDecalNote(const VideoDecal::Result& result) {
    return std::to_string(result.shots) + " shots decalled: " +
           std::to_string(result.records.size()) + " elements in your library, " +
           std::to_string(result.texts) + " texts.";
}

std::string StudySheetModel::makeRebuildPrompt(const std::filesystem::path& file) {
    // Both copyPrompt() and rebuildWithAgent() send this text, so a change of wording reaches
    // both. The tool names are plain text: renaming a tool elsewhere causes no compile error here.
    return "In Pelmora, study the reference video at " + file.string() +
           " (study_video, then video_frames on its key moments, as fine as one frame), and "
           "rebuild an edit in its style in the open project: its rhythm against the music "
           "(music_rhythm; beat_sequence with its transitions — shatter, pixelate, flash, "
           "whip…; add_music with the reference's soundtrack if the project has no music), its "
           "elements (cut_out_elements from its frames, add_overlay, track_motion to stick them "
           "to moving things), its titles and sound effects (add_title), its shapes, textures "
           "and particles (add_shape_clip: speedLines, burst, halftone, viewfinder, confetti, "
           "sparks, debris…), its hits (add_flash, impact, echo trails, speed_ramp on video, "
           "camera on the cuts). Use the media already in the project where it fits. Check it "
           "with check_layout, then export_video and video_frames, and fix what doesn't look "
           "like the reference.";
}

double StudySheetModel::frameTime(double seconds) {
    // NaN, infinities and negative times all become 0, so a frame is requested at a finite time.
    // Otherwise 1.234 s becomes 740.4 steps, rounds to 740 and gives about 1.2333 s.
    if (!std::isfinite(seconds) || seconds < 0) return 0;
    return std::round(seconds * 600) / 600;
}

// --- Life ----------------------------------------------------------------------------------------

std::shared_ptr<StudySheetModel> StudySheetModel::make(ProjectEditor& editor, Uuid assetID) {
    // The private constructor is out of reach of std::make_shared, hence the plain new. Following
    // the editor is a second step because weak_from_this() is still empty while the constructor
    // runs.
    std::shared_ptr<StudySheetModel> model(new StudySheetModel(editor, assetID));
    model->followOpenEditor();
    return model;
}

StudySheetModel::StudySheetModel(ProjectEditor& editor, Uuid assetID)
    : editor_(&editor), editorAlive_(editor.watchAlive()), assetID_(assetID) {}

StudySheetModel::~StudySheetModel() = default;

// The pointer is read when rebuildWithAgent() creates its runner, so a new client counts for runs
// started afterwards.
void StudySheetModel::setAgentClient(ClaudeClient* client) { studyAgentClient() = client; }

AppModel* StudySheetModel::app() const {
    // Null when the editor object has been destroyed or when its host is some other kind than
    // AppModel; callers have to handle both.
    return editor_ ? dynamic_cast<AppModel*>(&editor_->getApp()) : nullptr;
}

ProjectEditor* StudySheetModel::editor() const {
    // The alive flag is checked before app(), which calls into the editor. With an AppModel as
    // host the editor must also be the one open now; with another host, being alive is enough.
    const std::shared_ptr<const bool> alive = editorAlive_.lock();
    if (!editor_ || !alive || !*alive) return nullptr;
    if (AppModel* model = app(); model && model->getEditor() != editor_.data()) return nullptr;
    return editor_.data();
}

std::shared_ptr<ProjectEditor> StudySheetModel::sharedEditor() const {
    ProjectEditor* open = editor();
    AppModel* model = app();
    if (!open || !model) return nullptr;
    // A task that edits across suspensions needs to own its editor. The comparison makes sure that
    // the shared pointer is for this sheet's editor and not for one opened since.
    std::shared_ptr<ProjectEditor> shared = model->shareEditor();
    return shared.get() == open ? shared : nullptr;
}

void StudySheetModel::followOpenEditor() {
    AppModel* model = app();
    if (!model) return;
    // The connection lasts as long as the model, so capturing a shared pointer in it would keep
    // the model alive for good. Locking inside the slot holds the model while closeRequested()
    // runs, even if a handler drops the last other owner.
    const std::weak_ptr<StudySheetModel> weak = weak_from_this();
    connect(model, &AppModel::editorChanged, this, [this, weak] {
        const std::shared_ptr<StudySheetModel> self = weak.lock();
        // The signal also arrives when this sheet's editor is still the open one; then there is
        // nothing to stop.
        if (!self || editor()) return;
        // The editor closed: an agent run stops before its tools reach another project.
        if (runner_) runner_->cancel();
        if (!closed_) emit closeRequested();
    });
}

// Only raises a flag: running tasks go on and test it before they write. An agent run is not
// cancelled here, it just stops adding to the log.
void StudySheetModel::close() { closed_ = true; }

std::optional<VideoStudy::Shot> StudySheetModel::selectedShot() const {
    // select() stores any index unchecked, so the range is tested here: with 5 shots only 0 to 4
    // name one.
    if (!study_ || !selected_ || *selected_ < 0 ||
        *selected_ >= std::int64_t(study_->shots.size()))
        return std::nullopt;
    return study_->shots[std::size_t(*selected_)];
}

std::string StudySheetModel::assetName() const {
    if (AppModel* model = app())
        if (const std::optional<Asset> asset = model->getLibrary().findAsset(assetID_))
            return asset->name;
    return std::string(fallbackName);
}

void StudySheetModel::setNote(std::string note) {
    // This one test covers the actions and progress callbacks that report through here, so they
    // needn't check again for a closed sheet.
    if (closed_) return;
    note_ = std::move(note);
    emit changed();
}

void StudySheetModel::select(std::int64_t index) {
    // Selecting the same shot again sends no signal, which spares a redraw. An empty selection
    // never equals an index, so the first choice gets through.
    if (closed_ || selected_ == index) return;
    selected_ = index;
    emit changed();
}

// --- The study and its thumbnails ----------------------------------------------------------------

void StudySheetModel::load() {
    // loading_ is never lowered again, so a second call does nothing, even after an error.
    if (loading_ || closed_) return;
    loading_ = true;
    startTask(loadStudy(shared_from_this()));
}

// The coroutine is static and takes the pointer by value: the copy lives in its frame and keeps
// the model alive over each suspension, which a bare "this" would not do.
Task<void> StudySheetModel::loadStudy(std::shared_ptr<StudySheetModel> self) {
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(self->assetID_);
    if (!file) {
        self->error_ = std::string(fileMissingText);
        emit self->changed();
        co_return;
    }
    // The cached study is copied because the pointer leads into the cache, while the sheet needs
    // its own for as long as it lives. The flags are the same as in studyCached() below, so both
    // ask for the same kind of study.
    if (const VideoStudy* found = StudyTools::findCachedStudy(*file, true, true)) {
        self->study_ = *found;
    } else {
        const std::weak_ptr<StudySheetModel> weak = self;
        auto progress = [weak](const std::string& text) {
            // The text is copied for its trip to the main thread. The checks run there, on
            // arrival, so a late message can't replace a finished study or an error.
            runOnMain([weak, text] {
                const std::shared_ptr<StudySheetModel> model = weak.lock();
                if (!model || model->closed_ || model->study_ || model->error_) return;
                model->status_ = text;
                emit model->changed();
            });
        };
        std::optional<VideoStudy> made;
        std::exception_ptr failure;
        try {
            // A named awaiter: GCC 12 destroys a temporary of a co_await expression twice.
            auto studying = StudyTools::studyCached(*file, true, true, progress);
            made = co_await studying;
        } catch (...) {
            failure = std::current_exception();
        }
        // The study went into the cache all the same; a closed sheet shows nothing of it.
        if (self->closed_) co_return;
        // made is empty here only when the await threw, so failure holds the exception to
        // describe.
        if (!made) {
            self->error_ = failureText(failure, "Something went wrong.");
            emit self->changed();
            co_return;
        }
        self->study_ = std::move(*made);
    }
    // The study is announced before any thumbnail exists, so the sheet can fill in its texts at
    // once.
    emit self->changed();

    // One thumbnail at a time, each shown as soon as it comes.
    const std::vector<VideoStudy::Shot> shots = self->study_->shots;
    for (const VideoStudy::Shot& shot : shots) {
        if (self->closed_) co_return;
        // The middle of the shot keeps clear of the cuts at both ends: 3.20 to 4.75 s asks for
        // 3.975 s. File and time are captured by value because the lambda runs on a worker.
        auto grabbing = onWorker([file = *file, at = frameTime((shot.start + shot.end) / 2)] {
            return VideoStudier::makeFrameGenerator(file, thumbnailSide).frameAt(at);
        });
        std::optional<QImage> picture;
        try {
            picture = co_await grabbing;
        } catch (...) {
            // A failed grab costs only this shot its picture; the loop carries on with the next.
            picture.reset();
        }
        if (self->closed_) co_return;
        if (!picture || picture->isNull()) continue;
        // Keyed by the shot's index, so a skipped shot leaves a gap and doesn't shift the pictures
        // after it.
        self->thumbs_[shot.index] = std::move(*picture);
        emit self->changed();
    }
}

// --- Cut out one shot's elements -----------------------------------------------------------------

void StudySheetModel::cutOutShotElements(double seconds) {
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(assetID_);
    if (!file) return;
    startTask(cutOut(shared_from_this(), *file, seconds));
}

Task<void> StudySheetModel::cutOut(std::shared_ptr<StudySheetModel> self,
                                   std::filesystem::path file, double seconds) {
    // The library outlives the editor; the pictures go there even when the sheet has closed.
    AppModel* model = self->app();
    // app() is asked before suspending, since the editor may be gone afterwards and the answer
    // would be null. The QPointer turns null if the library itself is destroyed in the meantime.
    const QPointer<MediaLibrary> library = model ? &model->getLibrary() : nullptr;
    auto cutting = onWorker([file, at = frameTime(seconds)] { return cutOutStudyFrame(file, at); });
    std::optional<std::vector<std::optional<std::string>>> pictures;
    try {
        pictures = co_await cutting;
    } catch (...) {
        pictures.reset();
    }
    // A frame that can't be read ends the run without a word.
    if (!pictures) co_return;
    // Counts what the library accepted, not what was found: of three cut-outs with the second not
    // encoded, "Cutout 1" and "Cutout 3" are added and the count is 2.
    int added = 0;
    for (std::size_t k = 0; k < pictures->size(); ++k) {
        const std::optional<std::string>& png = (*pictures)[k];
        if (!png || !library) continue;
        // A skipped cut-out keeps its number.
        if (library->addData(*png, AssetKind::image, "Cutout " + std::to_string(k + 1), "png",
                             AssetOrigin::imported(), {}))
            ++added;
    }
    self->setNote(makeCutOutNote(added));
}

// --- Actions -------------------------------------------------------------------------------------

void StudySheetModel::useItsMusic() {
    if (closed_ || !study_ || study_->bpm == 0) return;
    ProjectEditor* open = editor();
    AppModel* model = app();
    if (!open || !model) return;
    const std::optional<Asset> asset = model->getLibrary().findAsset(assetID_);
    if (!asset) return;
    useStudyMusic(*open, *asset);
    setNote(std::string(musicNote));
}

void StudySheetModel::copyItsRhythm() {
    if (closed_ || !study_ || study_->shots.empty()) return;
    ProjectEditor* open = editor();
    if (!open) return;
    std::vector<double> lengths;
    // Lengths go over in seconds and in shot order: shots at 0–1.2 and 1.2–2.0 give 1.2 and 0.8.
    for (const VideoStudy::Shot& shot : study_->shots) lengths.push_back(shot.end - shot.start);
    copyStudyRhythm(*open, lengths);
    setNote(std::string(rhythmNote));
}

void StudySheetModel::decalItAll() {
    if (closed_ || decalling_ || !study_) return;
    AppModel* model = app();
    std::shared_ptr<ProjectEditor> shared = sharedEditor();
    if (!model || !shared) return;
    const std::optional<Asset> asset = model->getLibrary().findAsset(assetID_);
    if (!asset) return;
    // Raised before the task starts, so another press is turned away while the decal runs.
    decalling_ = true;
    emit changed();
    // The task gets its own copies of the asset and the study and a share of the editor, so it
    // depends on nothing the sheet might change or release.
    startTask(decal(shared_from_this(), std::move(shared), *asset, *study_));
}

Task<void> StudySheetModel::decal(std::shared_ptr<StudySheetModel> self,
                                  std::shared_ptr<ProjectEditor> editor, Asset asset,
                                  VideoStudy study) {
    const std::weak_ptr<StudySheetModel> weak = self;
    DecalProgress progress = [weak](const std::string& text) {
        if (const std::shared_ptr<StudySheetModel> model = weak.lock()) model->setNote(text);
    };
    // The decal edits only the editor it was given, and only while that one is alive.
    auto decalling = decalVideo(*editor, std::move(asset), std::move(study), decalElementsPerShot,
                                true, true, std::move(progress));
    const VideoDecal::Result result = co_await decalling;
    const std::string note = makeDecalNote(result);
    // The flag and the note are written together for a single changed(), which setNote() would
    // have split in two. The toast below comes in either case and tells the outcome when the sheet
    // has already gone.
    if (!self->closed_) {
        self->decalling_ = false;
        self->note_ = note;
        emit self->changed();
        emit self->closeRequested();
    }
    editor->getApp().showToast(note, Toast::Style::success);
}

void StudySheetModel::copyPrompt() {
    if (closed_) return;
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(assetID_);
    if (!file) return;
    Desktop::copyText(makeRebuildPrompt(*file));
    setNote(std::string(promptNote));
}

void StudySheetModel::rebuildWithAgent() {
    if (closed_ || agentBusy_) return;
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(assetID_);
    if (!file) return;
    std::shared_ptr<ProjectEditor> shared = sharedEditor();
    if (!shared) return;
    agentBusy_ = true;
    // Assigning a new list drops the log of an earlier run.
    agentLog_ = {std::string(agentRequestPrefix) + assetName()};
    emit changed();
    // Kept in the member so that followOpenEditor() can cancel the run; the task holds a second
    // share, so the runner lasts until run() has finished.
    runner_ = std::make_shared<AgentRunner>(std::move(shared), studyAgentClient());
    startTask(runAgent(shared_from_this(), runner_, makeRebuildPrompt(*file)));
}

Task<void> StudySheetModel::runAgent(std::shared_ptr<StudySheetModel> self,
                                     std::shared_ptr<AgentRunner> runner, std::string request) {
    const std::weak_ptr<StudySheetModel> weak = self;
    std::optional<std::string> failure;
    try {
        auto running = runner->run(std::move(request), [weak](const std::string& line) {
            const std::shared_ptr<StudySheetModel> model = weak.lock();
            if (!model || model->closed_) return;
            model->agentLog_.push_back(line);
            emit model->changed();
        });
        co_await running;
    } catch (...) {
        failure = failureText(std::current_exception(), "Something went wrong.");
    }
    // Done before the closed test so that a closed sheet also lets go of its runner. The
    // comparison spares a runner that belongs to another run.
    if (self->runner_ == runner) self->runner_.reset();
    if (self->closed_) co_return;
    // A failure becomes the last log line, after those the run has already written, and the sheet
    // is free for another try.
    if (failure) self->agentLog_.push_back(std::string(agentWarningPrefix) + *failure);
    self->agentBusy_ = false;
    emit self->changed();
}

}  // namespace pelmora
