#pragma once
// Records a voice-over from the microphone while the montage plays: a toggle starts and stops
// it, the elapsed time is refreshed every 0.1 s, and at the stop the recording goes into the
// media library and onto the timeline where recording began. One per open editor, made on
// first use (`of`) as a child of the editor, so that it lives exactly as long. Main thread only.
//
// There is no microphone permission here: access counts as granted. A start that finds no
// input, or one that will not open, says "The microphone couldn't start" in a toast that stays
// until clicked away, writes the reason to the log, and stays idle.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QObject>

#include "platform/audio_io/SoundInput.h"
#include "platform/core/Scheduler.h"

namespace pelmora {

class ProjectEditor;
class VoiceFileRecorder;

class VoiceRecorder : public QObject {
    Q_OBJECT

public:
    static constexpr std::string_view startFailedMessage = "The microphone couldn't start";
    static constexpr std::string_view saveFailedMessage = "The recording couldn't be saved";
    // The log's line for a start that failed: "pelmora: the microphone couldn't start: <reason>"
    // (without the colon and reason when there is none).
    static std::string failureLogLine(const std::string& reason);
    // Recordings this long or shorter are thrown away.
    static constexpr double kShortest = 0.3;
    // Interval of the elapsed time's refresh.
    static constexpr double kTick = 0.1;

    // Makes the sound input of each recording: the microphone unless told otherwise.
    using InputMaker = std::function<std::unique_ptr<SoundInput>()>;

    explicit VoiceRecorder(QObject* parent = nullptr);
    ~VoiceRecorder() override;

    // The editor's recorder, made on first use and kept for the editor's life. A recording
    // still under way when the editor is torn down ends there, keeping nothing of it.
    static VoiceRecorder& of(ProjectEditor& editor);

    void setInputMaker(InputMaker maker) { makeInput_ = std::move(maker); }

    bool readIsRecording() const { return isRecording_; }
    double readElapsed() const { return elapsed_; }
    // The playhead when the recording started; where its clip goes.
    double getStartTime() const { return startTime_; }
    // A start was asked for and has not ended yet.
    bool isStarting() const { return starting_; }
    // Why the last start failed, as the microphone said it ("no microphone or other sound
    // input was found on this computer"); empty once a start succeeded or none failed.
    const std::string& lastFailure() const { return lastFailure_; }

    // Stops when recording; otherwise starts, unless a start is already under way.
    void toggle(ProjectEditor& editor);
    // Opens the input off the main thread, then records: mutes the player and plays the
    // montage (unless empty or already playing) from the playhead.
    void start(ProjectEditor& editor);
    // Only while recording: stops, pauses and unmutes the player, and hands the file on (longer
    // than 0.3 s) or deletes it.
    void stop(ProjectEditor& editor);
    // Moves the file into the library as "Voice-over <time>" and places it at `startTime`.
    void addRecording(ProjectEditor& editor, const std::filesystem::path& file, double startTime,
                      double duration);

signals:
    void isRecordingChanged(bool recording);
    void elapsedChanged(double elapsed);
    void lastFailureChanged();

private:
    void recordingStarted(ProjectEditor& editor, std::shared_ptr<VoiceFileRecorder> recorder);
    void setIsRecording(bool recording);
    void setElapsed(double elapsed);
    void tick(ProjectEditor& editor, Scheduler& scheduler);
    // Ends the recording without keeping it.
    void discard();

    InputMaker makeInput_;
    bool isRecording_ = false;
    double elapsed_ = 0;
    double startTime_ = 0;
    bool starting_ = false;
    std::string lastFailure_;
    std::shared_ptr<VoiceFileRecorder> recorder_;
    std::unique_ptr<ScheduledTask> ticker_;
    std::weak_ptr<const bool> editorAlive_;
    // Work queued to the main thread finds the recorder gone through it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelmora
