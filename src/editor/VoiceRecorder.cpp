/*
 * Records a voice-over while the montage plays and adds it as an audio clip where the playhead
 * stood at the start. A toggle queues start, which opens the input on a pool thread and comes back
 * to the application's thread, where recordingStarted begins playback and a repeating tick. The
 * next toggle stops the recording, and addRecording puts the file in the library and on the
 * timeline. The editor or this object can go away between these steps, so the queued calls check
 * the shared alive flags before touching either.
 */
#include "editor/VoiceRecorder.h"

#include <cmath>
#include <iostream>
#include <string>
#include <system_error>

#include <QCoreApplication>
#include <QLocale>
#include <QMetaObject>
#include <QThreadPool>
#include <QTime>

#include "editor/ProjectEditor.h"
#include "model/Asset.h"
#include "model/Uuid.h"
#include "platform/audio_io/MicrophoneInput.h"
#include "platform/audio_io/VoiceFileRecorder.h"
#include "state/MediaLibrary.h"
#include "video/MontagePlayer.h"
#include "editor/LastingToasts.h"

namespace pelmora {
namespace {

// The random name keeps recordings apart. The error_code form doesn't throw when no temporary
// folder is found, and the fallback is used instead.
std::filesystem::path newRecordingFile() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) folder = "/tmp";
    return folder / ("pl-voice-" + Uuid::random().toString() + ".m4a");
}

bool hasClips(const Project& project) {
    for (const Track& track : project.timeline.tracks)
        if (!track.clips.empty()) return true;
    return false;
}

}  // namespace

VoiceRecorder::VoiceRecorder(QObject* parent) : QObject(parent) {}

std::string VoiceRecorder::failureLogLine(const std::string& reason) {
    std::string line = "pelmora: the microphone couldn't start";
    if (!reason.empty()) line += ": " + reason;
    return line;
}

// The pool task and its reply hold only a weak reference to this flag, and through it learn that
// the object is gone.
VoiceRecorder::~VoiceRecorder() {
    *alive_ = false;
}

// The recorder is a direct child of its editor, so later calls find the same one and the editor
// deletes it.
VoiceRecorder& VoiceRecorder::of(ProjectEditor& editor) {
    if (auto* made = editor.findChild<VoiceRecorder*>(QString(), Qt::FindDirectChildrenOnly))
        return *made;
    return *new VoiceRecorder(&editor);
}

void VoiceRecorder::toggle(ProjectEditor& editor) {
    if (isRecording_) {
        stop(editor);
        return;
    }
    // A second press while the first is still opening the input would open a second one.
    if (starting_) return;
    // Set before the queued call runs, so a second press in between is ignored.
    starting_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, editorAlive = editor.watchAlive(), target = &editor] {
            const auto live = editorAlive.lock();
            if (!live || !*live) {
                // Without this reset, later presses would be taken for ones made during an opening
                // and ignored.
                starting_ = false;
                return;
            }
            start(*target);
        },
        Qt::QueuedConnection);
}

void VoiceRecorder::start(ProjectEditor& editor) {
    if (isRecording_) {
        starting_ = false;
        return;
    }
    // Set here as well, for a start that didn't come through toggle.
    starting_ = true;
    // Shared ownership lets the copyable pool task carry the recorder, and lets it go when nobody
    // takes it over.
    auto recorder = std::make_shared<VoiceFileRecorder>(
        newRecordingFile(), makeInput_ ? makeInput_() : std::make_unique<MicrophoneInput>());
    // Opening a device can take a while: not on the main thread.
    QThreadPool::globalInstance()->start([recorder, alive = std::weak_ptr<bool>(alive_), self = this,
                                          editorAlive = editor.watchAlive(),
                                          target = &editor]() mutable {
        const bool opened = recorder->record();
        std::string reason = opened ? std::string() : recorder->failureReason();
        // Posted to the application object, because this object may already be destroyed while the
        // device opens and must not be touched from the pool thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [recorder = std::move(recorder), opened, reason = std::move(reason), alive, self,
             editorAlive, target]() mutable {
                const auto mine = alive.lock();
                if (!mine || !*mine) return;  // the recording goes with the lost owner
                // Cleared before the editor check and on failure too, so the next press can try
                // again.
                self->starting_ = false;
                const auto live = editorAlive.lock();
                if (!live || !*live) return;
                if (!opened) {
                    // The toast stays until clicked away; why it failed goes to the log.
                    std::cerr << failureLogLine(reason) << '\n';
                    // The toast keeps its words; the reason goes where the user looks next,
                    // on the voice-over button.
                    self->lastFailure_ = reason;
                    emit self->lastFailureChanged();
                    LastingToasts::show(target->getApp(), std::string(startFailedMessage),
                                        Toast::Style::error);
                    return;
                }
                // A successful start clears the reason left by an earlier failure, and signals
                // only if there was one.
                if (!self->lastFailure_.empty()) {
                    self->lastFailure_.clear();
                    emit self->lastFailureChanged();
                }
                self->recordingStarted(*target, std::move(recorder));
            },
            Qt::QueuedConnection);
    });
}

