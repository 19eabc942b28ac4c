#pragma once
// The text panel's "Script to video" box: a typed script, one of four looks, an optional song
// of the library, a brand and a call to action, and "Make the video", which has the editor
// turn the script into cards on the beat in place of the project's main track, text, overlays,
// camera and music (one undo step). The outcome is a toast. A build holds its editor: it lands
// only while that editor is open, also when the panel was switched meanwhile.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "autoedit/ScriptVideo.h"
#include "model/Asset.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace pelmora {

class MediaLibrary;
class PrimaryButton;
class ProjectEditor;
class SegmentedControl;
class Spinner;

class ScriptToVideoBox : public QWidget {
    Q_OBJECT

public:
    static constexpr int editorHeight = 110;
    static constexpr int shortestScript = 8;
    static constexpr const char* placeholderText = "You edit for hours? Stop. \xE2\x80\xA6";
    static constexpr const char* makeHelp =
        "Replaces the main track, text, overlays, camera and music of this project. Ctrl+Z undoes it.";

    explicit ScriptToVideoBox(ProjectEditor& editor, QWidget* parent = nullptr);
    ~ScriptToVideoBox() override;

    // Audio assets and videos with sound, in the library's order.
    static std::vector<Asset> listSongs(const MediaLibrary& library);
    // At least 8 characters once white space and line breaks are trimmed from both ends.
    static bool isLongEnough(const std::string& script);
    // "<cards> cards, <seconds> s[, <icons> 3D icons]".
    static std::string toastText(const ScriptVideo::Result& result);

    void setScript(const std::string& script);
    void chooseSong(std::optional<Uuid> id);
    void setStyle(ScriptVideo::Style style);
    void make();

    const std::string& script() const { return script_; }
    ScriptVideo::Style style() const { return style_; }
    std::optional<Uuid> songID() const { return songID_; }
    bool isBusy() const { return busy_; }

    QPlainTextEdit* scriptEditor() const { return scriptField_; }
    SegmentedControl* stylePicker() const { return stylePicker_; }
    QComboBox* musicPicker() const { return musicPicker_; }
    QLineEdit* brandField() const { return brand_; }
    QLineEdit* ctaField() const { return cta_; }
    PrimaryButton* makeButton() const { return make_; }

private:
    void refreshSongs();
    void showState();

    ProjectEditor& editor_;
    std::string script_;
    ScriptVideo::Style style_ = ScriptVideo::Style::hype;
    std::optional<Uuid> songID_;
    bool busy_ = false;

    QPlainTextEdit* scriptField_ = nullptr;
    SegmentedControl* stylePicker_ = nullptr;
    QComboBox* musicPicker_ = nullptr;
    QLineEdit* brand_ = nullptr;
    QLineEdit* cta_ = nullptr;
    Spinner* spinner_ = nullptr;
    PrimaryButton* make_ = nullptr;
    // Shared with a running build: false once the box is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelmora
