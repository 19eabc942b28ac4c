#pragma once
// The photo editor: the design workspace's left column while the editor's imageEditLayerID
// names a layer of the current page. Quick pixel selections, one-tap tools (magic layers, AI
// edit, enhance, remove or refine the background, magic eraser, image to video, new
// background, restore), the AI prompt box, style cards, one-tap looks and the quick sliders.
// It finds its layer itself and draws nothing without one; every change goes through the
// editor's named operations, and AI jobs through the generation centre.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "model/Layer.h"

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace pelmora {

class AdjustmentsQuick;
class AppModel;
class Chip;
class FilterStrip;
class ImageEditPromptBox;
class ProjectEditor;
class StyleCard;
class ToolTile;
struct StylePreset;
enum class EditorField;

class ImageEditPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 330;
    static constexpr std::string_view splittingBusy = "Splitting subject and scene…";
    static constexpr std::string_view cuttingOutBusy = "Cutting out on this computer…";
    static constexpr std::string_view eraserHint = "Paint over the object to erase";
    static constexpr std::string_view backgroundPrefix =
        "Keep the main subject exactly as it is (same pose, face, clothes, lighting direction) "
        "and replace only the background with: ";
    static constexpr std::string_view backgroundSuffix = ". Photorealistic, coherent lighting.";

    explicit ImageEditPanel(ProjectEditor& editor, QWidget* parent = nullptr);

    // The layer of the current page that imageEditLayerID names; none otherwise.
    static std::optional<Layer> editedLayer(const ProjectEditor& editor);
    // The instruction a "background" prompt sends.
    static std::string backgroundInstruction(const std::string& trimmed);

    // --- State ----------------------------------------------------------------------------
    const std::optional<std::string>& tool() const { return tool_; }
    const std::string& prompt() const { return prompt_; }
    const std::optional<std::string>& busy() const { return busy_; }
    const std::string& videoModel() const { return videoModel_; }
    void setPrompt(std::string prompt);
    void setVideoModel(std::string id) { videoModel_ = std::move(id); }

    // --- Actions (what the controls do) ---------------------------------------------------
    void chooseMode(std::string mode);
    void submitPrompt();
    void applyStyle(const StylePreset& preset);
    void enhance();
    void startMagicLayers();
    void makeMagicLayers();
    void startRemoveBackground();
    void removeLayerBackground();
    QAbstractButton* subjectButton(const QString& name) const;
    // Runs `action` once the subject model is here (fetched first when it isn't).
    void throughSubjectModel(const QString& button, std::function<void()> action);
    void startMagicEraser();
    void makeSubjectSelection();

    // --- What is shown --------------------------------------------------------------------
    bool hasBody() const;
    Chip* chip(const QString& title) const;
    ToolTile* tile(const QString& title) const;
    // The tiles' titles in grid order.
    std::vector<QString> tileTitles() const;
    ImageEditPromptBox* promptBox() const { return promptBox_; }
    StyleCard* styleCard(const std::string& id) const;
    FilterStrip* filterStrip() const { return filters_; }
    AdjustmentsQuick* adjustments() const { return quick_; }
    QLabel* busyLabel() const { return busyText_; }
    QWidget* busyRow() const { return busyRow_; }
    QScrollArea* scrollArea() const { return scroll_; }

private:
    void follow(EditorField field);
    void build(const Layer& layer);
    void clearBody();
    void buildTiles();
    void followState();
    void showPromptBox();
    void setBusy(std::optional<std::string> text);
    AppModel* appModel() const;

    ProjectEditor& editor_;
    std::optional<std::string> tool_;
    std::string prompt_;
    std::optional<std::string> busy_;
    std::string videoModel_;

    std::optional<Layer> layer_;
    QVBoxLayout* column_;
    QWidget* body_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* sections_ = nullptr;
    std::vector<Chip*> chips_;
    QWidget* tileGrid_ = nullptr;
    std::vector<ToolTile*> tiles_;
    std::pair<bool, bool> tileKey_{false, false};
    QWidget* busyRow_ = nullptr;
    QLabel* busyText_ = nullptr;
    ImageEditPromptBox* promptBox_ = nullptr;
    QWidget* promptSlot_ = nullptr;
    std::vector<StyleCard*> styleCards_;
    FilterStrip* filters_ = nullptr;
    AdjustmentsQuick* quick_ = nullptr;
};

}  // namespace pelmora
