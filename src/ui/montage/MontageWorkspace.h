#pragma once
// The video side of the editor: the dock of side-panel buttons, the side panel, the preview
// over the prompt bar, the clip or project inspector, the grip that resizes the timeline, and
// the timeline. The montage's single keys are handled here (play, step, trim, marker, delete,
// start and end, Escape while drawing marks); the player is attached each time it shows.
//
// The side panel, the prompt bar, the inspectors and the timeline are views of their own;
// until they are installed (MontageSlots) each slot shows its surface, its title and one line
// saying what will appear there.

#include <functional>
#include <optional>
#include <string_view>

#include <QWidget>

#include "editor/EditorTools.h"
#include "model/Uuid.h"

class QKeyEvent;

namespace pelmora {

class ProjectEditor;
class DockButton;
class PreviewArea;

// The views that fill the montage's slots, each made for the editor; an empty factory leaves
// the slot's placeholder. Installed once at start-up by whoever provides the view.
struct MontageSlots {
    using Factory = std::function<QWidget*(ProjectEditor& editor, QWidget* parent)>;
    Factory panelHost;         // the side panel of the editor's montagePanel, 330 wide
    Factory promptBar;         // the AI prompt bar under the preview
    Factory clipInspector;     // while a clip is inspected, 300 wide
    Factory projectInspector;  // while none is
    Factory timelineView;      // the timeline, timelineHeight high

    static MontageSlots& installed();
};

// Fills the montage's own slots with the views that are built (the timeline) and gives clips
// their menu. Called by the editor frame when it installs its workspaces.
void installMontageViews();

// A slot: the installed view, or its title on the panel surface the workspace draws.
class MontageSlot : public QWidget {
    Q_OBJECT

public:
    MontageSlot(const QString& title, QWidget* content, QWidget* parent = nullptr);
    QString title() const { return title_; }
    void setTitle(const QString& title);
    QWidget* content() const { return content_; }
    // The line under the title while the slot is empty.
    QString emptyLine() const { return emptyLine_; }
    void setEmptyLine(const QString& line);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString title_;
    QString emptyLine_;
    QWidget* content_;
};

// The grip between the upper row and the timeline: dragging it up makes the timeline taller.
class TimelineResizeHandle : public QWidget {
    Q_OBJECT

public:
    static constexpr int stripHeight = 8;
    static constexpr double minHeight = 180;
    static constexpr double maxHeight = 600;
    static constexpr double minDistance = 10;

    TimelineResizeHandle(std::function<double()> height, std::function<void(double)> setHeight,
                         QWidget* parent = nullptr);
    std::optional<double> dragStart() const { return start_; }
    // Called at the end of a drag that resized.
    void setOnEnd(std::function<void()> ended) { ended_ = std::move(ended); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<double()> height_;
    std::function<void(double)> setHeight_;
    std::function<void()> ended_;
    std::optional<QPointF> pressAt_;
    std::optional<double> start_;
};

// The column of side-panel buttons at the far left.
class MontageDock : public QWidget {
    Q_OBJECT

public:
    explicit MontageDock(ProjectEditor& editor, QWidget* parent = nullptr);
    DockButton* button(MontagePanel panel) const;

private:
    void follow();

    ProjectEditor& editor_;
    std::vector<std::pair<MontagePanel, DockButton*>> buttons_;
};

class MontageWorkspace : public QWidget {
    Q_OBJECT

public:
    static constexpr double initialTimelineHeight = 280;
    static constexpr int panelWidth = 330;
    static constexpr int inspectorWidth = 300;
    static constexpr int padding = 8;
    static constexpr double surfaceRadius = 16;
    // The least the row above the timeline keeps (preview and prompt bar): a tall timeline in a
    // short window is shown shorter rather than pushing them out.
    static constexpr int upperLeast = 300;
    // The settings key of the timeline's height, kept across runs with the window's frame.
    static constexpr std::string_view timelineHeightKey = "montageTimelineHeight";

    explicit MontageWorkspace(ProjectEditor& editor, QWidget* parent = nullptr);

    ProjectEditor& editor() const { return editor_; }
    // The height the user chose; the timeline shows it as far as the window allows.
    double timelineHeight() const { return timelineHeight_; }
    void setTimelineHeight(double height);

    MontageDock* dock() const { return dock_; }
    MontageSlot* panelSlot() const { return panel_; }
    PreviewArea* previewArea() const { return preview_; }
    MontageSlot* promptSlot() const { return prompt_; }
    MontageSlot* clipInspectorSlot() const { return clipInspector_; }
    MontageSlot* projectInspectorSlot() const { return projectInspector_; }
    // The inspector that shows now.
    MontageSlot* inspectorSlot() const;
    TimelineResizeHandle* resizeHandle() const { return handle_; }
    MontageSlot* timelineSlot() const { return timeline_; }

    // The montage's single keys; answers whether the press was taken.
    bool handleKeyPress(int key, Qt::KeyboardModifiers modifiers, const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followInspector();
    void applyTimelineHeight();
    // The AI bar's slot and the timeline follow the bar's height (one row or two).
    void followPromptHeight();
    void rememberTimelineHeight();

    ProjectEditor& editor_;
    double timelineHeight_ = initialTimelineHeight;
    MontageDock* dock_;
    MontageSlot* panel_;
    PreviewArea* preview_;
    MontageSlot* prompt_;
    QWidget* inspectorColumn_;
    MontageSlot* clipInspector_;
    MontageSlot* projectInspector_;
    TimelineResizeHandle* handle_;
    QWidget* timelineBox_;
    MontageSlot* timeline_;
    std::optional<std::optional<Uuid>> inspected_;
};

}  // namespace pelmora
