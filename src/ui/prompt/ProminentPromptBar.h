#pragma once
// The prominent prompt bar of the home screen's main page: a box with the field (2 to 6 lines
// at 17 points) over a row of mode chips, the options chip and Generate, lit by a sky border
// and glow while the field has the focus; under it, the running line while requests run.

#include <vector>

#include <QWidget>

namespace pelmora {

class GenerateButton;
class ModeChip;
class PromptBarModel;
class PromptField;
class PromptOptionsButton;
class RunningLine;

class ProminentPromptBar : public QWidget {
    Q_OBJECT

public:
    static constexpr double boxRadius = 22;

    ProminentPromptBar(PromptBarModel& bar, int maxWidth, QWidget* parent = nullptr);
    ~ProminentPromptBar() override;

    PromptBarModel& model() const { return bar_; }
    QWidget* box() const { return box_; }
    PromptField* field() const { return field_; }
    const std::vector<ModeChip*>& chips() const { return chips_; }
    PromptOptionsButton* options() const { return options_; }
    GenerateButton* generateButton() const { return generate_; }
    RunningLine* runningLine() const { return running_; }
    bool isFocusLit() const { return lit_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildChips();
    void followText();
    void followMode();
    void setLit(bool lit);

    PromptBarModel& bar_;
    QWidget* box_;
    PromptField* field_;
    QWidget* chipRow_;
    std::vector<ModeChip*> chips_;
    PromptOptionsButton* options_;
    GenerateButton* generate_;
    RunningLine* running_;
    bool lit_ = false;
    bool appeared_ = false;
};

}  // namespace pelmora
