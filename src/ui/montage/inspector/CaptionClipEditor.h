#pragma once
// The inspector's "Style" tab of a caption clip: how far its edits reach (one caption, its
// whole track, or the selection), the look, the colours of the spoken word, the plate and the
// text, words per caption, font, case, size and height on screen, the key words, and the
// caption's words one by one. "Apply to all captions" is kept in the user defaults.

#include <set>
#include <string>
#include <vector>

#include "model/Clip.h"
#include "model/LayerContent.h"
#include "model/Uuid.h"
#include "ui/montage/inspector/InspectorEditors.h"

class QComboBox;
class QLabel;

namespace pelmora {

class BehindSubjectToggle;
class CaptionWordsEditor;
class Chip;
class ColorWell;
class ProjectEditor;
class SectionTitle;
class SliderRow;
class Stepper;
class Switch;
class UserDefaults;
struct CaptionStyleChange;

class CaptionClipEditor : public InspectorEditor {
    Q_OBJECT

public:
    static constexpr const char* applyToAllKey = "captionsApplyToAll";
    static constexpr const char* noWordStandsOut = "No word stands out here";

    CaptionClipEditor(ProjectEditor& editor, const Clip& clip, QWidget* parent = nullptr);

    void refresh(const Clip& clip) override;

    static bool readApplyToAll(UserDefaults& defaults);
    // "What you change here goes to the 3 captions selected."
    static QString reachText(std::size_t count);
    // "2 key words lit", "1 key word lit", "No word stands out here".
    static std::string keyWordsToast(int count);
    // "Position on screen": the value × 100 rounded, " %".
    static std::string formatPosition(double value);

    bool applyToAll() const { return applyToAll_; }
    void setApplyToAll(bool on);
    std::set<Uuid> editTargets() const;

    // --- Actions ----------------------------------------------------------------------------
    void chooseLook(CaptionPreset look);
    void applyWordsPerCaption(int words);
    void pickKeyWords();
    void clearKeyWordMarks();

    QLabel* reachLabel() const { return reach_; }
    Switch* applyToAllSwitch() const { return applyToAllSwitch_; }
    BehindSubjectToggle* behindSubject() const { return behind_; }
    const std::vector<Chip*>& lookChips() const { return looks_; }
    QLabel* activeLabel() const { return activeLabel_; }
    ColorWell* activeWell() const { return activeWell_; }
    QWidget* plateBox() const { return plateBox_; }
    ColorWell* plateWell() const { return plateWell_; }
    ColorWell* textWell() const { return textWell_; }
    Stepper* wordsStepper() const { return stepper_; }
    QComboBox* fontPicker() const { return font_; }
    SliderRow* sizeRow() const { return size_; }
    Switch* uppercaseSwitch() const { return uppercase_; }
    SliderRow* positionRow() const { return position_; }
    QWidget* wordsSection() const { return wordsSection_; }
    SectionTitle* wordsTitle() const { return wordsTitle_; }
    CaptionWordsEditor* wordsEditor() const { return words_; }

private:
    void editCaptions(const CaptionStyleChange& change, bool live);
    void showContent(const CaptionContent& caption);
    UserDefaults& defaults() const;

    ProjectEditor& editor_;
    Clip clip_;
    bool applyToAll_ = true;
    QLabel* reach_ = nullptr;
    Switch* applyToAllSwitch_ = nullptr;
    BehindSubjectToggle* behind_ = nullptr;
    std::vector<Chip*> looks_;
    QLabel* activeLabel_ = nullptr;
    ColorWell* activeWell_ = nullptr;
    QWidget* plateBox_ = nullptr;
    ColorWell* plateWell_ = nullptr;
    ColorWell* textWell_ = nullptr;
    Stepper* stepper_ = nullptr;
    QComboBox* font_ = nullptr;
    SliderRow* size_ = nullptr;
    Switch* uppercase_ = nullptr;
    SliderRow* position_ = nullptr;
    QWidget* wordsSection_ = nullptr;
    SectionTitle* wordsTitle_ = nullptr;
    CaptionWordsEditor* words_ = nullptr;
};

}  // namespace pelmora
