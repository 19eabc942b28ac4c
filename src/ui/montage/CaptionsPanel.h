#pragma once
// The montage's "Captions" panel: the transcript sheet of the timeline's speech, the captions
// (or the speech) translated on this computer, the caption list or the settings (captions
// from speech in a look and a number of words per caption, subtitle files imported, the AI
// rough cut of a talking clip). It decides which clips, which language and which look; the
// caption operations of the editor do the work and report it by toasts.
//
// Its state starts afresh each time the host shows it. While a caption operation runs
// (`captionsBusy`) the settings show with the busy text on the Generate button, and Generate
// and the Translate menu are disabled.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QStringList>
#include <QWidget>

#include "model/Clip.h"
#include "model/LayerContent.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QStackedLayout;

namespace pelmora {

class AppModel;
class ProjectEditor;
class CaptionList;
class Chip;
class SegmentedControl;
class Spinner;
class Stepper;

class CaptionsPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int leastWords = 1;
    static constexpr int mostWords = 12;
    static constexpr const char* roughCutNeedsVideo = "Add or select a video clip";
    static constexpr const char* unreadableFile = "This file can't be read";

    struct LanguageEntry {
        std::string id;
        std::string name;
        bool operator==(const LanguageEntry&) const = default;
    };
    struct MenuLists {
        std::vector<LanguageEntry> preferred;
        std::vector<LanguageEntry> others;
    };
    // A pack that must be fetched first: the pair the platform is asked for, and how many
    // times the same pair was asked again (each time invalidates the configuration).
    struct DownloadConfiguration {
        std::string source;
        std::string target;
        int invalidations = 0;
    };

    explicit CaptionsPanel(ProjectEditor& editor, QWidget* parent = nullptr);

    // The menu's lists from the user's preferred languages (recognised, without repeats) and
    // the table's other languages.
    static MenuLists makeMenuLists(const QStringList& preferredLanguages);
    // The lists of this run, made from the system's preferred languages the first time.
    static const MenuLists& menuLists();
    // Generate's clips: the selected video or audio clip alone, else every clip with sound.
    static std::vector<Clip> chooseCaptionClips(const ProjectEditor& editor);
    // The rough cut's clip: the selected clip, else the main track's first video; none when
    // that clip is not a video.
    static std::optional<Uuid> chooseRoughCutClip(const ProjectEditor& editor);

    // --- State ------------------------------------------------------------------------------
    CaptionPreset preset() const { return preset_; }
    int maxWords() const { return maxWords_; }
    bool showsList() const { return showsList_; }
    void setShowsList(bool shows);
    const std::optional<DownloadConfiguration>& download() const { return download_; }
    const std::string& downloadTarget() const { return downloadTarget_; }

    // --- Actions ----------------------------------------------------------------------------
    void openTranscript();
    // A language of the Translate menu.
    void chooseLanguage(const std::string& code, const std::string& name);
    void generate();
    // Asks for a subtitle file, then imports it.
    void importSubtitles();
    void importSubtitleFile(const std::filesystem::path& file);
    void roughCut();
    void choosePreset(CaptionPreset preset);
    void setMaxWords(int words);
    // The pair needs its language pack: ask the platform (again) for a session.
    void requestDownload(const std::string& source, const std::string& target);

    // --- Controls ---------------------------------------------------------------------------
    QAbstractButton* transcriptButton() const { return transcript_; }
    QAbstractButton* translateButton() const { return translate_; }
    QMenu* translateMenu() const { return menu_; }
    SegmentedControl* viewSwitch() const { return switch_; }
    CaptionList* list() const { return list_; }
    QScrollArea* settings() const { return settings_; }
    QComboBox* languagePicker() const { return language_; }
    const std::vector<Chip*>& presetChips() const { return chips_; }
    Stepper* wordsStepper() const { return stepper_; }
    QAbstractButton* generateButton() const { return generate_; }
    Spinner* generateSpinner() const { return spinner_; }
    QAbstractButton* importButton() const { return import_; }
    QAbstractButton* roughCutButton() const { return roughCut_; }

private:
    void render();
    void fillMenu();
    void runTranslation();
    AppModel* app() const;

    ProjectEditor& editor_;
    CaptionPreset preset_ = CaptionPreset::karaoke;
    int maxWords_ = 5;
    bool showsList_ = true;
    std::optional<DownloadConfiguration> download_;
    std::string downloadTarget_;

    QAbstractButton* transcript_;
    QAbstractButton* translate_;
    QMenu* menu_;
    SegmentedControl* switch_;
    QStackedLayout* content_;
    QWidget* listHolder_;
    CaptionList* list_ = nullptr;
    QScrollArea* settings_;
    QComboBox* language_;
    std::vector<Chip*> chips_;
    Stepper* stepper_;
    QAbstractButton* generate_;
    Spinner* spinner_;
    QAbstractButton* import_;
    QAbstractButton* roughCut_;
};

}  // namespace pelmora
