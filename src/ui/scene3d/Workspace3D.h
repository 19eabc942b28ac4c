#pragma once
// The editor's 3D workspace: the add panel, the viewport over its transport, and the inspector,
// in one row. Coming on screen it makes sure the editor points at a scene; it turns Space,
// Delete, Ctrl+D and Escape into 3D commands (claiming them before the menus only when its key
// table applies, so the menu's Ctrl+D keeps the key when no object is selected).

#include <QWidget>

class QKeyEvent;

namespace pelmora {

class ProjectEditor;
class AddPanel3D;
class Inspector3D;
class Transport3D;
class Viewport3D;

class Workspace3D : public QWidget {
    Q_OBJECT

public:
    static constexpr int columnWidth = 300;
    static constexpr int gap = 8;
    static constexpr double panelCorner = 16;

    explicit Workspace3D(ProjectEditor& editor, QWidget* parent = nullptr);

    // The key table: true when the key is handled (and then acted on when `act`).
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text, bool act);
    // The scene check: an unset or stale currentSceneID becomes the first scene's.
    void checkScene();

    AddPanel3D* addPanel() const { return addPanel_; }
    Viewport3D* viewport() const { return viewport_; }
    Transport3D* transport() const { return transport_; }
    Inspector3D* inspector() const { return inspector_; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ProjectEditor& editor_;
    AddPanel3D* addPanel_;
    Viewport3D* viewport_;
    Transport3D* transport_;
    Inspector3D* inspector_;
};

}  // namespace pelmora
