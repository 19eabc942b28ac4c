#pragma once
// The 3D workspace's right column: the selected object's inspector, else the scene's: its name,
// the camera's move and field of view, the lighting, the background and the length. Numbers
// and colours are live edits while dragged; switches and pickers are committed.

#include <QWidget>

class QComboBox;
class QLineEdit;
class QStackedLayout;

namespace pelmora {

class ProjectEditor;
class ColorWell;
class ObjectInspector3D;
class ScrubField;
class Switch;

class Inspector3D : public QWidget {
    Q_OBJECT

public:
    explicit Inspector3D(ProjectEditor& editor, QWidget* parent = nullptr);

    // The object's inspector while one is selected (and in the current scene).
    ObjectInspector3D* objectInspector() const { return object_; }
    QWidget* sceneInspector() const { return scene_; }
    QLineEdit* sceneNameField() const { return sceneName_; }
    QComboBox* cameraMovePicker() const { return cameraMove_; }
    ScrubField* fieldOfViewField() const { return fov_; }
    QComboBox* lightingPicker() const { return lighting_; }
    Switch* backgroundSwitch() const { return background_; }
    ColorWell* backgroundWell() const { return backgroundWell_; }
    ScrubField* durationField() const { return duration_; }

private:
    void follow();
    void refreshScene();
    QWidget* buildSceneInspector();

    ProjectEditor& editor_;
    QStackedLayout* stack_;
    QWidget* scene_;
    ObjectInspector3D* object_ = nullptr;
    QLineEdit* sceneName_ = nullptr;
    QComboBox* cameraMove_ = nullptr;
    ScrubField* fov_ = nullptr;
    QComboBox* lighting_ = nullptr;
    Switch* background_ = nullptr;
    ColorWell* backgroundWell_ = nullptr;
    ScrubField* duration_ = nullptr;
    bool placing_ = false;
};

}  // namespace pelmora
