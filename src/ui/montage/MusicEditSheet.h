#pragma once
// The "Cut to music" sheet: a song of the library and a handful of choices (pace, length,
// start, moments, ramps, camera, framing, clip sound), and the main track's footage re-cut on
// the song's beats by the editor in one undo step. The sheet changes nothing itself; it shows
// the progress, the outcome or the failure inline and stays open after a cut.
//
// A cut holds its editor: closing the sheet lets it land, once, on that editor while it is
// open; a cut ending after its editor closed changes nothing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "autoedit/MusicEdit.h"
#include "model/Asset.h"
#include "model/Project.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QSlider;

namespace pelmora {

class MediaLibrary;
class PrimaryButton;
class ProjectEditor;
class SegmentedControl;
class Spinner;
class Switch;

class MusicEditSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 600;
    static constexpr int inset = 22;
    static constexpr double shortestLength = 5;
    static constexpr double longestLength = 60;
    static constexpr const char* chooseSongText = "Choose a song\xE2\x80\xA6";
    static constexpr const char* listeningText = "Listening to the song and watching the clips\xE2\x80\xA6";
    static constexpr const char* noFootageText = "Add videos or images to the main track first";
    static constexpr const char* noteText = "Replaces the main track, the music and the camera. Ctrl+Z undoes it.";
    static constexpr const char* momentsHelp =
        "The liveliest: each clip's busiest moments, wherever they are. In order: a recap that "
        "follows each clip from start to end.";

    explicit MusicEditSheet(ProjectEditor& editor, QWidget* parent = nullptr);
    ~MusicEditSheet() override;

    // Makes the timeline's "Cut to music" open this sheet.
    static void install();

    // --- Derived lists ---
    // Audio assets and videos with sound, in the library's order.
    static std::vector<Asset> listSongs(const MediaLibrary& library);
    // The distinct pictures and videos of the main track, in the order of first use.
    static std::vector<Asset> listFootage(const Project& project, const MediaLibrary& library);
    // The song already under the montage, else the first audio asset, else the first video
    // with sound not used as footage; none without any.
    static std::optional<Uuid> chooseDefaultSong(const Project& project, const MediaLibrary& library);
    // "Beat · 94 s".
    static std::string songItemText(const Asset& song);
    // "The 3 videos and images on the main track"; the red hint when there is none.
    static std::string footageText(std::size_t count);
    static std::string paceBlurb(MusicEdit::Pace pace);
    // "24 shots at 128 BPM · 5 speed ramps · 1 drop".
    static std::string resultText(const MusicEdit::Summary& summary);

    // --- Actions ---
    void chooseSong(std::optional<Uuid> id);
    void setPace(MusicEdit::Pace pace);
    void setLength(double seconds);
    void setFromDrop(bool fromDrop);
    void setStory(bool story);
    void startCut();
    void dismiss();

    // --- What shows ---
    std::optional<Uuid> songID() const { return songID_; }
    MusicEdit::Pace pace() const { return pace_; }
    double length() const { return length_; }
    bool fromDrop() const { return fromDrop_; }
    bool story() const { return story_; }
    bool isBusy() const { return busy_; }
    const std::optional<std::string>& result() const { return result_; }
    const std::optional<std::string>& error() const { return error_; }
    // The choices as a cut reads them now.
    MusicEdit::CutChoices makeChoices(double start) const;

    QComboBox* songPicker() const { return songPicker_; }
    QLabel* footageLabel() const { return footage_; }
    SegmentedControl* pacePicker() const { return pacePicker_; }
    QLabel* paceBlurbLabel() const { return blurb_; }
    QSlider* lengthSlider() const { return slider_; }
    QLabel* lengthLabel() const { return lengthText_; }
    SegmentedControl* startPicker() const { return startPicker_; }
    SegmentedControl* momentsPicker() const { return momentsPicker_; }
    Switch* rampsSwitch() const { return ramps_; }
    Switch* cameraSwitch() const { return camera_; }
    Switch* fillSwitch() const { return fill_; }
    Switch* soundSwitch() const { return sound_; }
    QWidget* statusRow() const { return status_; }
    QLabel* statusLabel() const { return statusText_; }
    PrimaryButton* cutButton() const { return cut_; }
    QAbstractButton* closeButton() const { return close_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshSongs();
    void showState();
    void finishCut(std::optional<MusicEdit::Summary> summary, std::optional<std::string> failure);

    ProjectEditor& editor_;
    std::optional<Uuid> songID_;
    MusicEdit::Pace pace_ = MusicEdit::Pace::groove;
    bool fromDrop_ = false;
    double length_ = 20.0;
    bool story_ = false;
    bool rampsOn_ = true;
    bool cameraOn_ = true;
    bool keepSound_ = false;
    bool fillOn_ = true;
    bool busy_ = false;
    std::optional<std::string> result_;
    std::optional<std::string> error_;

    QComboBox* songPicker_ = nullptr;
    QLabel* footage_ = nullptr;
    SegmentedControl* pacePicker_ = nullptr;
    QLabel* blurb_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* lengthText_ = nullptr;
    SegmentedControl* startPicker_ = nullptr;
    SegmentedControl* momentsPicker_ = nullptr;
    Switch* ramps_ = nullptr;
    Switch* camera_ = nullptr;
    Switch* fill_ = nullptr;
    Switch* sound_ = nullptr;
    QWidget* status_ = nullptr;
    Spinner* spinner_ = nullptr;
    QLabel* statusSymbol_ = nullptr;
    QLabel* statusText_ = nullptr;
    PrimaryButton* cut_ = nullptr;
    QAbstractButton* close_ = nullptr;
    // Shared with a running cut: false once the sheet is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelmora
