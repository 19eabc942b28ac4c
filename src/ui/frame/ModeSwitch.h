#pragma once
// The switch between the workspaces: a segmented switch (which only shows a mode and reports a
// choice) and the switch bound to the open editor's workspace.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include "model/Workspace.h"

namespace pelmora {

class ProjectEditor;

// A capsule with one segment per workspace ("Design", "Video", and "3D" when included). The
// highlight follows `mode` only: a choice the owner refuses leaves the old one lit.
class ModeSwitch : public QWidget {
    Q_OBJECT

public:
    static constexpr double padding = 3;
    static constexpr double spacing = 2;
    static constexpr double segmentHeight = 30;
    static constexpr int slideMs = 300;

    struct Segment {
        Workspace mode;
        const char* label;
        const char* symbol;
        int digit;
    };
    // The segments in their order.
    static const std::vector<Segment>& segments();

    ModeSwitch(Workspace mode, bool shortcuts, bool includes3D,
               std::function<void(Workspace)> select, QWidget* parent = nullptr);

    Workspace mode() const { return mode_; }
    void setMode(Workspace mode);
    // The segment's button; none when it is not shown.
    QAbstractButton* segmentButton(Workspace mode) const;
    // Where the highlight is drawn now.
    QRectF highlightRect() const { return highlight_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF segmentRect(Workspace mode) const;
    void layoutSegments();

    Workspace mode_;
    std::function<void(Workspace)> select_;
    std::vector<std::pair<Workspace, QAbstractButton*>> buttons_;
    QRectF highlight_;
};

// The editor's switch: all three segments with their Ctrl+digit keys; a choice switches the
// editor's workspace.
class WorkspaceSwitch : public ModeSwitch {
    Q_OBJECT

public:
    explicit WorkspaceSwitch(ProjectEditor& editor, QWidget* parent = nullptr);
};

}  // namespace pelmora
