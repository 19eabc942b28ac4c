#pragma once
// The "AI rough cut" sheet: one talking clip of the timeline transcribed on this computer,
// shown sentence by sentence with what stays and what goes (by the talk editor's rules, for a
// target length), adjusted line by line, refined by Claude on request, and cut and designed in
// one apply through the editor's talking-head designer.
//
// Every load and language change starts a new generation: a transcription or a refinement that
// ends for an older one is dropped (sentence ids restart at 0 with each load). An apply holds
// its editor and lands only while that editor is open; the sheet closes when it ends.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include "autoedit/RushPlan.h"
#include "autoedit/TalkDesign.h"
#include "autoedit/TalkPace.h"
#include "model/Asset.h"
#include "sound/Transcript.h"
#include "ui/montage/TimelineToolbar.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QScrollArea;
class QSlider;
class QVBoxLayout;

namespace pelmora {

class ClaudeClient;
class MediaLibrary;
class PrimaryButton;
class QuietButton;
class SegmentedControl;
class Spinner;
class Switch;

// One decision of the plan: its checkbox, the sentence with its left-out words struck, the
// reason and the start time, on a faint card (red when the sentence goes).
class RushSentenceRow : public QWidget {
    Q_OBJECT

public:
    RushSentenceRow(std::function<void(bool)> onKeep, QWidget* parent = nullptr);
    // Shows the decision; nothing is redone when it is the one shown already.
    void showDecision(const RushPlan::Decision& decision);
    QCheckBox* checkBox() const { return check_; }
    QLabel* textLabel() const { return text_; }
    QLabel* reasonLabel() const { return reason_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<RushPlan::Decision> shown_;
    QCheckBox* check_;
    QLabel* text_;
    QLabel* reason_;
    QLabel* time_;
};

// A picture of the library offered as a screenshot: 74 x 50, ringed when chosen.
class RushScreenshotTile : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int tileWidth = 74;
    static constexpr int tileHeight = 50;

