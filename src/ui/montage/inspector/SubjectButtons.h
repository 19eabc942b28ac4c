#pragma once
// The Base tab's two one-press buttons that run on this computer and write keyframes:
// "Follow the subject" (TrackButton) makes a title, sticker or shape follow the subject of the
// video under it; "Auto reframe" (ReframeButton) makes a video fill the frame and pan with its
// subject. Their busy state and the tracking's note live in the editor's InspectorRuns, under
// the clip's id, so a tab built again shows a run that is still going.

#include <optional>

#include <QWidget>

#include "model/Clip.h"
#include "model/Timeline.h"

class QLabel;

namespace pelmora {

class BusyButton;
class ProjectEditor;

class TrackButton : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* title = "Follow the subject";
    static constexpr const char* busyTitle = "Tracking…";
    static constexpr const char* help =
        "Motion tracking: this clip sticks to the subject of the video under it (a face, else what "
        "stands out) for as long as it lasts";

    TrackButton(ProjectEditor& editor, const Uuid& clipID, const Uuid& videoID,
                QWidget* parent = nullptr);

    // The video clip whose subject a clip would follow: on the main track, the first video clip
    // in track order, other than the clip, whose span holds the clip's start plus 0.01 s. None
    // for a video or a sound, or when there is no such clip.
    static std::optional<Uuid> findVideoToTrack(const Timeline& timeline, const Clip& clip);

    // The clip shown now (same id), with the video it would follow.
    void setVideo(const Uuid& videoID) { videoID_ = videoID; }
    const Uuid& videoID() const { return videoID_; }
    BusyButton* button() const { return button_; }
    QLabel* noteLabel() const { return note_; }

private:
    void follow();

    ProjectEditor& editor_;
    Uuid clipID_;
    Uuid videoID_;
    BusyButton* button_;
    QLabel* note_;
};

class ReframeButton : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* title = "Auto reframe";
    static constexpr const char* busyTitle = "Following the subject…";
    static constexpr const char* help =
        "Fills the frame with this clip and pans to keep the subject in view";

    ReframeButton(ProjectEditor& editor, const Uuid& clipID, QWidget* parent = nullptr);
    BusyButton* button() const { return button_; }

private:
    void follow();

    ProjectEditor& editor_;
    Uuid clipID_;
    BusyButton* button_;
};

}  // namespace pelmora
