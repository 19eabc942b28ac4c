#pragma once
// The compact prompt bar of the workspaces and the home media page: above a glass bar (mode
// menu, field of 1 to 5 lines, options, reference paperclip, round send button) it stacks the
// agent's log (agent mode with lines), the running line, and the chip of what the agent sees.
// It follows the open editor: a raised `promptFocus` focuses the field in image mode, and
// the start of mark drawing switches to agent mode.

#include <QMetaObject>
#include <QWidget>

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

class CompactPromptBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxBarWidth = 760;
    static constexpr double barRadius = 24;

    CompactPromptBar(PromptBarModel& bar, int bottomMargin, QWidget* parent = nullptr);
    ~CompactPromptBar() override;

    PromptBarModel& model() const { return bar_; }
    AgentLogView* agentLog() const { return log_; }
    RunningLine* runningLine() const { return running_; }
    MarksChip* marksChip() const { return marks_; }
    QWidget* body() const { return body_; }
    ModeMenuButton* modeMenu() const { return modeMenu_; }
    PromptField* field() const { return field_; }
    PromptOptionsButton* options() const { return options_; }
    ReferenceSwitch* referenceSwitch() const { return reference_; }
    SendButton* sendButton() const { return send_; }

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

    PromptBarModel& bar_;
    AgentLogView* log_;
    RunningLine* running_;
    MarksChip* marks_;
    QWidget* body_;
    ModeMenuButton* modeMenu_;
    PromptField* field_;
    PromptOptionsButton* options_;
    ReferenceSwitch* reference_;
    SendButton* send_;
    ProjectEditor* watched_ = nullptr;
    QMetaObject::Connection editorConnection_;
};

}  // namespace pelmora
