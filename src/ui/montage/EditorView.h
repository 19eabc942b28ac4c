#pragma once
// The content of the main window while a project is open: a bar with Home (which saves and
// closes the project), the project's name and the switch between the design and montage
// workspaces, over the area where the workspace shows.

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace pelmora {

class AppModel;
class DesignWorkspace;
class FullPreview;
class MontageWorkspace;
class ProjectEditor;

class EditorView : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 52;

    EditorView(AppModel& app, ProjectEditor& editor, QWidget* parent = nullptr);

    ProjectEditor& editor() const { return editor_; }
    QAbstractButton* homeButton() const { return home_; }
    QAbstractButton* designButton() const { return design_; }
    QAbstractButton* montageButton() const { return montage_; }
    QLabel* nameLabel() const { return name_; }
    // The area under the bar where the current workspace shows.
    QWidget* workspaceArea() const { return area_; }
    // The design side, shown while the design workspace is open.
    DesignWorkspace* designWorkspace() const { return designWorkspace_; }
    // The video side, made each time the montage workspace opens.
    MontageWorkspace* montageWorkspace() const { return montageWorkspace_; }
    // The full preview, over the whole view while the montage shows and the editor asks for it.
    FullPreview* fullPreview() const { return fullPreview_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void followFullPreview();

    AppModel& app_;
    ProjectEditor& editor_;
    QAbstractButton* home_;
    QAbstractButton* design_;
    QAbstractButton* montage_;
    QLabel* name_;
    QWidget* area_;
    DesignWorkspace* designWorkspace_;
    MontageWorkspace* montageWorkspace_ = nullptr;
    FullPreview* fullPreview_ = nullptr;
};

}  // namespace pelmora
