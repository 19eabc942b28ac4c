#pragma once
// The compact prompt bar of the workspaces and the home media page: above a glass bar (mode
// menu, field of 1 to 5 lines, options, reference paperclip, round send button) it stacks the
// agent's log (agent mode with lines), the running line, and the chip of what the agent sees.
// It follows the open editor: a raised `promptFocus` focuses the field in image mode, and
// the start of mark drawing switches to agent mode. Where one row would cut its controls the
// field takes the bar's first row and the buttons a second one under it.

#include <QAbstractButton>
#include <QMetaObject>
#include <QWidget>

#include "ui/kit/FittingBar.h"

class QHBoxLayout;

namespace pelmora {

class AgentLogView;
class MarksChip;
class ModeMenuButton;
class PromptBarModel;
class PromptField;
class PromptOptionsButton;
class ProjectEditor;
class ReferenceSwitch;
class RunningLine;
class SendButton;

class CompactPromptBar : public QWidget, public FittingBar {
    Q_OBJECT

public:
    static constexpr int maxBarWidth = 760;
    static constexpr double barRadius = 24;
    // The least width of the field beside the controls: the placeholder's first words read.
    static constexpr int oneRowFieldWidth = 240;

    CompactPromptBar(PromptBarModel& bar, int bottomMargin, QWidget* parent = nullptr);
    ~CompactPromptBar() override;

    PromptBarModel& model() const { return bar_; }
    AgentLogView* agentLog() const { return log_; }
    // Brings a closed agent log back (agent mode, the log closed).
    QAbstractButton* reopenLogButton() const { return reopenLog_; }
    RunningLine* runningLine() const { return running_; }
    MarksChip* marksChip() const { return marks_; }
    QWidget* body() const { return body_; }
    ModeMenuButton* modeMenu() const { return modeMenu_; }
    PromptField* field() const { return field_; }
    PromptOptionsButton* options() const { return options_; }
    ReferenceSwitch* referenceSwitch() const { return reference_; }
    SendButton* sendButton() const { return send_; }
    void fitWidth(int available) override;
    // As wide as the room given last (fitWidth), up to the bar's limit: the bar fills its row
    // whatever the width its controls hinted at an earlier, narrower size.
    QSize sizeHint() const override;
    bool isInTwoRows() const { return twoRows_; }

protected:
    bool event(QEvent* event) override;

private:
    // The pointer reaches what lies under the bar's empty margins (the design canvas).
    void fitMask();
    void watchEditor();
    void followEditorField(int field);
    void followText();
    void followMode();
    void followLog();
    void followChips();
    // The least width that holds every control on one row.
    int oneRowWidth() const;
    void arrangeRows(bool twoRows);

    PromptBarModel& bar_;
    AgentLogView* log_;
    QAbstractButton* reopenLog_;
    RunningLine* running_;
    MarksChip* marks_;
    QWidget* body_;
    ModeMenuButton* modeMenu_;
    PromptField* field_;
    PromptOptionsButton* options_;
    ReferenceSwitch* reference_;
    SendButton* send_;
    QHBoxLayout* row_;
    QHBoxLayout* lower_;
    bool twoRows_ = true;
    int available_ = 0;
    ProjectEditor* watched_ = nullptr;
    QMetaObject::Connection editorConnection_;
};

}  // namespace pelmora
