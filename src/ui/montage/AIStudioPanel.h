#pragma once
// The montage's "AI Studio" panel: a video shot generated from a prompt with one of the
// catalogue's video models, a length and, where the model can, native sound, added at the
// end of the timeline; the selected picture animated by the same generation; the video jobs
// still running; and how to drive the editing agent.
//
// The panel's state starts afresh each time it is shown; its generation runs on after it goes
// and still places the shot and says so, unless the editor has closed meanwhile (then the
// shot stays in the library and nothing is said).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

#include "cloud/AIModels.h"
#include "model/Geometry.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace pelmora {

class ProjectEditor;
class AppModel;
class PanelBusyRow;
class PanelTextBox;
class PendingCard;
class SegmentedControl;
class Switch;

class AIStudioPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* generatingText = "Generating (1 to 3 min)…";
    static constexpr const char* shotAddedMessage = "AI shot added at the end of the timeline";
    static constexpr const char* animatePrompt = "subtle cinematic motion, slow camera push-in";
    static constexpr std::string_view fallbackModel = "seedance-1.5";
    // The longest side of a start picture.
    static constexpr double startPictureSide = 1536;
    static constexpr int initialDuration = 5;

    explicit AIStudioPanel(ProjectEditor& editor, QWidget* parent = nullptr);

    // The catalogue row of an id, else the Seedance 1.5 row.
    static AIModel modelFor(std::string_view id);
    // Dollars of a shot: video by the second (without sound where the model prices that),
    // voice per character, anything else its price.
    static double shotCost(const AIModel& model, int duration, bool audio);
    // "16:9" for a canvas at least as wide as high, else "9:16".
    static std::string aspectFor(Size canvas);
    // "name · badge", or the name.
    static QString optionText(const AIModel& model);
    // The picture's start image: PNG at most 1536 px on its longer side; none when the file is
    // missing or unreadable. Any thread.
    static std::optional<std::string> startPicture(const std::filesystem::path& file);

    const std::string& modelID() const { return modelID_; }
    // A change of model sets the length to its first one (5 when it has none).
    void setModelID(const std::string& id);
    int duration() const { return duration_; }
    void setDuration(int seconds);
    bool audio() const { return audio_; }
    void setAudio(bool on);
    const std::optional<std::string>& busy() const { return busy_; }
    void setBusy(std::optional<std::string> busy);
    AIModel model() const { return modelFor(modelID_); }

    // Starts a generation, from a start picture (PNG bytes) when given.
    void generate(std::optional<std::string> startPicture = std::nullopt);
    // Animates the selected picture clip; nothing when its file can't be read.
    void animateSelectedImage();
    void setPrompt(const QString& prompt);

    PanelTextBox* promptBox() const { return prompt_; }
    QComboBox* modelPicker() const { return picker_; }
    QLabel* blurbLabel() const { return blurb_; }
    SegmentedControl* lengthPicker() const { return lengths_; }
    Switch* soundSwitch() const { return sound_; }
    QLabel* costLabel() const { return cost_; }
    QAbstractButton* generateButton() const { return generate_; }
    QAbstractButton* animateButton() const { return animate_; }
    PanelBusyRow* busyRow() const { return busyRow_; }
    const std::vector<PendingCard*>& pendingCards() const { return cards_; }

private:
    AppModel* app() const;
    void followModel();
    void followState();
    void followSelection();
    void followLibrary();

    ProjectEditor& editor_;
    std::string modelID_;
    int duration_ = initialDuration;
    bool audio_ = true;
    std::optional<std::string> busy_;

    PanelTextBox* prompt_;
    QComboBox* picker_;
    QLabel* blurb_;
    QWidget* lengthRow_;
    SegmentedControl* lengths_ = nullptr;
    Switch* sound_;
    QLabel* cost_;
    QAbstractButton* generate_;
    QAbstractButton* animate_;
    PanelBusyRow* busyRow_;
    QVBoxLayout* cardsBox_;
    std::vector<PendingCard*> cards_;
};

}  // namespace pelmora