    RushScreenshotTile(Asset asset, QWidget* parent = nullptr);
    const Asset& asset() const { return asset_; }
    void setChosen(bool chosen);
    bool isChosen() const { return chosen_; }
    QSize sizeHint() const override { return {tileWidth, tileHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Asset asset_;
    QImage picture_;
    bool chosen_ = false;
};

class RushSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 720;
    static constexpr int padding = 24;
    static constexpr double sentencePause = 0.7;
    static constexpr double lowestTarget = 0.2;
    static constexpr std::size_t screenshotLimit = 18;
    static constexpr const char* transcribingText = "Transcribing on this computer\xE2\x80\xA6";
    static constexpr const char* refiningText = "Claude is reading your footage\xE2\x80\xA6";
    static constexpr const char* cuttingText = "Cutting\xE2\x80\xA6";
    static constexpr const char* clipNotFoundText = "Clip not found";
    static constexpr const char* noSpeechText = "No speech detected in this clip.";

    RushSheet(ProjectEditor& editor, RushState state, QWidget* parent = nullptr);
    ~RushSheet() override;

    // Makes the timeline's "AI rough cut" open this sheet.
    static void install();
    // The language model client "Refine with Claude" uses; null: the shared one.
    static void setClaudeClient(ClaudeClient* client);

    // --- Pure parts ---
    // Seconds of speech in all the sentences, each kept whole.
    static double measureFullSpeech(const Uuid& clipID, const std::vector<Sentence>& sentences);
    // "<n> sentences · <left out> left out · <dropped words of kept ones> hesitations".
    static std::string summaryText(const RushPlan& plan);
    // "<full> → <kept>" as time codes.
    static std::string timesText(double fullSpeech, const RushPlan& plan);
    // "Only clean it up" above 0.99, else "About <percent> % · <time>".
    static std::string lengthText(double target, double fullSpeech);
    // The model's plan merged into the current one: per decision, the model's decision of the
    // same sentence id sets keep, replaces a reason with one not empty, and adds its dropped
    // words; the title becomes the model's, the summary stays. Without a current plan the
    // model's is taken whole.
    static RushPlan takeRefinement(const std::optional<RushPlan>& current, RushPlan model);
    // The apply's toast: "<before> of speech → <after> · <n> designs[, <i> 3D icons][, <p>/<c>
    // screenshots]".
    static std::string toastText(const TalkResult& result, std::size_t chosenShots);
    // The first 18 pictures of the library, leaving out the internal masks.
    static std::vector<Asset> findScreenshotCandidates(const MediaLibrary& library);
    // The sentence's words as rich text, the dropped ones struck in the faint colour.
    static QString sentenceHtml(const RushPlan::Decision& decision);

    // --- Actions ---
    void load();
    // A load's words (timed from the clip's trimIn): the sentences, then a plan, or "No speech
    // detected in this clip." without any.
    void takeWords(std::vector<TranscriptWord> words);
    void replan();
    void setTarget(double target);
    void chooseLanguage(const std::string& code);
    void setKeep(std::size_t index, bool keep);
    void toggleShot(const Uuid& id);
    void refine();
    void apply();
    void dismiss();

    // --- What shows ---
    const std::string& status() const { return status_; }
    const std::vector<Sentence>& sentences() const { return sentences_; }
    const std::vector<TranscriptWord>& words() const { return words_; }
    const std::optional<RushPlan>& plan() const { return plan_; }
    const std::optional<std::string>& error() const { return error_; }
    bool isBusy() const { return busy_; }
    double target() const { return target_; }
    TalkEditor::Pace pace() const { return pace_; }
    const std::string& language() const { return language_; }
    const std::set<Uuid>& shots() const { return shots_; }
    std::uint64_t generation() const { return generation_; }
    // The options as the apply passes them.
    TalkOptions makeOptions() const;

    QComboBox* languagePicker() const { return languagePicker_; }
    QAbstractButton* closeButton() const { return close_; }
    QLabel* errorLabel() const { return errorLine_; }
    QWidget* loadingRow() const { return loadingRow_; }
    QLabel* summaryLabel() const { return summary_; }
    QLabel* timesLabel() const { return times_; }
    QSlider* lengthSlider() const { return slider_; }
    QLabel* lengthLabel() const { return lengthText_; }
    SegmentedControl* pacePicker() const { return pacePicker_; }
    const std::vector<RushSentenceRow*>& rows() const { return rows_; }
    Switch* captionsSwitch() const { return captionsSwitch_; }
    Switch* punchInsSwitch() const { return punchInsSwitch_; }
    Switch* designsSwitch() const { return designsSwitch_; }
    Switch* iconsSwitch() const { return iconsSwitch_; }
    QWidget* screenshotsBox() const { return screenshots_; }
    const std::vector<RushScreenshotTile*>& tiles() const { return tiles_; }
    QuietButton* refineButton() const { return refine_; }
    QAbstractButton* cancelButton() const { return cancel_; }
    PrimaryButton* applyButton() const { return apply_; }
    QLabel* busyLabel() const { return busyText_; }

private:
    void showState();
    void showRows();
    void showCounts();
    void languageChanged(const std::string& from, const std::string& to);
    void setLanguage(const std::string& code);

    ProjectEditor& editor_;
    RushState state_;
    std::string status_ = transcribingText;
    std::vector<Sentence> sentences_;
    std::vector<TranscriptWord> words_;
    std::optional<RushPlan> plan_;
    std::optional<std::string> error_;
    bool busy_ = false;
    double target_ = 1.0;
    TalkEditor::Pace pace_ = TalkEditor::Pace::natural;
    bool captions_ = true;
    bool punchIns_ = true;
    bool designs_ = true;
    bool icons3D_ = true;
    std::set<Uuid> shots_;
    std::string language_;
    double fullSpeech_ = 0;
    std::uint64_t generation_ = 0;

    QComboBox* languagePicker_ = nullptr;
    QAbstractButton* close_ = nullptr;
    QLabel* errorLine_ = nullptr;
    QWidget* loadingRow_ = nullptr;
    QLabel* loadingText_ = nullptr;
    QWidget* planBox_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* times_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* lengthText_ = nullptr;
    SegmentedControl* pacePicker_ = nullptr;
    QScrollArea* list_ = nullptr;
    QVBoxLayout* listColumn_ = nullptr;
    std::vector<RushSentenceRow*> rows_;
    Switch* captionsSwitch_ = nullptr;
    Switch* punchInsSwitch_ = nullptr;
    Switch* designsSwitch_ = nullptr;
    Switch* iconsSwitch_ = nullptr;
    QWidget* screenshots_ = nullptr;
    std::vector<RushScreenshotTile*> tiles_;
    QuietButton* refine_ = nullptr;
    Spinner* busySpinner_ = nullptr;
    QLabel* busyText_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
    PrimaryButton* apply_ = nullptr;
    // Shared with the running work: false once the sheet is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelmora
