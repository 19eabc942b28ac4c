#pragma once
// The sheet that animates the whole montage, or the selected clips, in one motion style: six
// style cards (each previewing its entrance while the pointer rests on it), a direction for
// the language model, "Land on the beat", the whole video or the selected clips; then the
// quick style by rules at once, or Claude directing the motion. The sheet stays open and shows
// the outcome. Closing it while Claude works lets the run go on with its editor (it lands only
// while that editor is open) and drops its outcome with the sheet.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "model/MotionPreset.h"
#include "model/Uuid.h"
#include "motion/MotionStyle.h"
#include "platform/core/Scheduler.h"

class QLabel;

namespace pelmora {

class ClaudeClient;
class GrowingTextField;
class MotionPreview;
class PrimaryButton;
class ProjectEditor;
class QuietButton;
class SegmentedControl;
class Spinner;
class Switch;

// One style of the grid (the style card): its entrance previewed on "Abc", its title and its
// blurb. Named apart from the photo editor's style cards.
class MotionStyleCard : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int previewHeight = 64;
    static constexpr double radius = 12;

    MotionStyleCard(MotionStyle style, bool selected, Scheduler& scheduler, QWidget* parent = nullptr);

    // The entrance a style's card previews.
    static MotionPreset previewPreset(MotionStyle style);

    MotionStyle style() const { return style_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    bool isHovering() const { return hovering_; }
    void setHovering(bool hovering);
    MotionPreview* preview() const { return preview_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    MotionStyle style_;
    bool selected_;
    bool hovering_ = false;
    MotionPreview* preview_;
};

class AnimateSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 560;
    static constexpr int margin = 22;
    static constexpr const char* readingText = "Reading the video\xE2\x80\xA6";
    static constexpr const char* beatHelp = "Entrances settle on the next beat";
    static constexpr const char* noBeatHelp = "Detect the beat of a music clip first (Audio tab)";

    explicit AnimateSheet(ProjectEditor& editor, QWidget* parent = nullptr);
    ~AnimateSheet() override;

    // Makes the timeline's "Animate" open this sheet.
    static void install();
    // The language model client "Direct with Claude" uses; null: the shared one.
    static void setClaudeClient(ClaudeClient* client);

    // The clips a run works on: the selection when "Selected clips" is chosen and something is
    // selected; none (the whole video) otherwise.
    std::optional<std::set<Uuid>> targetIDs() const;
    // "Land on the beat" as passed on: only when the timeline has beat markers.
    bool effectiveOnBeat() const;

    // --- Actions ---
    void chooseStyle(MotionStyle style);
    void applyQuick();
    void startDirect();
    void dismiss();

    // --- What shows ---
    MotionStyle style() const { return style_; }
    const std::optional<std::string>& busy() const { return busy_; }
    const std::optional<std::string>& result() const { return result_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::vector<MotionStyleCard*>& cards() const { return cards_; }
    GrowingTextField* directionField() const { return direction_; }
    Switch* onBeatSwitch() const { return onBeat_; }
    SegmentedControl* scopePicker() const { return scope_; }
    QuietButton* quickButton() const { return quick_; }
    PrimaryButton* directButton() const { return direct_; }
    QAbstractButton* closeButton() const { return close_; }
    QLabel* statusLabel() const { return statusText_; }
    QWidget* statusRow() const { return status_; }

private:
    void follow();
    void showStatus();
    std::shared_ptr<ProjectEditor> sharedEditor() const;

    ProjectEditor& editor_;
    MotionStyle style_ = MotionStyle::premium;
    bool onBeatChoice_ = true;
    bool selectedOnly_ = false;
    std::optional<std::string> busy_;
    std::optional<std::string> result_;
    std::optional<std::string> error_;
    std::vector<MotionStyleCard*> cards_;
    GrowingTextField* direction_ = nullptr;
    Switch* onBeat_ = nullptr;
    SegmentedControl* scope_ = nullptr;
    QWidget* status_ = nullptr;
    Spinner* spinner_ = nullptr;
    QLabel* statusSymbol_ = nullptr;
    QLabel* statusText_ = nullptr;
    QuietButton* quick_ = nullptr;
    PrimaryButton* direct_ = nullptr;
    QAbstractButton* close_ = nullptr;
    // Shared with a directed run: false once the sheet is gone, so the run writes no status.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelmora
