#pragma once
// The dock at the left edge of the design workspace: one button per side panel, which opens
// that panel in the column beside the dock or closes it when it is the open one, and at its
// foot "To video", which sends the current page to the video. No panel button shows as
// selected while the photo editor holds the column; pressing one then closes the photo editor
// and shows that panel. Panels are the editor's view state: no undo entry.

#include <utility>
#include <vector>

#include <QWidget>

#include "editor/EditorTools.h"

namespace pelmora {

class ProjectEditor;
class DockButton;

class DesignDock : public QWidget {
    Q_OBJECT

public:
    explicit DesignDock(ProjectEditor& editor, QWidget* parent = nullptr);

    // A press of the button of `panel`.
    static void toggle(ProjectEditor& editor, DesignPanel panel);

    DockButton* button(DesignPanel panel) const;
    DockButton* toVideoButton() const { return toVideo_; }

private:
    void follow();

    ProjectEditor& editor_;
    std::vector<std::pair<DesignPanel, DockButton*>> buttons_;
    DockButton* toVideo_;
    bool editorGone_ = false;
};

}  // namespace pelmora
