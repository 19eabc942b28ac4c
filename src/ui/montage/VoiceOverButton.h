#pragma once
// The timeline toolbar's voice-over button, on the editor's recorder: a microphone while idle;
// while recording a stop symbol and the take's elapsed "m:ss" in the error colour on a capsule
// of that colour at 16 %. A click starts or stops the recording; a click while a start is
// still opening the microphone is ignored by the recorder, and only a start that succeeded
// shows as recording.

#include <QAbstractButton>

namespace pelmora {

class ProjectEditor;
class VoiceRecorder;

class VoiceOverButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr const char* recordHelp = "Record a voice-over at the playhead";
    static constexpr const char* stopHelp = "Stop recording";
    static constexpr int buttonHeight = 28;

    explicit VoiceOverButton(ProjectEditor& editor, QWidget* parent = nullptr);

    bool showsRecording() const { return recording_; }
    // The elapsed time shown while recording ("0:07"); empty while idle.
    QString elapsedText() const;
    const char* symbolName() const { return recording_ ? "stop.circle.fill" : "mic.fill"; }
    // After a start that failed, until one succeeds: a red mark on the symbol says the button
    // has the reason (in its tooltip).
    bool showsFailure() const { return failed_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    ProjectEditor& editor_;
    VoiceRecorder& recorder_;
    bool recording_ = false;
    double elapsed_ = 0;
    bool failed_ = false;
};

}  // namespace pelmora