void VoiceRecorder::recordingStarted(ProjectEditor& editor,
                                     std::shared_ptr<VoiceFileRecorder> recorder) {
    recorder_ = std::move(recorder);
    editorAlive_ = editor.watchAlive();
    // Read before playback starts, since the playhead moves from then on and the clip has to begin
    // here.
    startTime_ = editor.getPlayhead();
    setElapsed(0);
    setIsRecording(true);
    MontagePlayer& player = editor.getPlayer();
    player.setMuted(true);
    // The call is a toggle, so a montage that is already playing is left alone; toggling would
    // halt it. An empty montage isn't started.
    if (hasClips(editor.getProject()) && !editor.getIsPlaying()) player.togglePlayback();
    Scheduler& scheduler = editor.getApp().getScheduler();
    ticker_ = scheduler.after(seconds(kTick),
                              [this, target = &editor, &scheduler] { tick(*target, scheduler); });
}

// Each run schedules the next one, so the chain ends as soon as a run returns early: after a stop,
// or once the editor is gone.
void VoiceRecorder::tick(ProjectEditor& editor, Scheduler& scheduler) {
    if (!recorder_ || !isRecording_) return;
    const auto live = editorAlive_.lock();
    if (!live || !*live) {
        discard();  // the project was closed under the recording
        return;
    }
    setElapsed(recorder_->currentTime());
    ticker_ = scheduler.after(seconds(kTick),
                              [this, target = &editor, &scheduler] { tick(*target, scheduler); });
}

// Takes no editor because it runs when the editor no longer exists. It ends the recording and
// deletes the file, and nothing is added.
void VoiceRecorder::discard() {
    if (!recorder_) return;
    const std::shared_ptr<VoiceFileRecorder> recorder = std::move(recorder_);
    recorder->stop();
    std::error_code ignored;
    std::filesystem::remove(recorder->destination(), ignored);
    ticker_.reset();
    setIsRecording(false);
}

void VoiceRecorder::stop(ProjectEditor& editor) {
    if (!recorder_) return;
    // Taking the recorder out of the member first makes a repeated stop, or a tick that is still
    // due, return at once.
    const std::shared_ptr<VoiceFileRecorder> recorder = std::move(recorder_);
    // Read before the recorder is stopped; both the length test and the final message use this
    // value.
    const double duration = recorder->currentTime();
    const bool whole = recorder->stop();
    const std::filesystem::path file = recorder->destination();
    setIsRecording(false);
    ticker_.reset();
    MontagePlayer& player = editor.getPlayer();
    player.pause();
    player.setMuted(false);

    // Tested before the failure check, so a very short press disappears without a message even if
    // its file is incomplete.
    if (duration <= kShortest) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return;
    }
    if (!whole) {
        // The encoder or the disk failed: say so rather than add nothing in silence.
        editor.getApp().showToast(std::string(saveFailedMessage), Toast::Style::error);
        return;
    }
    // The start time is copied into the call, so a new recording begun before it runs can't move
    // this clip.
    QMetaObject::invokeMethod(
        this,
        [this, file, start = startTime_, duration, editorAlive = editor.watchAlive(),
         target = &editor] {
            const auto live = editorAlive.lock();
            if (!live || !*live) return;
            addRecording(*target, file, start, duration);
        },
        Qt::QueuedConnection);
}

// The clip is added only after the library has taken the file, since it needs the asset. The
// message rounds the length to whole seconds: 12.6 is shown as 13 s.
void VoiceRecorder::addRecording(ProjectEditor& editor, const std::filesystem::path& file,
                                 double startTime, double duration) {
    const std::string name =
        "Voice-over " +
        QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat).toStdString();
    const std::optional<Asset> asset = editor.getApp().getLibrary().adoptFile(
        file, AssetKind::audio, name, AssetOrigin::recording(), {});
    if (!asset) {
        editor.getApp().showToast(std::string(saveFailedMessage), Toast::Style::error);
        return;
    }
    editor.addAssetClip(*asset, startTime, false);
    editor.getApp().showToast(
        "Voice-over added · " + std::to_string(std::lround(duration)) + " s",
        Toast::Style::success);
}

// The value is stored before the signal goes out, so a receiver that reads it back sees the new
// state. Setting the same value again emits nothing.
void VoiceRecorder::setIsRecording(bool recording) {
    if (isRecording_ == recording) return;
    isRecording_ = recording;
    emit isRecordingChanged(recording);
}

void VoiceRecorder::setElapsed(double elapsed) {
    if (elapsed_ == elapsed) return;
    elapsed_ = elapsed;
    emit elapsedChanged(elapsed);
}

}  // namespace pelmora
