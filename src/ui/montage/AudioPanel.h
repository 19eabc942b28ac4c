#pragma once
// The montage's "Audio" panel: a voice-over spoken from a typed script (a voice of this
// computer, an ElevenLabs voice or one of the user's cloned voices), a voice cloned from a
// recording, AI music and sound effects from a description, royalty-free sounds found by a
// search, sound files imported from disk, and the library's sounds with the sound jobs still
// running. Every sound lands through the editor's `addAssetClip`.
//
// Its state starts afresh each time it is shown. Jobs run on as main-thread tasks after the
// panel goes; one that ends after its editor closed places nothing and says nothing of it
// (the sound stays in the library). `busy` is one text shared by the voice, clone, music and
// sound-effect jobs: the later job's text shows, and the first to end clears it.

#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "cloud/ElementItem.h"
#include "cloud/VoiceChoice.h"
#include "model/Asset.h"
#include "sound/LocalVoices.h"
#include "state/MediaLibrary.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QVBoxLayout;

namespace pelmora {

class ProjectEditor;
class AppModel;
class PanelBusyRow;
class PanelTextBox;
class PendingCard;

class AudioPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr std::size_t freeRowsShown = 12;
    static constexpr int musicSeconds = 30;
    static constexpr const char* voiceAddedMessage = "Voice added at the playhead";
    static constexpr const char* generatingVoice = "Generating the voice…";
    static constexpr const char* cloningVoice = "Cloning the voice…";
    static constexpr const char* composing = "Composition…";
    static constexpr const char* makingEffect = "Sound effect…";

    explicit AudioPanel(ProjectEditor& editor, QWidget* parent = nullptr);

    // The library's sounds, in library order.
    static std::vector<Asset> librarySounds(const std::vector<Asset>& assets);
    // The running sound jobs, in library order.
    static std::vector<PendingGeneration> soundJobs(const std::vector<PendingGeneration>& pending);
    // Made by AI: generated, spoken, or edited by an "ai:" tool.
    static bool isAIMade(const AssetOrigin& origin);
    // A free result's credits: author and licence, those present, joined by " · ".
    static QString credits(const ElementItem& item);

    // --- State ----------------------------------------------------------------------------
    const VoiceChoice& voice() const { return voice_; }
    void setVoice(const VoiceChoice& voice);
    const std::optional<std::string>& busy() const { return busy_; }
    const std::vector<LocalVoices::Voice>& localVoices() const { return localVoices_; }
    // The voices of this computer have been read (the picker lists them).
    bool voicesLoaded() const { return voicesLoaded_; }
    const std::vector<ElementItem>& freeResults() const { return freeResults_; }
    // The choice of each row of the picker; none for a section header.
    const std::vector<std::optional<VoiceChoice>>& pickerChoices() const { return choices_; }

    // --- Actions ----------------------------------------------------------------------------
    void generateVoice();
    // Asks for a recording, then clones it.
    void cloneVoice();
    void createMusic();
    void createSoundEffect();
    void searchSounds();
    void addFreeSound(const ElementItem& item);
    // Asks for sound files, then imports each at the playhead.
    void importSounds();

    // --- Controls ---------------------------------------------------------------------------
    PanelTextBox* scriptBox() const { return script_; }
    QComboBox* voicePicker() const { return picker_; }
    QLabel* priceLabel() const { return price_; }
    QAbstractButton* generateButton() const { return generate_; }
    QAbstractButton* cloneButton() const { return clone_; }
    PanelBusyRow* busyRow() const { return busyRow_; }
    QLineEdit* musicField() const { return music_; }
    QAbstractButton* musicButton() const { return musicCreate_; }
    QLineEdit* effectField() const { return sfx_; }
    QAbstractButton* effectButton() const { return sfxCreate_; }
    QLineEdit* searchField() const { return search_; }
    QAbstractButton* importButton() const { return import_; }
    const std::vector<QWidget*>& freeRows() const { return freeRows_; }
    const std::vector<PendingCard*>& jobCards() const { return jobCards_; }
    const std::vector<QWidget*>& soundRows() const { return soundRows_; }

    // What the jobs report back (their panel may be gone by then).
    void setBusy(std::optional<std::string> busy);
    void setFreeResults(std::vector<ElementItem> results);

private:
    AppModel* app() const;
    void fillPicker();
    void followScript();
    void followLibrary();
    void clearRowsOf(QVBoxLayout* layout);

    ProjectEditor& editor_;
    VoiceChoice voice_ = VoiceChoice::eleven("Charlotte");
    std::vector<LocalVoices::Voice> localVoices_;
    bool voicesLoaded_ = false;
    std::optional<std::string> busy_;
    std::vector<ElementItem> freeResults_;
    std::vector<std::optional<VoiceChoice>> choices_;

    PanelTextBox* script_;
    QStandardItemModel* pickerModel_;
    QComboBox* picker_;
    QLabel* price_;
    QAbstractButton* generate_;
    QAbstractButton* clone_;
    PanelBusyRow* busyRow_;
    QLineEdit* music_;
    QAbstractButton* musicCreate_;
    QLineEdit* sfx_;
    QAbstractButton* sfxCreate_;
    QLineEdit* search_;
    QVBoxLayout* freeBox_;
    QAbstractButton* import_;
    QVBoxLayout* jobsBox_;
    QVBoxLayout* soundsBox_;
    std::vector<QWidget*> freeRows_;
    std::vector<PendingCard*> jobCards_;
    std::vector<QWidget*> soundRows_;
};

}  // namespace pelmora
