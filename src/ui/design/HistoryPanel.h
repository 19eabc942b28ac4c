#pragma once
// The open project's undo history as named steps: "Open", then every applied step oldest
// first (the last one highlighted as current), then the undone steps faded, the next redo
// first. A click jumps there, one undo or redo at a time as the commands do. The panel keeps
// no state: it reads the editor's history after every change, undo and redo, and keeps its
// row widgets by position.

#include <string>
#include <string_view>
#include <vector>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace pelmora {

class ProjectEditor;

class HistoryRow : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int rowHeight = 28;

    explicit HistoryRow(QWidget* parent = nullptr);
    void setStep(std::string icon, const QString& title, bool current, bool faded);
    const std::string& icon() const { return icon_; }
    QString title() const { return text(); }
    bool isCurrent() const { return current_; }
    bool isFaded() const { return faded_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    std::string icon_;
    bool current_ = false;
    bool faded_ = false;
};

class HistoryPanel : public QWidget {
    Q_OBJECT

public:
    // The symbol of a step by its undo name: the first keyword group the lower-cased name
    // contains decides; "circle.dashed" when none does.
    static std::string_view iconName(std::string_view name);
    // "<n> steps · Ctrl+Z goes back one, Shift+Ctrl+Z forward. A new change drops the faded
    // steps."
    static std::string footerText(long long steps);

    explicit HistoryPanel(ProjectEditor& editor, QWidget* parent = nullptr);

    // The rows in order: "Open", the applied steps, the undone ones.
    std::vector<HistoryRow*> rows() const;
    QLabel* footer() const { return footer_; }

private:
    void refresh();
    void clicked(int position);

    QPointer<ProjectEditor> editor_;
    QVBoxLayout* rowsColumn_;
    std::vector<HistoryRow*> rows_;
    QLabel* footer_;
    std::size_t applied_ = 0;
    bool editorGone_ = false;
};

}  // namespace pelmora
