#pragma once
// The rows the bar stacks above itself: the running line (a spinner, the first request's
// label and, with more than one, "+N" in cyan), bare in the prominent layout and on a glass
// capsule in the compact one; and the marks chip that tells what the agent will see of the
// selection and the marks, with the button that removes the marks.

#include <string>

#include <QWidget>

class QAbstractButton;
class QLabel;
class QTimer;

namespace pelmora {

class PromptBarModel;
class ProjectEditor;

class RunningLine : public QWidget {
    Q_OBJECT

public:
    RunningLine(PromptBarModel& bar, bool capsule, QWidget* parent = nullptr);
    QString label() const;
    // "+2" with three requests, empty with one.
    QString countText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();

    PromptBarModel& bar_;
    bool capsule_;
    QLabel* label_;
    QLabel* count_;
    QTimer* spin_;
    int angle_ = 0;
};

// Shown by its bar while the open editor has a summary and the bar is in agent mode or marks
// are drawn.
class MarksChip : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* prefix = "The agent sees: ";
    static constexpr const char* removeHelp = "Remove the marks";

    explicit MarksChip(QWidget* parent = nullptr);
    // Shows the summary and whether there are marks to remove, for `editor`.
    void showFor(ProjectEditor& editor, const std::string& summary);
    QString text() const;
    QAbstractButton* removeButton() const { return remove_; }

signals:
    void removeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* text_;
    QAbstractButton* remove_;
};

}  // namespace pelmora
