#pragma once
// The transcript sheet: what is said in the montage, in its captions or in one library file,
// as readable paragraphs with their times. Its header names it, its scope picker chooses what
// to read and its language picker in which language; the toolbar counts the words and offers
// "Times" and find; the panel shows the progress, the failure, the text or the empty message;
// the footer adds captions, saves and copies. Its state and work are `TranscriptSheetModel`'s.

#include <memory>
#include <vector>

#include <QWidget>

#include "state/Requests.h"
#include "ui/montage/TranscriptSheetModel.h"
#include "ui/montage/TranscriptTextView.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QStackedLayout;

namespace pelmora {

class AppModel;
class Chip;

class TranscriptSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 780;
    static constexpr int sheetHeight = 660;
    static constexpr int panelMinimumHeight = 380;
    static constexpr const char* seekHint = "Click a time to go there on the timeline.";
    // The text can be selected and copied, not changed: where corrections go.
    static constexpr const char* readOnlyHint =
        "This text can't be changed here: to correct a word, edit its caption in the list of the "
        "Captions panel.";
    static constexpr const char* readOnlyFileHint = "This text can't be changed here.";

    TranscriptSheet(AppModel& app, const TranscriptRequest& request, QWidget* parent = nullptr,
                    TranscriptHearing hearing = TranscriptHearing::system());
    ~TranscriptSheet() override;

    TranscriptSheetModel& model() const { return *model_; }
    QLabel* titleLabel() const { return title_; }
    QComboBox* languagePicker() const { return language_; }
    QAbstractButton* closeButton() const { return close_; }
    QWidget* scopePicker() const { return scopeRow_; }
    // The scope picker's segments, in order.
    const std::vector<Chip*>& scopeSegments() const { return segments_; }
    QLabel* statisticsLabel() const { return statistics_; }
    QCheckBox* timesSwitch() const { return times_; }
    QAbstractButton* findButton() const { return find_; }
    QWidget* panel() const { return panel_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* errorLabel() const { return error_; }
    QLabel* emptyLabel() const { return empty_; }
    // The text, while a transcript has paragraphs to show.
    TranscriptTextView* textView() const { return text_; }
    QLabel* hintLabel() const { return hint_; }
    QLabel* readOnlyLabel() const { return readOnly_; }
    QAbstractButton* addCaptionsButton() const { return addCaptions_; }
    QAbstractButton* saveButton() const { return save_; }
    QMenu* saveMenu() const { return saveMenu_; }
    QAbstractButton* copyButton() const { return copy_; }
    TranscriptFinder& finder() { return finder_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void refreshScopes();
    void refreshPanel();

    std::shared_ptr<TranscriptSheetModel> model_;
    TranscriptFinder finder_;
    std::vector<TranscriptSheetModel::Scope> shownScopes_;
    bool shownScopesSet_ = false;

    QLabel* title_;
    QComboBox* language_;
    QAbstractButton* close_;
    QWidget* scopeRow_;
    std::vector<Chip*> segments_;
    QLabel* statistics_;
    QCheckBox* times_;
    QAbstractButton* find_;
    QWidget* panel_;
    QStackedLayout* panelStack_;
    QWidget* statusRow_;
    QLabel* status_;
    QLabel* error_;
    QLabel* empty_;
    QWidget* textSlot_;
    TranscriptTextView* text_ = nullptr;
    QLabel* hint_;
    QLabel* readOnly_;
    QAbstractButton* addCaptions_;
    QAbstractButton* save_;
    QMenu* saveMenu_;
    QAbstractButton* copy_;
};

}  // namespace pelmora
